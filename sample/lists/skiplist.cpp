// Linking records into status lists, finding and unlinking them.
#include "sample/lists/skiplist.h"

#include <algorithm>
#include <cstring>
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
struct Descent {
  SkipPreds prev{}, next{};
  bool failed = false;
};

bool bad_link(SMSDesc& d, uint32_t record, int list, uint32_t link, int level) {
  SMSLogError(d, kFaultBadLink, {static_cast<int32_t>(record), list, static_cast<int32_t>(link), level});
  return false;
}

// One step at a level: x passed (it becomes the predecessor) or not.
bool step_past(SMSDesc& d, Descent& s, int level, uint32_t x, uint32_t key, uint32_t tie, uint32_t self,
               int self_depth, int list) {
  if (!SMSLockExcl(d, x)) return s.failed = true, false;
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
    return false;
  }
  SkipPreds old = s.prev;
  for (int k = 0; k < n.depth(); ++k) s.prev[static_cast<size_t>(k)] = x;
  skip_release_dropped(d, old, s.prev);
  if (std::find(s.prev.begin(), s.prev.end(), x) == s.prev.end()) SMSUnlock(d, x);
  for (int k = 0; k <= level; ++k) s.next[static_cast<size_t>(k)] = n.link(k);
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

// keep: the levels whose predecessors the caller links or unlinks.
Descent descend(SMSDesc& d, uint32_t head, const SkipNode& h, uint32_t key, uint32_t tie, uint32_t self,
                int self_depth, int list, int keep) {
  Descent s;
  for (int k = 0; k < kSkipLevels; ++k) {
    s.prev[static_cast<size_t>(k)] = head;
    s.next[static_cast<size_t>(k)] = h.link(k);
  }
  int level = kSkipLevels - 1;
  while (level >= 0 && !s.failed) {
    uint32_t x = s.next[static_cast<size_t>(level)];
    if (x != 0 && x != self && step_past(d, s, level, x, key, tie, self, self_depth, list)) continue;
    // Down; a level whose next is the one above's holds nothing new.
    do {
      --level;
    } while (level > 0 && s.next[static_cast<size_t>(level)] == s.next[static_cast<size_t>(level) + 1]);
    if (level >= 0 && !s.failed) drop_upper(d, s, level, keep);
  }
  return s;
}

// The head, read; 0 (its lock released) when the slot names no head.
uint32_t head_read(SMSDesc& d, uint32_t head, uint32_t record, int list, SkipNode& h) {
  if (head == 0) return 0;
  if (skip_node_read(d, head, h, true) && h.type() == kTypeListHead) return head;
  if (!sample_state().alone) SMSUnlock(d, head);
  bad_link(d, record, list, head, kSkipLevels);
  return 0;
}

using SkipNodes = std::array<SkipNode, kSkipLevels>;

// Sets the links of the predecessors below depth to the record (in_list)
// or to the record's own links (out); each predecessor changed and written
// once. nodes, when given, holds each predecessor as read under the lock
// still held (at the lowest level it stands on), which is not read again.
void relink_preds(SMSDesc& d, const SkipPreds& prev, int depth, const SkipNode& r, uint32_t record, bool in_list,
                  const SkipNodes* nodes = nullptr) {
  for (int k = 0; k < depth; ++k) {
    uint32_t p = prev[static_cast<size_t>(k)];
    if (k > 0 && prev[static_cast<size_t>(k) - 1] == p) continue;
    SkipNode n;
    if (nodes) n = (*nodes)[static_cast<size_t>(k)];
    else skip_node_read(d, p, n, true);
    for (int j = k; j < depth && prev[static_cast<size_t>(j)] == p; ++j) n.set_link(j, in_list ? record : r.link(j));
    skip_node_write(d, p, n);
  }
}

// ---- The walk that holds nothing ----
//
// A station finds its place in a list reading one record at a time under a
// shared lock that goes at once, so that stations walk the list's top levels
// side by side. Then it takes the records it changes exclusively, without
// waiting while it holds any (a record another station has is waited for
// with nothing held, and the walk starts again), and checks under those
// locks what the walk read: that each is still in the list and still stands
// where the change needs it. A check that fails (the list changed
// meanwhile) walks again; a place not found in a few walks is left to the
// locked descent, which also reports what is damaged.
constexpr int kWalkTries = 8;

// What a walk looks for: the place of (key, tie) in a list, or the record
// self that stands there with its depth.
struct Target {
  uint32_t head = 0;
  int list = 0;
  uint16_t subsample = 0;
  uint32_t key = 0, tie = 0;
  uint32_t self = 0;
  int depth = 0;  // the levels that change
};

enum class Walk { kDone, kAgain, kFault };

// A record of the list: the walk met it through a link, and it still says so.
bool member(const SkipNode& n, const Target& t) {
  return n.list() == t.list && !(n.flags() & kFlagOutOfList) && n.subsample() == t.subsample;
}

// The walk goes past x at that level (see Descent).
bool passes(const SkipNode& x, const Target& t, int level) {
  int c = compare(x, t.key, t.tie);
  return c < 0 || (c == 0 && (t.self == 0 || level < t.depth));
}

// The walk down from the head: s.prev and s.next at every level, as read.
// A record the walk last stopped before is not read again on the level
// below, where it is usually met again.
Walk seek(SMSDesc& d, const Target& t, Descent& s) {
  SkipNode n, stopped;
  uint32_t stopped_at = 0;
  if (!skip_node_peek(d, t.head, n, true) || n.type() != kTypeListHead) return Walk::kFault;
  for (int k = 0; k < kSkipLevels; ++k) {
    s.prev[static_cast<size_t>(k)] = t.head;
    s.next[static_cast<size_t>(k)] = n.link(k);
  }
  uint32_t steps = 0, limit = sms_file_records(d);
  for (int level = kSkipLevels - 1; level >= 0; --level) {
    for (uint32_t x = s.next[static_cast<size_t>(level)]; x != 0 && x != t.self; x = s.next[static_cast<size_t>(level)]) {
      if (x != stopped_at) {
        if (++steps > limit || !skip_node_peek(d, x, stopped, false) || !member(stopped, t)) return Walk::kAgain;
        stopped_at = x;
      }
      if (!passes(stopped, t, level)) break;
      for (int k = 0; k <= level; ++k) {
        s.prev[static_cast<size_t>(k)] = x;
        s.next[static_cast<size_t>(k)] = stopped.link(k);
      }
      stopped_at = 0;
    }
  }
  return Walk::kDone;
}

// Takes the walk's predecessors below the target's depth exclusively, the
// highest level first, without waiting; the levels above are cleared. 0
// when all are taken, else the record another station holds (and nothing
// is held).
uint32_t take_preds(SMSDesc& d, const Target& t, Descent& s) {
  for (int k = t.depth; k < kSkipLevels; ++k) s.prev[static_cast<size_t>(k)] = 0;
  SkipPreds held{};
  for (int k = t.depth - 1; k >= 0; --k) {
    uint32_t p = s.prev[static_cast<size_t>(k)];
    if (std::find(held.begin(), held.end(), p) != held.end()) continue;
    if (!SMSTryLockExcl(d, p)) {
      skip_release_all(d, held);
      return p;
    }
    held[static_cast<size_t>(k)] = p;
  }
  return 0;
}

// Under the predecessors' locks: each is the head or still a record of the
// list that stands at that level, and its link there leads to the target
// (self) or past the place (a new record), s.next taking what follows now.
// The record after the place is read without its lock: its key and
// tie-break cannot change while its predecessor is held, as only a station
// holding that predecessor takes it out of the list. nodes gets the
// predecessors read.
bool place_holds(SMSDesc& d, const Target& t, Descent& s, SkipNodes& nodes) {
  for (int k = 0; k < t.depth; ++k) {
    size_t at = static_cast<size_t>(k);
    uint32_t p = s.prev[at];
    SkipNode& n = nodes[at];
    if (k > 0 && s.prev[at - 1] == p) {
      n = nodes[at - 1];
    } else if (!skip_node_read(d, p, n, true) || (p == t.head ? n.type() != kTypeListHead : !member(n, t))) {
      return false;
    }
    // A record taken out and put back since the walk read it may stand
    // lower now: it is no predecessor at the levels above its depth.
    if (p != t.head && (n.depth() <= k || !passes(n, t, k))) return false;
    s.next[at] = n.link(k);
    if (t.self != 0) {
      if (s.next[at] != t.self) return false;
      continue;
    }
    SkipNode after;
    if (s.next[at] != 0 && (!skip_node_read(d, s.next[at], after, false) || passes(after, t, k))) return false;
  }
  return true;
}

// A walk, its predecessors taken and checked: true with them held (s.prev
// below the depth, nodes as read), false after kWalkTries walks (nothing
// held) or at once when the head is not one.
bool walk_and_take(SMSDesc& d, const Target& t, Descent& s, SkipNodes& nodes) {
  for (int tries = 0; tries < kWalkTries; ++tries) {
    s = Descent{};
    Walk w = seek(d, t, s);
    if (w == Walk::kFault) return false;
    if (w == Walk::kAgain) continue;
    if (t.self != 0) {
      bool found = true;
      for (int k = 0; k < t.depth && found; ++k) found = s.next[static_cast<size_t>(k)] == t.self;
      if (!found) continue;
    }
    if (uint32_t busy = take_preds(d, t, s)) {
      SMSWaitFree(d, busy);
      continue;
    }
    if (place_holds(d, t, s, nodes)) return true;
    skip_release_all(d, s.prev);
  }
  return false;
}

}  // namespace

uint32_t skip_list_head(SMSDesc& d, int list, uint32_t record, bool create) {
  const SubsampleEntry* e = d.current_entry();
  if (!e || list < 0 || list >= kLists) {
    uint32_t head = SkipHead(d, list, record, create);  // reports the list number
    if (head && !sample_state().alone) SMSUnlock(d, head);
    return head;
  }
  bool alone = sample_state().alone;
  if (alone) sms_raw_read(d, e->record);
  else SMSPeek(d, e->record);
  uint32_t head = subsample_head(d, list);
  if (head != 0 || !create) return head;
  head = SkipHead(d, list, record, true);
  if (head && !alone) SMSUnlock(d, head);
  return head;
}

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

uint32_t SkipHead(SMSDesc& d, int list, uint32_t record, bool create) {
  const SubsampleEntry* e = d.current_entry();
  if (!e) return 0;
  uint32_t sub = e->record;
  bool alone = sample_state().alone;
  if (!alone && !SMSLock(d, sub, create ? 0 : 1)) return 0;
  if (list < 0 || list >= kLists) {
    sms_event(d, kTraSampleError, 11, {static_cast<int32_t>(record), list});
    if (!alone) SMSUnlock(d, sub);
    fatal_error(kErrRecordList, static_cast<int32_t>(record), list);
  }
  sms_raw_read(d, sub);
  uint32_t head = subsample_head(d, list);
  if (head == 0 && create) {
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
  if (head && !SMSLockExcl(d, head)) return 0;
  return head;
}

void SkipInsert(SMSDesc& d, uint32_t record, int list) {
  TraceScope trace(kTraceInsert);
  trace_printf(1, "%w\nSkipInsert(%lu, %d)", static_cast<unsigned long>(record), list);
  lock_level_inc();
  SkipNode h, r;
  uint32_t head = head_read(d, SkipHead(d, list, record, true), record, list, h);
  if (head && skip_node_read(d, record, r, false)) {
    int depth = SkipRandomLevel();
    uint32_t key = SkipNextKey(d);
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

namespace {
// The locked descent to a new record's place; false when the head cannot
// be had (nothing held).
bool descend_to(SMSDesc& d, const Target& place, uint32_t record, Descent& s) {
  SkipNode h;
  uint32_t head = head_read(d, SkipHead(d, place.list, record, true), record, place.list, h);
  if (head == 0) return false;
  s = descend(d, head, h, place.key, place.tie, 0, 0, place.list, place.depth);
  return true;
}
}  // namespace

void SkipSort(SMSDesc& d, uint32_t record, int list, uint32_t key) {
  TraceScope trace(kTraceSort);
  lock_level_inc();
  SkipNode r;
  uint32_t head = skip_list_head(d, list, record, true);
  uint32_t tie = random32();
  if (head == 0) return lock_level_dec();
  int depth = SkipRandomLevel();
  const SubsampleEntry* e = d.current_entry();
  Target place{head, list, e ? e->id : uint16_t{0}, key, tie, 0, depth};
  Descent s;
  SkipNodes nodes;
  bool walked = skip_node_read(d, record, r, false) && walk_and_take(d, place, s, nodes);
  if (!walked && !descend_to(d, place, record, s)) return lock_level_dec();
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
    relink_preds(d, s.prev, depth, r, record, true, walked ? &nodes : nullptr);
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
// The record as it stands, taken exclusively after its predecessors: 1
// when it is still the one the walk found (its depth and place), 0 when it
// is not (nothing of it held), -1 when another station holds it.
int take_found(SMSDesc& d, const Target& t) {
  if (!SMSTryLockExcl(d, t.self)) return -1;
  SkipNode now;
  if (skip_node_read(d, t.self, now, false) && member(now, t) && now.depth() == t.depth && now.key() == t.key &&
      now.tie() == t.tie)
    return 1;
  SMSUnlock(d, t.self);
  return 0;
}

// SkipLocate by walks that hold nothing: 1 found, 0 not found in a few
// walks (nothing held).
int locate_walking(SMSDesc& d, uint32_t record, uint32_t head, const SkipNode& r, SkipPreds& preds) {
  Target t{head, r.list(), r.subsample(), r.key(), r.tie(), record, r.depth()};
  for (int tries = 0; tries < kWalkTries; ++tries) {
    Descent s;
    SkipNodes nodes;
    if (!walk_and_take(d, t, s, nodes)) return 0;
    int taken = take_found(d, t);
    if (taken == 1) {
      preds = s.prev;
      return 1;
    }
    skip_release_all(d, s.prev);
    if (taken == 0) return 0;
    SMSWaitFree(d, record);
  }
  return 0;
}
}  // namespace

int SkipLocate(SMSDesc& d, uint32_t record, SkipPreds& preds) {
  TraceScope trace(kTraceLocate);
  preds = SkipPreds{};
  SkipNode r, h;
  if (!skip_node_peek(d, record, r, false) || r.list() >= kLists) return 0;
  // A record marked out of every list is in none (the mark goes with the
  // last link of an unlink, and only the linking clears it).
  if (r.flags() & kFlagOutOfList) return 0;
  SMSSubsample(d, r.subsample(), kSubMustExist);
  uint32_t head = skip_list_head(d, r.list(), record, false);
  if (head == 0) return 0;
  if (locate_walking(d, record, head, r, preds)) return 1;
  // Walks that keep meeting changes: the locked descent, from the record as
  // it is now.
  if (!skip_node_peek(d, record, r, false) || r.list() >= kLists || (r.flags() & kFlagOutOfList)) return 0;
  SMSSubsample(d, r.subsample(), kSubMustExist);
  head = head_read(d, SkipHead(d, r.list(), record, false), record, r.list(), h);
  if (head == 0) return 0;
  int depth = r.depth();
  Descent s = descend(d, head, h, r.key(), r.tie(), record, depth, r.list(), depth);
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

int SkipLockLocate(SMSDesc& d, uint32_t record, SkipPreds& preds) {
  if (!SMSTryLockRec(d, record)) return 0;
  if (SkipLocate(d, record, preds)) return 1;
  SMSUnlockRec(d, record);
  return 0;
}

int SkipUnlinkLocked(SMSDesc& d, uint32_t record, SkipPreds& preds) {
  TraceScope trace(kTraceUnlink);
  SkipNode r;
  if (!skip_node_read(d, record, r, false)) return 0;
  int depth = r.depth();
  // Every predecessor must point to the record before anything changes;
  // each is read once, and changed from what was read.
  SkipNodes nodes;
  for (int k = 0; k < depth; ++k) {
    size_t at = static_cast<size_t>(k);
    uint32_t p = preds[at];
    SkipNode& n = nodes[at];
    if (p == 0) {
      sms_event(d, kTraSampleError, 41, {static_cast<int32_t>(record), k, 0});
      return 0;
    }
    bool read = k > 0 && preds[at - 1] == p ? (n = nodes[at - 1], true) : skip_node_read(d, p, n, true);
    if (!read || n.link(k) != record) {
      sms_event(d, kTraSampleError, 42, {static_cast<int32_t>(record), k, static_cast<int32_t>(n.link(k))});
      return 0;
    }
  }
  {
    SmsTransaction t(d);
    r.set_flags(static_cast<uint16_t>(r.flags() | kFlagOutOfList));
    skip_node_write(d, record, r);
    relink_preds(d, preds, depth, r, record, false, &nodes);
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
