#include "runtime/core/heap_msoft.h"

#include <cstdlib>

#include "runtime/core/heap.h"
#include "runtime/core/heap_blocks.h"

namespace zq::heapblk {

namespace {

// In front of the data: the kind at byte 0, the size word in the last two
// bytes; 16 bytes keep the data as aligned as the allocator's blocks.
constexpr uint32_t kFront = 16;

char* front(const void* p) { return static_cast<char*>(const_cast<void*>(p)) - kFront; }

// The capacity shown in the size word: the rounded size, at most 0xFFFC.
uint16_t size_word(uint32_t n) { return static_cast<uint16_t>(n > 0xFFFC ? 0xFFFC : n); }

void* finish(char* raw, int kind, uint32_t n) {
  raw[0] = static_cast<char>(kind);
  le_put_u16(raw, kFront - 2, size_word(n));
  void* p = raw + kFront;
  heaps_state().msoft_blocks.insert(p);
  return p;
}

}  // namespace

void* msoft_alloc(int kind, uint32_t size) {
  uint32_t n = rounded(size);
  char* raw = static_cast<char*>(std::malloc(kFront + static_cast<size_t>(n)));
  if (!raw) return nullptr;
  return finish(raw, kind, n);
}

bool msoft_owns(const void* p) { return heaps_state().msoft_blocks.count(const_cast<void*>(p)) != 0; }

bool msoft_free(void* p) {
  if (!heaps_state().msoft_blocks.erase(p)) return false;
  std::free(front(p));
  return true;
}

void* msoft_realloc(void* p, uint32_t size) {
  uint32_t n = rounded(size);
  int kind = msoft_kind(p);
  char* raw = static_cast<char*>(std::realloc(front(p), kFront + static_cast<size_t>(n)));
  if (!raw) return nullptr;
  heaps_state().msoft_blocks.erase(p);
  return finish(raw, kind, n);
}

int msoft_kind(const void* p) { return front(p)[0]; }

void msoft_release_all() {
  for (void* p : heaps_state().msoft_blocks) std::free(front(p));
  heaps_state().msoft_blocks.clear();
}

}  // namespace zq::heapblk
