// What the renumbering routines share: a line's fixed fields as bytes, the
// numbers in a text, and edits gathered and applied from the back.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zq::renumber_detail {

inline bool digit(char c) { return c >= '0' && c <= '9'; }

// The byte at which display column col begins (the end of a shorter text).
size_t col_offset(std::string_view t, int col);

// Bytes [from, to) of fixed field k (11: the text part, to the end).
struct Field {
  size_t from = 0, to = 0;
};
Field field_bytes(std::string_view t, int k, int width);
std::string_view field_text(std::string_view t, int k, int width);
std::string_view trim(std::string_view s);
// The number a field holds (its blanks around it), -1 when it holds none.
int field_number(std::string_view t, int k, int width);

// The end of the digits that start at at.
size_t digits_end(std::string_view t, size_t at);
int number_at(std::string_view t, size_t at);

// An insert group's bytes: open mark, kind, content, close mark.
constexpr char kGroupOpen[] = "\x03\x27";
constexpr char kGroupClose[] = "\x03\x28";
// The content of the "<" group that a field holds alone (blanks around it).
struct Group {
  bool found = false;
  size_t content = 0, end = 0;   // bytes of the content (after the kind)
};
Group sequence_group(std::string_view t, const Field& f);

// Replacements of byte ranges of a line, applied from the back.
struct Edit {
  size_t at = 0, length = 0;
  std::string with;
};
std::string apply_edits(std::string_view t, std::vector<Edit> edits);

// A span's text fitted to width bytes: blanks taken off (or added) at its
// end, or at its start when the number in it stood right-justified.
std::string fit_span(std::string s, size_t width, bool right);

}  // namespace zq::renumber_detail
