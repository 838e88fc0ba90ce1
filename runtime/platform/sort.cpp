/*
 * Sorts records by moving their bytes, with one comparison form underneath: far_sort passes its
 * plain function as the context of far_sort_with, and call_plain turns it back. An array in order
 * returns before any memory is requested. Otherwise a merge sort runs through a second buffer, or
 * an insertion sort when that buffer cannot be had. Comparisons may see records in the buffer, so
 * they must not depend on a record's address.
 */
#include "runtime/platform/sort.h"

#include <cstring>
#include <new>
#include <utility>

namespace zq {

namespace {

struct Sorter {
  unsigned char* base;
  size_t size;
  RecordCompareWith compare;
  void* context;

  unsigned char* at(size_t i) const { return base + i * size; }
  bool after(const unsigned char* a, const unsigned char* b) const { return compare(a, b, context) > 0; }

  bool in_order(size_t count) const {
    for (size_t i = 1; i < count; ++i)
      if (after(at(i - 1), at(i))) return false;
    return true;
  }

  // Bottom-up merge sort through a buffer of the same size; taking from the
  // left run while the right one does not belong before it keeps it stable.
  void merge_sort(size_t count, unsigned char* buffer) const {
    unsigned char* from = base;
    unsigned char* to = buffer;
    for (size_t width = 1; width < count; width *= 2) {
      for (size_t lo = 0; lo < count; lo += 2 * width) {
        // Both bounds are cut to count for a short last run: with 5 records and width 2, the run
        // at 4 has mid and hi at 5 and is just copied.
        size_t mid = lo + width < count ? lo + width : count;
        size_t hi = lo + 2 * width < count ? lo + 2 * width : count;
        size_t i = lo, j = mid, k = lo;
        while (i < mid && j < hi) {
          const unsigned char* take = after(from + i * size, from + j * size) ? from + j++ * size : from + i++ * size;
          std::memcpy(to + k++ * size, take, size);
        }
        std::memcpy(to + k * size, from + i * size, (mid - i) * size);
        k += mid - i;
        std::memcpy(to + k * size, from + j * size, (hi - j) * size);
      }
      std::swap(from, to);
    }
    // Each pass swaps the two areas, so after an odd number of passes the result lies in the
    // buffer: 5 records take widths 1, 2 and 4.
    if (from != base) std::memcpy(base, from, count * size);
  }

  // Without memory for a buffer: insertion sort, stable and in place.
  void insertion_sort(size_t count) const {
    unsigned char tmp[256];
    for (size_t i = 1; i < count; ++i) {
      size_t j = i;
      while (j > 0 && after(at(j - 1), at(j))) {
        // Neighbours are swapped in pieces, so a record of any size fits the fixed buffer: 600
        // bytes go as 256, 256 and 88.
        for (size_t off = 0; off < size; off += sizeof tmp) {
          size_t n = size - off < sizeof tmp ? size - off : sizeof tmp;
          std::memcpy(tmp, at(j - 1) + off, n);
          std::memcpy(at(j - 1) + off, at(j) + off, n);
          std::memcpy(at(j) + off, tmp, n);
        }
        --j;
      }
    }
  }
};

int call_plain(const void* a, const void* b, void* context) {
  return reinterpret_cast<RecordCompare>(context)(a, b);
}

}  // namespace

void far_sort_with(void* array, size_t count, size_t record_size, RecordCompareWith compare,
                   void* context) {
  if (count < 2 || record_size == 0) return;
  Sorter s{static_cast<unsigned char*>(array), record_size, compare, context};
  if (s.in_order(count)) return;
  unsigned char* buffer = new (std::nothrow) unsigned char[count * record_size];
  if (!buffer) return s.insertion_sort(count);
  s.merge_sort(count, buffer);
  delete[] buffer;
}

void far_sort(void* array, size_t count, size_t record_size, RecordCompare compare) {
  far_sort_with(array, count, record_size, call_plain, reinterpret_cast<void*>(compare));
}

}  // namespace zq
