// Block-level access to one heap, shared by the allocator and its diagnostics.
// Offsets are from the heap's start (its HeapDescriptor); see heap.h.
#pragma once

#include <cstdint>

#include "runtime/core/bytes.h"
#include "runtime/core/heap.h"

namespace zq::heapblk {

constexpr uint16_t kFreeBit = 1;

// A request's data size: a multiple of 4, at least 4.
inline uint32_t rounded(uint32_t n) { return n == 0 ? 4 : (n + 3) & ~3u; }

inline uint32_t rover(const char* b) { return le_u32(b, kDescRover); }
inline void set_rover(char* b, uint32_t off) { le_put_u32(b, kDescRover, off); }
inline uint16_t avail(const char* b) { return le_u16(b, kDescAvail); }
inline void set_avail(char* b, uint32_t v) { le_put_u16(b, kDescAvail, static_cast<uint16_t>(v)); }
inline uint32_t size_of(const char* b) { return le_u16(b, kDescSize); }

// The data size a block at the end marker at |off| can get: its header and
// trailer and the end marker after it must fit before the heap's end.
inline uint32_t tail_room(const char* b, uint32_t off) {
  uint32_t size = size_of(b);
  return size >= off + 6 ? size - off - 6 : 0;
}

// True when a block of data size s at header offset off, and the header word
// after it, lie inside the heap.
inline bool block_fits(const char* b, uint32_t off, uint32_t s) {
  return off >= kFirstBlock && off + s + 6 <= size_of(b);
}

// One step of a walk over the blocks. At the end marker returns false; a
// block that runs past the heap's end sets *broken and returns false.
struct BlockWalk {
  const char* b;
  uint32_t off = kFirstBlock;  // header of the current block
  uint16_t header = 0;
  uint32_t index = 0;          // 0 for the first block
  bool broken = false;
  bool started = false;

  explicit BlockWalk(const char* base) : b(base) {}
  uint32_t data_size() const { return header & ~kFreeBit; }
  bool is_free() const { return header & kFreeBit; }
  uint16_t trailer() const { return le_u16(b, off + 2 + data_size()); }
  const char* data() const { return b + off + 2; }

  bool next() {
    if (started) {
      off += data_size() + 4;
      ++index;
    }
    started = true;
    if (off + 2 > size_of(b)) {
      broken = true;
      return false;
    }
    header = le_u16(b, off);
    if (header == kHeapEndMarker) return false;
    if (!block_fits(b, off, data_size())) {
      broken = true;
      return false;
    }
    return true;
  }
};

// The slot of the heap whose range holds p, or -1.
int heap_of(const void* p);

// Gives the heap's memory back and clears its slot.
void release_heap(int j);

// "\nMEMORY ERROR %d" and the trace pause.
void memory_error(int code);

}  // namespace zq::heapblk
