// The line cursor over real buffers: the layout walk over conditional
// layouts (which fields it enters, what it blanks, what it captures), moving
// back, typing into full fields, plain-text tab stops, and a table of lines
// re-laid from one number width to the other.
#include <functional>

#include "tests/shell/editor/editor_fixture.h"

namespace zq {
namespace {

using namespace test;

// The conditions of the test table, answered from the field strings.
std::function<bool(std::string_view)>& conditions() {
  static std::function<bool(std::string_view)> f;
  return f;
}

const char kTable[] =
    "SECTION 0\n"
    "LAYOUT C\n"
    "  FIELD 1\n"
    "  FIELD 2\n"
    "  IF 1 2(\"=\")\n"
    "  FIELD 3\n"
    "  FIELD 5\n"
    "  FIELD 11\n"
    "  LABEL 1\n"
    "  FIELD 11\n"
    "LAYOUT A\n"
    "  FIELD 1\n"
    "  FIELD 10\n"
    "    WHEN 1(30)\n"
    "  FIELD 11\n"
    "LAYOUT Q\n"
    "  FIELD 1\n"
    "  FIELD 2-3\n"
    "  FIELD 5\n"
    "  FIELD 7\n"
    "  FIELD 11\n";

// Texts placed at columns, blanks between them.
std::string cols(std::initializer_list<std::pair<int, std::string>> parts) {
  std::string s;
  for (const auto& [col, text] : parts) {
    if (s.size() < static_cast<size_t>(col)) s.resize(static_cast<size_t>(col), ' ');
    s.replace(static_cast<size_t>(col), text.size(), text);
  }
  return s;
}

class LineCursorTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    load_layouts(kTable);
    conditions() = [](std::string_view c) {
      const LineCursorState& s = line_cursor_state();
      if (c == "2(\"=\")") return s.field[2] == "=";
      if (c == "1(30)") return s.field[1] == "30";
      ADD_FAILURE() << "condition " << c;
      return false;
    };
    line_cursor_state().evaluate = [](std::string_view c) { return conditions()(c); };
    ASSERT_TRUE(edbuf_load(path("SURVEY.SPC"), kSlotEditor, kFileQuestionnaire, 0));
  }

  // Puts a text in the current line at its start.
  static EditBuffer& line(const std::string& text) {
    EditBuffer& b = *edbuf_current();
    b.text = text;
    line_cursor_reset();
    return b;
  }

  // Walks the line to its end: the first field of each entry entered, and
  // whether any step changed the line.
  static std::vector<int> walk(bool* changed = nullptr) {
    EditBuffer& b = *edbuf_current();
    std::vector<int> entered;
    int last = -1;
    for (int r; (r = layout_right()) != 0;) {
      if (r == 2 && changed) *changed = true;
      if (b.layout_entry != last && b.layout_entry >= 0) entered.push_back(layout_entry(b.layout_entry).first);
      last = b.layout_entry;
    }
    return entered;
  }
};

TEST_F(LineCursorTest, ConditionTrueGoesOnAfterItsLabel) {
  EditBuffer& b = line("C  1=  5");
  bool changed = false;
  EXPECT_EQ(walk(&changed), (std::vector<int>{1, 2, 11}));
  // The 5 in field 3 does not apply here: it is blanked on the way.
  EXPECT_TRUE(changed);
  EXPECT_EQ(b.text, cols({{0, "C  1="}, {20, " "}}));
  EXPECT_EQ(line_cursor_state().field[1], "1");
  EXPECT_EQ(line_cursor_state().field[2], "=");
  EXPECT_EQ(b.column, 21);
}

TEST_F(LineCursorTest, ConditionFalseLetsTheFieldsAfterItApply) {
  EditBuffer& b = line("C  1   5   7");
  bool changed = false;
  EXPECT_EQ(walk(&changed), (std::vector<int>{1, 2, 3, 5, 11}));
  EXPECT_FALSE(changed);
  EXPECT_EQ(line_cursor_state().field[3], "5");
  EXPECT_EQ(line_cursor_state().field[5], "7");
  // Where the line ends, blanks lead to the next field.
  EXPECT_EQ(b.text, cols({{0, "C  1   5   7"}, {20, " "}}));
}

TEST_F(LineCursorTest, FieldConditionDecidesWhetherTheFieldApplies) {
  std::string text = cols({{0, "A"}, {1, " 30"}, {20, "F"}, {21, "text"}});
  line(text);
  EXPECT_EQ(walk(), (std::vector<int>{1, 10, 11}));
  EXPECT_EQ(edbuf_text(), text);
  line(cols({{0, "A"}, {1, "  5"}, {20, "F"}, {21, "text"}}));
  bool changed = false;
  EXPECT_EQ(walk(&changed), (std::vector<int>{1, 11}));
  EXPECT_TRUE(changed);
  EXPECT_EQ(edbuf_text(), cols({{0, "A"}, {1, "  5"}, {21, "text"}}));
}

TEST_F(LineCursorTest, StrayCharacterBetweenFieldsIsBlanked) {
  line("Q  1SM  x  5");
  bool changed = false;
  EXPECT_EQ(walk(&changed), (std::vector<int>{1, 2, 5, 7}));
  EXPECT_TRUE(changed);
  EXPECT_EQ(edbuf_text(), cols({{0, "Q  1SM"}, {11, "5"}, {12, " "}}));
  EXPECT_EQ(line_cursor_state().field[2], "SM");
}

TEST_F(LineCursorTest, LineWithoutALayoutIsFreeText) {
  EditBuffer& b = line("Zanything at all");
  EXPECT_TRUE(walk().empty());
  EXPECT_EQ(b.text, "Zanything at all");
  EXPECT_EQ(b.layout_entry, -1);
}

TEST_F(LineCursorTest, MovingBackClearsTheFieldLeft) {
  EditBuffer& b = line("Q  1SM   5");
  walk();
  ASSERT_EQ(layout_entry(b.layout_entry).first, 5);
  // Back out of field 5: its value goes, the cursor returns to the end of
  // what fields 2 and 3 hold.
  while (b.column > 9) layout_left();
  EXPECT_EQ(layout_entry(b.layout_entry).first, 5);
  layout_left();
  EXPECT_EQ(layout_entry(b.layout_entry).first, 2);
  EXPECT_EQ(b.column, 6);
  EXPECT_TRUE(line_cursor_state().field[5].empty());
  // Back before field 1: the line starts again.
  while (layout_left()) {
  }
  EXPECT_EQ(b.layout_entry, -1);
  EXPECT_EQ(b.offset, 0);
}

TEST_F(LineCursorTest, TypingIntoAFullFieldPushesTheLastCharacterOut) {
  EditBuffer& b = line("Q123SM");
  layout_right();
  ASSERT_EQ(b.column, 1);
  cursor_insert('9');
  EXPECT_EQ(b.text, "Q912SM");
  cursor_delete();
  EXPECT_EQ(b.text, "Q12 SM");
  cursor_overwrite('7');
  EXPECT_EQ(b.text, "Q72 SM");
}

TEST_F(LineCursorTest, NextFieldGoesToTheNextNumber) {
  EditBuffer& b = line("Q");
  layout_next_field();
  EXPECT_EQ(b.column, 1);
  layout_next_field();
  EXPECT_EQ(layout_entry(b.layout_entry).first, 2);
  EXPECT_EQ(b.column, 4);
  layout_next_field();
  EXPECT_EQ(layout_entry(b.layout_entry).first, 5);
  EXPECT_EQ(b.column, 9);
}

TEST_F(LineCursorTest, PlainTextTabStopsEveryFour) {
  edbuf_close(false);
  ASSERT_TRUE(edbuf_load(path("NOTES.TXT"), kSlotEditor, kFileText, 0));
  EditBuffer& b = line("ab");
  cursor_right();
  layout_next_field();
  EXPECT_EQ(b.column, 4);
  EXPECT_EQ(b.text, "a   b");
  layout_next_field();
  EXPECT_EQ(b.column, 8);
}

TEST_F(LineCursorTest, BracketMatch) {
  EditBuffer& b = line("=x(a(b)c)d");
  b.line_kind = 1;
  for (int k = 0; k < 2; ++k) cursor_right();
  EXPECT_EQ(cursor_bracket_match(), 1);
  EXPECT_EQ(b.offset, 8);
  EXPECT_EQ(cursor_bracket_match(), 1);
  EXPECT_EQ(b.offset, 2);
  line("=(unclosed");
  b.line_kind = 1;
  cursor_right();
  EXPECT_EQ(cursor_bracket_match(), 0);
  EXPECT_EQ(b.offset, 1);
}

// Lines re-laid from one number width to the other: each value stays in its
// field, at that field's columns in the new width.
TEST_F(LineCursorTest, RelayoutTable) {
  struct Case {
    const char* name;
    std::string before;
    int from, to;
    std::string after;
  };
  const Case cases[] = {
      {"a question line", cols({{0, "Q 12SM"}, {9, "  5"}, {13, "  7"}, {21, "Age"}}), 3, 4,
       cols({{0, "Q12"}, {5, "SM"}, {11, "  5"}, {16, "  7"}, {26, "Age"}})},
      {"one-digit fields 1 and 3", "Q  1  2", 3, 4, cols({{0, "Q1"}, {5, "  2"}})},
      {"back to width 3", "Q  12SM", 4, 3, "Q12 SM"},
      {"a code line after its label", cols({{0, "C  1="}, {21, "text"}}), 3, 4,
       cols({{0, "C1"}, {5, "="}, {26, "text"}})},
      {"a code line with a range", cols({{0, "C  1"}, {5, "  4"}, {9, " 12"}, {21, "from 12"}}), 3, 4,
       cols({{0, "C1"}, {6, "  4"}, {11, " 12"}, {26, "from 12"}})},
      {"a line of no layout", "Znothing to do   ", 3, 4, "Znothing to do"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string kept = edbuf_text().data();
    EXPECT_EQ(edbuf_reformat_line(c.before, c.from, c.to), c.after);
    // The current line, the width and the cursor are as they were.
    EXPECT_EQ(edbuf_text(), kept);
    EXPECT_EQ(line_fields_state().width, 3);
  }
}

// Moving to a column (or a byte offset) at once ends where stepping there
// ends: the same place, fields captured, entries entered and blanks laid, on lines with
// conditions, marks, a plain line, and a line past the window's edge.
TEST_F(LineCursorTest, MovingToAColumnAtOnceEndsWhereSteppingEnds) {
  struct Case {
    std::string text;
    int kind;  // the line's kind (1: plain)
  };
  const std::string mark = std::string(1, kMarkByte) + static_cast<char>(kMarkNormal - kMarkCodeBase + 1);
  const Case cases[] = {
      {"C  1=  5", 0},
      {"C  1   5   7", 0},
      {cols({{0, "A"}, {1, " 30"}, {20, "F"}, {21, "text"}}), 0},
      {cols({{0, "Q"}, {1, " 12"}, {20, "F"}, {21, std::string(140, 'q')}}), 0},
      {cols({{0, "Q"}, {1, "  3"}, {20, "F"}, {21, "a" + mark + "bold" + mark + "c"}}), 0},
      {std::string(150, 'p'), 1},
  };
  auto state = [](const EditBuffer& b) {
    std::string s = b.text + "|" + std::to_string(b.offset) + "," + std::to_string(b.column) + "," +
                    std::to_string(b.first_column) + "," + std::to_string(b.layout_entry);
    for (int k = 1; k <= 11; ++k) s += "|" + line_cursor_state().field[k];
    return s;
  };
  for (const Case& c : cases) {
    for (int to : {0, 1, 3, 4, 5, 20, 21, 22, 40, 79, 80, 81, 100, 200}) {
      EditBuffer& b = line(c.text);
      b.line_kind = static_cast<uint16_t>(c.kind);
      b.first_column = 0;
      while (b.column < to && layout_right()) {
      }
      std::string stepped = state(b);
      line(c.text).first_column = 0;
      layout_right_to(to);
      EXPECT_EQ(state(b), stepped) << c.text << " to " << to;
      // The same to a byte offset.
      line(c.text).first_column = 0;
      while (b.offset < static_cast<size_t>(to) && layout_right()) {
      }
      stepped = state(b);
      line(c.text).first_column = 0;
      layout_right_to_offset(static_cast<size_t>(to));
      EXPECT_EQ(state(b), stepped) << c.text << " to offset " << to;
    }
  }
}

}  // namespace
}  // namespace zq
