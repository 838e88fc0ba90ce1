// RECODE and the construction routines: lines read once, expressions
// strictly from left to right, code lines and assignments, value-coded
// questions, loops pass by pass, the answer checks, the three modes and
// the construction before TAB counts.
#include <gtest/gtest.h>

#include "casedata/answers/codechars.h"
#include "tab/construct/construct.h"
#include "tab/construct/recode.h"
#include "tab/engine/tabrun.h"
#include "tab/engine/tabsource.h"
#include "tab/spec/valtab.h"
#include "tests/support/results_dump.h"
#include "tests/tab/analysis_fixture.h"

namespace zq::test {
namespace {

// Tests the construction code at two levels: the line parser and expression evaluator by direct
// calls, then whole runs over a small job. In those runs a fixture writes the questionnaire and
// cases, `typed` queues the entry forms' answers, and the module reads both. Results are checked
// in the stored answers, the run's state and the messages captured with their arguments. The data
// and the queued answers must therefore be in place before a run starts.
TEST(ConstructLines, ColumnsReadOnce) {
  ConstructionLine l = construct_line_parse("=   =2X*2X", 3);
  EXPECT_TRUE(l.assignment);
  EXPECT_EQ(l.d1, -1);  // a blank first number reads as -1
  EXPECT_EQ(l.right, "2X*2X");
  // With number width 3 the fields sit in fixed columns: 001, a blank, 003, the letter R, 005, a
  // blank, 001, a blank, 009, the letter Z. Everything after that is the condition.
  l = construct_line_parse("=001 003R005 001 009Z1(1)", 3);
  EXPECT_FALSE(l.assignment);
  EXPECT_EQ(l.d1, 1);
  EXPECT_EQ(l.d3, 3);
  EXPECT_EQ(l.l4, 'R');
  EXPECT_EQ(l.d5, 5);
  EXPECT_EQ(l.d7, 1);
  EXPECT_EQ(l.d9, 9);
  EXPECT_EQ(l.l10, 'Z');
  EXPECT_EQ(l.condition, "1(1)");
  EXPECT_EQ(l.kind, 'F');
  EXPECT_TRUE(l.ranked);
}

TEST(ConstructExpressions, StrictlyLeftToRight) {
  ConstructedQuestion c;
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {"2X+3X*4X", 20}, {"6X/0X", 0}, {"(2X+3X)*4X", 20}, {"2X*(3X+4X)", 14}, {"-2X+5X", 3},
      {"1.5X*2X", 3},   {"2XP3X", 8},  {"10X-4X-1X", 5},
  };
  // No operator binds tighter than another: 2X+3X*4X is (2+3)*4 = 20, not 14, and only parentheses
  // change the order. Division by zero yields 0 rather than an error, and P raises to a power, 2
  // to the 3rd being 8.
  for (const Case& k : cases) EXPECT_DOUBLE_EQ(expr_eval(c, k.text), k.value) << k.text;
  // The value of 1? varies, so only its bounds are checked, over several draws.
  for (int i = 0; i < 20; ++i) {
    double r = expr_eval(c, "1?");
    EXPECT_GE(r, 0);
    EXPECT_LE(r, 1);
  }
}

class Recode : public Analysis {
 protected:
  // Questions 4 to 7 start empty, so whatever a test finds there was put there by construction.
  void standard(const std::vector<std::vector<std::string>>& data = {{"1", "25", "1,3", "", "", "", ""},
                                                                      {"2", "45", "2", "", "", "", ""},
                                                                      {"1", "60", "", "", "", "", ""}}) {
    // Questions 1 to 3 are given and 4 to 7 constructed. Question 6 takes codes 1 to 4 from
    // question 3, starting at its code 1. The code texts of question 7 are upper bounds: age 45 is
    // above 29 but within 49, so it gets code 2.
    questionnaire({spec_line('L', {"0"}, "1/7"),
                   q_line(1, "", "Gender"), c_line(1, "Male"), c_line(2, "Female"),
                   q_line(2, "U", "Age"),
                   q_line(3, "M", "Channels"), c_line(1, "One"), c_line(2, "Two"), c_line(3, "Three"),
                   c_line(4, "Other"),
                   q_line(4, "", "Age group"), c_line(1, "Young"), c_line(2, "Old"),
                   spec_line('=', {"1"}, "2(<40)"), spec_line('=', {"2"}, "2(>39)"),
                   q_line(5, "U", "Double age"), "=   =2*2X",
                   q_line(6, "M", "Channels again"), c_line(1, "One"), c_line(2, "Two"), c_line(3, "Three"),
                   c_line(4, "Other"), spec_line('=', {"1", "", "4", "", "3", "", "1"}, ""),
                   q_line(7, "RF", "Age band"), c_line(1, "29"), c_line(2, "49"), c_line(3, "99"), "=   =2"});
    cases(data);
  }
};

// A computed whole number beyond 16 bits is written as it is.
TEST_F(Recode, ComputedNumbersKeepThirtyTwoBits) {
  // Doubled, these ages give 40000 and 33000, both past the signed 16-bit limit of 32767.
  standard({{"1", "20000", "", "", "", "", ""}, {"2", "16500", "", "", "", "", ""}});
  typed = {{"", "1", "", ""}};
  ASSERT_EQ(run(RECODE), 0) << testing::PrintToString(tab_shown);
  EXPECT_EQ(answers(1, 5)[4], " 40000");
  EXPECT_EQ(answers(2, 5)[4], " 33000");
}

TEST_F(Recode, ConstructsEveryCaseAndWritesItBack) {
  standard();
  typed = {{"", "1", "", ""}};
  ASSERT_EQ(run(RECODE), 0) << testing::PrintToString(tab_shown);
  EXPECT_EQ(answers(1, 7), (std::vector<std::string>{"1", "25", "1,3", "1", " 50", "1,3", "1"}));
  EXPECT_EQ(answers(2, 7), (std::vector<std::string>{"2", "45", "2", "2", " 90", "2", "2"}));
  // A question for which no line applies gets the blank mark.
  std::string blank(1, static_cast<char>(code_chars().blank));
  // The blank mark is a stored character, so a question that was constructed without a result
  // differs from one never constructed, which stays an empty string.
  EXPECT_EQ(answers(3, 7), (std::vector<std::string>{"1", "60", "", "2", " 120", blank, "3"}));
  EXPECT_EQ(recode_state().constructed, 3);
  EXPECT_TRUE(was_shown(814));  // the value-coded question's codes are not analysed yet
}

TEST_F(Recode, RangesFiltersAndQuestionLists) {
  standard();
  // The fields are case range, mode, filter and question list. Case 1 falls to the range and case
  // 2 to the filter; case 3 passes both, and its age of 60 gives code 2.
  typed = {{"2/3", "1", "1(1)", "4"}};
  ASSERT_EQ(run(RECODE), 0) << testing::PrintToString(tab_shown);
  EXPECT_EQ(answers(1, 7)[3], "");   // outside the range
  EXPECT_EQ(answers(2, 7)[3], "");   // a woman
  EXPECT_EQ(answers(3, 7)[3], "2");
  EXPECT_EQ(answers(3, 7)[4], "");   // not on the question list
  // A range running downwards is refused with a message, and the run fails.
  typed = {{"3/2"}};
  EXPECT_EQ(run(RECODE), -1);
  EXPECT_TRUE(was_shown(113));
}

TEST_F(Recode, SelectModeListsTheCasesAsRanges) {
  standard();
  typed = {{"", "0", "1(1)", "", "N"}};
  ASSERT_EQ(run(RECODE, "SELECT"), 0);
  ASSERT_TRUE(was_shown(5663));
  // Cases 1 and 3 pass the filter 1(1). `back()` takes the arguments of the last message shown, so
  // the list must be the run's final message.
  EXPECT_EQ(tab_values.back()[0].text, "1,3");
  EXPECT_EQ(recode_ranges_text({1, 2, 3, 7}), "1/3,7");
  EXPECT_EQ(run(RECODE, "NOSUCH"), -1);
}

TEST_F(Recode, ViewModeShowsTheChosenAnswers) {
  standard();
  // Questions 2 and 3 are chosen first, then case 2; the empty entry ends the viewing.
  typed = {{"2,3", "N"}, {"2"}, {""}};
  ASSERT_EQ(run(RECODE, "VIEW"), 0);
  std::vector<std::string> lines;
  // `tab_shown` and `tab_values` run in parallel, so index k gives a message and its own
  // arguments.
  for (size_t k = 0; k < tab_shown.size(); ++k)
    if (tab_shown[k] == 643) lines.push_back(std::to_string(tab_values[k][0].number) + " " + tab_values[k][1].text);
  EXPECT_EQ(lines, (std::vector<std::string>{"2 45", "3 2"}));
}

TEST_F(Recode, AnswerChecksAreCountedAndShown) {
  // Code 5 of a question whose highest code is 2: check 3.
  questionnaire({q_line(1, "", "One"), c_line(1, "A"), c_line(2, "B"), spec_line('=', {"5"}, "")});
  cases({{""}, {""}});
  typed = {{"", "1", "", ""}};
  ASSERT_EQ(run(RECODE), 0);
  // The line has no condition, so it applies to both cases and each adds one failure.
  EXPECT_EQ(recode_state().failures, 2);
  ASSERT_TRUE(was_shown(837));
  EXPECT_EQ(tab_values[static_cast<size_t>(std::find(tab_shown.begin(), tab_shown.end(), 837) - tab_shown.begin())][0].text,
            "a code above the question's highest code");
}

TEST_F(Recode, LoopsAreConstructedPassByPass) {
  // Questions 1 to 3 repeat as long as question 2 is answered with code 1.
  questionnaire({spec_line('L', {"0"}, "1/3"), spec_line('R', {"1", "", "3"}, "2(1)"),
                 q_line(1, "S", "Station"), c_line(1, "North"), c_line(2, "City"), c_line(3, "Classic"),
                 q_line(2, "", "More"), c_line(1, "Yes"), c_line(2, "No"),
                 q_line(3, "", "City station"), c_line(1, "City"), c_line(2, "Other"),
                 spec_line('=', {"1"}, "1(2)"), spec_line('=', {"2"}, "1(1,3)")});
  // One stored answer holds the values of all passes, joined by this character.
  std::string sep(1, static_cast<char>(code_chars().code_base + 65));
  cases({{"1" + sep + "2" + sep + "3", "1" + sep + "1" + sep + "2", ""}});
  typed = {{"", "1", "", ""}};
  ASSERT_EQ(run(RECODE), 0) << testing::PrintToString(tab_shown);
  // The stations are 1, 2 and 3 in turn. Only the second pass meets 1(2) and gets code 1; the
  // others meet 1(1,3) and get code 2.
  EXPECT_EQ(answers(1, 3)[2], "2" + sep + "1" + sep + "2");
}

// TAB with a recode definition: the questions are constructed before the
// case is counted (the case data file keeps its answers).
class TabRecode : public Recode {};

TEST_F(TabRecode, TabConstructsBeforeItCounts) {
  standard();
  JobState& j = job_state();
  j.table_letter = 'A';
  j.table_name = "A";
  write_file(dir.path() + "DEMOA.SPC", spec_line('T', {"4", "", "H"}) + "\nE\n");
  job_file_open(kKindVT, 0, 1, "DEMO");
  // The table specification has to be compiled before TAB can run, and the mask records that its
  // output file is open.
  job_state().open_mask = static_cast<uint16_t>(job_state().open_mask | kFileVT);
  ASSERT_EQ(valtab_run(kListNone), 0);
  // The 4 names the question to construct before counting.
  typed = {{"", "", "4", ""}};
  ASSERT_EQ(run([](ModuleCall&) { return tab_run(kTabFromQdt); }), 0) << testing::PrintToString(tab_shown);
  std::string d = results_dump(dir.path() + "DEMOA.");
  // The ages 25, 45 and 60 make one case young and two old. Question 4 is empty in the file, so
  // these counts can only come from construction.
  EXPECT_NE(d.find("  row 1: 0 1 0\n  row 2: 0 2 0\n"), std::string::npos) << d;
  EXPECT_EQ(answers(1, 7)[3], "");  // nothing written back
}

}  // namespace
}  // namespace zq::test
