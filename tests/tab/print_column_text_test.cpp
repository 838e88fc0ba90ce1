// A column's heading text laid out in its lines: ':' marks as forced
// breaks and hyphenation points, breaks at blanks and behind the
// separator, long words hyphenated, vertical writing.
#include <gtest/gtest.h>

#include "runtime/strings/vstr.h"
#include "tab/print/print_column_text.h"

namespace zq::test {
namespace {

struct Case {
  const char* what;
  std::string text;
  ColumnTextRules rules;
  std::vector<std::string> lines;
};

ColumnTextRules width(int w) {
  ColumnTextRules r;
  r.width = w;
  return r;
}
ColumnTextRules with(ColumnTextRules r, bool ColumnTextRules::*flag) {
  r.*flag = true;
  return r;
}
ColumnTextRules vertical(int w, int columns, int lines) {
  ColumnTextRules r = width(w);
  r.vertical_columns = columns;
  r.vertical_lines = lines;
  return r;
}

TEST(PrintColumnText, Layouts) {
  const Case cases[] = {
      {"a hyphenation point that fits is removed", "Part:time", width(10), {"Parttime"}},
      {"a hyphenation point at the break begins the next line", "Manage:ment", width(7), {"Manage", "-ment"}},
      {"with option 53 the hyphen ends the broken line", "Manage:ment", with(width(7), &ColumnTextRules::hyphen_ends),
       {"Manage-", "ment"}},
      {"a ':' between blanks always breaks", "Yes : sure", width(20), {"Yes", "sure"}},
      {"a ':' with a blank on one side breaks", "Yes: sure", width(20), {"Yes", "sure"}},
      {"a doubled ':' breaks once", "One::Two", width(20), {"One", "Two"}},
      {"blanks break where the line is full", "Very much so", width(7), {"Very", "much so"}},
      {"a line breaks behind the separator", "North/South", width(7), {"North/", "South"}},
      {"a word longer than the line is hyphenated", "Abcdefghij", width(5), {"Abcd-", "efgh-", "ij"}},
      {"option 82 removes the marks before anything else", "Yes : no", with(width(20), &ColumnTextRules::drop_colons),
       {"Yes no"}},
      {"a text beginning with ':' is written vertically", ":ABCDE", width(7), {" A C E ", " B D   "}},
      {"option 79 writes every text vertically", "ABCD", with(width(4), &ColumnTextRules::all_vertical),
       {"A C ", "B D "}},
      {"H 99 86 sets the cells across", ":ABCDE", vertical(7, 1, 0), {"     A ", "     B ", "     C ", "     D ", "     E "}},
      {"H 99 87 sets the lines", ":ABCDE", vertical(7, 0, 3), {"   A D ", "   B E ", "   C   "}},
  };
  for (const Case& c : cases) EXPECT_EQ(print_column_lines(c.text, c.rules), c.lines) << c.what;
}

// With a double-byte code page (the lead bytes of Shift JIS): a character
// of two bytes, and a half-width katakana with its voiced mark, are one
// character that a break never cuts and that fills a vertical cell; a
// hyphenation point before a double-byte character breaks with a blank.
TEST(PrintColumnText, DoubleByteCharactersStayWhole) {
  StringFunctionsState& f = string_functions_state();
  f.dbcs = true;
  for (int b = 0x81; b <= 0x9F; ++b) f.lead_byte[b] = 1;
  for (int b = 0xE0; b <= 0xFC; ++b) f.lead_byte[b] = 1;
  const std::string kanji = "\x93\xFA", kana = "\xB6\xDE";  // a kanji; KA and its voiced mark
  const Case cases[] = {
      {"a long word is not broken inside a double-byte character", "ab" + kanji + kanji, width(4),
       {"ab-", kanji + kanji}},
      {"nor between a kana and its voiced mark", "ab" + kana + "cd", width(4), {"ab-", kana + "cd"}},
      {"a hyphenation point before a double-byte character breaks with a blank", "Abcde:" + kanji + kanji, width(6),
       {"Abcde", " " + kanji + kanji}},
      {"and one before a kana with a hyphen", "Abcde:" + kana + "x", width(6), {"Abcde", "-" + kana + "x"}},
      {"vertical cells take a double-byte character and a kana pair whole", ":" + kanji + "A" + kana, width(6),
       {kanji + "A " + kana}},
  };
  for (const Case& c : cases) EXPECT_EQ(print_column_lines(c.text, c.rules), c.lines) << c.what;
  EXPECT_TRUE(print_kana_pair(kana, 0));
  EXPECT_FALSE(print_kana_pair(kanji, 0));
  string_functions_reset();
  // Without a double-byte code page the same bytes are characters of their own.
  EXPECT_FALSE(print_kana_pair(kana, 0));
}

}  // namespace
}  // namespace zq::test
