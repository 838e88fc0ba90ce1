// Sorting arrays of fixed-size records in place.
//
// compare(a, b) is positive when a belongs after b. The sort is stable: equal
// records keep their order. An array already in order is left untouched.
#pragma once

#include <cstddef>

namespace zq {

using RecordCompare = int (*)(const void* a, const void* b);
using RecordCompareWith = int (*)(const void* a, const void* b, void* context);

void far_sort(void* array, size_t count, size_t record_size, RecordCompare compare);
// The same with a context handed to every comparison.
void far_sort_with(void* array, size_t count, size_t record_size, RecordCompareWith compare,
                   void* context);

}  // namespace zq
