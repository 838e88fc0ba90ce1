// A table of small faulty specifications: the exact messages, in order, the
// error count, and that a failed compilation leaves no usable compiled file.
#include <algorithm>
#include <ostream>

#include <gtest/gtest.h>

#include "tests/spec/compile_fixture.h"

namespace zq::test {
namespace {

using Lines = std::vector<std::string>;

// A question with two codes.
Lines question(int n, const char* letters = "", const std::string& label = "Q") {
  return {q_line(n, letters, label), "/Text", c_line(1, "Yes"), c_line(2, "No")};
}

// The left side is taken by value, so the callers' lines stay as they are. The order of the
// operands is the order of the lines in the specification, and so decides which line a fault
// names.
Lines operator+(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A line of number width 4 (a question limit above 999): the type, field 1
// right-justified, the text from field 11's column.
std::string wide(char type, int number, const std::string& text = {}) {
  // The number fills four places: 1 gives "Q   1" and 1001 gives "Q1001". The min holds the count
  // of blanks at 0 for a number of five digits or more; as an unsigned value it would otherwise
  // wrap round to a huge one.
  std::string n = std::to_string(number);
  std::string l = std::string(1, type) + std::string(4 - std::min<size_t>(4, n.size()), ' ') + n;
  l.resize(26, ' ');
  return l + text;
}
Lines wide_question(int n) { return {wide('Q', n), "/Text", wide('C', 1, "Yes"), wide('C', 2, "No")}; }

// A case with messages but 0 errors holds warnings only, and its compilation succeeds. The closing
// message 1716 is not listed, as the test adds it whenever there are errors. The members are
// filled in order, so a case that gives a line must write the limit before it, 0 where it needs
// none.
struct BadCase {
  const char* name;
  Lines lines;
  std::vector<int> messages;  // without the file-and-line message 1712
  int errors;
  int question_limit = 0;     // setting 260 for the compilation
  int line = 0;               // when set: the line the first fault names
};

// gtest finds this through the namespace of BadCase and prints the case's name in a failure, in
// place of the object's bytes.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

// The messages are compared whole and in order, so a new case must also list those that follow
// from its first fault. The error count is not the length of the list: a sub-group code outside
// the codes gives 1728 and 1731 but one error, while a source question that is not defined gives
// 1517 and 1705 and two.
std::vector<BadCase> bad_cases() {
  std::string long_text(79, 'x');  // its entry is 81 bytes, a record 80
  // One group more than the 30 that are kept. Those 30 still make a text longer than a record of
  // 80, so the case expects 4715 after 4710.
  std::string thirty_one_groups;
  for (int k = 0; k < 31; ++k) thirty_one_groups += group('<', "1");
  // Question 1001 is taken as 1000, so the numbers 2 to 999 have no question: 998 dummies with a
  // 1504 for each, after one 1718 and one 1503. The case with questions 1 and 3 follows the same
  // pattern with a single dummy and a single 1504.
  std::vector<int> past_maximum{1737, 1718, 1503};
  past_maximum.insert(past_maximum.end(), 998, 1504);
  return {
      {"no lines at all", {}, {4722}, 1},
      {"a gap in the questions' numbers: a dummy", question(1) + question(3), {1718, 1503, 1504}, 0},
      {"a question without codes", question(1) + Lines{q_line(2), "/Text"}, {1705}, 1},
      {"a question defined twice", question(1) + question(1), {1717}, 1},
      {"a text line before any question", Lines{"/Text"} + question(1), {1553}, 1},
      {"a text line after the codes", question(1) + Lines{"/More"}, {1553}, 1},
      {"a text line after the codes a source question gave", question(1) + Lines{spec_line('Q', {"2", "", "", "", "1"}, "Copy"), "/Its own text"},
       {}, 0},
      {"an attribute letter that is none", Lines{q_line(1), c_line(1, "Yes;EQ")}, {1706}, 1},
      {"a code jump without a target", question(1) + Lines{q_line(2), c_line(1, "Yes;J"), c_line(2, "No")},
       {1701}, 1},
      {"a condition that is not one", question(1) + Lines{spec_line('=', {"1", "", "1"}, "1((")}, {1715}, 1},
      {"a presentation list missing a code", question(1) + Lines{spec_line('G', {"", "", "", "", "", "", "", "", "", "P"}, "2")},
       {1722}, 1},
      {"a presentation list naming a code twice",
       question(1) + Lines{spec_line('G', {"", "", "", "", "", "", "", "", "", "P"}, "2,1,2")}, {1723}, 1},
      {"a presentation list naming no code",
       question(1) + Lines{spec_line('G', {"", "", "", "", "", "", "", "", "", "P"}, "2,1,5")}, {1724}, 1},
      {"a sub-group code outside the codes", question(1) + Lines{spec_line('S', {"1", "", "7"}, "Both")}, {1728, 1731}, 1},
      {"loops that cross", question(1) + question(2) + question(3) + question(4) +
                               Lines{spec_line('R', {"1", "", "3"}), spec_line('R', {"2", "", "4"})},
       {1720}, 1},
      {"a jump into the middle of a loop",
       question(1) + question(2) + question(3) + question(4) +
           Lines{spec_line('R', {"2", "", "4"}), spec_line('J', {"1", "", "3"}, "1(1)")},
       {1558}, 1},
      {"a jump to no question", question(1) + question(2) + Lines{spec_line('J', {"1", "", "9"}, "1(1)")}, {4703}, 1},
      {"a question number of 0", question(1) + question(0), {1737}, 1},
      {"a label continued without a colon", question(1, "", "First") + question(2, "", ":Second"), {1713}, 1},
      {"a gap in a written ask sequence",
       Lines{spec_line('L', {"0"}, "1,3")} + question(1) + question(2) + question(3), {1526}, 1},
      {"a question twice in the ask sequence", Lines{spec_line('L', {"0"}, "1,1,2")} + question(1) + question(2),
       {1527}, 1},
      {"an ask sequence naming no question", Lines{spec_line('L', {"0"}, "1,2,7")} + question(1) + question(2),
       {1528}, 1},
      {"an S question that starts no loop", question(1) + question(2, "S"), {1530}, 1, 0, 5},
      {"a line of no known type", question(1) + Lines{"X  1"}, {1711}, 1},
      {"an include that is missing", question(1) + Lines{"/INCLUDE NOSUCH"}, {204}, 1},
      {"an include outside the job's directories", question(1) + Lines{"/INCLUDE ../OTHER"}, {204}, 1},
      {"a U question taking codes from one without U",
       question(1) + Lines{spec_line('Q', {"2", "U", "", "", "1"}, "Copy")}, {1509, 1704, 1505}, 1},
      {"a code text longer than a record", Lines{q_line(1), c_line(1, long_text), c_line(2, "No")}, {4716}, 1},
      {"two open lists in one question", Lines{q_line(1), c_line(1, "\\One"), c_line(2, "Two;D")}, {1738}, 1},
      {"a system variable past 99", question(1) + Lines{spec_line('=', {"1", "", "1", "S"}, "120S(1)")}, {1548}, 0},
      {"a system variable outside the first columns", question(1) + Lines{spec_line('=', {"1", "", "1", "S"}, "5S(1)")},
       {1727}, 0},
      // The fields' rules of the layout table.
      {"a jump from no question", question(1) + question(2) + Lines{spec_line('J', {"", "", "2"}, "1(1)")}, {1516}, 1, 0, 9},
      {"a letter where only B may stand", question(1) + question(2) + Lines{spec_line('J', {"1", "X", "2"}, "1(1)")},
       {1511}, 1},
      {"a label numbered 99", question(1) + Lines{spec_line('L', {"99"}, "1(1)")}, {1512}, 1},
      // A text begun one column early: its first letter is read as field
      // 10's, which is said as a warning.
      {"a code's text one column early", question(1) + Lines{q_line(2), "/Text", spec_line('C', {"1"}).substr(0, 20) + "North"},
       {1511, 5452}, 1},
      {"a question's text one column early", question(1) + Lines{q_line(2).substr(0, 20) + "Region", "/Text", c_line(1, "Yes")},
       {5452}, 0},
      {"a letter in field 10 with a blank before the text", question(1) + Lines{q_line(2), "/Text", spec_line('C', {"1", "", "", "", "", "", "", "", "", "S"}, " North")},
       {}, 0},
      {"a loop ending before it starts", question(1) + question(2) + question(3) + Lines{spec_line('R', {"3", "", "1"})},
       {1507, 1725}, 2, 0, 13},
      {"a source question not defined", question(1) + Lines{spec_line('Q', {"2", "", "", "", "7"}, "Copy")}, {1517, 1705}, 2},
      // Codes and their blocks.
      {"code blocks out of order", Lines{q_line(1), "/Text", c_line(3, "C"), c_line(4, "D"), c_line(1, "A"), c_line(2, "B")},
       {1714}, 0, 0, 1},
      {"code blocks that overlap", Lines{q_line(1), "/Text", c_line(1, "A"), c_line(2, "B"), c_line(2, "Again")}, {1742}, 0},
      {"a code line before any question", Lines{c_line(1, "Yes")} + question(1), {4717}, 1, 0, 1},
      {"a text piece longer than a record", Lines{q_line(1), "/" + std::string(85, 'x'), c_line(1, "Yes")}, {4715}, 1, 0, 2},
      // Taken as question 1000: the numbers between get dummies (there is
      // nobody to ask).
      {"a question number past the maximum", wide_question(1) + wide_question(1001), past_maximum, 1, 1000},
      {"a code above the highest code", Lines{wide('Q', 1), "/Text", wide('C', 1, "Yes"), wide('C', 1001, "No")},
       {1707}, 1, 1000, 4},
      // Expressions and ranges.
      {"an expression too long", question(1) + Lines{spec_line('=', {"1", "", "1"}, std::string(240, '1'))}, {1734}, 1},
      {"a result clause with =: and no further colon", question(1) + Lines{spec_line('=', {"1", "", "1"}, "1(1);=:5")},
       {1741}, 0},
      {"a condition naming a question past the maximum", question(1) + Lines{spec_line('=', {"1", "", "1"}, "1200(1)")},
       {1744}, 0},
      {"a loop starting before the one before", question(1) + question(2) + question(3) + question(4) +
                                                     Lines{spec_line('R', {"3", "", "4"}), spec_line('R', {"1", "", "2"})},
       {1729}, 1},
      // The ask sequence and computation questions.
      {"a plain question after computation questions",
       Lines{spec_line('L', {"0"}, "2,1")} + question(1) + question(2) + Lines{spec_line('=', {"2", "", "1"}, "1(1)")},
       {1525, 1719, 1556}, 0},
      {"computation questions out of order",
       Lines{spec_line('L', {"0"}, "1,3,2")} + question(1) + question(2) + Lines{spec_line('=', {"2", "", "1"}, "1(1)")} +
           question(3) + Lines{spec_line('=', {"3", "", "1"}, "1(1)")},
       {1525}, 0, 0, 6},
      // Pragmas, sequence lines and the answer areas.
      {"a pragma that is none", Lines{"*pragma NOSUCH"} + question(1), {4711}, 0},
      // The thirty groups kept make a text of 90 characters.
      {"a line of more than 30 sequence groups", Lines{q_line(1), "/" + thirty_one_groups, c_line(1, "Yes")}, {4710, 4715},
       2},
      {"a sequence line making more than 500 lines", Lines{q_line(1), "/" + group('<', "1/501"), c_line(1, "Yes")},
       {1557, 1556}, 0},
      {"a B question whose text has no answer area", Lines{q_line(1, "B"), "/Text", c_line(1, "Yes")} + question(2),
       {1743}, 0},
      {"a B question whose text has its answer area", Lines{q_line(1, "B"), "/Text ^B", c_line(1, "Yes")} + question(2),
       {}, 0},
  };
}

// Each row of the table becomes a test of its own on the compilation fixture, so one failing row
// does not hide the rest.
class BadSpec : public Compile, public testing::WithParamInterface<BadCase> {};

TEST_P(BadSpec, GivesItsMessagesAndLeavesNoUsableFile) {
  const BadCase& c = GetParam();
  // A good compilation first, so that a failed one has a file to spoil.
  ASSERT_EQ(compile(question(1)), 0) << testing::PrintToString(shown);
  // The number width has to follow the limit: a limit of 1000 turns the four-digit layout on,
  // which is how wide() writes its lines, while a case without a limit keeps it off and is read
  // with three-column numbers.
  set_setting_number(kLayerInstall, kSettingQuestionLimit.n, c.question_limit);
  set_setting_flag(kLayerInstall, kSettingFourDigitNumbers.n, c.question_limit > 999);
  int r = compile(c.lines);
  // Both settings are put back before the checks below, since a failed ASSERT leaves the test at
  // once and would skip a reset placed after it.
  set_setting_number(kLayerInstall, kSettingQuestionLimit.n, 0);
  set_setting_flag(kLayerInstall, kSettingFourDigitNumbers.n, 0);
  std::vector<int> got;
  // 1712 only says where a fault is, so it is left out of the comparison; the place is checked
  // separately, for the cases that give a line.
  for (int m : faults())
    if (m != 1712) got.push_back(m);
  std::vector<int> want = c.messages;
  if (c.errors > 0) want.push_back(1716);  // the error count at the end
  EXPECT_EQ(got, want);
  if (c.line > 0) {
    // The two lists run side by side: values[i] holds what message shown[i] was given, and the
    // second value of a 1712 is the line. Only the first 1712 is looked at, so a case with several
    // faults fixes the place of its first.
    auto where = std::find(shown.begin(), shown.end(), 1712);
    ASSERT_NE(where, shown.end());
    EXPECT_EQ(values[static_cast<size_t>(where - shown.begin())][1].number, c.line);
  }
  // The result is the error count negated: the loop that ends before it starts has two errors and
  // gives -2, while warnings alone give 0.
  EXPECT_EQ(r, c.errors > 0 ? -c.errors : 0);
  // The file must open even after a failed compilation; what tells the two outcomes apart is its
  // state, which is 0 only when there were no errors. It is opened first because the state and the
  // load below are asked of the opened file.
  ASSERT_EQ(job_file_open(kKindVQ, 0, 0, "DEMO"), 1);
  EXPECT_EQ(questionnaire_state() == 0, c.errors == 0);
  if (c.errors > 0) {
    // Loading must end in an error and not hand out tables, although a good compilation of the
    // same job came just before.
    EXPECT_EQ(error_of([] { questionnaire_load(kLoadTables); }), kErrQuestionnaireUnusable.number);
  }
}

// A field's fault names the field and the columns it takes, so that a
// field one column off shows what was expected where.
TEST_F(Compile, AFieldFaultNamesItsColumns) {
  // The first J line has an X in column 4, where only B may stand, and gives 1511; the second
  // leaves its first field blank and gives 1516. With either the compilation must fail, hence a
  // result below 0.
  ASSERT_LT(compile(question(1) + question(2) + Lines{spec_line('J', {"1", "X", "2"}, "1(1)"), spec_line('J', {"", "", "2"}, "1(1)")}), 0);
  std::vector<std::string> named;
  for (size_t i = 0; i < shown.size(); ++i)
    if ((shown[i] == 1511 || shown[i] == 1516) && !values[i].empty()) named.push_back(values[i][0].text);
  // Sorting makes the check independent of which of the two faults is reported first.
  std::sort(named.begin(), named.end());
  EXPECT_EQ(named, (std::vector<std::string>{"1 (columns 1-3)", "2 (column 4)"}));
}

std::string case_name(const testing::TestParamInfo<BadCase>& info) {
  // gtest takes only letters, digits and underscores in a test's name, so "a code's text one
  // column early" becomes a_code_s_text_one_column_early. The results must differ from each other:
  // two cases whose names differ only in punctuation would clash. The cast is needed because
  // isalnum is undefined for a negative char.
  std::string n;
  for (char ch : std::string(info.param.name)) n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return n;
}

// The table is built while gtest registers the tests, before any fixture is set up, so bad_cases()
// can use only helpers that need no open job and no settings.
INSTANTIATE_TEST_SUITE_P(Table, BadSpec, testing::ValuesIn(bad_cases()), case_name);

}  // namespace
}  // namespace zq::test
