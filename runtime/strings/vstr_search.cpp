// String functions that search and compare, and the upper case.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include "runtime/core/errors.h"
#include "runtime/strings/vstr.h"
#include "runtime/strings/vstr_detail.h"

namespace zq {

using namespace vstr_detail;

namespace {

// a-z and the code-page-437 letters with an upper-case form: u-umlaut,
// e-acute, a-umlaut, a-ring, o-umlaut and n-tilde.
constexpr std::array<unsigned char, 256> make_cp437_upper() {
  // The table starts as the identity, so a byte that is not changed below, such as a digit or a
  // graphics character, maps to itself.
  std::array<unsigned char, 256> t{};
  for (int i = 0; i < 256; ++i) t[i] = static_cast<unsigned char>(i);
  for (int c = 'a'; c <= 'z'; ++c) t[c] = static_cast<unsigned char>(c - 'a' + 'A');
  t[129] = 154;
  t[130] = 144;
  t[132] = 142;
  t[134] = 143;
  t[148] = 153;
  t[164] = 165;
  return t;
}
constexpr std::array<unsigned char, 256> kCp437Upper = make_cp437_upper();

// Works on a copy because the bytes of an operand may belong to a string that is still in use.
// Lengths are kept, so a position found in the copy holds for the original.
std::string upper_copy(const Chars& c) {
  std::string s(c.data, c.len);
  upper_in_place(s.data(), c.len);
  return s;
}

// 1-based position of find in text at or after start, 0 when absent.
int find_from(int start, std::string_view text, std::string_view find) {
  if (start < 1) fatal_error(kErrInstrPosition, start);
  // An empty find string matches at start even beyond the end of the text: start 9 in "abc" gives
  // 9.
  if (find.empty()) return start;
  auto from = static_cast<size_t>(start - 1);
  // The first test keeps the unsigned subtraction from wrapping. For "abc", start 3 and find "cd",
  // from is 2 and one byte is left, so the result is 0.
  if (from >= text.size() || find.size() > text.size() - from) return 0;
  size_t at = text.find(find, from);
  return at == std::string_view::npos ? 0 : static_cast<int>(at + 1);
}

// Calls fn(i) for each character start at or after from; stops when fn is true.
// With the double-byte switch on, trail bytes are never visited.
template <class Fn>
void for_each_char_start(const Chars& c, uint32_t from, Fn fn) {
  // The walk begins at byte 0 whatever from is, since only the characters before a byte tell
  // whether it is a trail byte. If from falls on a trail byte, the next character is the first one
  // visited.
  for (uint32_t i = 0; i < c.len; i += char_size(c.data, c.len, i))
    if (i >= from && fn(i)) return;
}

int release_both(int result, StringVector a, StringVector b) {
  vec_free_temp(a);
  // Both operands may be the same handle, which must be freed only once.
  if (b != a) vec_free_temp(b);
  return result;
}

}  // namespace

unsigned char cp437_upper(unsigned char c) { return kCp437Upper[c]; }

namespace vstr_detail {
void upper_in_place(char* p, uint32_t len) {
  bool dbcs = string_functions_state().dbcs;
  for (uint32_t i = 0; i < len; ++i) {
    auto c = static_cast<unsigned char>(p[i]);
    if (!dbcs) {
      p[i] = static_cast<char>(kCp437Upper[c]);
    } else if (char_size(p, len, i) == 2) {
      // Steps over the trail byte, which could otherwise look like a letter from a to z and be
      // changed. In this mode the table's letters above 127 are not used either.
      ++i;  // a double-byte character stays as it is
    } else if (c >= 'a' && c <= 'z') {
      p[i] = static_cast<char>(c - 'a' + 'A');
    }
  }
}
}  // namespace vstr_detail

int vstr_instr(int start, StringVector s, StringVector find) {
  Chars a = chars(s), f = chars(find);
  // The views point into the operands' storage, so the search has to finish before release_both
  // frees them.
  int r = find_from(start, {a.data, a.len}, {f.data, f.len});
  return release_both(r, s, find);
}

int vstr_instr_nocase(int start, StringVector s, StringVector find) {
  std::string a = upper_copy(chars(s)), f = upper_copy(chars(find));
  int r = find_from(start, a, f);
  return release_both(r, s, find);
}

int vstr_instr_char(int start, StringVector s, char c) {
  Chars t = chars(s);
  // A start below 1 searches from the first character here, while find_from ends with a fatal
  // error.
  uint32_t from = start < 1 ? 0 : static_cast<uint32_t>(start - 1);
  int r = 0;
  if (!string_functions_state().dbcs) {
    const void* hit = from < t.len ? std::memchr(t.data + from, c, t.len - from) : nullptr;
    r = hit ? static_cast<int>(static_cast<const char*>(hit) - t.data) + 1 : 0;
  } else {
    for_each_char_start(t, from, [&](uint32_t i) {
      if (t.data[i] != c) return false;
      r = static_cast<int>(i) + 1;
      return true;
    });
  }
  vec_free_temp(s);
  return r;
}

int vstr_rinstr_char(StringVector s, char c) {
  Chars t = chars(s);
  int r = 0;
  if (!string_functions_state().dbcs) {
    const void* hit = t.len ? memrchr(t.data, c, t.len) : nullptr;
    r = hit ? static_cast<int>(static_cast<const char*>(hit) - t.data) + 1 : 0;
  } else {
    // The callback returns false even on a match, so the walk runs to the end and r keeps the last
    // position. Trail bytes rule out a plain backward search.
    for_each_char_start(t, 0, [&](uint32_t i) {
      if (t.data[i] == c) r = static_cast<int>(i) + 1;
      return false;
    });
  }
  vec_free_temp(s);
  return r;
}

int vstr_instr_opt(int start, StringVector s, StringVector set) {
  if (start < 1) fatal_error(kErrSearchPosition, start);
  Chars t = chars(s), m = chars(set);
  bool transparent = string_functions_state().quote_transparent;
  bool quoted = false;
  int r = 0;
  // The quote state begins at start, not at the beginning of the string. In a"b,c",d with the set
  // "," a search from 1 skips the quoted comma and gives 7, but from 3 it gives 4. When quotes are
  // transparent, both give 4.
  for (uint32_t i = static_cast<uint32_t>(start - 1); i < t.len; ++i) {
    char c = t.data[i];
    if (!transparent && c == '"') {
      quoted = !quoted;
      continue;
    }
    if (quoted || !m.len || !std::memchr(m.data, c, m.len)) continue;
    r = static_cast<int>(i) + 1;
    break;
  }
  return release_both(r, s, set);
}

int vstr_find(StringVector s, char c) {
  Chars t = chars(s);
  int r = 0;
  for_each_char_start(t, 0, [&](uint32_t i) {
    // Looks for a bar directly followed by c and returns the bar's position: in x|ab|b with c =
    // 'b' the result is 5. A bar as the last byte has nothing after it and cannot match.
    if (t.data[i] != '|' || i + 1 >= t.len || t.data[i + 1] != c) return false;
    r = static_cast<int>(i) + 1;
    return true;
  });
  vec_free_temp(s);
  return r;
}

int vstr_compare(StringVector a, int ops, StringVector b, int exact) {
  Chars x = chars(a), y = chars(b);
  bool equal = x.len == y.len;
  if (equal && exact) {
    equal = std::memcmp(x.data, y.data, x.len) == 0;
  } else if (equal) {
    // Reached only with equal lengths. Upper-casing keeps the length, so strings of different
    // lengths differ with or without case.
    equal = upper_copy(x) == upper_copy(y);
  }
  // Equal sets bit 1, different sets bits 2 and 4 together, and no order is worked out. With ops
  // 2, "a" against "b" gives 6 & 2, hence 1.
  int relation = equal ? 1 : 6;
  return release_both((relation & ops) != 0 ? 1 : 0, a, b);
}

int vstr_cmp(StringVector a, int ops, StringVector b) { return vstr_compare(a, ops, b, 1); }
int vstr_cmp_nocase(StringVector a, int ops, StringVector b) { return vstr_compare(a, ops, b, 0); }

StringVector vstr_upper(StringVector s) {
  Chars t = chars(s);
  if (t.len == 0) {
    vec_free_temp(s);
    return 0;
  }
  // Only a temporary with the owned bit is changed in place, and its handle is handed back as the
  // result. Other strings are copied first, so that their holder does not see them change.
  if (vstore::is_temp(t.type) && (t.type & kVecOwnedBit)) {
    upper_in_place(t.data, t.len);
    return s;
  }
  StringVector h = vec_copy({t.data, t.len});
  upper_in_place(vec_data(h), t.len);
  // Freed only after the copy, since t points into the storage of s.
  vec_free_temp(s);
  return h;
}

}  // namespace zq
