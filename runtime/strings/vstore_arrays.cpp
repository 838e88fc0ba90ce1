// Arrays of numbers and strings, and the store's diagnostics.
#include <cstring>

#include "runtime/core/errors.h"
#include "runtime/core/output.h"
#include "runtime/platform/trace.h"
#include "runtime/strings/vstore.h"
#include "runtime/strings/vstore_state.h"

namespace zq {

using namespace vstore;

namespace {

// Number arrays get zeroed blocks through one helper that raises a fatal error when the allocation
// fails. Freeing a string array releases the strings first, then the block of handles, and then
// clears the caller's pointer. Both diagnostics walk the section tables in g_state through one
// iterator: the dump just prints, while the leak report finishes by releasing the sections, which
// ends the life of the handles in them.
void* zeroed_block(int kind, uint32_t size, ErrorNumber<"i"> error) {
  void* p = store_alloc(kind, size);
  if (!p) fatal_error(error, size);
  std::memset(p, 0, size);
  return p;
}

void free_string_array(StringVector*& array, int upper) {
  if (!array) return;
  // upper is inclusive, so -1 frees the block without visiting an element.
  for (int i = 0; i <= upper; ++i)
    if (array[i]) strfree({&array[i]});
  store_free(array);
  array = nullptr;
}

// Calls fn(section, handle, type, descriptor) for every handle in use.
template <class Fn>
void for_each_vector(Fn fn) {
  for (int sec = 0; sec < kVecSections; ++sec) {
    if (!g_state.types[sec]) continue;
    for (int slot = 0; slot < kVecSectionSlots; ++slot) {
      uint8_t t = g_state.types[sec][slot];
      if (t == kVecTypeFree) continue;
      // Handles start at 1 because 0 is the empty string: section 1, slot 5 is 1 * 1024 + 5 + 1 =
      // 1030.
      auto h = static_cast<StringVector>(sec * kVecSectionSlots + slot + 1);
      fn(sec, h, t, g_state.descs[sec][slot]);
    }
  }
}

void print_kind(uint8_t t) {
  out_write(t & kVecFarBit ? "far " : "near ");
  out_write(t & kVecTempBit ? "temp " : "perm ");
  out_write(t & kVecOwnedBit ? "alloc" : "ptr");
}

}  // namespace

void* dim_near_block(uint32_t element_size, int upper) {
  // An upper bound of 10 gives 12 elements, one more than 0 to 10 need. The 64-bit product lets
  // the size be checked before it is narrowed.
  uint64_t count = upper < -1 ? 0 : static_cast<uint64_t>(upper) + 2;
  uint64_t size = count * element_size;
  if (size > 0xFFFFFFFFu) fatal_error(kErrNearArray, size);
  return zeroed_block(kHeapNear, static_cast<uint32_t>(size), kErrNearArray);
}

void* dim_far_block(uint32_t byte_length) { return zeroed_block(kHeapFar, byte_length, kErrFarBlock); }

void near_free(void* p) {
  if (p) store_free(p);
}

void vstr_array_free(StringVector*& array, int upper) { free_string_array(array, upper); }
void vstr_array_free_far(StringVector*& array, int upper) { free_string_array(array, upper); }

void vector_dump(int which) {
  for_each_vector([which](int sec, StringVector h, uint8_t t, const VectorDescriptor& d) {
    bool far = t & kVecFarBit;
    // -2 selects far strings, -1 near ones, and other values both.
    if ((which == -2 && !far) || (which == -1 && far)) return;
    int kind = heap_kind_of(d.data);
    if (kind == 0 || kind == kHeapSmall) return;
    out_printf("\nsection=%d,index=%d,type= ", sec, h);
    print_kind(t);
    out_printf(", len=%d,address=%p", d.length, static_cast<const void*>(d.data));
    if (d.length < 20) out_printf(",%.*s", d.length, d.data);
    trace_pause();
  });
}

void vector_leak_report() {
  for_each_vector([](int sec, StringVector h, uint8_t t, const VectorDescriptor& d) {
    out_printf("\nsection = %d, index = %d, type= ", sec, h);
    print_kind(t);
    out_printf(", len=%d,address=%p,content=%.*s", d.length, static_cast<const void*>(d.data),
               d.length, d.data);
  });
  // take_handle reads the type byte of a stacked handle without a null check, so the stack must
  // not outlive the sections.
  g_state.stacked = 0;
  for (int sec = 0; sec < kVecSections; ++sec)
    if (g_state.types[sec]) release_section(sec);
}

}  // namespace zq
