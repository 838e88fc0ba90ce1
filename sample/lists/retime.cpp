// Re-timing a sorted list: the records due up to a time get new keys
// spread evenly from now, in the order they stand.
#include "runtime/platform/clock.h"
#include "runtime/platform/trace.h"
#include "sample/lists/skiplist.h"
#include "sample/lists/skipnode.h"

namespace zq {

namespace {

constexpr uint16_t kTraceCount = 1039, kTraceMove = 1040;

// The records of the list from its first, while their time keys are at
// most end (the list is sorted by them). The head stays locked exclusively
// for the caller, so that nothing links into the list meanwhile.
std::vector<uint32_t> due_records(SMSDesc& d, uint32_t head, uint32_t end) {
  TraceScope trace(kTraceCount);
  std::vector<uint32_t> due;
  SkipNode h, n;
  if (!skip_node_read(d, head, h, true) || h.type() != kTypeListHead) return due;
  for (uint32_t r = h.link(0); r != 0 && due.size() <= sms_file_records(d);) {
    if (!SMSLockShared(d, r)) break;
    bool read = skip_node_read(d, r, n, false);
    SMSUnlock(d, r);
    if (!read || n.time_key() > end) break;
    due.push_back(r);
    r = n.link(0);
  }
  return due;
}

}  // namespace

int SMSListRetime(SMSDesc& d, int list, uint32_t span, void (*progress)(uint32_t record, uint32_t time)) {
  if (!skip_sorted_list(list)) return 0;
  uint32_t now = time_now(), end = now + span;
  uint32_t head = SkipHead(d, list, 0, false);
  if (head == 0) return 0;
  std::vector<uint32_t> due = due_records(d, head, end);
  TraceScope trace(kTraceMove);
  double step = due.empty() ? 0 : static_cast<double>(span) / static_cast<double>(due.size());
  double t = now;
  // Keys may come out equal when there are more records than seconds: the
  // tie-breaks then rise with them, so that the list stays in its order.
  uint32_t tie = 0;
  for (uint32_t r : due) {
    SMSLockExcl(d, r);
    SkipNode n;
    if (skip_node_read(d, r, n, false)) {
      uint32_t key = static_cast<uint32_t>(t);
      n.place(n.depth(), key, ++tie, list);
      le_put_u32(n.bytes.data(), kSmsHead + kRecTimeKey, key);
      SmsTransaction tx(d);
      skip_node_write(d, r, n);
      if (progress) progress(r, key);
    }
    SMSUnlock(d, r);
    t += step;
  }
  if (!sample_state().alone) SMSUnlock(d, head);
  return static_cast<int>(due.size());
}

}  // namespace zq
