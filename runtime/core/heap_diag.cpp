// Heap diagnostics: the list, the verification walk, the dump, the shutdown
// audit, and the end of the program on a damaged heap.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/core/errors.h"
#include "runtime/core/heap.h"
#include "runtime/core/heap_blocks.h"
#include "runtime/core/heap_msoft.h"
#include "runtime/core/output.h"
#include "runtime/core/rtconfig.h"
#include "runtime/platform/trace.h"

namespace zq {

using namespace heapblk;

namespace {

bool in_use(int j) { return j >= 0 && j < kMaxHeaps && heaps_state().heap[j].type != 0; }

// The characters of a block as the "%Fs" of a text shows them: up to the
// first NUL, never past the block.
int text_length(const char* data, uint32_t size) {
  return static_cast<int>(strnlen(data, size));
}

void report_corrupted(int j, const BlockWalk& w) {
  const HeapSlot& h = heaps_state().heap[j];
  uint32_t s = w.data_size();
  int back = w.broken ? -1 : w.trailer();
  uint32_t left = size_of(h.base) > w.off + 2 ? size_of(h.base) - w.off - 2 : 0;
  out_printf("\nHeap[%d], type=%d", j, h.type);
  out_printf("\npointer corrupted at address=%p, itemct=%d", static_cast<const void*>(w.data()),
             static_cast<int>(w.index));
  out_printf("\nsize=%d, backSize=%d data=%.*s", static_cast<int>(s), back,
             text_length(w.data(), std::min(s, left)), w.data());
}

void print_hex(const char* data, uint32_t size) {
  for (uint32_t i = 0; i < size; ++i) {
    if (i % 16 == 0) out_write("\n");
    out_printf("%02X ", static_cast<unsigned char>(data[i]));
  }
}

void list_unfreed_blocks(int j) {
  const HeapSlot& h = heaps_state().heap[j];
  BlockWalk w(h.base);
  while (w.next()) {
    if (w.is_free()) continue;
    uint32_t s = w.data_size();
    out_printf("\nUnfreed data. Len=%u,type=%d,content=%.*s", s, h.type, text_length(w.data(), s),
               w.data());
    int key = trace_pause();
    if (key == 'H' || key == 'h') print_hex(w.data(), s);
  }
}

std::vector<void*> msoft_blocks_in_order() {
  const auto& set = heaps_state().msoft_blocks;
  std::vector<void*> v(set.begin(), set.end());
  std::sort(v.begin(), v.end());
  return v;
}

void list_unfreed_msoft() {
  int index = 0;
  for (void* p : msoft_blocks_in_order()) {
    const char* d = static_cast<const char*>(p);
    int len = heap_block_size(p);
    int kind = msoft_kind(p);
    if (kind == kHeapNear) {
      out_printf("\nunfreed data, addr=%lx content=\n%.*s,len=%d",
                 static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p)),
                 text_length(d, static_cast<uint32_t>(len)), d, len);
    } else {
      out_printf("\npointer=%p,j=%d,k=%d", p, index, kind);
      trace_pause();
      out_printf("\nunfreed far data, length=%d\ncontent=", len);
      out_write(std::string_view(d, static_cast<size_t>(len)));
    }
    ++index;
  }
}

unsigned long store_count(unsigned long (*count)()) { return count ? count() : 0; }

}  // namespace

void heap_list() {
  const HeapsState& st = heaps_state();
  for (int j = 0; j < st.count; ++j) {
    const HeapSlot& h = st.heap[j];
    if (!h.type) continue;
    out_printf("\nHeap%d,type=%d,start=%p,size=%04x", j, h.type, static_cast<const void*>(h.base),
               size_of(h.base));
  }
}

int heap_verify(int j) {
  if (!in_use(j)) {
    out_printf("Invalid Heap number %d\n", j);
    trace_pause();
    return 0;
  }
  BlockWalk w(heaps_state().heap[j].base);
  bool previous_free = false;
  while (w.next()) {
    if (w.trailer() != w.header) {
      report_corrupted(j, w);
      return 0;
    }
    if (w.is_free() && previous_free) {
      out_printf("\nconsecFree in heap[%d] = %d", j, static_cast<int>(w.index));
      trace_pause();
    }
    previous_free = w.is_free();
  }
  if (!w.broken) return 1;
  report_corrupted(j, w);
  return 0;
}

void heap_dump() {
  const HeapsState& st = heaps_state();
  for (int j = 0; j < st.count; ++j)
    if (st.heap[j].type && !heap_verify(j)) trace_pause();
  if (rt_config().trace_level == 0) return;
  // The standard allocator's near blocks that the run time knows of: the
  // memory of the near heaps and, under MSOFT, the near blocks handed out.
  for (int j = 0; j < st.count; ++j)
    if ((st.heap[j].type & kHeapKindMask) == kHeapNear)
      out_printf("\ndata %s at %p, size=%x", "Used", st.heap[j].memory, size_of(st.heap[j].base));
  for (void* p : msoft_blocks_in_order())
    if (msoft_kind(p) == kHeapNear) out_printf("\ndata %s at %p, size=%x", "Used", p, heap_block_size(p));
}

void heap_check() {
  HeapsState& st = heaps_state();
  bool checks = rt_config().heap_checks;
  if (checks)
    out_printf("\nbytes_scanned = %lu, stack_retrieves = %lu", store_count(st.bytes_scanned),
               store_count(st.stack_retrieves));
  for (int j = 0; j < st.count; ++j) {
    const HeapSlot& h = st.heap[j];
    if (!h.type) continue;
    if (checks)
      out_printf("\nchecking heap #%d - Type = %d, address = %p, size =%u", j, h.type,
                 static_cast<const void*>(h.base), size_of(h.base));
    list_unfreed_blocks(j);
    release_heap(j);
  }
  list_unfreed_msoft();
}

// The first bytes of the address space are never mapped here, so a write
// through a null pointer ends in the fault handler instead of overwriting a
// null area; there is nothing to compare.
int null_area_check() { return 0; }

void heap_abort() {
  trace_pause();
  if (errors_state().hooks.print_call_stack) errors_state().hooks.print_call_stack();
  out_flush();
  std::exit(1);
}

}  // namespace zq
