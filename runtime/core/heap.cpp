// The run time's heaps: creation, next-fit allocation, freeing with
// immediate coalescing, resizing. Diagnostics are in heap_diag.cpp, the
// standard-allocator route (MSOFT) in heap_msoft.cpp.
#include "runtime/core/heap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "runtime/core/errors.h"
#include "runtime/core/heap_blocks.h"
#include "runtime/core/heap_msoft.h"
#include "runtime/core/output.h"
#include "runtime/core/rtconfig.h"
#include "runtime/platform/trace.h"

namespace zq {

using namespace heapblk;

namespace {

HeapsState g_heaps;

// A kind's heap size (used rounded down to 16) and limit: the largest request
// is the limit less 4.
constexpr uint32_t kKindSize[4] = {0, 32768, 65000, 4000};
constexpr int kOrder[4][3] = {{0, 0, 0}, {1, 0, 0}, {2, 3, 1}, {3, 1, 2}};
constexpr uint32_t kSmallestHeap = 136;
constexpr uint32_t kHeapOverhead = 18;  // descriptor, header, trailer, end marker
constexpr int kTraceCounts = 2000;

int checked_kind(int kind) { return kind >= kHeapNear && kind <= kHeapSmall ? kind : kHeapFar; }
uint32_t largest_request(int kind) { return kKindSize[kind] - 4; }
bool heap_checks() { return rt_config().heap_checks; }
bool counting() { return rt_config().trace_level == kTraceCounts; }

// Free bytes: the heap's size less its descriptor, end marker and the used
// blocks with their tags. A count that would leave 0..size - 14 has wrapped.
[[gnu::always_inline]] inline void add_free_bytes(char* b, int32_t delta) {
  int32_t v = le_u16(b, kDescFreeBytes) + delta;
  int32_t top = static_cast<int32_t>(size_of(b)) - 14;
  if (v < 0 || v > top) {
    if (heap_checks()) memory_error(7);
    v = std::clamp(v, 0, top);
  }
  le_put_u16(b, kDescFreeBytes, static_cast<uint16_t>(v));
}

int heaps_of_kind(int k) {
  int n = 0;
  for (int j = 0; j < g_heaps.count; ++j) n += (g_heaps.heap[j].type & kHeapKindMask) == k;
  return n;
}

int free_slot() {
  for (int j = 0; j < kMaxHeaps; ++j)
    if (g_heaps.heap[j].type == 0) return j;
  return -1;
}

// The slot enters the address index at its place.
void index_address(int j) {
  const char* base = g_heaps.heap[j].base;
  int at = g_heaps.addressed;
  while (at > 0 && g_heaps.heap[g_heaps.by_address[at - 1]].base > base) {
    g_heaps.by_address[at] = g_heaps.by_address[at - 1];
    --at;
  }
  g_heaps.by_address[at] = static_cast<uint8_t>(j);
  ++g_heaps.addressed;
}

void unindex_address(int j) {
  uint8_t* end = g_heaps.by_address + g_heaps.addressed;
  uint8_t* at = std::find(g_heaps.by_address, end, static_cast<uint8_t>(j));
  if (at == end) return;
  std::copy(at + 1, end, at);
  --g_heaps.addressed;
}

// Records what heap j's rover offers, after anything that moved it.
[[gnu::always_inline]] inline void note_room(int j) {
  const HeapSlot& h = g_heaps.heap[j];
  g_heaps.room_at[h.type & kHeapKindMask][j] = h.type ? avail(h.base) : 0;
}

void forget_room(int j, int kind) { g_heaps.room_at[kind][j] = 0; }

// size bytes whose start is 2 mod 4, so that every data pointer (start + 14
// + a multiple of 4) is 4-byte aligned.
void* heap_memory(uint32_t size, char** base) {
  if (g_heaps.max_heap_bytes && size > g_heaps.max_heap_bytes) return nullptr;
  char* mem = static_cast<char*>(std::malloc(size + 3));
  if (!mem) return nullptr;
  *base = mem + ((2 - reinterpret_cast<uintptr_t>(mem)) & 3u);
  return mem;
}

void init_descriptor(char* b, uint32_t size) {
  set_rover(b, kFirstBlock);
  le_put_u16(b, kDescFreeBytes, static_cast<uint16_t>(size - 14));
  set_avail(b, size - kHeapOverhead);
  le_put_u16(b, kDescSize, static_cast<uint16_t>(size));
  le_put_u16(b, kDescZero, 0);
  le_put_u16(b, kFirstBlock, kHeapEndMarker);
}

// A new heap of kind k that can hold a block of n bytes: the kind's size, or
// more for a request close to the kind's limit; halved while memory is
// short, but never below what n needs. -1 when none can be had.
int heap_create(int k, uint32_t n) {
  uint32_t need = (n + kHeapOverhead + 15) & ~15u;
  uint32_t size = std::max(kKindSize[k] & ~15u, need);
  int cap = g_heaps.max_heaps[k];
  void* mem = nullptr;
  char* base = nullptr;
  if (cap < 0 || heaps_of_kind(k) < cap) {
    for (; size > kSmallestHeap && size >= n + kHeapOverhead; size = (size / 2) & ~15u)
      if ((mem = heap_memory(size, &base))) break;
  }
  if (!mem) {
    if (heap_checks()) memory_error(1);
    return -1;
  }
  int j = free_slot();
  if (j < 0) {
    std::free(mem);
    fatal_error(kErrTooManyHeaps, kMaxHeaps);
  }
  init_descriptor(base, size);
  g_heaps.heap[j] = HeapSlot{static_cast<uint8_t>(k), base, mem};
  g_heaps.count = std::max(g_heaps.count, j + 1);
  index_address(j);
  note_room(j);
  return j;
}

// Walks heap b for room for n bytes; moves the rover to the largest free
// block seen so far, or to the tail after the end marker.
bool heap_scan(char* b, uint32_t n) {
  BlockWalk w(b);
  while (w.next()) {
    if (!w.is_free() || w.data_size() <= avail(b)) continue;
    set_rover(b, w.off);
    set_avail(b, w.data_size());
    if (w.data_size() >= n) return true;
  }
  if (w.broken) return false;
  uint32_t tail = tail_room(b, w.off);
  if (tail > avail(b)) {
    set_rover(b, w.off);
    set_avail(b, tail);
  }
  return tail >= n;
}

int heap_find_room(int k, uint32_t n) {
  for (int j = 0; j < g_heaps.count; ++j) {
    HeapSlot& h = g_heaps.heap[j];
    if ((h.type & kHeapKindMask) != k || (h.type & kHeapFullBit)) continue;
    bool found = heap_scan(h.base, n);
    note_room(j);
    if (found) return j;
    h.type |= kHeapFullBit;
  }
  return heap_create(k, n);
}

// The first heap of the kind whose rover offers n bytes, by the room noted
// for each, else a walk for room.
int heap_with_room(int k, uint32_t n) {
  const uint16_t* room = g_heaps.room_at[k];
  for (int j = 0; j < g_heaps.count; ++j)
    if (room[j] >= n) return j;
  return heap_find_room(k, n);
}

// The block of n bytes at the end marker at r; the rover moves to the new
// end marker.
void* carve_at_end(char* b, uint32_t r, uint32_t n) {
  if (n > tail_room(b, r)) {
    if (heap_checks()) memory_error(3);
    set_avail(b, 0);
    return nullptr;
  }
  le_put_u16(b, r, static_cast<uint16_t>(n));
  le_put_u16(b, r + 2 + n, static_cast<uint16_t>(n));
  le_put_u16(b, r + 4 + n, kHeapEndMarker);
  uint32_t a = avail(b);
  set_avail(b, a > n + 8 ? a - n - 4 : 0);
  set_rover(b, r + 4 + n);
  add_free_bytes(b, -static_cast<int32_t>(n + 4));
  return b + r + 2;
}

// The block of n bytes at the free block at r of size s: the rest becomes a
// free block at the rover, or stays in the block when too small for one.
void* carve_free(char* b, uint32_t r, uint32_t s, uint32_t n) {
  uint32_t m = n + 4 < s ? n : s;
  le_put_u16(b, r, static_cast<uint16_t>(m));
  le_put_u16(b, r + 2 + m, static_cast<uint16_t>(m));
  set_rover(b, r + 4 + m);
  if (m < s) {
    uint16_t rest = static_cast<uint16_t>((s - m - 4) | kFreeBit);
    le_put_u16(b, r + 4 + m, rest);
    le_put_u16(b, r + s + 2, rest);
    set_avail(b, s - m - 4);
  } else {
    set_avail(b, 0);
  }
  add_free_bytes(b, -static_cast<int32_t>(m + 4));
  return b + r + 2;
}

void* carve_at_rover(int j, uint32_t n) {
  HeapSlot& h = g_heaps.heap[j];
  h.type &= ~kHeapFullBit;
  char* b = h.base;
  uint32_t r = rover(b);
  uint16_t hdr = le_u16(b, r);
  if (hdr == kHeapEndMarker) return carve_at_end(b, r, n);
  uint32_t s = hdr & ~kFreeBit;
  if ((hdr & kFreeBit) && s >= n && block_fits(b, r, s)) return carve_free(b, r, s, n);
  set_avail(b, 0);  // the rover no longer offers what it said
  return nullptr;
}

// The block is freed or asked about soon after, mostly: its heap is the
// one looked at first.
void* carve(int j, uint32_t n) {
  void* p = carve_at_rover(j, n);
  note_room(j);
  g_heaps.last_found = j;
  return p;
}

void after_alloc(int j, int served, int asked) {
  if (counting()) ++g_heaps.allocs;
  if (!heap_checks()) return;
  if (!heap_verify(j)) memory_error(4);
  if (served != asked) memory_error(5);
}

// The free block that a freed block makes with its free neighbours.
struct Neighbours {
  uint32_t start;  // header of the block that the free block begins with
  uint32_t size;   // data size of the merged block
  uint32_t after;  // header after the merged block
};

// The offset of p's header in heap b, or 0 when p cannot be a data pointer.
uint32_t header_offset(const char* b, const void* p) {
  uint32_t d = static_cast<uint32_t>(static_cast<const char*>(p) - b);
  return (d - kFirstBlock - 2) % 4 == 0 ? d - 2 : 0;
}

bool neighbours_agree(const char* b, uint32_t off, uint16_t h) {
  if (le_u16(b, off + 2 + h) != h) return false;
  uint16_t t = le_u16(b, off - 2);
  if (t == 0) return off == kFirstBlock;
  uint32_t ps = t & ~kFreeBit;
  return off >= kFirstBlock + ps + 4 && le_u16(b, off - 4 - ps) == t;
}

// The free block that p's block makes with its free neighbours; false when
// a neighbour's size runs outside the heap.
bool merge_range(const char* b, uint32_t off, uint16_t h, Neighbours* m) {
  *m = {off, h, off + 4 + h};
  uint16_t t = le_u16(b, off - 2);
  if (t & kFreeBit) {
    uint32_t ps = t & ~kFreeBit;
    if (off < kFirstBlock + ps + 4) return false;
    m->start = off - 4 - ps;
    m->size += ps + 4;
  }
  uint16_t v = le_u16(b, m->after);
  if (v != kHeapEndMarker && (v & kFreeBit)) {
    uint32_t ns = v & ~kFreeBit;
    if (!block_fits(b, m->after, ns)) return false;
    m->size += ns + 4;
    m->after += ns + 4;
  }
  return true;
}

[[noreturn]] void damaged_on_free(int j) {
  memory_error(8);
  heap_list();
  heap_verify(j);
  heap_abort();
}

// Merges and marks the block free; gives the heap back when it is empty.
void free_in_heap(int j, uint32_t off, uint16_t h) {
  char* b = g_heaps.heap[j].base;
  Neighbours m;
  if (!merge_range(b, off, h, &m)) damaged_on_free(j);
  add_free_bytes(b, h + 4);
  uint32_t now;
  if (le_u16(b, m.after) == kHeapEndMarker) {
    le_put_u16(b, m.start, kHeapEndMarker);
    if (m.start == kFirstBlock) {
      release_heap(j);  // nothing of the heap may be touched after this
      return;
    }
    now = tail_room(b, m.start);
  } else {
    uint16_t tag = static_cast<uint16_t>(m.size | kFreeBit);
    le_put_u16(b, m.start, tag);
    le_put_u16(b, m.start + 2 + m.size, tag);
    now = m.size;
  }
  if (avail(b) > now) g_heaps.heap[j].type &= ~kHeapFullBit;
  set_rover(b, m.start);
  set_avail(b, now);
  note_room(j);
}

// Room in place for the block at off of size h: itself, a free block after
// it, and the tail when the end marker follows. *to_end when it does.
uint32_t room_in_place(const char* b, uint32_t off, uint16_t h, bool* to_end) {
  uint32_t room = h;
  uint32_t next = off + 4 + h;
  uint16_t v = le_u16(b, next);
  if (v != kHeapEndMarker && (v & kFreeBit) && block_fits(b, next, v & ~kFreeBit)) {
    room += (v & ~kFreeBit) + 4;
    next += (v & ~kFreeBit) + 4;
    v = le_u16(b, next);
  }
  *to_end = v == kHeapEndMarker;
  return *to_end ? tail_room(b, off) : room;
}

void* resize_in_place(int j, uint32_t off, uint16_t h, uint32_t n, uint32_t room, bool to_end) {
  char* b = g_heaps.heap[j].base;
  uint32_t m = n;
  if (to_end) {
    le_put_u16(b, off + 4 + m, kHeapEndMarker);
  } else if (room - n >= 8) {
    uint16_t rest = static_cast<uint16_t>((room - n - 4) | kFreeBit);
    le_put_u16(b, off + 4 + m, rest);
    le_put_u16(b, off + room + 2, rest);
  } else {
    m = room;
  }
  le_put_u16(b, off, static_cast<uint16_t>(m));
  le_put_u16(b, off + 2 + m, static_cast<uint16_t>(m));
  add_free_bytes(b, static_cast<int32_t>(h) - static_cast<int32_t>(m));
  set_avail(b, 0);
  g_heaps.heap[j].type &= ~kHeapFullBit;
  note_room(j);
  return b + off + 2;
}

}  // namespace

HeapsState& heaps_state() { return g_heaps; }

const char* heap_name(int kind) { return kind == kHeapNear ? "NEAR" : "FAR"; }

namespace heapblk {

namespace {
bool heap_holds(const HeapSlot& h, const char* c) {
  return h.type && c >= h.base + kFirstBlock + 2 && c < h.base + size_of(h.base);
}

// The last heap that starts at or below c is the only one that can hold it.
[[gnu::noinline]] int heap_searched(const char* c) {
  int lo = 0, hi = g_heaps.addressed;
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    if (g_heaps.heap[g_heaps.by_address[mid]].base <= c) lo = mid + 1;
    else hi = mid;
  }
  if (lo == 0) return -1;
  int j = g_heaps.by_address[lo - 1];
  if (!heap_holds(g_heaps.heap[j], c)) return -1;
  g_heaps.last_found = j;
  return j;
}
}  // namespace

int heap_of(const void* p) {
  const char* c = static_cast<const char*>(p);
  // Blocks of one heap come in runs: the heap found last is tried first.
  if (heap_holds(g_heaps.heap[g_heaps.last_found], c)) return g_heaps.last_found;
  return heap_searched(c);
}

void release_heap(int j) {
  unindex_address(j);
  forget_room(j, g_heaps.heap[j].type & kHeapKindMask);
  std::free(g_heaps.heap[j].memory);
  g_heaps.heap[j] = HeapSlot{};
  while (g_heaps.count > 0 && g_heaps.heap[g_heaps.count - 1].type == 0) --g_heaps.count;
}

void memory_error(int code) {
  out_printf("\nMEMORY ERROR %d", code);
  trace_pause();
}

}  // namespace heapblk

void* heap_alloc(int kind, uint32_t size) {
  int served;
  return heap_alloc_served(kind, size, &served);
}

void* heap_alloc_served(int kind, uint32_t size, int* served) {
  kind = checked_kind(kind);
  *served = 0;
  if (rt_config().msoft) {
    void* p = msoft_alloc(kind, size);
    if (p && counting()) ++g_heaps.allocs;
    return p;
  }
  if (size > largest_request(kind)) fatal_error(kErrHeapRequest, size, kind, largest_request(kind));
  uint32_t n = rounded(size);
  for (int k : kOrder[kind]) {
    if (k == 0) break;
    if (n > largest_request(k)) continue;
    int j = heap_with_room(k, n);
    if (j < 0) continue;
    if (void* p = carve(j, n)) {
      after_alloc(j, k, kind);
      *served = k;
      return p;
    }
  }
  if (heap_checks()) memory_error(6);
  return nullptr;
}

void free_(void* p) {
  if (!p) return;
  int j = heap_of(p);
  char* b = j < 0 ? nullptr : g_heaps.heap[j].base;
  uint32_t off = b ? header_offset(b, p) : 0;
  if (!off) {
    if (j < 0 && msoft_free(p)) {
      if (counting()) ++g_heaps.frees;
      return;
    }
    out_printf("\nCant find free_(%p)", p);
    heap_abort();
  }
  if (heap_checks() && !heap_verify(j)) trace_pause();
  uint16_t h = le_u16(b, off);
  if (h & kFreeBit) {
    out_write("\n freeing freed data");
    heap_abort();
  }
  if (!block_fits(b, off, h) || (heap_checks() && !neighbours_agree(b, off, h))) damaged_on_free(j);
  if (counting()) ++g_heaps.frees;
  free_in_heap(j, off, h);
}

void* heap_realloc(int kind, void* p, uint32_t size) {
  kind = checked_kind(kind);
  if (!p) return heap_alloc(kind, size);
  int j = heap_of(p);
  char* b = j < 0 ? nullptr : g_heaps.heap[j].base;
  uint32_t off = b ? header_offset(b, p) : 0;
  if (!off) {
    if (j < 0 && msoft_owns(p)) return msoft_realloc(p, size);
    memory_error(109);  // an address in no heap: 100 + the resize check's code
    heap_abort();
  }
  uint16_t h = le_u16(b, off);
  if (h & kFreeBit) {
    memory_error(9);
    heap_abort();
  }
  if (!block_fits(b, off, h) || (heap_checks() && le_u16(b, off + 2 + h) != h)) {
    memory_error(10);
    heap_abort();
  }
  if (size > largest_request(kind)) {
    memory_error(11);
    return nullptr;
  }
  uint32_t n = rounded(size);
  bool to_end = false;
  uint32_t room = room_in_place(b, off, h, &to_end);
  if (room >= n) return resize_in_place(j, off, h, n, room, to_end);
  void* q = heap_alloc(kind, n);
  if (!q) fatal_error(kErrOutOfMemory, heap_name(kind), n);
  std::memcpy(q, p, h);
  free_(p);
  return q;
}

int heap_kind_of(const void* p) {
  int j = heap_of(p);
  return j < 0 ? 0 : g_heaps.heap[j].type & kHeapKindMask;
}

void* huge_alloc(uint32_t count, uint32_t size) {
  uint64_t total = static_cast<uint64_t>(count) * size;
  if (total > UINT32_MAX) return nullptr;
  return std::calloc(total ? total : 1, 1);
}

void far_free(void* p) { std::free(p); }

void heaps_reset() {
  for (int j = 0; j < g_heaps.count; ++j)
    if (g_heaps.heap[j].type) std::free(g_heaps.heap[j].memory);
  msoft_release_all();
  g_heaps = HeapsState{};
}

}  // namespace zq
