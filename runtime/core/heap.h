// The run time's own heaps.
//
// Three kinds: 1 near (32768-byte heaps), 2 far (65000-byte heaps, used
// rounded down to 16), 3 small heaps (4000 bytes) for values kept across
// modules. A heap is one block of memory with boundary-tagged blocks,
// allocated next-fit from a rover; a heap is made when none of its kind has
// room and given back when its last block is freed. Every block carries its
// data size in the 16-bit word just in front of its data; the string store
// reads that word as the block's capacity.
//
// Blocks are 4-byte aligned: every data pointer handed out (also under MSOFT)
// is a multiple of 4, and its capacity is a multiple of 4.
#pragma once

#include <cstdint>
#include <unordered_set>

#include "runtime/core/bytes.h"

namespace zq {

enum HeapKind : int { kHeapNear = 1, kHeapFar = 2, kHeapSmall = 3 };

constexpr int kMaxHeaps = 256;

// Heap table type byte: bits 0 to 2 the kind (0 = slot free), bit 3 "full"
// (a walk found no room in it; a hint cleared when the heap serves or frees).
constexpr uint8_t kHeapKindMask = 0x07;
constexpr uint8_t kHeapFullBit = 0x08;

// HeapDescriptor, the 12 bytes at the start of every heap:
//   offset 0  rover: offset of the block header where the next allocation is
//             tried (32-bit)
//   offset 4  free bytes (16-bit; reported with the HEAP setting)
//   offset 6  available at the rover: the data size the block or space at the
//             rover can give (16-bit)
//   offset 8  heap size (16-bit)
//   offset 10 word 0, the trailer of the (non-existent) block before the first
// Blocks follow from offset 12: a 16-bit header (data size, a multiple of 4;
// bit 0 set = free), the data, a 16-bit trailer equal to the header. The
// header word 0xFFFF ends the used part of the heap.
constexpr uint32_t kDescRover = 0;
constexpr uint32_t kDescFreeBytes = 4;
constexpr uint32_t kDescAvail = 6;
constexpr uint32_t kDescSize = 8;
constexpr uint32_t kDescZero = 10;
constexpr uint32_t kFirstBlock = 12;
constexpr uint16_t kHeapEndMarker = 0xFFFF;

struct HeapSlot {
  uint8_t type = 0;        // kind and full bit, 0 = slot free
  char* base = nullptr;    // the HeapDescriptor; 2 mod 4, so data is 4-aligned
  void* memory = nullptr;  // the block of memory that holds the heap
};

struct HeapsState {
  HeapSlot heap[kMaxHeaps];
  int count = 0;  // slots in use: the highest used + 1

  // Indexes kept beside the table so that no call walks every heap's own
  // memory: the slots in use in the order of their memory (the heap holding
  // a pointer is found by halving), and per kind each slot's
  // available-at-rover side by side (0 for a slot of another kind or free),
  // so that the first heap whose rover offers a size is found by reading
  // one short array instead of each heap's descriptor, a cache miss a heap
  // when many heaps are in use.
  uint8_t by_address[kMaxHeaps] = {};
  int addressed = 0;
  int last_found = 0;  // the slot the last search found, tried first (checked like any other)
  uint16_t room_at[4][kMaxHeaps] = {};

  // Blocks of the standard allocator handed out under MSOFT (data pointers).
  std::unordered_set<void*> msoft_blocks;

  // Counted at trace level 2000.
  uint32_t allocs = 0, frees = 0;

  // The string store's slot scans and stack reuses, printed by the shutdown
  // audit with the HEAP setting; null prints 0.
  unsigned long (*bytes_scanned)() = nullptr;
  unsigned long (*stack_retrieves)() = nullptr;

  // Test hooks: at most this many heaps of a kind (-1: no cap), and no heap
  // memory larger than max_heap_bytes (0: no cap) can be had.
  int max_heaps[4] = {-1, -1, -1, -1};
  uint32_t max_heap_bytes = 0;
};

HeapsState& heaps_state();

// "NEAR" for kind 1, "FAR" otherwise: the heap names that error texts show.
const char* heap_name(int kind);

// size bytes (not cleared) from a heap of the kind, falling back to the other
// kinds in the order 2 -> 3 -> 1 and 3 -> 1 -> 2 (kind 1 has no fallback);
// null when none can serve. A size above the kind's limit (32764, 64996 or
// 3996 bytes) is run-time error 231. A kind number other than 1 to 3 is
// taken as 2.
void* heap_alloc(int kind, uint32_t size);
inline void* near_alloc(uint32_t size) { return heap_alloc(kHeapNear, size); }
// The same, *served receiving the kind of heap that gave the block (0 for a
// block of the standard allocator under MSOFT, or none).
void* heap_alloc_served(int kind, uint32_t size, int* served);

// Returns a block; null is ignored. A pointer of no heap, a block already
// free or damaged neighbours end the program.
void free_(void* p);

// The block grown or shrunk in place when possible, else moved (contents
// kept); null when the size is above the kind's limit. A null p allocates.
void* heap_realloc(int kind, void* p, uint32_t size);

// The data size recorded in front of a block (its capacity).
inline uint16_t heap_block_size(const void* p) { return le_u16(static_cast<const char*>(p) - 2, 0); }

// The kind of heap that holds p (1, 2 or 3), or 0 when p lies in no heap of
// the run time (for example a standard-allocator block under MSOFT).
int heap_kind_of(const void* p);

// count x size zero-filled bytes, null on failure (also when the total does
// not fit in 32 bits); far_free releases them (null is ignored).
void* huge_alloc(uint32_t count, uint32_t size);
void far_free(void* p);

// Diagnostics.
void heap_list();
int heap_verify(int heap);  // 1 sound, 0 damaged or not a heap in use
void heap_dump();
void heap_check();  // the shutdown audit (MEMLEAK): lists unfreed blocks, frees the heaps
int null_area_check();

// The trace pause, the call-stack dump and the end of the program (code 1).
[[noreturn]] void heap_abort();

// The caller's stack frame, where the call-stack dump starts.
[[gnu::always_inline]] inline void* frame_address() { return __builtin_frame_address(0); }

// Gives every heap and MSOFT block back and forgets them (tests).
void heaps_reset();

}  // namespace zq
