/*
 * Turns a raw record into a list node and back: a node is a private copy of the descriptor's
 * buffer, so changes reach the file only through skip_node_write.
 */
#include "sample/lists/skipnode.h"

#include <algorithm>
#include <cstring>

#include "sample/lists/skiplist.h"

namespace zq {

int SkipNode::depth() const {
  // A stored 0 reads as 1 and a stored 12 as 10, so loops up to the depth stay within the ten
  // links.
  return std::clamp<int>(le_u16(bytes.data(), kSmsHead + kRecDepth), 1, kSkipLevels);
}

// Leaves the links alone; the caller sets those with set_link.
void SkipNode::place(int depth, uint32_t key, uint32_t tie, int list) {
  unsigned char* b = bytes.data() + kSmsHead;
  le_put_u16(b, kRecDepth, static_cast<uint16_t>(depth));
  le_put_u32(b, kRecKey, key);
  le_put_u32(b, kRecTieBreak, tie);
  b[kRecList] = static_cast<unsigned char>(list);
  set_flags(static_cast<uint16_t>(flags() & ~kFlagOutOfList));
}

bool skip_node_read(SMSDesc& d, uint32_t r, SkipNode& n, bool head_too) {
  bool read = r >= 10 && sms_raw_read(d, r);
  // Copied even when the read failed, so the node's content counts only on true.
  n.bytes.assign(d.buffer(), d.buffer() + d.record_length);
  uint16_t first = static_cast<uint16_t>(sample_state().record_type | kTypeFirst);
  return read && (n.type() == first || (head_too && n.type() == kTypeListHead));
}

void skip_release_all(SMSDesc& d, const SkipPreds& preds) {
  for (size_t k = 0; k < preds.size(); ++k) {
    uint32_t p = preds[k];
    // Only the first occurrence unlocks: {50, 50, 20} releases 50 at level 0 and 20 at level 2.
    if (p && std::find(preds.begin(), preds.begin() + static_cast<long>(k), p) == preds.begin() + static_cast<long>(k))
      SMSUnlock(d, p);
  }
}

void skip_release_dropped(SMSDesc& d, const SkipPreds& old, const SkipPreds& now) {
  SkipPreds gone{};
  // With old {50, 50, 20}, now {70, 50, 20} releases nothing, but {70, 70, 20} releases 50.
  for (size_t k = 0; k < old.size(); ++k)
    if (old[k] && std::find(now.begin(), now.end(), old[k]) == now.end()) gone[k] = old[k];
  skip_release_all(d, gone);
}

void skip_node_write(SMSDesc& d, uint32_t r, const SkipNode& n) {
  std::memcpy(d.buffer(), n.bytes.data(), n.bytes.size());
  sms_raw_write(d, r);
}

}  // namespace zq
