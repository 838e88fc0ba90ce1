// The run time's own heaps.
//
// Three kinds: 1 near (32768-byte heaps), 2 far (65000-byte heaps), 3 small
// heaps (4000 bytes) for values kept across modules. Every block carries its
// data size in the 16-bit word just in front of its data; the string store
// reads that word as the block's capacity.
#pragma once

#include <cstdint>

namespace zq {

enum HeapKind : int { kHeapNear = 1, kHeapFar = 2, kHeapSmall = 3 };

// "NEAR" for kind 1, "FAR" otherwise: the heap names that error texts show.
const char* heap_name(int kind);

// size bytes (not cleared) from a heap of the kind, falling back to the other
// kinds in the order 2 -> 3 -> 1 and 3 -> 1 -> 2; null when none can serve.
void* heap_alloc(int kind, uint32_t size);
inline void* near_alloc(uint32_t size) { return heap_alloc(kHeapNear, size); }

// Returns a block. A pointer of no heap or a block already free ends the program.
void free_(void* p);

// The block grown or shrunk in place when possible, else moved; null when the
// size is above the kind's limit.
void* heap_realloc(int kind, void* p, uint32_t size);

// The data size recorded in front of a block (its capacity).
uint16_t heap_block_size(const void* p);

// The kind of heap that holds p (1, 2 or 3), or 0 when p lies in no heap of
// the run time (for example a standard-allocator block under MSOFT).
int heap_kind_of(const void* p);

// count x size zero-filled bytes, null on failure; far_free releases them.
void* huge_alloc(uint32_t count, uint32_t size);
void far_free(void* p);

// Diagnostics.
void heap_list();
int heap_verify(int heap);
void heap_dump();
void heap_check();  // the shutdown audit (MEMLEAK)
int null_area_check();

// Gives every heap back and forgets them (tests).
void heaps_reset();

}  // namespace zq
