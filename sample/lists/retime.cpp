// Re-timing a sorted list: the records due up to a time get new keys
// spread evenly from now, in the order they stand.
#include <algorithm>

#include "runtime/platform/clock.h"
#include "runtime/platform/trace.h"
#include "sample/lists/skiplist.h"
#include "sample/lists/skipnode.h"

namespace zq {

namespace {

constexpr uint16_t kTraceCount = 1039, kTraceMove = 1040;

// How many records from the list's first have time keys of at most end
// (the list is sorted by them); the head is held, each record read under a
// lock held only for the read.
uint32_t due_count(SMSDesc& d, const SkipNode& head, uint32_t end) {
  TraceScope trace(kTraceCount);
  uint32_t due = 0;
  SkipNode n;
  for (uint32_t r = head.link(0); r != 0 && due <= sms_file_records(d); r = n.link(0)) {
    if (r < 10 || !SMSPeek(d, r)) break;
    n.bytes.assign(d.buffer(), d.buffer() + d.record_length);
    if (n.time_key() > end) break;
    ++due;
  }
  return due;
}

}  // namespace

// The head is held for the whole pass, so that no walk down the list starts
// meanwhile, and the records are taken along level 0, each before its
// predecessor is let go (a release the transaction keeps to its end), in
// the list's own lock order: a link made
// by a station that was already below the head is made before the pass
// reaches its place, and the pass then re-times what it finds there. Keys
// rise along the pass and stay at most end, below the first record not due.
int SMSListRetime(SMSDesc& d, int list, uint32_t span, void (*progress)(uint32_t record, uint32_t time)) {
  if (!skip_sorted_list(list)) return 0;
  uint32_t now = time_now(), end = now + span;
  uint32_t head = SkipHead(d, list, 0, false);
  SkipNode h;
  if (head == 0) return 0;
  bool alone = sample_state().alone;
  if (!skip_node_read(d, head, h, true) || h.type() != kTypeListHead) {
    if (!alone) SMSUnlock(d, head);
    return 0;
  }
  uint32_t due = due_count(d, h, end);
  TraceScope trace(kTraceMove);
  double step = due == 0 ? 0 : static_cast<double>(span) / static_cast<double>(due);
  double t = now;
  // Keys may come out equal when there are more records than seconds: the
  // tie-breaks then rise with them, so that the list stays in its order.
  uint32_t tie = 0, moved = 0, prev = head;
  SkipNode n;
  {
    // The whole pass is one transaction. Each record's new key is above
    // the old keys of the records after it that are still due, so a pass
    // cut short (the station killed) would leave the list out of order;
    // this way it lands whole or not at all. The locks of the records it
    // wrote are therefore kept until its end.
    SmsTransaction tx(d);
    for (uint32_t r = h.link(0); r != 0 && moved <= sms_file_records(d); r = n.link(0)) {
      if (r < 10 || !SMSLockExcl(d, r)) break;
      if (!skip_node_read(d, r, n, false) || n.time_key() > end || n.list() != list) {
        SMSUnlock(d, r);
        break;
      }
      uint32_t key = static_cast<uint32_t>(std::min<double>(t, end));
      n.place(n.depth(), key, ++tie, list);
      le_put_u32(n.bytes.data(), kSmsHead + kRecTimeKey, key);
      skip_node_write(d, r, n);
      if (progress) progress(r, key);
      if (prev != head) SMSUnlock(d, prev);
      prev = r;
      t += step;
      ++moved;
    }
    if (prev != head) SMSUnlock(d, prev);
  }
  if (!alone) SMSUnlock(d, head);
  return static_cast<int>(moved);
}

}  // namespace zq
