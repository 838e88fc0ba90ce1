// The string store's state and the fast slot accessors shared by the store's
// own sources (the store, CAT and the string functions). Code outside the
// strings folder uses vstore.h only.
#pragma once

#include <cstdint>

#include "runtime/core/heap.h"
#include "runtime/core/rtconfig.h"
#include "runtime/strings/vstore.h"

namespace zq {

struct StringsState {
  uint8_t* types[kVecSections] = {};             // per section: 1024 type bytes, or null
  VectorDescriptor* descs[kVecSections] = {};    // per section: 1024 descriptors, or null
  void* desc_blocks[kVecSections] = {};          // the heap blocks that hold them
  uint16_t use[kVecSections] = {};               // slots handed out (stacked ones included)
  uint16_t scan_from[kVecSections] = {};         // every slot below is in use or stacked
  StringVector stack[kVecFreeStack] = {};        // recently released handles, top last
  uint16_t stacked = 0;
  StringVector highest = 0;                      // the largest handle ever handed out
  VecCounters counters;
  uint32_t bytes_scanned = 0;                    // slot bytes scanned by alloc_t2 (HEAP)
  uint32_t stack_retrieves = 0;                  // handles reused from the stack (HEAP)
  char empty_text[4] = {};                       // the characters of handle 0
};

namespace vstore {

// The one instance; strings_state() returns it.
extern StringsState g_state;

constexpr int kSlotShift = 10;
constexpr unsigned kSlotMask = kVecSectionSlots - 1;
constexpr StringVector kFirstMarker = 0xFFFC;  // values from here on end a source list

inline char* empty_text() { return g_state.empty_text; }

// The type byte of a non-zero handle; null when its section does not exist.
inline uint8_t* type_slot(StringVector h) {
  unsigned i = h - 1u;
  uint8_t* a = g_state.types[i >> kSlotShift];
  return a ? a + (i & kSlotMask) : nullptr;
}

// The descriptor of a non-zero handle; null when its section does not exist.
inline VectorDescriptor* desc_slot(StringVector h) {
  unsigned i = h - 1u;
  VectorDescriptor* a = g_state.descs[i >> kSlotShift];
  return a ? a + (i & kSlotMask) : nullptr;
}

// The descriptor of a non-zero handle whose section is known to exist (its
// type byte was found).
inline VectorDescriptor* desc_in_section(StringVector h) {
  unsigned i = h - 1u;
  return g_state.descs[i >> kSlotShift] + (i & kSlotMask);
}

// The type byte, 0 for handle 0, a free slot or a missing section.
inline uint8_t type_of(StringVector h) {
  if (h == 0) return 0;
  uint8_t* t = type_slot(h);
  return t ? *t : 0;
}

inline bool is_temp(uint8_t type) { return type != 0 && (type & kVecTempBit) != 0; }

// Idle bytes that make an in-place result shrink its block.
constexpr uint32_t kShrinkIdle = 256;

// The variable's block takes a result of total characters, its NUL and the
// spare byte, without more than the idle bytes that make CAT shrink it.
inline bool quick_fits(const char* base, uint32_t total) {
  uint32_t capacity = heap_block_size(base);
  return total + 2 <= capacity && capacity - total <= kShrinkIdle;
}

// Block allocation (growing included) and release for the store, counted at
// trace level 2000; a shrink in place is not counted.
inline bool counting() { return rt_config().trace_level == 2000; }
void* store_alloc(int kind, uint32_t size);
// The same, *far receiving whether the block lies in far memory (as
// block_is_far tells), known from the heap that served it.
inline void* store_alloc(int kind, uint32_t size, bool* far) {
  int served;
  void* p = heap_alloc_served(kind, size, &served);
  if (p && counting()) ++g_state.counters.mallocs;
  *far = (served ? served : kind) != kHeapNear;
  return p;
}
void* store_realloc(int kind, void* p, uint32_t size);
void store_free(void* p);

// Whether a block from heap_alloc lies in far memory: the kind it came from,
// or, for a block of no run-time heap (MSOFT), the kind that was asked for.
inline bool block_is_far(const void* p, int asked_kind) {
  int k = heap_kind_of(p);
  if (k == 0) k = asked_kind;
  return k != kHeapNear;
}

// A new owned temporary of len characters (not yet filled) followed by a
// NUL, in a far-heap block; *chars receives the characters. False, with
// nothing allocated, when len passes 65535 or no heap has room.
bool make_owned_temp(uint32_t len, StringVector* h, char** chars);
// The same, raising run-time error 82 when it fails; len 0 gives handle 0.
StringVector new_owned_temp(uint32_t len, char** chars);

// A handle for a new vector, its type and descriptor left to the caller:
// the top of the stack of released handles, else the first free slot
// (take_handle_scan, which also reports a stacked handle found in use).
StringVector take_handle_scan();
inline StringVector take_handle() {
  if (g_state.stacked > 0 && !rt_config().heap_checks) {
    StringVector h = g_state.stack[g_state.stacked - 1];
    if (*type_slot(h) == kVecTypeFree) {
      --g_state.stacked;
      return h;
    }
  }
  return take_handle_scan();
}

// Frees a section's two tables and forgets the section.
void release_section(int section);

// Prints a trace line and waits in the trace pause.
void trace_line(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace vstore
}  // namespace zq
