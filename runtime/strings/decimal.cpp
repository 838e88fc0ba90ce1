#include "runtime/strings/decimal.h"

namespace zq {

int format_decimal(int64_t v, char out[kDecimalMax]) {
  char rev[kDecimalMax];
  uint64_t u = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  int n = 0;
  do {
    rev[n++] = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u != 0);
  int k = 0;
  if (v < 0) out[k++] = '-';
  while (n > 0) out[k++] = rev[--n];
  return k;
}

}  // namespace zq
