// A node of a status list as the first physical record of its sample
// record holds it (offsets of the fixed part, 6 bytes in), and a list head,
// which has the key, depth and links at the same places. Code outside
// sample/lists uses skiplist.h.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "runtime/core/bytes.h"
#include "sample/files/smsfile.h"

namespace zq {

struct SkipNode {
  std::vector<unsigned char> bytes;  // the physical record

  uint16_t type() const { return le_u16(bytes.data(), 0); }
  uint32_t key() const { return u32(kRecKey); }
  // 1 to 10 whatever the record holds.
  int depth() const;
  uint32_t link(int k) const { return u32(kRecLinks + 4 * k); }
  void set_link(int k, uint32_t v) { le_put_u32(bytes.data(), kSmsHead + kRecLinks + 4 * k, v); }
  int list() const { return bytes[kSmsHead + kRecList]; }
  uint16_t flags() const { return le_u16(bytes.data(), kSmsHead + kRecFlags); }
  void set_flags(uint16_t v) { le_put_u16(bytes.data(), kSmsHead + kRecFlags, v); }
  uint16_t operator_number() const { return le_u16(bytes.data(), kSmsHead + kRecOperator); }
  uint16_t subsample() const { return le_u16(bytes.data(), kSmsHead + kRecSubsample); }
  uint32_t time_key() const { return u32(kRecTimeKey); }
  uint32_t tie() const { return u32(kRecTieBreak); }
  // Depth, key, tie-break and list of a record going into a list, which is
  // then no longer out of every list.
  void place(int depth, uint32_t key, uint32_t tie, int list);

 private:
  uint32_t u32(int at) const { return le_u32(bytes.data(), static_cast<size_t>(kSmsHead + at)); }
};

// Reads record r: false for a record past the end or of a type that is not
// a sample record's first (or, with head_too, a list head).
bool skip_node_read(SMSDesc& d, uint32_t r, SkipNode& n, bool head_too);
void skip_node_write(SMSDesc& d, uint32_t r, const SkipNode& n);

// Releases each record of a set of predecessors once; and those that old
// holds and now does not.
void skip_release_all(SMSDesc& d, const std::array<uint32_t, 10>& preds);
void skip_release_dropped(SMSDesc& d, const std::array<uint32_t, 10>& old, const std::array<uint32_t, 10>& now);

}  // namespace zq
