// Column arithmetic against the column table of specification lines, and
// marked text: widths, cuts across double-byte characters and insert groups,
// nested groups, and the screen form of each kind of group.
#include "runtime/strings/vstr.h"
#include "tests/shell/editor/editor_fixture.h"

namespace zq {
namespace {

using namespace test;

class LineFieldsTest : public EditorTest {
 protected:
  // Builds a group as stored: the open mark, one kind letter, the content and the close mark. The
  // result is a plain string, so a group can be passed as the content of another.
  static std::string group(char kind, const std::string& content) {
    return mark_stored(kMarkGroupOpen) + kind + content + mark_stored(kMarkGroupClose);
  }
};

// The columns of the eleven fields, counted from 0 (column 0 is the kind).
TEST_F(LineFieldsTest, ColumnTable) {
  struct Field {
    int first, last;
  };
  // Odd fields are as wide as a question number and even ones take a single column, so field 5
  // starts at 1 + 2 * (3 + 1) = 9 at width 3 and at 11 at width 4. Field 11 runs on without an
  // end.
  const Field w3[] = {{1, 3}, {4, 4}, {5, 7}, {8, 8}, {9, 11}, {12, 12}, {13, 15}, {16, 16}, {17, 19}, {20, 20}, {21, kNoEnd}};
  const Field w4[] = {{1, 4}, {5, 5}, {6, 9}, {10, 10}, {11, 14}, {15, 15}, {16, 19}, {20, 20}, {21, 24}, {25, 25}, {26, kNoEnd}};
  for (int width : {3, 4}) {
    line_fields_state().width = width;
    const Field* table = width == 3 ? w3 : w4;
    for (int k = 1; k <= 11; ++k) {
      SCOPED_TRACE("width " + std::to_string(width) + " field " + std::to_string(k));
      EXPECT_EQ(field_col(k), table[k - 1].first);
      EXPECT_EQ(field_end_col(k), table[k - 1].last);
      // Field 11 has no last column to loop to, so 41 columns from its start stand for it.
      int last = k == 11 ? table[k - 1].first + 40 : table[k - 1].last;
      for (int col = table[k - 1].first; col <= last; ++col) EXPECT_EQ(col_field(col), k) << col;
    }
    EXPECT_EQ(col_field(0), 0);
  }
  line_fields_state().width = 3;
  EXPECT_EQ(field_span(1, 3), 7);
  EXPECT_EQ(field_span(2, 2), 1);
  EXPECT_EQ(field_span(1, 1), 3);
  // Fields 5 to 10 cover columns 9 to 20, hence 12. A span that takes in field 11 has no end
  // either.
  EXPECT_EQ(field_span(5, 10), 12);
  EXPECT_EQ(field_span(1, 11), kNoEnd);
  line_fields_state().width = 4;
  EXPECT_EQ(field_span(1, 3), 9);
}

TEST_F(LineFieldsTest, Marks) {
  EXPECT_EQ(mark_stored(kMarkNormal), std::string("\x03\x10"));
  EXPECT_EQ(mark_screen(kMarkGroupOpen), std::string("\x7F\x27"));
  EXPECT_EQ(mark_code_at("a\x03\x28", 1), kMarkGroupClose);
  // A mark cut off after its first byte gives code 0 instead of a read past the end.
  EXPECT_EQ(mark_code_at("a\x03", 1), 0);
}

TEST_F(LineFieldsTest, WidthsOfMarksGroupsAndDoubleByteCharacters) {
  string_functions_state().dbcs = true;
  string_functions_state().lead_byte[0x81] = 1;
  line_fields_state().width = 3;
  struct Case {
    std::string text;
    int width;
  };
  // Marks take no column. The number after \xFF sets a group's width, so "text" with 12 counts 12;
  // without it the '^' group is as wide as its content. A '<' group counts as "<1>", three
  // columns. The 'Q' group counts three however long its content, nested group included: 3 + 1 for
  // the "z" gives 4.
  const Case cases[] = {
      {"abc", 3},
      {"a" + mark_stored(kMarkNormal + 2) + "b", 2},
      {"a\x81\x40" "b", 4},
      {group('Q', "AGE"), 3},
      {group('!', "hidden"), 0},
      {group('U', "5"), 0},
      {group('^', "five!"), 5},
      {group('^', "text\xFF" "12"), 12},
      {group('A', "\xFF" "5"), 5},
      {group('<', "1,2") + "x", 4},
      {group('Q', "outer" + group('!', "inner")) + "z", 4},
  };
  for (const Case& c : cases) EXPECT_EQ(display_width(c.text), c.width) << c.text;
}

TEST_F(LineFieldsTest, GroupEndCountsNesting) {
  std::string inner = group('!', "x");
  std::string t = "ab" + group('Q', "n" + inner + "m") + "rest";
  // The end is the offset just past the matching close mark, so only the four bytes of "rest"
  // remain; the inner close mark must not end the outer group.
  EXPECT_EQ(group_end(t, 2), t.size() - 4);
  // A group left open ends with the text: 2 bytes, the 2-byte mark and the 5 of "Qopen".
  EXPECT_EQ(group_end("ab" + mark_stored(kMarkGroupOpen) + "Qopen", 2), 2 + 2 + 5u);
}

TEST_F(LineFieldsTest, SlicesCountDisplayColumns) {
  string_functions_state().dbcs = true;
  string_functions_state().lead_byte[0x81] = 1;
  line_fields_state().width = 3;
  // The third character is double-byte: five columns end inside nothing.
  EXPECT_EQ(marked_slice("ab\x81\x40" "cde", 0, 5), "ab\x81\x40" "c");
  EXPECT_EQ(line_fields_state().cut_start, 1u);
  EXPECT_EQ(line_fields_state().cut_length, 5u);
  // A group 6 columns wide that would cross the end is left out whole.
  std::string g = group('^', "sixsix");
  // The cut stops at the group: "c" is not taken in its place, though it would fit. With 8
  // columns, 2 + 6 fit exactly, and -1 sets no limit.
  EXPECT_EQ(marked_slice("ab" + g + "c", 0, 5), "ab");
  EXPECT_EQ(marked_slice("ab" + g + "c", 0, 8), "ab" + g);
  EXPECT_EQ(marked_slice("ab" + g + "c", 0, -1), "ab" + g + "c");
  // The attribute in force at the start of the cut.
  std::string red = mark_stored(kMarkNormal + 4);
  EXPECT_EQ(marked_slice("a" + red + "bcd", 2, 2), "cd");
  EXPECT_EQ(line_fields_state().active_attribute, red);
  // The start is a byte position counted from 1: "a", two bytes of mark and "b" come before "c".
  EXPECT_EQ(line_fields_state().cut_start, 5u);
  EXPECT_EQ(marked_slice("abcd", 1, 2), "bc");
  // The attribute is worked out afresh by this call, so the red of the earlier cut does not
  // linger.
  EXPECT_EQ(line_fields_state().active_attribute, mark_stored(kMarkNormal));
}

TEST_F(LineFieldsTest, ScreenFormsOfGroups) {
  line_fields_state().width = 3;
  const std::string hi = mark_screen(kMarkHighlight), normal = mark_screen(kMarkNormal);
  // Three characters draw an 'A' group: left end, filler and right end. Width 5 therefore needs
  // three fillers.
  const char* ends = line_fields_state().group_chars;
  struct Case {
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"ab" + group('!', "hidden") + "c", normal + "abc"},
      {group('<', "1,2"), normal + "<1>"},
      {group('<', " 2:1,2"), normal + "<2>"},
      {group('L', "07"), normal + "L07"},
      {group('T', "12"), normal + "\x18" "12"},
      {group('Q', "AGE"), normal + "AGE"},
      {group('A', "\xFF" "5"), normal + hi + ends[0] + std::string(3, ends[1]) + ends[2] + normal},
      {group('^', "ab\xFF" "4"), normal + hi + "^ab " + normal},
      {group('Z', "x"), normal + "???"},
      {"a" + mark_stored(kMarkNormal + 1) + "b", normal + "a" + mark_screen(kMarkNormal + 1) + "b"},
  };
  for (const Case& c : cases) EXPECT_EQ(marked_display(c.text, 0, 20), c.shown) << c.text;
  // Cut to the width, from a column.
  EXPECT_EQ(marked_display("abcdef", 2, 3), normal + "cde");
  // Unlike marked_slice, the screen form may be cut inside a group: "L07" loses its last digit.
  EXPECT_EQ(marked_display("ab" + group('L', "07"), 0, 4), normal + "abL0");
}

}  // namespace
}  // namespace zq
