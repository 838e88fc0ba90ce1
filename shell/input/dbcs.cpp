#include "shell/input/dbcs.h"

#include "runtime/strings/vstr.h"

namespace zq {

bool dbcs_lead(unsigned char c) {
  const StringFunctionsState& f = string_functions_state();
  return f.dbcs && f.lead_byte[c] != 0;
}

size_t char_bytes(std::string_view s, size_t i) { return i + 1 < s.size() && dbcs_lead(static_cast<unsigned char>(s[i])) ? 2 : 1; }

size_t char_before(std::string_view s, size_t p) {
  size_t i = 0, last = 0;
  while (i < p) {
    last = i;
    i += char_bytes(s, i);
  }
  return last;
}

bool trail_byte_at(std::string_view s, size_t i) {
  size_t k = 0;
  while (k < i) k += char_bytes(s, k);
  return k > i;
}

}  // namespace zq
