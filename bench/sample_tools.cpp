// The price of the sample tools on a sample file of 100,000 records, in
// rounds with each baseline interleaved:
//   (a) FIX's full check of every list (the walks, the free list, the unique
//       ids and the look for records in no list) against reading every
//       record of the file once with pread and marking it in a bit set;
//   (b) an SPBATCH Edit of the 10,000 records of one list (selected, taken
//       out of the list, edited, written and linked back) against 10,000
//       bare transactions of the record layer that unlink, rewrite and
//       relink the same records.
//
//   bench_sample_tools [records] [directory]
//
// records: the sample's size (100000 by default; a tenth of them are in the
// list that SPBATCH edits); the installation is made in a new directory
// under the directory given (/dev/shm by default, so that the disk's speed
// is out of both sides and the sample is made in seconds).
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/core/rtconfig.h"
#include "runtime/files/channels.h"
#include "runtime/files/msgfile.h"
#include "runtime/net/netshell.h"
#include "sample/files/subsample.h"
#include "sample/lists/skiplist.h"
#include "sample/modules/fix.h"
#include "sample/modules/spbatch.h"
#include "sample/zones/zones.h"
#include "shell/core/jobs.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 3;
constexpr int kEditedList = 5;
constexpr int kRecordLength = 256;
constexpr const char* kJob = "BENCH";

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// The sample: sub-sample 1, every tenth record in the edited list and the
// rest in list 0, time keys spread, each with its unique id and a telephone
// number. Made without the network, so without a transaction per link.
std::vector<uint32_t> make_sample(long count) {
  zq::SMSDesc d;
  if (zq::SMSOpen(d, kJob, false) != 1) std::exit(1);
  std::vector<uint32_t> edited;
  for (long i = 0; i < count; ++i) {
    zq::SMSBlankRec(d);
    zq::rec_put_u16(d, zq::kRecSubsample, 1);
    zq::rec_put_u32(d, zq::kRecTimeKey, static_cast<uint32_t>(1700000000 + (i * 7919) % count * 60));
    zq::rec_put_u16(d, zq::kRecFlags, zq::kFlagOutOfList);
    zq::rec_put_u16(d, zq::kRecStampWord, 0xFFFE);
    zq::rec_put_u32(d, zq::kRecStampSerial, static_cast<uint32_t>(i + 1));
    zq::sms_section_put(d, zq::kSecCati, std::to_string(1632000000 + i) + ";Bench record");
    uint32_t r = zq::put_dat(d, zq::SMSAllocRec(d));
    zq::SMSSubsample(d, 1, zq::kSubCreate);
    int list = i % 10 == 0 ? kEditedList : 0;
    zq::SkipMoveLink(d, r, list);
    if (list == kEditedList) edited.push_back(r);
  }
  zq::SMSClose(d);
  return edited;
}

double fix_check() {
  auto t = Clock::now();
  zq::SMSDesc d;
  if (zq::SMSOpen(d, kJob, false) != 1) std::exit(1);
  zq::FixRun f(d);
  zq::fix_header(f);
  zq::fix_lists(f);
  zq::SMSClose(d);
  if (f.findings) {
    std::fprintf(stderr, "the full check found %d faults in the bench's sample\n", f.findings);
    std::exit(1);
  }
  return seconds_since(t);
}

double pread_marks(const std::string& file) {
  auto t = Clock::now();
  int fd = open(file.c_str(), O_RDONLY);
  if (fd < 0) std::exit(1);
  std::vector<bool> seen;
  char record[kRecordLength];
  for (uint32_t r = 1;; ++r) {
    ssize_t got = pread(fd, record, sizeof record, static_cast<off_t>(r - 1) * kRecordLength);
    if (got != kRecordLength) break;
    if (r >= seen.size()) seen.resize(r + 1);
    seen[r] = record[0] != 0 || record[1] != 0;
  }
  close(fd);
  return seconds_since(t);
}

double batch_edit(size_t expected) {
  auto t = Clock::now();
  int done = zq::spbatch_run_file(kJob, "BENCH.SPB");
  if (static_cast<size_t>(done) != expected) {
    std::fprintf(stderr, "SPBATCH edited %d records of %zu\n", done, expected);
    std::exit(1);
  }
  return seconds_since(t);
}

// Each record unlinked, read, written and linked back, each step one
// transaction of the record layer.
double bare_relinks(const std::vector<uint32_t>& records) {
  auto t = Clock::now();
  zq::SMSDesc d;
  if (zq::SMSOpen(d, kJob, false) != 1) std::exit(1);
  for (uint32_t r : records) {
    zq::SkipPreds preds;
    if (!zq::SkipLockLocate(d, r, preds) || !zq::SkipUnlink(d, r, preds)) {
      std::fprintf(stderr, "record %u could not be taken out of its list\n", r);
      std::exit(1);
    }
    zq::SMSLockExcl(d, r);
    zq::SMSGetRec(d, r);
    zq::put_dat(d, r);
    zq::SMSSubsample(d, 1, zq::kSubMustExist);
    zq::SkipMoveLink(d, r, kEditedList);
    zq::SMSUnlock(d, r);
  }
  zq::SMSClose(d);
  return seconds_since(t);
}

}  // namespace

int main(int argc, char** argv) {
  long count = argc > 1 ? std::atol(argv[1]) : 100000;
  std::string where = argc > 2 ? argv[2] : "/dev/shm";
  std::string tmpl = where + "/zqbench.XXXXXX";
  if (count < 10 || !mkdtemp(tmpl.data())) return 1;
  std::string dir = std::string(tmpl) + "/";
  zq::rt_config().config_dir = dir;
  zq::rt_config().station = 1;
  for (int path : {2, 3, 4}) zq::job_state().data_path[path] = dir;
  zq::skip_srand(1);
  // The demo's messages: SPBATCH's field names are among them.
  zq::msg_load(zq::OPEN(zq::vec_copy(std::string(ZQ_DEMO_DIR) + "/ZQMSG.BIN"), 'B', 1), zq::vec_copy("ENGLISH"));
  auto made = Clock::now();
  std::vector<uint32_t> edited = make_sample(count);
  std::printf("sample of %ld records made in %s in %.1f s\n", count, where.c_str(), seconds_since(made));
  std::fflush(stdout);
  std::ofstream(dir + "BENCH.SPB") << "Select\n#list=" << kEditedList << "\nEdit\n#comment=Checked\n";
  // Both sides run as at a station on the network: records locked, each
  // change a transaction.
  zq::rt_config().network = true;
  zq::net_start();
  double fix = 0, reads = 0, batch = 0, bare = 0;
  for (int round = 0; round < kRounds; ++round) {
    fix += fix_check();
    reads += pread_marks(dir + "BENCH.SMS");
    batch += batch_edit(edited.size());
    bare += bare_relinks(edited);
    std::fprintf(stderr, "round %d of %d\n", round + 1, kRounds);
  }
  std::printf("(a) FIX's full list check of %ld records: %.3f s; every record read once with pread and marked: "
              "%.3f s\n",
              count, fix / kRounds, reads / kRounds);
  std::printf("ratio: %.2f (ours / baseline)\n", fix / reads);
  std::printf("(b) SPBATCH Edit of %zu selected records (the job served by no server: no holds written): %.3f s; "
              "as many bare unlink, rewrite and relink transactions: %.3f s\n",
              edited.size(), batch / kRounds, bare / kRounds);
  std::printf("ratio: %.2f (ours / baseline)\n", batch / bare);
  zq::msg_shutdown();
  zq::net_reset();
  zq::channels_reset();
  std::filesystem::remove_all(dir);
  return 0;
}
