// The station's table of sample record locks. A routine may lock a record
// that an outer routine holds: at a raised nesting level the inner entry
// only counts, and only the entry that took the lock releases it.
#include <string>

#include "runtime/core/errors.h"
#include "runtime/net/locks.h"
#include "sample/files/sms_internal.h"
#include "sample/files/smsfile.h"

namespace zq {

namespace {

constexpr int16_t kStateCounts = 1;
// Bit 2 marks an entry that took the network lock itself: 3 has it, 1 does not, and a release
// tests that bit.
constexpr int16_t kStateHolds = 3;
// With kStateHolds: the network layer held the lock already when this entry
// took it (a release of this transaction's that waits for its end), so a
// release of a record only read must still wait.
constexpr int16_t kStateHeldBefore = 4;
constexpr const char* kRemoveSuffix = "Remove";

// Record 0 marks a free slot, which is why record 0 itself is never entered in the table. Gives -1
// when the table is full.
int free_entry() {
  SampleState& s = sample_state();
  for (int i = 0; i < kLockEntries; ++i)
    if (s.locks[i].record == 0) return i;
  return -1;
}

}  // namespace

// Of several entries for the record and this very descriptor, the one with the highest level wins:
// with entries at levels 0 and 1 it gives the slot of level 1. Gives -1 when there is none.
int SMSLockSlot(uint32_t record, const SMSDesc& d) {
  const SampleState& s = sample_state();
  int found = -1;
  for (int i = 0; i < kLockEntries; ++i) {
    const SmsLockEntry& e = s.locks[i];
    if (e.record != record || e.desc != &d) continue;
    if (found < 0 || e.level > s.locks[found].level) found = i;
  }
  return found;
}

int SMSLock(SMSDesc& d, uint32_t record, int shared) {
  if (record == 0) return 1;
  SampleState& s = sample_state();
  int i = SMSLockSlot(record, d);
  bool held = i >= 0 && s.locks[i].state != 0;
  // A second lock at the same level is refused with 0 and adds no entry, because a release finds
  // its entry by level.
  if (held && s.locks[i].level == s.lock_level) {
    SMSLockList();
    SMSLogError(d, kFaultLockTwice, {static_cast<int32_t>(record), s.lock_level});
    SMSErrorLogEnd(true);
    return 0;
  }
  // The slot is found before the network lock is taken, so a full table is reported before there
  // is a lock without an entry.
  int f = free_entry();
  if (f < 0) {
    SMSLockList();
    fatal_error(kErrSampleLocksFull);
  }
  // Held at level 0 and asked for at level 1, the new entry gets state 1 and the network layer is
  // not called.
  bool counts = held && s.locks[i].level < s.lock_level;
  int16_t state = kStateCounts;
  if (!counts) {
    // This must be asked before locking, since afterwards the answer would include the lock just
    // taken. A lock held before gives 3 | 4 = 7.
    state = holds_record(d.channel, record, nullptr) ? kStateHolds | kStateHeldBefore : kStateHolds;
    if (shared) slock_record(d.channel, record, nullptr);
    else lock_record(d.channel, record, nullptr);
  }
  s.locks[f] = SmsLockEntry{record, &d, s.lock_level, state};
  return 1;
}

int SMSLockShared(SMSDesc& d, uint32_t record) { return SMSLock(d, record, 1); }
int SMSLockExcl(SMSDesc& d, uint32_t record) { return SMSLock(d, record, 0); }

namespace {
int unlock_entry(SMSDesc& d, uint32_t record, bool now) {
  if (record == 0) return 1;
  SampleState& s = sample_state();
  int i = SMSLockSlot(record, d);
  // Only the innermost entry, and only at the current level, can be released. A lock taken at
  // level 0 is refused here at level 1.
  if (i < 0 || s.locks[i].state == 0 || s.locks[i].level != s.lock_level) {
    SMSLockList();
    SMSLogError(d, kFaultUnlockNotHeld, {static_cast<int32_t>(record), s.lock_level});
    SMSErrorLogEnd(true);
    if (i >= 0 && s.locks[i].level == s.lock_level) s.locks[i].record = 0;
    return 0;
  }
  if (s.locks[i].state & 2) {
    // State 3 can be released at once when now is set; state 7 goes through unlock_record in
    // either case.
    if (now && !(s.locks[i].state & kStateHeldBefore)) unlock_record_now(d.channel, record, nullptr);
    else unlock_record(d.channel, record, nullptr);
  }
  s.locks[i] = SmsLockEntry{};
  return 1;
}
}  // namespace

int SMSUnlock(SMSDesc& d, uint32_t record) { return unlock_entry(d, record, false); }
int SMSUnlockRead(SMSDesc& d, uint32_t record) { return unlock_entry(d, record, true); }

// Works without the lock table. A shared lock is taken for the read alone, and only when the
// record is not held yet; releasing it otherwise would drop the holder's lock.
bool SMSPeek(SMSDesc& d, uint32_t record) {
  bool mine = record == 0 || sample_state().alone || holds_record(d.channel, record, nullptr);
  if (!mine) slock_record(d.channel, record, nullptr);
  bool read = sms_raw_read(d, record);
  if (!mine) unlock_record_now(d.channel, record, nullptr);
  return read;
}

namespace {

void unlock_all(SMSDesc& d, bool notice) {
  SampleState& s = sample_state();
  int16_t level = s.lock_level;
  bool first = true;
  for (int i = 0; i < kLockEntries; ++i) {
    SmsLockEntry& e = s.locks[i];
    if (e.record == 0 || e.state == 0 || e.desc != &d) continue;
    if (notice) sms_left_lock_notice(d, e.record, first);
    first = false;
    // SMSUnlock accepts only an entry of the current level, so the level follows each entry and is
    // put back after the loop.
    s.lock_level = e.level;
    if (e.state & 2) SMSUnlock(d, e.record);
    e = SmsLockEntry{};
  }
  s.lock_level = level;
}

}  // namespace

void SMSUnlockAll(SMSDesc& d) { unlock_all(d, true); }
void SMSReleaseLocks(SMSDesc& d) { unlock_all(d, false); }

// Calls must pair, and a lock taken at the raised level must be released before the level drops.
void lock_level_inc() { ++sample_state().lock_level; }
void lock_level_dec() { --sample_state().lock_level; }

// The raw calls make no table entry and count no levels, so the caller must pair them itself.
void SMSRawLock(SMSDesc& d, uint32_t record) { lock_record(d.channel, record, nullptr); }
void SMSRawShare(SMSDesc& d, uint32_t record) { slock_record(d.channel, record, nullptr); }
void SMSRawUnlock(SMSDesc& d, uint32_t record) { unlock_record(d.channel, record, nullptr); }

int SMSTryLockRec(SMSDesc& d, uint32_t record) { return tlock_record(d.channel, record, kRemoveSuffix) == 0 ? 1 : 0; }
void SMSUnlockRec(SMSDesc& d, uint32_t record) { unlock_record(d.channel, record, kRemoveSuffix); }

std::string sms_lock_table_text() {
  const SampleState& s = sample_state();
  std::string text;
  int shown = 0;
  for (int i = 0; i < kLockEntries && shown < 10; ++i) {
    const SmsLockEntry& e = s.locks[i];
    if (e.record == 0) continue;
    text += std::to_string(e.record) + " state " + std::to_string(e.state) + " level " + std::to_string(e.level) + "\n";
    ++shown;
  }
  return text;
}

}  // namespace zq
