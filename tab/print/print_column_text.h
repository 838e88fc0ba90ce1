// The lines of a column's heading text: its ':' marks (a forced break, or a
// hyphenation point inside a word), breaks at blanks and behind the
// separator character, words longer than the column broken with a hyphen,
// and text written vertically (one character a cell two positions wide,
// column by column from the top).
#pragma once

#include <string>
#include <vector>

namespace zq {

struct ColumnTextRules {
  int width = 7;             // positions a line may take
  char separator = '/';      // a line may break behind it (a blank: none)
  bool drop_colons = false;  // option 82: the ':' marks removed
  bool all_vertical = false; // option 79: every text written vertically
  bool hyphen_ends = false;  // option 53: a hyphenation hyphen ends the broken line
  int vertical_columns = 0;  // H 99 86: cells across (0: as many as fit)
  int vertical_lines = 0;    // H 99 87: lines of vertical text (0: as needed)
};

// The text's lines, each at most width positions (unaligned).
std::vector<std::string> print_column_lines(const std::string& text, const ColumnTextRules& rules);

// Whether the characters at i and i + 1 are a half-width katakana and its
// voiced or semi-voiced mark (with a double-byte code page), which are one
// character to breaks and vertical writing.
bool print_kana_pair(const std::string& text, size_t i);

// Vertical writing: the characters (a double-byte character, or a kana
// with its mark, as one) laid out in cells two positions wide,
// filled column by column from the top; each line exactly width long.
std::vector<std::string> print_vertical_text(const std::string& text, const ColumnTextRules& rules);

}  // namespace zq
