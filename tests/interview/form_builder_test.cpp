// The question screen-form builder: the text a line gives, the fields of a
// form, and the forms it refuses.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "interview/forms/builder.h"

namespace zq {
namespace {

// A small questionnaire: questions 1 to 3 coded, 4 open (answer length 80),
// 5 open (length 12), 6 a grid question; ask order 1 .. 6, then 10 .. 600.
std::map<int, std::string> g_answers;

int order(int pos) { return pos >= 1 && pos <= 6 ? pos : (pos > 6 && pos < 700 ? pos + 3 : 0); }
std::string answer(int qn) { return g_answers.count(qn) ? g_answers[qn] : std::string(); }
uint16_t flags(int qn) { return qn == 4 || qn == 5 ? 0x0002 : qn == 6 ? 0x0100 : 0; }
int length(int qn) { return qn == 4 ? 80 : qn == 5 ? 12 : 1; }
bool asked(int qn) { return g_answers.count(qn) != 0; }
std::string code_text(int qn, int code) {
  if (qn == 1) return code == 1 ? "Male" : code == 2 ? "Female" : "";
  return "Code " + std::to_string(code);
}
std::string today() { return "Thursday, 31 December 2026"; }

FormSource source() {
  g_answers = {{1, "2"}, {2, "1,3"}, {4, "ACME Ltd"}};
  return FormSource{.ask_order = order, .answer = answer, .flags = flags, .answer_length = length,
                    .asked = asked, .code_text = code_text, .today = today};
}

std::string text_of(std::string_view line) {
  FormSource s = source();
  FormBuild b;
  form_build_line(b, s, line, 0);
  return b.lines[0];
}

TEST(FormBuilder, TextDirectivesOfASingleQuestion) {
  struct Case {
    const char* line;
    const char* text;
  } cases[] = {
      {"Plain text stays.", "Plain text stays."},
      {"You are ^1.", "You are Female."},                 // an answer shown by its response text
      {"Codes ^2 here", "Codes Code 1, Code 3 here"},
      {"Firm: ^4.", "Firm: ACME Ltd."},                   // an open answer as it stands
      {"[^1W8]", "[  Female]"},                           // W: right-justified in a width
      {"[^1w8]", "[Female  ]"},                           // w: left-justified
      {"[^1w3]", "[Fem]"},
      {"Today is ^D.", "Today is Thursday, 31 December 2026."},
      {"^CPcopied ^1 as it is", "copied ^1 as it is"},    // ^CP copies the rest unchanged
      {"a^Kxb", "ab"},                                     // a directive that is none: three characters go
      {"end^", "end^"},                                    // a caret at the end is text
  };
  for (const Case& c : cases) EXPECT_EQ(text_of(c.line), c.text) << c.line;
}

// What a question's form shows of the call in telephone interviewing: the
// sample record's number, the entry chosen last in a section of the call
// screen, a section's entries on one line.
int32_t record() { return 4711; }
std::string chosen(int n) { return n == 2 ? "Busy" : ""; }
std::string menu(int n) { return n == 1 ? "12 Answering machine  13 Fax" : ""; }

TEST(FormBuilder, DirectivesOfTheCall) {
  struct Case {
    const char* line;
    const char* text;
  } cases[] = {
      {"Record ^R.", "Record 4711."},
      {"Last: ^F2.", "Last: Busy."},
      {"[^F2(6)]", "[Busy  ]"},   // left-justified in a width
      {"[^F2(2)]", "[Bu]"},
      {"[^F3]", "[]"},            // nothing chosen there yet
      {"^Q1", "12 Answering machine  13 Fax"},
      {"[^Q4]", "[]"},
  };
  for (const Case& c : cases) {
    FormSource s = source();
    s.sample_record = record;
    s.call_choice = chosen;
    s.call_menu = menu;
    FormBuild b;
    form_build_line(b, s, c.line, 0);
    EXPECT_EQ(b.lines[0], c.text) << c.line;
    EXPECT_TRUE(b.faults.empty()) << c.line;
  }
}

TEST(FormBuilder, ADirectiveThatIsNoneIsNotedAndTheLineGoesOn) {
  FormSource s = source();
  FormBuild b;
  form_build_line(b, s, "one ^Kx two", 0);
  EXPECT_EQ(b.lines[0], "one  two");
  ASSERT_EQ(b.faults.size(), 1u);
  EXPECT_EQ(b.faults[0], "^Kx");
}

TEST(FormBuilder, FieldsOfAFormInAskOrder) {
  FormSource s = source();
  FormBuild b;
  b.form_mode = true;
  form_build_line(b, s, "^C0^S4^Y2^Z3Q: ^B ^E ^E", 1);
  // ^C0 gives one column; ^B takes question 1 (coded), ^E the next two.
  // An open field is as wide as the question's answer length (1 here).
  EXPECT_EQ(b.lines[0], "Q: {C|Q1,1,4,2,3;} {U; |:2|Q2} {U; |:3|Q3}");
  ASSERT_EQ(b.fields.size(), 3u);
  EXPECT_EQ(b.fields[0].qn, 1);
  EXPECT_EQ(b.fields[0].value, "2");
  EXPECT_EQ(b.next_position, 4);
  // Question 1 was answered already: ^B asks it again.
  ASSERT_EQ(b.asked_again.size(), 1u);
  EXPECT_EQ(b.asked_again[0], 1);
}

TEST(FormBuilder, OpenFieldsTakeTheAnswerLength) {
  FormSource s = source();
  FormBuild b;
  b.form_mode = true;
  b.next_position = 4;
  form_build_line(b, s, "^E^E", 4);
  // Length 80: 60 wide and the length; length 12: 12 wide.
  EXPECT_EQ(b.lines[0], "{U;" + std::string(60, ' ') + "|L80|:1|Q4}{U;" + std::string(12, ' ') + "|:2|Q5}");
}

TEST(FormBuilder, RowsOfFieldsAndGrids) {
  struct Case {
    const char* line;
    size_t fields;
  } cases[] = {
      {"^P0", 1},  // 0 and 10 are both one field
      {"^P10", 1},
      {"^P3", 3},
      {"^P2(5,6)", 2},
  };
  for (const Case& c : cases) {
    FormSource s = source();
    FormBuild b;
    b.form_mode = true;
    form_build_line(b, s, c.line, 1);
    EXPECT_EQ(b.fields.size(), c.fields) << c.line;
  }
  FormSource s = source();
  FormBuild b;
  b.form_mode = true;
  form_build_line(b, s, "^A(5,6)", 6);
  EXPECT_EQ(b.lines[0], "{G|Q6,1,5;}{G|Q10,1,6;}");
  FormBuild v;
  v.form_mode = true;
  form_build_line(v, s, "^f2(8,30)", 1);
  EXPECT_EQ(v.lines[0], "{V2;        |L30}");
}

// A grid is the run of lines holding ^A; a header block on the line
// before gives its window's rows.
TEST(FormBuilder, GridsAreTheLinesOfTheirRows) {
  struct Case {
    std::vector<const char*> lines;
    int rows, columns, visible, line;
    const char* refused;  // empty: the form is shown
  } cases[] = {
      {{"Heading", "^A(3,3)", "^A(3,3)", "^A(3,3)"}, 3, 2, 0, 1, ""},
      {{"Heading^H2", "^A(3,3)", "^A(3,3)", "^A(3,3)"}, 3, 2, 2, 1, ""},
      // A header block that is not just before the grid gives it nothing.
      {{"^H2", "Heading", "^A(3)", "^A(3)"}, 2, 1, 0, 2, ""},
      // Two ^A on one line make one row.
      {{"^A(3)^A(3)", "^A(3,3)"}, 2, 2, 0, 0, ""},
      {{"^A(3,3)", "^A(3)"}, 2, 2, 0, 0, "row 2 of the grid at question 10 holds 1 fields, not 2"},
  };
  for (const Case& c : cases) {
    FormSource s = source();
    FormBuild b;
    b.form_mode = true;
    for (const char* line : c.lines) {
      form_build_line(b, s, line, 7);
      form_end_line(b);
    }
    EXPECT_EQ(b.refused, c.refused) << c.lines[0];
    if (*c.refused) continue;
    ASSERT_EQ(b.grids.size(), 1u) << c.lines[0];
    EXPECT_EQ(b.grids[0].rows(), c.rows) << c.lines[0];
    EXPECT_EQ(b.grids[0].columns(), c.columns) << c.lines[0];
    EXPECT_EQ(b.grids[0].visible, c.visible) << c.lines[0];
    EXPECT_EQ(b.grids[0].line, c.line) << c.lines[0];
    EXPECT_EQ(b.grids[0].first_field, 0) << c.lines[0];
  }
  // A table longer than the window: the rows its window hides do not count
  // in the form's height.
  FormSource s = source();
  FormBuild tall;
  tall.form_mode = true;
  form_build_line(tall, s, "Heading^H4", 7);
  form_end_line(tall);
  for (int i = 0; i < 40 && tall.refused.empty(); ++i) {
    form_build_line(tall, s, "^A(3)", 7);
    form_end_line(tall);
  }
  EXPECT_EQ(tall.refused, "");
  ASSERT_EQ(tall.grids.size(), 1u);
  EXPECT_EQ(tall.grids[0].rows(), 40);
}

TEST(FormBuilder, FormsThatCannotBeShownAreRefused) {
  FormSource s = source();
  // 500 fields: the bank limit.
  FormBuild many;
  many.form_mode = true;
  for (int i = 0; i < 600 && many.refused.empty(); ++i) form_build_line(many, s, "^B", 1);
  EXPECT_NE(many.refused.find("more than 499 fields"), std::string::npos);
  EXPECT_EQ(many.fields.size(), 499u);
  // Longer than the window.
  FormBuild tall;
  tall.form_mode = true;
  for (int i = 0; i < 30 && tall.refused.empty(); ++i) form_end_line(tall, "a line");
  EXPECT_EQ(tall.refused, "the form is longer than the window");
  EXPECT_EQ(tall.lines.size(), static_cast<size_t>(kFormRows));
  // A grid wider than the window.
  FormBuild wide;
  wide.form_mode = true;
  form_build_line(wide, s, "^A(30,30,30)", 1);
  EXPECT_NE(wide.refused.find("wider than the window"), std::string::npos);
  EXPECT_TRUE(wide.fields.empty());
}

TEST(FormBuilder, QuestionTextWrapsAtTheWindowsWidth) {
  FormSource s = source();
  FormBuild b;
  std::string words;
  for (int i = 0; i < 20; ++i) words += "word" + std::to_string(i) + " ";
  form_build_line(b, s, words, 0);
  ASSERT_EQ(b.lines.size(), 2u);
  EXPECT_LE(b.lines[0].size(), static_cast<size_t>(kFormWidth));
  EXPECT_EQ(b.lines[1][0], kFormContinuation);
  EXPECT_EQ(b.lines[0] + " " + b.lines[1].substr(1), words);
}

}  // namespace
}  // namespace zq
