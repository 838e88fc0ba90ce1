// Opening and closing sample files, and the sub-sample chain.
#include "sample/files/subsample.h"

#include <algorithm>
#include <cstring>

#include "runtime/core/bytes.h"
#include "runtime/core/errors.h"
#include "runtime/net/netshell.h"
#include "sample/diary/diary.h"
#include "sample/files/smsjournal.h"
#include "sample/index/textindex.h"
#include "shell/core/setting_names.h"
#include "shell/core/settings.h"
#include "shell/panels/engine.h"

namespace zq {

namespace {

constexpr int kMsgSubsampleName = 2800;
constexpr int kMsgSubsampleList = 2656;

SubsampleEntry entry_of(const SMSDesc& d, uint32_t record) {
  const unsigned char* b = d.buffer();
  SubsampleEntry e;
  e.record = record;
  e.id = le_u16(b, kSubId);
  e.value = le_u32(b, kSubValue);
  e.word148 = le_u16(b, kSubWord148);
  e.word150 = le_u16(b, kSubWord150);
  for (size_t k = 0; k < e.values.size(); ++k) e.values[k] = le_u16(b, kSubValues + 2 * k);
  std::string name(reinterpret_cast<const char*>(b + kSubName), kSubNameLength);
  size_t end = name.find_last_not_of(std::string("\0 ", 2));
  e.name = end == std::string::npos ? std::string() : name.substr(0, end + 1);
  return e;
}

bool in_directory(const std::vector<SubsampleEntry>& dir, uint32_t record) {
  return std::any_of(dir.begin(), dir.end(), [record](const SubsampleEntry& e) { return e.record == record; });
}

// The chain as it stands in the file, from record 3. A link into the
// file's own records, past the high-water mark, to a record that is no
// sub-sample or back into the chain ends the walk (journal 36/5), or is
// run-time error 209 when strict.
std::vector<SubsampleEntry> chain_read(SMSDesc& d, bool strict) {
  std::vector<unsigned char> h;
  sms_header_read(d, h);
  uint32_t next_new = le_u32(h.data(), kHdrNextNew);
  std::vector<SubsampleEntry> dir;
  uint32_t from = 0;
  for (uint32_t r = kFirstSubsampleRecord; r != 0;) {
    bool placed = r == kFirstSubsampleRecord || (r > 9 && r < next_new);
    bool read = placed && !in_directory(dir, r) && sms_raw_read(d, r);
    if (!read || (r != kFirstSubsampleRecord && le_u16(d.buffer(), 0) != kTypeSubsample)) {
      sms_event(d, kTraSampleError, 5, {static_cast<int32_t>(r), static_cast<int32_t>(from)});
      if (strict) fatal_error(kErrSubsampleLink, static_cast<int32_t>(r));
      break;
    }
    dir.push_back(entry_of(d, r));
    from = r;
    r = le_u32(d.buffer(), kSubLink);
  }
  return dir;
}

void make_current(SMSDesc& d, size_t index) {
  d.current = static_cast<int>(index);
  sample_state().subsample_value = d.dir.empty() ? 0 : d.dir[index].value;
}

int find_id(const std::vector<SubsampleEntry>& dir, uint16_t id) {
  for (size_t i = 0; i < dir.size(); ++i)
    if (dir[i].id == id) return static_cast<int>(i);
  return -1;
}

// A raw record read under a shared lock, unless the station works alone.
void read_shared(SMSDesc& d, uint32_t record) {
  bool lock = !sample_state().alone;
  if (lock) SMSLockShared(d, record);
  sms_raw_read(d, record);
  if (lock) SMSUnlock(d, record);
}

// A new sub-sample at the end of the chain, under the lock of record 3 so
// that two stations never both add one (the chain is read afresh under
// it), and of the record whose link changes.
uint32_t subsample_create(SMSDesc& d, uint16_t id) {
  SmsTransaction t(d);
  lock_level_inc();
  SMSLockExcl(d, kFirstSubsampleRecord);
  d.dir = chain_read(d, false);
  int found = find_id(d.dir, id);
  uint32_t record = found >= 0 ? d.dir[static_cast<size_t>(found)].record : 0;
  if (found < 0 && !d.dir.empty()) {
    uint32_t last = d.dir.back().record;
    record = SMSAllocRec(d);
    if (last != kFirstSubsampleRecord) SMSLockExcl(d, last);
    sms_raw_read(d, last);
    le_put_u32(d.buffer(), kSubLink, record);
    sms_raw_write(d, last);
    if (last != kFirstSubsampleRecord) SMSUnlock(d, last);
    std::memset(d.buffer(), 0, static_cast<size_t>(d.record_length));
    le_put_u16(d.buffer(), 0, kTypeSubsample);
    le_put_u16(d.buffer(), kSubId, id);
    sms_raw_write(d, record);
    d.dir.push_back(entry_of(d, record));
    found = static_cast<int>(d.dir.size()) - 1;
  }
  SMSUnlock(d, kFirstSubsampleRecord);
  lock_level_dec();
  if (found < 0) return 0;
  make_current(d, static_cast<size_t>(found));
  sms_raw_read(d, record);
  return record;
}

// Records 2 to 9, the telephone-number index and sub-sample 256 of a new
// file, made in the same transaction as its header.
void sample_create(SMSDesc& d) {
  lock_level_inc();
  while (SMSAllocRec(d) < 9) {
  }
  IndexDesc phone;
  phone.flags = 1;
  phone.field = 1;
  phone.name = "Phone #";
  SMSIndexDescPut(d, 0, phone);
  subsample_create(d, kFirstMadeSubsample);
  lock_level_dec();
}

int sample_record_length() {
  int length = setting_number(kSettingNbrRecordLength);
  if (length % 2) --length;
  return std::clamp(length, kSmsMinRecord, kSmsMaxRecord);
}

}  // namespace

uint32_t subsample_head(const SMSDesc& d, int list) {
  return list >= 0 && list < kLists ? le_u32(d.buffer(), kSubHeads + 4 * list) : 0;
}

int SMSOpen(SMSDesc& d, std::string_view job, bool lock_header) {
  int opened = SMSFileOpen(d, kSmsSample, std::string(job) + ".SMS", sample_record_length(), sample_create);
  if (opened < 0) return 0;
  sms_journal_attach(d, job);
  if (opened == 0) sms_event(d, kTraFileEvent, 4, {});
  SMSReadSubsamples(d, lock_header);
  SMSSubsample(d, 0, kSubMustExist);
  std::vector<unsigned char> h;
  if (lock_header) sms_header_read(d, h);
  else if (sms_raw_read(d, 1)) h.assign(d.buffer(), d.buffer() + d.record_length);
  if (h.empty()) h.assign(static_cast<size_t>(d.record_length), 0);
  d.header_flags = le_u16(h.data(), kHdrFlags);
  d.header_value = le_u32(h.data(), kHdrValue);
  d.diary_job = diary_job_index(job, true);
  return 1;
}

int SMSOpenLocked(SMSDesc& d, std::string_view job) { return SMSOpen(d, job, true); }

void SMSClose(SMSDesc& d) {
  if (d.channel) SMSUnlockAll(d);
  SampleState& s = sample_state();
  if (s.last_desc == &d) {
    s.last_desc = nullptr;
    s.last_record = 0;
    s.last_parm14.clear();
  }
  d.dir.clear();
  sms_journal_close(d);
  SMSFileClose(d);
}

void SMSReadSubsamples(SMSDesc& d, bool strict) {
  d.dir = chain_read(d, strict);
  make_current(d, 0);
}

uint32_t SMSSubsample(SMSDesc& d, uint16_t id, int mode) {
  int found = find_id(d.dir, id);
  if (found < 0 && mode == kSubCreate) return subsample_create(d, id);
  if (found < 0) {
    if (d.dir.empty()) return 0;
    make_current(d, 0);
    sms_raw_read(d, d.dir[0].record);
    if (mode == kSubMayBeMissing) return 0;
    sms_event(d, kTraSampleError, 6, {id});
    fatal_error(kErrSubsampleMissing, id, d.name);
  }
  const SubsampleEntry& e = d.dir[static_cast<size_t>(found)];
  make_current(d, static_cast<size_t>(found));
  sms_raw_read(d, e.record);
  // Inside a transaction the repair waits for a call outside one: its lock
  // of the sub-sample record would be kept to the transaction's end, while
  // every station that links into a list of the sub-sample reads that
  // record (a server filing an outcome selects the record's sub-sample and
  // then counts its quota cells; another, holding the cells, links).
  if (mode == kSubCreate && le_u16(d.buffer(), 0) != kTypeSubsample && !tts_in_transaction()) {
    // Only the type word changes, under the record's lock, so that list
    // heads written meanwhile by other stations are kept.
    SmsTransaction t(d);
    lock_level_inc();
    SMSLockExcl(d, e.record);
    sms_raw_read(d, e.record);
    le_put_u16(d.buffer(), 0, kTypeSubsample);
    sms_raw_write(d, e.record);
    SMSUnlock(d, e.record);
    lock_level_dec();
  }
  return e.record;
}

uint32_t SMSSubsampleFirst(SMSDesc& d) { return SMSSubsample(d, 0, kSubMustExist); }

uint32_t SMSSubsampleNext(SMSDesc& d) { return SMSSubsampleNextWith(d, true, -1, 0); }

uint32_t SMSSubsampleIter(SMSDesc& d) {
  uint32_t r = SMSSubsampleNext(d);
  return r == kFirstSubsampleRecord ? 0 : r;
}

uint32_t SMSSubsampleNextWith(SMSDesc& d, bool include_high, int list, uint32_t stop) {
  size_t n = d.dir.size();
  size_t at = static_cast<size_t>(std::max(d.current, 0));
  // One round of the directory at most: when nothing is found before the
  // walk is back where it began, there is nothing (0).
  for (size_t step = 0; step < n; ++step) {
    at = (at + 1) % n;
    const SubsampleEntry& e = d.dir[at];
    if (e.id >= kFirstMadeSubsample && !include_high) continue;
    read_shared(d, e.record);
    uint32_t first = 0;
    uint32_t head = subsample_head(d, list);
    if (list >= 0 && head) {
      read_shared(d, head);
      first = le_u32(d.buffer(), kSmsHead + kRecLinks);
      read_shared(d, e.record);
    }
    if (e.record == stop || list < 0 || first != 0) {
      make_current(d, at);
      return e.record;
    }
  }
  return 0;
}

std::string SMSSubsampleName(SMSDesc& d, uint16_t id) {
  int found = find_id(d.dir, id);
  if (found >= 0 && !d.dir[static_cast<size_t>(found)].name.empty()) return d.dir[static_cast<size_t>(found)].name;
  return panel_message(kMsgSubsampleName) + std::to_string(id);
}

int SMSSubsampleList(SMSDesc& d, std::string& out, int flags) {
  std::string heading = panel_message(kMsgSubsampleList);
  out = std::string(flags & kListPicked ? "P" : "p") + "|C1|L20|=1|$" + heading;
  if (flags & kListNoneText) out += "|F";
  int first = -1;
  for (const SubsampleEntry& e : d.dir) {
    if ((flags & kListLowIdsOnly) && e.id >= kFirstMadeSubsample) continue;
    if (e.name.empty() && !(flags & kListUnnamed)) continue;
    out += ";" + (e.name.empty() ? panel_message(kMsgSubsampleName) + std::to_string(e.id) : e.name);
    out += "|R" + std::to_string(e.id);
    if (first < 0) first = e.id;
  }
  if (first >= 0) return first;
  std::string none;
  if (flags & kListNoneText) {
    none = panel_message(kMsgSubsampleName) + "0";
  } else {
    size_t a = heading.find(';'), b = a == std::string::npos ? a : heading.find(';', a + 1);
    if (b != std::string::npos) none = heading.substr(b + 1, heading.find(';', b + 1) - b - 1);
  }
  none.resize(std::max<size_t>(none.size(), 20), ' ');
  out = "C;" + none + "|=|R";
  return -1;
}

void SMSReadBlock(SMSDesc& d, uint32_t record, std::vector<unsigned char>& out) {
  sms_raw_read(d, record);
  out.assign(d.buffer(), d.buffer() + d.record_length);
}

namespace {
constexpr uint32_t kBlockRecords[7] = {2, 4, 3, 5, 6, 7, 8};
}

void SMSLoadBlocks(SMSDesc& d) {
  for (size_t i = 0; i < 7; ++i) SMSReadBlock(d, kBlockRecords[i], d.blocks[i]);
}

void SMSSaveBlocks(SMSDesc& d) {
  for (size_t i = 0; i < 7; ++i) {
    std::vector<unsigned char>& b = d.blocks[i];
    if (b.size() != static_cast<size_t>(d.record_length)) continue;
    std::memcpy(d.buffer(), b.data(), b.size());
    sms_raw_write(d, kBlockRecords[i]);
  }
}

}  // namespace zq
