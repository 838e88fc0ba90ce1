// Interim heap: each block is a standard-allocator block with the size word in
// front. The boundary-tagged heaps replace it.
#include "runtime/core/heap.h"

#include <cstdlib>
#include <cstring>

namespace zq {

namespace {
constexpr uint32_t kHeader = 4;  // keeps the data 4-byte aligned; size word at p - 2

uint16_t& size_word(void* p) { return *reinterpret_cast<uint16_t*>(static_cast<char*>(p) - 2); }
uint32_t rounded(uint32_t n) { return n == 0 ? 4 : (n + 3) & ~3u; }
}  // namespace

const char* heap_name(int kind) { return kind == kHeapNear ? "NEAR" : "FAR"; }

void* heap_alloc(int, uint32_t size) {
  uint32_t n = rounded(size);
  if (n > 65532) return nullptr;
  char* base = static_cast<char*>(std::malloc(n + kHeader));
  if (!base) return nullptr;
  void* p = base + kHeader;
  size_word(p) = static_cast<uint16_t>(n);
  return p;
}

void free_(void* p) {
  if (p) std::free(static_cast<char*>(p) - kHeader);
}

void* heap_realloc(int, void* p, uint32_t size) {
  uint32_t n = rounded(size);
  if (n > 65532) return nullptr;
  char* base = static_cast<char*>(std::realloc(static_cast<char*>(p) - kHeader, n + kHeader));
  if (!base) return nullptr;
  void* q = base + kHeader;
  size_word(q) = static_cast<uint16_t>(n);
  return q;
}

uint16_t heap_block_size(const void* p) {
  uint16_t v;
  std::memcpy(&v, static_cast<const char*>(p) - 2, 2);
  return v;
}

int heap_kind_of(const void*) { return kHeapFar; }

void* huge_alloc(uint32_t count, uint32_t size) { return std::calloc(count, size); }
void far_free(void* p) { std::free(p); }

void heap_list() {}
int heap_verify(int) { return 1; }
void heap_dump() {}
void heap_check() {}
int null_area_check() { return 0; }
void heaps_reset() {}

}  // namespace zq
