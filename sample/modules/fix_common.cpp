// What FIX's operations share: physical records read and written whole,
// the header's counts, the lines of the findings, the sub-sample chain as
// it lies on disk and new unique ids.
#include <algorithm>
#include <cstring>
#include <set>

#include "runtime/net/print.h"
#include "casedata/qdt/qdt.h"
#include "sample/files/recordview.h"
#include "sample/files/smsjournal.h"
#include "sample/files/subsample.h"
#include "sample/modules/fix.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/core/msg_fill.h"
#include "shell/journal/journal.h"
#include "shell/users/serial.h"

namespace zq {

int FixRaw::depth() const { return std::clamp<int>(n16(kRecDepth), 1, 10); }

void fix_header(FixRun& f) {
  std::vector<unsigned char> h;
  sms_header_read(f.d, h);
  f.next_new = h.size() >= 12 ? le_u32(h.data(), kHdrNextNew) : 0;
  f.free_head = h.size() >= 12 ? le_u32(h.data(), kHdrFreeHead) : 0;
  if (f.seen.size() < f.next_new + 1) f.seen.resize(f.next_new + 1);
}

bool fix_read(FixRun& f, uint32_t r, FixRaw& out) {
  // The file's length is asked again only for a record past the one known.
  if (r > f.file_records) f.file_records = sms_file_records(f.d);
  bool read = r >= 1 && r <= f.file_records && sms_raw_read(f.d, r);
  out.b.assign(f.d.buffer(), f.d.buffer() + f.d.record_length);
  return read;
}

void fix_write(FixRun& f, uint32_t r, const FixRaw& raw) {
  SmsTransaction t(f.d);
  std::memcpy(f.d.buffer(), raw.b.data(), raw.b.size());
  sms_raw_write(f.d, r);
}

std::string num(int64_t v) { return std::to_string(v); }

std::string fix_text(int msg, std::initializer_list<std::string> args) {
  return msg_fill(msg, args);
}

void fix_say(FixRun& f, int msg, std::initializer_list<std::string> args) {
  std::string line = fix_text(msg, args);
  f.lines.push_back(line);
  print_raw_text(2, line + "\n");
  if (f.printing) print_raw_text(1, line + "\n");
}

void fix_status(FixRun& f, int msg, std::initializer_list<std::string> args) {
  (void)f;
  if (ui_screen()) print_raw_text(2, fix_text(msg, args) + "\n");
}

void fix_event(FixRun& f, int subtype, std::initializer_list<int32_t> values) {
  sms_event(f.d, kTraRepair, subtype, values);
}

std::string fix_list_name(int list) { return sms_list_name(list); }

bool fix_data_open(FixRun& f, QdtHandle& h) {
  const JobState& j = job_state();
  std::string name = !j.data_name.empty() && j.job_name == f.d.job ? j.data_name : f.d.job;
  return !name.empty() && qdt_open(h, name) != 0;
}

std::vector<uint32_t> fix_subsamples(FixRun& f) {
  std::vector<uint32_t> out;
  std::set<uint32_t> met;
  FixRaw raw;
  for (uint32_t r = kFirstSubsampleRecord; r != 0 && met.insert(r).second; r = raw.chain()) {
    if (!fix_read(f, r, raw)) break;
    if (r != kFirstSubsampleRecord && (!f.in_range(r) || raw.type() != kTypeSubsample)) break;
    out.push_back(r);
  }
  return out;
}

bool fix_reads_whole(SMSDesc& d, uint32_t r, std::string& text, const FixRaw* first) {
  // A record without continuation records is its first physical record.
  if (first && first->chain() == 0 && first->type() == kTypeFirst) text.assign(first->b.begin() + kSmsHead, first->b.end());
  else if (!SMSReadRec(d, r, text, true)) return false;
  if (text.size() < static_cast<size_t>(kSmsFixed)) return false;
  // The chain's last record is padded: the record ends at its length word.
  size_t length = le_u16(reinterpret_cast<const unsigned char*>(text.data()), kRecSectionTable);
  if (length > text.size()) return false;
  text.resize(std::max<size_t>(length, kSmsFixed));
  return true;
}

uint64_t fix_unique_id(uint16_t word, uint32_t serial) { return (static_cast<uint64_t>(word) << 32) | serial; }

void fix_new_unique_id(SMSDesc& d, std::unordered_map<uint64_t, uint32_t>& taken, uint32_t record) {
  uint16_t word = 0;
  uint32_t serial = 0;
  if (!bnd_next_serial(word, serial)) {
    // Without the counter: past every serial of the file met so far.
    word = 0xFFFF;
    for (const auto& [id, r] : taken) serial = std::max(serial, static_cast<uint32_t>(id & 0xFFFFFFFFu));
  }
  // A serial another record has is passed over; the counter has moved on
  // past the one taken.
  while (serial == 0 || taken.count(fix_unique_id(word, serial))) ++serial;
  taken[fix_unique_id(word, serial)] = record;
  bnd_serial_raise(serial, serial);
  rec_put_u16(d, kRecStampWord, word);
  rec_put_u32(d, kRecStampSerial, serial);
}

}  // namespace zq
