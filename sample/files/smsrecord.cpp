// Logical records: allocation, reading and writing of chains of physical
// records, and the free list.
#include <algorithm>
#include <cstring>

#include "runtime/core/bytes.h"
#include "runtime/core/errors.h"
#include "runtime/strings/taglist.h"
#include "sample/files/smsfile.h"
#include "sample/files/smsjournal.h"
#include "shell/users/serial.h"

namespace zq {

namespace {

constexpr int kParmCheckedItem = 14;   // the PARM_ item whose changes are journalled
constexpr uint32_t kMaxTotal = 0xFFFF; // the total-length word

using Bytes = std::vector<unsigned char>;

bool contains(const std::vector<uint32_t>& v, uint32_t r) { return std::find(v.begin(), v.end(), r) != v.end(); }

// Type word of the first record of a chain. Sample files mix in the record type set in the shared
// state, so that must be right before a read or write; continuation records add kTypeContinued.
uint16_t first_type(const SMSDesc& d) {
  return d.kind == kSmsSample ? static_cast<uint16_t>(sample_state().record_type | kTypeFirst) : kTypeFirst;
}

// Word 0 of the table holds the total length, and word n, at table + 2 * n, the start of section
// n.
int section_table(const SMSDesc& d) { return d.kind == kSmsSample ? kRecSectionTable : 0; }

int16_t current_id(const SMSDesc& d) {
  const SubsampleEntry* e = d.current_entry();
  return e ? static_cast<int16_t>(e->id) : 0;
}

// Subtype 1 reports a record taken, 0 one freed. The record is the second value and the current
// sub-sample's id the fourth.
void record_event(SMSDesc& d, int subtype, uint32_t record) {
  if (d.kind == kSmsSample && sample_state().record_events)
    sms_event(d, kTraRecordChange, subtype, {0, static_cast<int32_t>(record), 0, current_id(d)});
}

// Record 1 is locked for every allocation and free-list change; the level is
// raised so that a caller that holds it already only counts.
void header_lock(SMSDesc& d) {
  // Files of other kinds use the raw lock, which knows no levels, so their callers must not hold
  // record 1 already.
  if (d.kind != kSmsSample) return SMSRawLock(d, 1);
  lock_level_inc();
  SMSLockExcl(d, 1);
}

void header_unlock(SMSDesc& d) {
  if (d.kind != kSmsSample) return SMSRawUnlock(d, 1);
  // The release comes before the level drops, because SMSUnlock refuses an entry of another level.
  SMSUnlock(d, 1);
  lock_level_dec();
}

// Call it under the header lock. The copy is needed because the descriptor has one buffer, which
// the reads and writes that follow overwrite.
Bytes header_copy(SMSDesc& d) {
  sms_raw_read(d, 1);
  return Bytes(d.buffer(), d.buffer() + d.record_length);
}

void write_bytes(SMSDesc& d, uint32_t record, const Bytes& bytes) {
  std::memcpy(d.buffer(), bytes.data(), bytes.size());
  sms_raw_write(d, record);
}

// The first record that can hold a logical record: the records before it
// are the file's own (header, sub-sample 0, index, the request-queue
// file's tables).
uint32_t first_data_record(const SMSDesc& d) { return d.kind == kSmsSample ? 10 : 65; }

// Records for a write, checked before anything is written: the first ones
// of the free list, each free (type 0), in the file and not in use by the
// write, then new ones from the high-water mark. False (reported) for a
// damaged free list.
struct Allocation {
  std::vector<uint32_t> records;
  uint32_t free_head = 0, next_new = 0;
};

// Only reads the file; the new head and high-water mark stay in a until header_store. With a free
// list 80, 91, a next new record of 120 and a count of 3, it takes 80, 91 and 120 and leaves head
// 0 and next new 121.
bool plan_allocation(SMSDesc& d, const Bytes& h, size_t count, const std::vector<uint32_t>& in_use, Allocation& a) {
  a.free_head = le_u32(h.data(), kHdrFreeHead);
  a.next_new = le_u32(h.data(), kHdrNextNew);
  while (a.records.size() < count && a.free_head != 0) {
    uint32_t r = a.free_head;
    // Looking in the records already taken also stops a free list that runs into itself.
    bool placed = r >= first_data_record(d) && r < a.next_new && !contains(in_use, r) && !contains(a.records, r);
    // 0xFFFF stands for a record that is misplaced or cannot be read, so one test covers these and
    // a wrong type.
    uint16_t type = placed && sms_raw_read(d, r) ? le_u16(d.buffer(), 0) : 0xFFFF;
    if (type != 0) {
      SMSLogError(d, kFaultFreeList, {static_cast<int32_t>(r), type, static_cast<int32_t>(a.next_new)});
      return false;
    }
    a.records.push_back(r);
    // The buffer still holds record r from the type check, so its link is read before the next
    // pass replaces it.
    a.free_head = le_u32(d.buffer(), 2);
  }
  while (a.records.size() < count) a.records.push_back(a.next_new++);
  return true;
}

// Changes two words of the copy and keeps the rest as read, so the header lock must be held from
// header_copy to here.
void header_store(SMSDesc& d, Bytes h, const Allocation& a) {
  le_put_u32(h.data(), kHdrFreeHead, a.free_head);
  le_put_u32(h.data(), kHdrNextNew, a.next_new);
  write_bytes(d, 1, h);
}

// The chain of a record as it stands: every record checked for the type it
// must have (0, or the first and then the continuation type), for links
// inside the file and for a chain that runs into itself. False (reported)
// when it cannot be overwritten.
bool old_chain(SMSDesc& d, uint32_t record, std::vector<uint32_t>& chain) {
  uint16_t expected = first_type(d);
  for (uint32_t r = record; r != 0;) {
    if (contains(chain, r)) {
      SMSLogError(d, kFaultChainLoop, {static_cast<int32_t>(record), static_cast<int32_t>(r)});
      return false;
    }
    bool inside = r >= first_data_record(d) && sms_raw_read(d, r);
    uint16_t type = inside ? le_u16(d.buffer(), 0) : 0xFFFF;
    if (type != 0 && type != expected) {
      SMSLogError(d, kFaultWriteType, {static_cast<int32_t>(record), static_cast<int32_t>(r), expected, type});
      SMSErrorLogEnd(true);
      return false;
    }
    chain.push_back(r);
    // A record of type 0 is new or free: its link is no chain of its own.
    r = type == 0 ? 0 : le_u32(d.buffer(), 2);
    expected = static_cast<uint16_t>(first_type(d) | kTypeContinued);
  }
  return true;
}

// The surplus of a chain that got shorter must be continuation records.
bool surplus_free(SMSDesc& d, uint32_t record, const std::vector<uint32_t>& surplus, bool whole) {
  uint16_t continued = static_cast<uint16_t>(first_type(d) | kTypeContinued);
  for (size_t i = 0; i < surplus.size(); ++i) {
    sms_raw_read(d, surplus[i]);
    uint16_t type = le_u16(d.buffer(), 0);
    // When the new text is empty the surplus is the whole chain, and only then may its first
    // record carry the first type.
    bool ok = type == continued || type == 0 || (whole && i == 0 && type == first_type(d));
    if (!ok) {
      SMSLogError(d, kFaultFreeType, {static_cast<int32_t>(record), static_cast<int32_t>(surplus[i]), continued, type});
      return false;
    }
  }
  return true;
}

void write_pieces(SMSDesc& d, std::string_view text, const std::vector<uint32_t>& targets) {
  size_t per = static_cast<size_t>(d.record_length - kSmsHead);
  for (size_t i = 0; i < targets.size(); ++i) {
    unsigned char* b = d.buffer();
    // Clearing the buffer pads the last piece with zeros. With 250 text bytes to a record, 600
    // bytes fill 250, 250 and 100, and the other 150 stay zero.
    std::memset(b, 0, static_cast<size_t>(d.record_length));
    uint16_t type = i == 0 ? first_type(d) : static_cast<uint16_t>(first_type(d) | kTypeContinued);
    le_put_u16(b, 0, type);
    le_put_u32(b, 2, i + 1 < targets.size() ? targets[i + 1] : 0);
    size_t at = i * per;
    std::memcpy(b + kSmsHead, text.data() + at, std::min(per, text.size() - at));
    sms_raw_write(d, targets[i]);
  }
}

// Freed records keep their chain order; the last is linked to the old head.
void free_records(SMSDesc& d, const std::vector<uint32_t>& surplus, uint32_t old_head) {
  for (size_t i = 0; i < surplus.size(); ++i) {
    unsigned char* b = d.buffer();
    // The zeros also set type 0, which plan_allocation demands of a free record. Surplus 91, 92
    // with old head 80 becomes 91, 92, 80.
    std::memset(b, 0, static_cast<size_t>(d.record_length));
    le_put_u32(b, 2, i + 1 < surplus.size() ? surplus[i + 1] : old_head);
    sms_raw_write(d, surplus[i]);
    record_event(d, 0, surplus[i]);
  }
}

// The write itself, under the transaction; record 1 is locked only when
// records are taken or freed.
uint32_t write_chain(SMSDesc& d, uint32_t record, std::string_view text) {
  size_t per = static_cast<size_t>(d.record_length - kSmsHead);
  // Rounds up: 600 bytes at 250 a record give 849 / 250 = 3. An empty text gives 0, which frees
  // the whole chain.
  size_t pieces = (text.size() + per - 1) / per;
  std::vector<uint32_t> chain;
  // This check, surplus_free and plan_allocation all come before the first write, so a refusal
  // with 0 has changed no record.
  if (record != 0 && !old_chain(d, record, chain)) return 0;
  // The chain's first records are reused in order, so a logical record keeps its number. Of five
  // old records and three pieces, three are rewritten and two are surplus.
  std::vector<uint32_t> targets(chain.begin(), chain.begin() + static_cast<long>(std::min(pieces, chain.size())));
  std::vector<uint32_t> surplus(chain.begin() + static_cast<long>(targets.size()), chain.end());
  if (!surplus_free(d, record, surplus, pieces == 0)) return 0;
  if (targets.size() == pieces && surplus.empty()) {
    write_pieces(d, text, targets);
    return targets.empty() ? record : targets.front();
  }
  header_lock(d);
  Bytes h = header_copy(d);
  Allocation a;
  // The chain is passed as in use, so a damaged free list cannot hand out a record this write
  // already fills.
  if (!plan_allocation(d, h, pieces - targets.size(), chain, a)) {
    header_unlock(d);
    return 0;
  }
  targets.insert(targets.end(), a.records.begin(), a.records.end());
  write_pieces(d, text, targets);
  free_records(d, surplus, a.free_head);
  // The head moves only after free_records has linked the last surplus record to the old head; the
  // other order would link the list to itself.
  if (!surplus.empty()) a.free_head = surplus.front();
  header_store(d, h, a);
  header_unlock(d);
  for (uint32_t r : a.records) record_event(d, 1, r);
  // A record emptied by this write returns its old number, since 0 stands for failure.
  return targets.empty() ? record : targets.front();
}

// Works on the record in d.rec, not on the file. A missing or empty section gives an empty string.
std::string parm14(SMSDesc& d) {
  std::string parm;
  if (!SMSFileRec(d, kSecParm, parm) || parm.empty()) return {};
  return vec_take(taglist_get(kParmCheckedItem, vec_copy(parm)));
}

bool sections_fit(SMSDesc& d, uint32_t record, bool quiet) {
  int table = section_table(d);
  for (int n = 1; n <= kSmsSections; ++n) {
    // Start 0 means no section. A start equal to the length passes, as SMSSetPtr leaves it when no
    // text is appended.
    uint16_t start = rec_u16(d, table + 2 * n);
    if (start == 0 || (start >= d.fixed && start <= d.rec.size())) continue;
    if (!quiet) SMSLogError(d, kFaultSections, {static_cast<int32_t>(record), n, start, static_cast<int32_t>(d.rec.size())});
    return false;
  }
  return true;
}

}  // namespace

uint32_t SMSAllocRec(SMSDesc& d) {
  uint32_t r = 0;
  {
    // The block ends the transaction before a failure is logged or the event is written.
    SmsTransaction t(d);
    header_lock(d);
    Bytes h = header_copy(d);
    Allocation a;
    if (plan_allocation(d, h, 1, {}, a)) {
      r = a.records.front();
      // The new record is stored with type 0, which old_chain accepts when the record is first
      // written.
      std::memset(d.buffer(), 0, static_cast<size_t>(d.record_length));
      sms_raw_write(d, r);
      header_store(d, h, a);
    }
    header_unlock(d);
  }
  if (r == 0) {
    SMSLogError(d, kFaultNoAllocation, {});
    fatal_error(kErrSampleAllocate, d.name);
  }
  record_event(d, 1, r);
  return r;
}

// Takes no locks. The text comes back in whole pieces, zero padding included, and on failure out
// keeps what was read so far. Record 0 gives success with an empty text.
int LowLevelReadDat(SMSDesc& d, uint32_t record, std::string& out, uint16_t expected, bool quiet) {
  out.clear();
  std::vector<uint32_t> read;
  for (uint32_t r = record; r != 0;) {
    if (contains(read, r)) {
      if (!quiet) SMSLogError(d, kFaultChainLoop, {static_cast<int32_t>(record), static_cast<int32_t>(r)});
      return 0;
    }
    read.push_back(r);
    sms_raw_read(d, r);
    const unsigned char* b = d.buffer();
    uint16_t type = le_u16(b, 0);
    if (type != expected) {
      if (!quiet) SMSLogError(d, kFaultReadType, {static_cast<int32_t>(record), static_cast<int32_t>(r), expected, type});
      return 0;
    }
    out.append(reinterpret_cast<const char*>(b) + kSmsHead, static_cast<size_t>(d.record_length - kSmsHead));
    // From the second record on the continuation bit is required, so a link to the start of
    // another logical record fails.
    expected |= kTypeContinued;
    r = le_u32(b, 2);
  }
  return 1;
}

int SMSReadRec(SMSDesc& d, uint32_t record, std::string& out, bool quiet) {
  if (d.kind != kSmsSample) {
    // The lock on the first record covers the whole chain, because SMSWrite locks that same
    // record. Sample files get no lock here.
    SMSRawShare(d, record);
    int r = LowLevelReadDat(d, record, out, kTypeFirst, quiet);
    SMSRawUnlock(d, record);
    return r;
  }
  return LowLevelReadDat(d, record, out, first_type(d), quiet);
}

int SMSReadRec0(SMSDesc& d, uint32_t record, std::string& out) { return SMSReadRec(d, record, out, false); }

int SMSGet(SMSDesc& d, uint32_t record, bool quiet) {
  trace_printf(1, "%wSMSGet(%d, %ld)", d.channel, static_cast<long>(record));
  int result = SMSReadRec(d, record, d.rec, quiet);
  size_t fixed = static_cast<size_t>(d.fixed);
  if (d.rec.size() < fixed) {
    // An empty text, as from record 0, becomes a fixed part of zeros without failing; a text that
    // is short but not empty is a failure.
    if (!d.rec.empty()) result = 0;
    d.rec.resize(fixed, '\0');
  } else {
    // The total-length word cuts off the padding: 750 bytes read with a total of 620 are cut to
    // 620. A total below the fixed part keeps the fixed part, and one beyond the bytes read is a
    // failure.
    size_t keep = std::max<size_t>(rec_u16(d, section_table(d)), fixed);
    if (keep > d.rec.size()) result = 0;
    else d.rec.resize(keep);
  }
  if (result && !sections_fit(d, record, quiet)) result = 0;
  if (d.kind == kSmsSample) {
    SampleState& s = sample_state();
    // put_dat compares with this item to journal a change, so a failed read leaves an empty string
    // to compare with.
    s.last_desc = &d;
    s.last_record = record;
    s.last_parm14 = result ? parm14(d) : std::string();
  }
  return result;
}

int SMSGetRec(SMSDesc& d, uint32_t record) { return SMSGet(d, record, false); }

// Stores d.rec in a record that must already have a number, from SMSAllocRec for instance. Gives
// the first record written, or 0 when refused.
uint32_t put_dat(SMSDesc& d, uint32_t record) {
  if (record == 0) {
    sms_event(d, kTraSampleError, 43, {});
    trace_printf(1, "%wIllegal call with zero refnum to put_dat()");
    return 0;
  }
  if (d.rec.size() < static_cast<size_t>(d.fixed)) SMSBlankRec(d);
  // The total is kept in 16 bits: 65536 would be stored as 0.
  if (d.rec.size() > kMaxTotal) {
    SMSLogError(d, kFaultSections, {static_cast<int32_t>(record), 0, static_cast<int32_t>(d.rec.size()), kMaxTotal});
    return 0;
  }
  if (d.kind == kSmsSample) {
    rec_put_u16(d, kRecFixedLength, static_cast<uint16_t>(d.fixed));
    // The stamp is given only while both its fields are 0, so later writes keep it.
    if (rec_u16(d, kRecStampWord) == 0 && rec_u32(d, kRecStampSerial) == 0) {
      uint16_t id = 0;
      uint32_t serial = 0;
      bnd_next_serial(id, serial);
      rec_put_u16(d, kRecStampWord, id);
      rec_put_u32(d, kRecStampSerial, serial);
    }
    SampleState& s = sample_state();
    // Only the record last read with SMSGet has an old value to compare with. The old text is
    // journalled first, then the new.
    if (s.last_desc == &d && s.last_record == record) {
      std::string now = parm14(d);
      if (now != s.last_parm14 && d.journal.channel) {
        sms_text_event(d, s.last_parm14, static_cast<int32_t>(record));
        sms_text_event(d, now, static_cast<int32_t>(record));
      }
      s.last_parm14 = now;
    }
  } else {
    rec_put_u16(d, kCommsFixedLength, static_cast<uint16_t>(d.fixed));
  }
  // Set last, when the length is final, because SMSGet cuts the text by this word.
  rec_put_u16(d, section_table(d), static_cast<uint16_t>(d.rec.size()));
  return SMSWrite(d, record, d.rec);
}

uint32_t SMSWrite(SMSDesc& d, uint32_t record, std::string_view text) {
  trace_printf(1, "%wSMSWrite a) file=%d", d.channel);
  // In files that are not sample files the lock is taken before the transaction starts and
  // released after it ends. A new record, 0, has no number to lock yet.
  if (d.kind != kSmsSample && record) SMSRawLock(d, record);
  uint32_t written = 0;
  {
    SmsTransaction t(d);
    written = write_chain(d, record, text);
  }
  if (d.kind != kSmsSample && record) SMSRawUnlock(d, record);
  return written;
}

}  // namespace zq
