// Linking records into status lists, finding and unlinking them.
#include "sample/lists/skiplist.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "runtime/core/bytes.h"
#include "runtime/core/errors.h"
#include "runtime/platform/trace.h"
#include "sample/diary/diary.h"
#include "sample/files/smsjournal.h"
#include "sample/files/subsample.h"
#include "sample/lists/skipnode.h"
#include "sample/zones/zones.h"

namespace zq {

void (*skip_walk_test_hook)(uint32_t record) = nullptr;

// SkipHead, the head locked shareably when asked.
uint32_t skip_head(SMSDesc& d, int list, uint32_t record, bool create, bool shared);

namespace {

constexpr uint16_t kTraceInsert = 1021, kTraceUnlink = 1022, kTraceSort = 1023, kTraceLocate = 1028;

bool diary_list(int list) { return list >= 21 && list <= 23; }

uint32_t random32() {
  uint32_t high = static_cast<uint32_t>(skip_rand());
  return (high << 16) | static_cast<uint32_t>(skip_rand());
}

// Compares a node with (key, tie-break), key first, both unsigned.
int compare(const SkipNode& x, uint32_t key, uint32_t tie) {
  if (x.key() != key) return x.key() < key ? -1 : 1;
  if (x.tie() != tie) return x.tie() < tie ? -1 : 1;
  return 0;
}

// The walk down from a list's head towards (key, tie): prev holds the last
// record before it at every level (locked exclusively), next what follows
// each. A record equal to (key, tie) is passed, so that a new record goes
// after its equals; when the walk looks for a record that is in the list
// (self, of depth self_depth), equals are passed only at the levels the
// record stands on, where it is met before any equal that follows it.
//
// A shared descent locks the records above the levels the caller changes
// shareably, each held only until the next one at its level is locked, so
// that the walks of many stations pass the head and the top levels at once.
// Where it comes down to the first level it changes, the record it stands
// on is taken again exclusively: in between it held nothing, so it checks
// that the record is still that member of the list (its list, sub-sample,
// key, tie-break and depth as read, not marked out) and goes on from its
// links as they are now; a record that changed sends the walk back to the
// head (retry).
struct Descent {
  SkipPreds prev{}, next{};
  bool failed = false;
  bool shared = false, retry = false;
  SkipNode at;  // the record passed last in the shared part, as read
  // The record the shared part last found at or past the place: met again
  // as the next record at a lower level, it is not looked at again (not
  // stepping past it there only keeps the walk where it stands).
  uint32_t stop = 0;
};

bool bad_link(SMSDesc& d, uint32_t record, int list, uint32_t link, int level) {
  SMSLogError(d, kFaultBadLink, {static_cast<int32_t>(record), list, static_cast<int32_t>(link), level});
  return false;
}

// One step at a level: x passed (it becomes the predecessor) or not.
bool step_past(SMSDesc& d, Descent& s, int level, uint32_t x, uint32_t key, uint32_t tie, uint32_t self,
               int self_depth, int list, int keep) {
  if (!SMSLock(d, x, s.shared && level >= keep ? 1 : 0)) return s.failed = true, false;
  SkipNode n;
  if (!skip_node_read(d, x, n, false)) {
    SMSUnlock(d, x);
    bad_link(d, self, list, x, level);
    return s.failed = true, false;
  }
  int c = compare(n, key, tie);
  bool pass = c < 0 || (c == 0 && (self == 0 || level < self_depth));
  if (!pass) {
    SMSUnlock(d, x);
    if (s.shared && level >= keep) s.stop = x;
    return false;
  }
  SkipPreds old = s.prev;
  for (int k = 0; k < n.depth(); ++k) s.prev[static_cast<size_t>(k)] = x;
  skip_release_dropped(d, old, s.prev);
  if (std::find(s.prev.begin(), s.prev.end(), x) == s.prev.end()) SMSUnlock(d, x);
  for (int k = 0; k <= level; ++k) s.next[static_cast<size_t>(k)] = n.link(k);
  if (s.shared && level >= keep) s.at = std::move(n);
  return true;
}

// Lets go of the predecessors at the levels from keep up that the walk has
// left (it is below them now, at level): the caller needs only the levels
// its record stands on, and the head, held at the top levels, is then free
// for the next station at once.
void drop_upper(SMSDesc& d, Descent& s, int level, int keep) {
  SkipPreds dropped{};
  int from = std::max(level + 1, keep);
  for (int k = from; k < kSkipLevels; ++k) std::swap(dropped[static_cast<size_t>(k)], s.prev[static_cast<size_t>(k)]);
  skip_release_dropped(d, dropped, s.prev);
}

// The record a shared descent stands on where it comes down to level
// keep - 1, taken again exclusively: false (nothing of the walk held) when
// it is no longer the member of the list the walk passed.
bool take_for_change(SMSDesc& d, Descent& s, uint32_t head, int list, int keep) {
  uint32_t x = s.prev[static_cast<size_t>(keep) - 1];
  SMSUnlock(d, x);
  if (skip_walk_test_hook) skip_walk_test_hook(x);
  SkipNode now;
  bool same = SMSLockExcl(d, x) && skip_node_read(d, x, now, x == head);
  if (same && x != head) {
    const SkipNode& was = s.at;
    same = now.list() == list && !(now.flags() & kFlagOutOfList) && now.subsample() == was.subsample() &&
           now.key() == was.key() && now.tie() == was.tie() && now.depth() == was.depth() && now.depth() >= keep;
  }
  if (same && x == head) same = now.type() == kTypeListHead;
  if (!same) {
    SMSUnlock(d, x);
    s.prev = SkipPreds{};  // the levels above keep went on the way down
    return false;
  }
  for (int k = 0; k < keep; ++k) s.next[static_cast<size_t>(k)] = now.link(k);
  s.shared = false;
  s.stop = 0;
  return true;
}

// keep: the levels whose predecessors the caller links or unlinks. shared:
// the head is locked shareably (keep is below the top level), and so is
// what the walk passes above keep.
Descent descend(SMSDesc& d, uint32_t head, const SkipNode& h, uint32_t key, uint32_t tie, uint32_t self,
                int self_depth, int list, int keep, bool shared = false) {
  Descent s;
  s.shared = shared && keep < kSkipLevels;
  for (int k = 0; k < kSkipLevels; ++k) {
    s.prev[static_cast<size_t>(k)] = head;
    s.next[static_cast<size_t>(k)] = h.link(k);
  }
  int level = kSkipLevels - 1;
  while (level >= 0 && !s.failed) {
    uint32_t x = s.next[static_cast<size_t>(level)];
    bool known = s.shared && level >= keep && x == s.stop;
    if (x != 0 && x != self && !known && step_past(d, s, level, x, key, tie, self, self_depth, list, keep)) continue;
    // Down; a level whose next is the one above's holds nothing new.
    do {
      --level;
    } while (level > 0 && s.next[static_cast<size_t>(level)] == s.next[static_cast<size_t>(level) + 1]);
    if (level < 0 || s.failed) break;
    drop_upper(d, s, level, keep);
    if (s.shared && level < keep) {
      // The levels passed over on the way down are looked at again from
      // the record's links as they are under the exclusive lock.
      if (!take_for_change(d, s, head, list, keep)) return s.retry = true, s;
      level = keep - 1;
    }
  }
  return s;
}

// Walks shareably above the levels changed while the station is in no
// transaction (inside one, a released lock would be held to its end) and
// shares the file with others; after a few walks sent back, exclusively.
constexpr int kSharedWalks = 4;
bool walk_shared(int tries) { return tries < kSharedWalks && !sample_state().alone && !tts_in_transaction(); }

// The head, read; 0 (its lock released) when the slot names no head.
uint32_t head_read(SMSDesc& d, uint32_t head, uint32_t record, int list, SkipNode& h) {
  if (head == 0) return 0;
  if (skip_node_read(d, head, h, true) && h.type() == kTypeListHead) return head;
  if (!sample_state().alone) SMSUnlock(d, head);
  bad_link(d, record, list, head, kSkipLevels);
  return 0;
}

// Sets the links of the predecessors below depth to the record (in_list)
// or to the record's own links (out); each predecessor read, changed and
// written once.
void relink_preds(SMSDesc& d, const SkipPreds& prev, int depth, const SkipNode& r, uint32_t record, bool in_list) {
  for (int k = 0; k < depth; ++k) {
    uint32_t p = prev[static_cast<size_t>(k)];
    if (k > 0 && prev[static_cast<size_t>(k) - 1] == p) continue;
    SkipNode n;
    skip_node_read(d, p, n, true);
    for (int j = k; j < depth && prev[static_cast<size_t>(j)] == p; ++j) n.set_link(j, in_list ? record : r.link(j));
    skip_node_write(d, p, n);
  }
}

}  // namespace

bool skip_sorted_list(int list) {
  return list == 12 || list == 16 || list == 17 || list == 21 || list == 22 || list == 23;
}

int SkipRandomLevel() {
  int r = skip_rand() % 512;
  int depth = 1;
  while (depth < kSkipLevels && (r & 1)) {
    ++depth;
    r >>= 1;
  }
  return depth;
}

uint32_t SkipNextKey(SMSDesc& d) {
  lock_level_inc();
  uint32_t key = 0;
  if (SMSLockExcl(d, 1)) {
    SmsTransaction t(d);
    sms_raw_read(d, 1);
    key = le_u32(d.buffer(), kHdrKeyCounter) - 1;
    le_put_u32(d.buffer(), kHdrKeyCounter, key);
    sms_raw_write(d, 1);
    SMSUnlock(d, 1);
  } else {
    key = random32();
  }
  lock_level_dec();
  return key;
}

uint32_t minVal(uint32_t lowest) {
  uint32_t range = 0xFFFFFFFFu - lowest;
  if (range == 0) return lowest;
  return lowest + random32() % range;
}

// A list's head, once made, stays the list's head: a head that is there is
// read from the sub-sample record under a lock held only for the read, so
// that a transaction that goes on to other lists keeps nothing of the
// sub-sample record. Only a head that must be made takes it exclusively.
uint32_t SkipHead(SMSDesc& d, int list, uint32_t record, bool create) {
  return skip_head(d, list, record, create, false);
}

uint32_t skip_head(SMSDesc& d, int list, uint32_t record, bool create, bool shared) {
  const SubsampleEntry* e = d.current_entry();
  if (!e) return 0;
  uint32_t sub = e->record;
  bool alone = sample_state().alone;
  if (list < 0 || list >= kLists) {
    sms_event(d, kTraSampleError, 11, {static_cast<int32_t>(record), list});
    fatal_error(kErrRecordList, static_cast<int32_t>(record), list);
  }
  SMSPeek(d, sub);
  uint32_t head = subsample_head(d, list);
  if (head == 0 && !create) return 0;
  if (head != 0) return alone || SMSLock(d, head, shared ? 1 : 0) ? head : 0;
  if (!alone && !SMSLockExcl(d, sub)) return 0;
  sms_raw_read(d, sub);
  head = subsample_head(d, list);
  if (head == 0) {
    SmsTransaction t(d);
    head = SMSAllocRec(d);
    sms_raw_read(d, sub);
    le_put_u32(d.buffer(), kSubHeads + 4 * list, head);
    sms_raw_write(d, sub);
    std::memset(d.buffer(), 0, static_cast<size_t>(d.record_length));
    le_put_u16(d.buffer(), 0, kTypeListHead);
    le_put_u16(d.buffer(), kSmsHead + kRecDepth, kSkipLevels);
    sms_raw_write(d, head);
  }
  if (alone) return head;
  SMSUnlock(d, sub);
  if (head && !SMSLock(d, head, shared ? 1 : 0)) return 0;
  return head;
}

void SkipInsert(SMSDesc& d, uint32_t record, int list) {
  TraceScope trace(kTraceInsert);
  trace_printf(1, "%w\nSkipInsert(%lu, %d)", static_cast<unsigned long>(record), list);
  lock_level_inc();
  // The key before the head: its counter's record 1 stays held to the end of
  // the caller's transaction, and a station that holds record 1 (it made a
  // record longer, or took a key) goes on to take heads. Taken after the
  // head, record 1 would close a circle with such a station.
  uint32_t key = SkipNextKey(d);
  SkipNode h, r;
  uint32_t head = head_read(d, SkipHead(d, list, record, true), record, list, h);
  if (head && skip_node_read(d, record, r, false)) {
    int depth = SkipRandomLevel();
    for (int k = 0; k < kSkipLevels; ++k) {
      uint32_t link = k < depth ? h.link(k) : 0;
      if (link == record || (link >= 1 && link <= 9)) {
        bad_link(d, record, list, link, k);
        SMSErrorLogEnd(true);
        link = 0;
      }
      r.set_link(k, link);
    }
    r.place(depth, key, 0, list);
    SmsTransaction t(d);
    skip_node_write(d, record, r);
    skip_node_read(d, head, h, true);
    for (int k = 0; k < depth; ++k) h.set_link(k, record);
    skip_node_write(d, head, h);
    trace_printf(1, "%w\nEnd SkipInsert(%lu, %d): depth=%d", static_cast<unsigned long>(record), list, depth);
  }
  if (head && !sample_state().alone) SMSUnlock(d, head);
  lock_level_dec();
}

void SkipSort(SMSDesc& d, uint32_t record, int list, uint32_t key) {
  TraceScope trace(kTraceSort);
  lock_level_inc();
  SkipNode h, r;
  uint32_t tie = random32();
  int depth = SkipRandomLevel();
  Descent s;
  for (int tries = 0;; ++tries) {
    bool shared = walk_shared(tries) && depth < kSkipLevels;
    uint32_t head = head_read(d, skip_head(d, list, record, true, shared), record, list, h);
    if (head == 0) return lock_level_dec();
    s = descend(d, head, h, key, tie, 0, 0, list, depth, shared);
    if (!s.retry) break;
  }
  if (s.failed || !skip_node_read(d, record, r, false)) {
    skip_release_all(d, s.prev);
    return lock_level_dec();
  }
  if (diary_list(list)) {
    uint16_t flags = static_cast<uint16_t>(((r.flags() & kFlagAllOperators) ? 1 : 0) | ((r.flags() & kFlagDiaryPassed) ? 2 : 0));
    diary_appt_add(d.diary_job, record, r.time_key(), r.operator_number(), flags);
  }
  for (int k = 0; k < kSkipLevels; ++k) r.set_link(k, k < depth ? s.next[static_cast<size_t>(k)] : 0);
  r.place(depth, key, tie, list);
  {
    SmsTransaction t(d);
    skip_node_write(d, record, r);
    relink_preds(d, s.prev, depth, r, record, true);
  }
  skip_release_all(d, s.prev);
  lock_level_dec();
}

void SkipMoveLink(SMSDesc& d, uint32_t record, int list) {
  trace_printf(1, "%w\nSkipMoveLink(%lu, %d)", static_cast<unsigned long>(record), list);
  if (list < -1 || list >= kLists) {
    SMSLogError(d, kFaultBadList, {static_cast<int32_t>(record), list});
    return;
  }
  if (list == -1) return SkipSort(d, record, 0, minVal(SkipNextKey(d)));
  if (!skip_sorted_list(list)) return SkipInsert(d, record, list);
  SkipNode r;
  if (skip_node_read(d, record, r, false)) SkipSort(d, record, list, r.time_key());
}

namespace {
// SkipLocate; with at, only while the record's key and tie-break are those.
int locate(SMSDesc& d, uint32_t record, SkipPreds& preds, const std::pair<uint32_t, uint32_t>* at) {
  TraceScope trace(kTraceLocate);
  preds = SkipPreds{};
  SkipNode r, h;
  if (!skip_node_read(d, record, r, false) || r.list() >= kLists) return 0;
  if (at && (r.key() != at->first || r.tie() != at->second)) return 0;
  SMSSubsample(d, r.subsample(), kSubMustExist);
  int depth = r.depth();
  Descent s;
  for (int tries = 0;; ++tries) {
    bool shared = walk_shared(tries) && depth < kSkipLevels;
    uint32_t head = head_read(d, skip_head(d, r.list(), record, false, shared), record, r.list(), h);
    if (head == 0) return 0;
    s = descend(d, head, h, r.key(), r.tie(), record, depth, r.list(), depth, shared);
    if (!s.retry) break;
  }
  bool found = !s.failed;
  for (int k = 0; k < depth && found; ++k) found = s.next[static_cast<size_t>(k)] == record;
  // The record was read before its lock: the walk holds for it only when
  // its depth and place are still those the walk went by.
  if (found && SMSLockExcl(d, record)) {
    SkipNode now;
    if (skip_node_read(d, record, now, false) && now.depth() == depth && now.key() == r.key() && now.tie() == r.tie()) {
      preds = s.prev;
      return 1;
    }
    SMSUnlock(d, record);
  }
  skip_release_all(d, s.prev);
  return 0;
}

int lock_locate(SMSDesc& d, uint32_t record, SkipPreds& preds, const std::pair<uint32_t, uint32_t>* at) {
  if (!SMSTryLockRec(d, record)) return 0;
  if (locate(d, record, preds, at)) return 1;
  SMSUnlockRec(d, record);
  return 0;
}
}  // namespace

int SkipLocate(SMSDesc& d, uint32_t record, SkipPreds& preds) { return locate(d, record, preds, nullptr); }

int SkipLockLocate(SMSDesc& d, uint32_t record, SkipPreds& preds) { return lock_locate(d, record, preds, nullptr); }

int SkipLockLocateAt(SMSDesc& d, uint32_t record, uint32_t key, uint32_t tie, SkipPreds& preds) {
  std::pair<uint32_t, uint32_t> at{key, tie};
  return lock_locate(d, record, preds, &at);
}

int SkipUnlinkLocked(SMSDesc& d, uint32_t record, SkipPreds& preds) {
  TraceScope trace(kTraceUnlink);
  SkipNode r;
  if (!skip_node_read(d, record, r, false)) return 0;
  int depth = r.depth();
  // Every predecessor must point to the record before anything changes.
  for (int k = 0; k < depth; ++k) {
    uint32_t p = preds[static_cast<size_t>(k)];
    SkipNode n;
    if (p == 0) {
      sms_event(d, kTraSampleError, 41, {static_cast<int32_t>(record), k, 0});
      return 0;
    }
    if (!skip_node_read(d, p, n, true) || n.link(k) != record) {
      sms_event(d, kTraSampleError, 42, {static_cast<int32_t>(record), k, static_cast<int32_t>(n.link(k))});
      return 0;
    }
  }
  {
    SmsTransaction t(d);
    r.set_flags(static_cast<uint16_t>(r.flags() | kFlagOutOfList));
    skip_node_write(d, record, r);
    relink_preds(d, preds, depth, r, record, false);
  }
  if (diary_list(r.list())) diary_appt_remove(d.diary_job, record, r.time_key());
  return 1;
}

int SkipUnlink(SMSDesc& d, uint32_t record, SkipPreds& preds) {
  int done = SkipUnlinkLocked(d, record, preds);
  SMSUnlockRec(d, record);
  SkipReleasePreds(d, preds);
  SMSUnlock(d, record);
  return done;
}

void SkipReleasePreds(SMSDesc& d, SkipPreds& preds) {
  skip_release_all(d, preds);
  preds = SkipPreds{};
}

}  // namespace zq
