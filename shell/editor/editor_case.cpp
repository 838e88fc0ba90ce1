// The editor's case conversions of label texts.
#include <cctype>
#include <cstring>

#include "shell/editor/editor.h"
#include "shell/input/dbcs.h"
#include "shell/input/linefields.h"

namespace zq {

namespace {

// The accented letters of code page 437 that have both cases: lower, upper.
constexpr unsigned char kAccentLower[] = {0x81, 0x82, 0x84, 0x86, 0x94, 0xA4};
constexpr unsigned char kAccentUpper[] = {0x9A, 0x90, 0x8E, 0x8F, 0x99, 0xA5};
constexpr size_t kAccents = sizeof kAccentLower;

unsigned char upper_of(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 'a' + 'A');
  for (size_t k = 0; k < kAccents; ++k)
    if (c == kAccentLower[k]) return kAccentUpper[k];
  return c;
}

unsigned char lower_of(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c - 'A' + 'a');
  for (size_t k = 0; k < kAccents; ++k)
    if (c == kAccentUpper[k]) return kAccentLower[k];
  return c;
}

bool is_letter(unsigned char c) { return std::isalpha(c) || upper_of(c) != c || lower_of(c) != c; }

// The state after a character that is no letter: what starts a word (3) or a
// sentence (4) sets it; other characters below 128 leave it; the rest clear it.
bool state_after(unsigned char c, int kind, bool state) {
  if (c == '!' || c == '.' || c == '?') return true;
  if (c == ' ') return kind == 3 ? true : state;
  return c < 128 ? state : false;
}

}  // namespace

std::string case_convert(std::string_view text, int start, int kind, bool& upper_next) {
  std::string out(text);
  bool to_semicolon = start < 0;
  size_t i = static_cast<size_t>(std::max(1, start < 0 ? -start : start) - 1);
  bool state = kind == 4 ? upper_next : true;
  while (i < out.size()) {
    if (to_semicolon && out[i] == ';') break;
    int code = mark_code_at(out, i);
    if (code == kMarkGroupOpen) {
      i = group_end(out, i);
      continue;
    }
    if (code) {
      i += 2;
      continue;
    }
    size_t n = char_bytes(out, i);
    if (n > 1) {
      i += n;
      state = false;
      continue;
    }
    unsigned char c = static_cast<unsigned char>(out[i]);
    if (is_letter(c)) {
      bool up = kind == 1 || ((kind == 3 || kind == 4) && state);
      out[i] = static_cast<char>(up ? upper_of(c) : lower_of(c));
      state = false;
    } else {
      state = state_after(c, kind, state);
    }
    ++i;
  }
  if (kind == 4) upper_next = state;
  return out;
}

}  // namespace zq
