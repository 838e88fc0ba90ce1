// zqsms: builds a sample file (.SMS) or the request-queue file
// (ZQ$COMMS.SYS) of the demo installation from a text description, through
// the program's own sample layer.
//
//   zqsms -o OUTPUT SOURCE
//
// Source (lines beginning with "##" and empty lines are comments):
//   SAMPLE <job>      first line of a sample file; then
//     subsample <id> <name>
//     records <count> <sub-sample> <list> <minutes> <minutes apart> <phone>[;<more>]
//         count records of the sub-sample in the status list, each with a
//         time key that many minutes after 15 July 2024 09:00 (the next one
//         that much later) and a CATI_ section of the telephone number (its
//         last digits counted up from record to record) and the rest; every
//         number is entered in the telephone-number index and in every
//         index the lines before made
//     index <n> <field> <name>
//         a named search index n over field <field> (from 1) of CATI_
//     references <first>
//         the records added after it get reference numbers (long 150),
//         counted up from first
//   COMMS             first line of a request-queue file; then
//     job <slot> <status letter> <name> [<directory>]
// The file is built in a directory of its own and then put in place whole.
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "runtime/core/rtconfig.h"
#include "runtime/platform/dates.h"
#include "sample/comms/activejobs.h"
#include "sample/comms/commsfile.h"
#include "sample/files/catifields.h"
#include "sample/files/subsample.h"
#include "sample/index/textindex.h"
#include "sample/lists/skiplist.h"
#include "sample/zones/zones.h"
#include "shell/core/jobs.h"
#include "tools/source_text.h"

namespace {

using zq::tools::fail;

// A directory of its own for the build, removed with what is in it.
struct BuildDir {
  std::string path;
  BuildDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "zqsms-XXXXXX").string();
    if (mkdtemp(tmpl.data())) path = tmpl + "/";
  }
  ~BuildDir() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
};

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Build {
  std::string dir;   // where the file is made
  std::string made;  // its name there
  zq::SMSDesc d;
  bool comms = false;
  zq::ActiveJobTable jobs;
  std::vector<std::pair<int, int>> indexes;  // the indexes made: number and field
  uint32_t reference = 0;                    // the next reference number, 0 none
  long serial = 0;                           // the last unique serial given
};

// The telephone number after n: its last digits counted up by n.
std::string number_plus(std::string phone, long n) {
  for (size_t i = phone.size(); i-- > 0 && n > 0;) {
    if (phone[i] < '0' || phone[i] > '9') continue;
    long digit = phone[i] - '0' + n;
    phone[i] = static_cast<char>('0' + digit % 10);
    n = digit / 10;
  }
  return phone;
}

void add_records(Build& b, std::istringstream& in, const std::string& where) {
  long count = 0, id = 0, list = 0, minutes = 0, apart = 0;
  std::string phone;
  in >> count >> id >> list >> minutes >> apart >> std::ws;
  std::getline(in, phone);
  if (!in.eof() && in.fail()) fail(where, "records <count> <sub-sample> <list> <minutes> <apart> <phone>");
  if (count < 1 || list < 0 || list > 33 || phone.empty()) fail(where, "no records of that kind");
  uint32_t base = zq::minutes_to_time(zq::date_to_minutes(2024, 7, 15, 9, 0));
  std::string rest = phone.find(';') == std::string::npos ? std::string() : phone.substr(phone.find(';'));
  std::string number = phone.substr(0, phone.find(';'));
  for (long i = 0; i < count; ++i) {
    std::string n = number_plus(number, i);
    zq::SMSBlankRec(b.d);
    zq::rec_put_u16(b.d, zq::kRecSubsample, static_cast<uint16_t>(id));
    zq::rec_put_u32(b.d, zq::kRecTimeKey, base + static_cast<uint32_t>((minutes + apart * i) * 60));
    zq::rec_put_u16(b.d, zq::kRecFlags, zq::kFlagOutOfList);
    if (b.reference) zq::rec_put_u32(b.d, 150, b.reference++);
    // A unique id of the demo's own issuer: the user register's serials
    // never meet it.
    zq::rec_put_u16(b.d, zq::kRecStampWord, 0xFFFE);
    zq::rec_put_u32(b.d, zq::kRecStampSerial, static_cast<uint32_t>(++b.serial));
    zq::sms_section_put(b.d, zq::kSecCati, n + rest);
    uint32_t r = zq::put_dat(b.d, zq::SMSAllocRec(b.d));
    if (!zq::SMSSubsample(b.d, static_cast<uint16_t>(id), zq::kSubMayBeMissing)) fail(where, "no such sub-sample");
    zq::SkipMoveLink(b.d, r, static_cast<int>(list));
    if (!zq::index_add(b.d, 0, n, r)) fail(where, "the number " + n + " is there already");
    for (auto [index, field] : b.indexes) {
      std::string key = zq::cati_field(n + rest, field);
      if (!key.empty() && !zq::index_add(b.d, index, key, r)) fail(where, "the key " + key + " is there already");
    }
  }
}

void add_index(Build& b, std::istringstream& in, const std::string& where) {
  long n = 0, field = 0;
  std::string name;
  in >> n >> field >> std::ws;
  std::getline(in, name);
  zq::IndexDesc x;
  x.field = static_cast<uint16_t>(field);
  x.name = name.substr(0, zq::kIndexNameMax);
  if (n < 1 || n >= zq::SMSIndexCount(b.d) || field < 1 || name.empty() || !zq::SMSIndexDescPut(b.d, static_cast<int>(n), x))
    fail(where, "index <n> <field> <name>");
  zq::index_create(b.d, static_cast<int>(n));
  b.indexes.emplace_back(static_cast<int>(n), static_cast<int>(field));
}

void add_subsample(Build& b, std::istringstream& in, const std::string& where) {
  long id = 0;
  std::string name;
  in >> id >> std::ws;
  std::getline(in, name);
  if (id <= 0 || id >= 65536) fail(where, "subsample <id> <name>");
  uint32_t r = zq::SMSSubsample(b.d, static_cast<uint16_t>(id), zq::kSubCreate);
  std::memset(b.d.buffer() + zq::kSubName, 0, zq::kSubNameLength);
  std::memcpy(b.d.buffer() + zq::kSubName, name.data(), std::min<size_t>(name.size(), zq::kSubNameLength));
  zq::sms_raw_write(b.d, r);
}

void add_job(Build& b, std::istringstream& in, const std::string& where) {
  long slot = 0;
  std::string status, name, path;
  in >> slot >> status >> name >> path;
  if (slot < 1 || slot > zq::kActiveJobs || status.size() != 1 || status[0] < 'A' || status[0] > 'Z' ||
      !zq::job_name_valid(name))
    fail(where, "job <slot> <status letter> <name> [<directory>]");
  b.jobs[static_cast<size_t>(slot)] = zq::ActiveJob{name, path, static_cast<uint16_t>(status[0])};
}

void first_line(Build& b, const std::string& line, const std::string& where) {
  std::istringstream in(line);
  std::string word, job;
  in >> word >> job;
  if (word == "COMMS") {
    b.comms = true;
    b.made = zq::kCommsName;
    if (!zq::comms_open(b.d, zq::kCommsStations)) fail(where, "the file cannot be made");
    return;
  }
  if (word != "SAMPLE" || !zq::job_name_valid(job)) fail(where, "SAMPLE <job> or COMMS first");
  b.made = job + ".SMS";
  if (zq::SMSOpen(b.d, job, false) != 1) fail(where, "the file cannot be made");
}

}  // namespace

int main(int argc, char** argv) {
  zq::tools::ToolArgs args = zq::tools::one_source_args(argc, argv, "zqsms");
  BuildDir tmp;
  if (tmp.path.empty()) fail(args.output, "no directory to build it in");
  Build b;
  b.dir = tmp.path;
  zq::rt_config().config_dir = b.dir;
  zq::job_state().data_path[4] = b.dir;
  zq::skip_srand(1);
  bool first = true;
  zq::tools::each_source_line(args.source, [&](const std::string& line, const std::string& where) {
    if (first) {
      first = false;
      return first_line(b, line, where);
    }
    std::istringstream in(line);
    std::string word;
    in >> word;
    if (b.comms && word == "job") add_job(b, in, where);
    else if (!b.comms && word == "subsample") add_subsample(b, in, where);
    else if (!b.comms && word == "records") add_records(b, in, where);
    else if (!b.comms && word == "index") add_index(b, in, where);
    else if (!b.comms && word == "references") in >> b.reference;
    else fail(where, "no line of this kind: " + word);
  });
  if (first) fail(args.source, "empty");
  if (b.comms) {
    zq::ActiveJobSave(b.d, b.jobs);
    zq::comms_close(b.d);
  } else {
    zq::SMSClose(b.d);
  }
  zq::tools::write_output(args.output, file_bytes(b.dir + b.made));
  return 0;
}
