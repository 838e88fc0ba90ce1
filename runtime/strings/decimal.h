// Decimal digits of integers, for the string functions and the conversions.
#pragma once

#include <cstdint>

namespace zq {

constexpr int kDecimalMax = 20;  // digits and sign of any 64-bit value

// Writes the decimal digits of v, with '-' in front of a negative value, to
// out (no NUL) and returns their count.
int format_decimal(int64_t v, char out[kDecimalMax]);

}  // namespace zq
