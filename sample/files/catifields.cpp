/*
 * Steps over n - 1 delimiters to reach field n: "a;b" gives "b" for 2, nothing for 3.
 */
#include "sample/files/catifields.h"

namespace zq {

std::string cati_field(std::string_view cati, int n) {
  size_t at = 0;
  for (int k = 1; k < n && at != std::string_view::npos; ++k) {
    at = cati.find(kCatiDelimiter, at);
    if (at != std::string_view::npos) ++at;
  }
  if (at == std::string_view::npos || n < 1) return {};
  return std::string(cati.substr(at, cati.find(kCatiDelimiter, at) - at));
}

}  // namespace zq
