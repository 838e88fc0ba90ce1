// Blocks of the standard allocator, handed out instead of heap blocks under
// the MSOFT setting. Each keeps the 16-bit size word in front of its data, as
// a heap block does, and its kind (1 near, otherwise far) for the audit.
#pragma once

#include <cstdint>

namespace zq::heapblk {

void* msoft_alloc(int kind, uint32_t size);
bool msoft_owns(const void* p);
// Frees p when it is a standard-allocator block; false when it is not one.
bool msoft_free(void* p);
void* msoft_realloc(void* p, uint32_t size);
int msoft_kind(const void* p);
void msoft_release_all();

}  // namespace zq::heapblk
