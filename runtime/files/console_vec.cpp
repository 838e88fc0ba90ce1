// The console routines over string vectors.
#include <cstring>

#include "runtime/files/console.h"

namespace zq {

void screen_row_to_str(StringVector s, int row) {
  std::string cells = screen_row_text(row, true);
  // The shorter length wins: an 80-column row gives 160 bytes, so a 100-byte s takes 50 cells.
  size_t n = cells.size() < vec_length(s) ? cells.size() : vec_length(s);
  if (n) std::memcpy(vec_data(s), cells.data(), n);
}

StringVector screen_row_str(int row, int both) { return vec_copy(screen_row_text(row, both != 0)); }

}  // namespace zq
