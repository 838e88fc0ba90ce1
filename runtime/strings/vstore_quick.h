// The commonest assignment, v = v + s into a block that has the room, done
// where it is written: a call of cat_assign with two sources compiles to
// these checks and a short copy, with no source list built in memory and
// no call, and falls back to the whole way for anything else. Included at
// the end of vstore.h; nothing here is for other callers.
#pragma once

#include <cstring>

#include "runtime/strings/vstore_state.h"

namespace zq::vstore {

// Up to 32 bytes copied without a call, in at most two overlapping moves of
// one width. The two ranges do not overlap.
[[gnu::always_inline]] inline void copy_short(char* to, const char* from, uint32_t n) {
  auto two = [&](auto word) {
    constexpr uint32_t w = sizeof word;
    decltype(word) head, tail;
    std::memcpy(&head, from, w);
    std::memcpy(&tail, from + n - w, w);
    std::memcpy(to, &head, w);
    std::memcpy(to + n - w, &tail, w);
  };
  struct Wide {
    uint64_t a, b;
  };
  if (n >= 16) two(Wide{});
  else if (n >= 8) two(uint64_t{});
  else if (n >= 4) two(uint32_t{});
  else if (n > 0) {
    to[0] = from[0];
    to[n / 2] = from[n / 2];
    to[n - 1] = from[n - 1];
  }
}

// A longer append's characters; returns the variable's handle.
StringVector copy_appended(char* to, const char* from, uint32_t n, StringVector d);

// v = v + s done at once: the variable a permanent one in the heap asked
// for, s a permanent or literal outside its characters, and the result in
// the variable's block as the whole way would put it (quick_fits). 0, with
// nothing changed, sends the call on (a temporary s too, which the whole
// way consumes).
[[gnu::always_inline]] inline StringVector append_at_once(StringVector* dest, const CatSource* src, CatHeap heap) {
  StringVector d = dest ? *dest : 0;
  StringVector h = src[1].h;
  if (d == 0 || src[0].h != d || h == 0 || h >= kFirstMarker) return 0;
  uint8_t* dt = type_slot(d);
  uint8_t* ht = type_slot(h);
  bool near = static_cast<uint16_t>(heap) & 1;
  if (!dt || !ht || *dt != (near ? kVecPermNear : kVecPermFar) || *ht == kVecTypeFree || (*ht & kVecTempBit)) return 0;
  const RuntimeConfig& cfg = rt_config();
  if (cfg.trace_level == 2000 || cfg.watch_vector == d || cfg.watch_variable == dest) return 0;
  // A section with type bytes has its descriptors.
  VectorDescriptor* dd = desc_in_section(d);
  const VectorDescriptor* sd = desc_in_section(h);
  char* base = dd->data;
  uint32_t old_length = dd->length, total = old_length + sd->length;
  if (!base || base == empty_text() || reinterpret_cast<uintptr_t>(sd->data) - reinterpret_cast<uintptr_t>(base) < old_length)
    return 0;
  if (!quick_fits(base, total)) return 0;
  dd->length = static_cast<uint16_t>(total);
  base[total] = '\0';
  uint32_t n = total - old_length;
  if (n > 32) return copy_appended(base + old_length, sd->data, n, d);
  copy_short(base + old_length, sd->data, n);
  return d;
}

}  // namespace zq::vstore
