// Walking a status list: the level-0 walker, which holds one record at a
// time, and the cursor, which also holds the current record's predecessors
// at every level. A record unlinked meanwhile by another station is still
// followed through its old links. A walk longer than the file has records
// is a list that runs into itself: it is reported and ended. The walker
// only reads: its locks go as it moves on, even inside a transaction, so
// that a transaction never keeps a record it walked past (and takes the
// head after it); what it does with a record it read it checks again under
// the locks of that change.
#include <algorithm>

#include "runtime/platform/trace.h"
#include "sample/lists/skiplist.h"
#include "sample/lists/skipnode.h"

namespace zq {

namespace {

constexpr uint16_t kTraceWalkNext = 1029, kTraceCursorNext = 1030, kTraceWalkFirst = 1031,
                   kTraceCursorFirst = 1032;

// Locks and reads the record that becomes current: its level-0 link and
// depth, or false (nothing held) when it cannot be.
bool take_current(SMSDesc& d, uint32_t record, uint32_t& next, uint16_t& depth, SkipWalker* w = nullptr) {
  if (!SMSLockShared(d, record)) return false;
  SkipNode n;
  if (!skip_node_read(d, record, n, false)) {
    SMSUnlockRead(d, record);
    SMSLogError(d, kFaultBadLink, {static_cast<int32_t>(record), -1, static_cast<int32_t>(record), 0});
    return false;
  }
  next = n.link(0);
  depth = static_cast<uint16_t>(n.depth());
  if (w) w->key = n.key(), w->tie = n.tie();
  return true;
}

bool too_long(SMSDesc& d, uint32_t& steps, uint32_t record) {
  if (++steps <= sms_file_records(d)) return false;
  SMSLogError(d, kFaultChainLoop, {static_cast<int32_t>(record), static_cast<int32_t>(record)});
  return true;
}

uint32_t list_first(SMSDesc& d, int list, uint32_t& head) {
  head = SkipHead(d, list, 0, false);
  if (head == 0) return 0;
  SkipNode h;
  if (skip_node_read(d, head, h, true) && h.type() == kTypeListHead) return h.link(0);
  SMSLogError(d, kFaultBadLink, {0, list, static_cast<int32_t>(head), kSkipLevels});
  return 0;
}

void release_head(SMSDesc& d, uint32_t head, bool read_only) {
  if (!head || sample_state().alone) return;
  if (read_only) SMSUnlockRead(d, head);
  else SMSUnlock(d, head);
}

}  // namespace

uint32_t SkipWalkFirst(SMSDesc& d, int list, SkipWalker& w) {
  TraceScope trace(kTraceWalkFirst);
  w = SkipWalker{};
  uint32_t head = 0;
  w.current = list_first(d, list, head);
  // The head goes before the first record is waited for: a station that
  // holds that record (linking it elsewhere) may want the head.
  release_head(d, head, true);
  uint16_t depth = 0;
  if (w.current && !take_current(d, w.current, w.next, depth, &w)) w.current = w.next = 0;
  return w.current;
}

uint32_t SkipWalkNext(SMSDesc& d, SkipWalker& w) {
  TraceScope trace(kTraceWalkNext);
  if (w.current) SMSUnlockRead(d, w.current);
  w.current = w.next;
  w.next = 0;
  uint16_t depth = 0;
  if (w.current && (too_long(d, w.steps, w.current) || !take_current(d, w.current, w.next, depth, &w)))
    w.current = w.next = 0;
  return w.current;
}

void SkipWalkEnd(SMSDesc& d, SkipWalker& w) {
  if (w.current) SMSUnlockRead(d, w.current);
  w.current = 0;
}

int SkipWalkClose(SMSDesc& d, SkipWalker& w) {
  SkipWalkEnd(d, w);
  w.next = 0;
  return 0;
}

uint32_t SkipCursorFirst(SMSDesc& d, int list, SkipCursor& c) {
  TraceScope trace(kTraceCursorFirst);
  c = SkipCursor{};
  uint32_t head = 0;
  c.current = list_first(d, list, head);
  if (c.current && !take_current(d, c.current, c.next, c.depth)) c.current = c.next = 0;
  if (c.current == 0) {
    release_head(d, head, false);
    return 0;
  }
  c.path.fill(head);
  return c.current;
}

uint32_t SkipCursorNext(SMSDesc& d, SkipCursor& c) {
  TraceScope trace(kTraceCursorNext);
  if (c.current) {
    // The current record becomes the predecessor below its depth; what it
    // replaces there and holds nowhere above is released.
    SkipPreds old = c.path;
    for (size_t k = 0; k < std::min<size_t>(c.depth, kSkipLevels); ++k) c.path[k] = c.current;
    skip_release_dropped(d, old, c.path);
  }
  c.current = c.next;
  c.next = 0;
  c.depth = 0;
  if (c.current && (too_long(d, c.steps, c.current) || !take_current(d, c.current, c.next, c.depth)))
    c.current = c.next = 0;
  return c.current;
}

void SkipCursorEnd(SMSDesc& d, SkipCursor& c) {
  if (c.current) SMSUnlock(d, c.current);
  c.current = 0;
  c.depth = 0;
}

int SkipCursorClose(SMSDesc& d, SkipCursor& c) {
  SkipCursorEnd(d, c);
  skip_release_all(d, c.path);
  c.path = SkipPreds{};
  return 0;
}

}  // namespace zq
