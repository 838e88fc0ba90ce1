// The significance lines under the code rows of printed tables: the marker
// form against the rest of the table, a base too small to test, the letter
// form against named columns, and the shortening of letter runs.
#include <gtest/gtest.h>

#include "shell/input/linefields.h"
#include "tab/print/print_marks.h"
#include "tab/print/print_module.h"
#include "tests/tab/print_fixture.h"

namespace zq::test {
namespace {

using Cases = std::vector<std::vector<std::string>>;

// Age (1 or 2) by region: in each region `first` of its cases are aged 1.
Cases two_regions(int north, int north_first, int south, int south_first) {
  Cases out;
  for (int k = 0; k < north; ++k) out.push_back({"1", k < north_first ? "1" : "2", "", "1", ""});
  for (int k = 0; k < south; ++k) out.push_back({"1", k < south_first ? "1" : "2", "", "2", ""});
  return out;
}

// A code line with its column letters in fields 8 and 9.
std::string lettered(int code, const std::string& letters, const std::string& text) {
  std::string l = c_line(code, text);
  l.replace(static_cast<size_t>(field_col_w(8, 3)), letters.size(), letters);
  return l;
}

class PrintMarks : public PrintJob {
 protected:
  void SetUp() override {
    PrintJob::SetUp();
    write_file(dir.path() + "DEMOA.PCF", ":LAYOUT\nTABLE=Table =1,1\n");
  }
  // The line after the row of the label.
  std::string marks_of(const std::string& label) {
    std::string text = read_file(print_text_path());
    size_t at = text.find("\n" + label);
    if (at == std::string::npos) return "(no row " + label + ")";
    size_t from = text.find('\n', at + 1) + 1;
    return text.substr(from, text.find('\n', from) - from);
  }
};

TEST_F(PrintMarks, SixtyOfAHundredAgainstFortyOfTheRestIsTwoPlus) {
  // A = 100, N = U = 200, n = u = 100: z = 0.2 / sqrt(0.25 * 0.02) = 2.83.
  tabulate({t_line("4", "", "2"), p_line("1", "", "8"), "E"}, two_regions(100, 60, 100, 40));
  ASSERT_EQ(print_tables(3), 1) << testing::PrintToString(tab_shown);
  //                     stub (24)                 Total   North   South
  EXPECT_EQ(marks_of("18-29"), std::string(24, ' ') + "             ++      --");
  EXPECT_EQ(marks_of("30-44"), std::string(24, ' ') + "             --      ++");
  expect_golden("PRINT-marks.txt", read_file(print_text_path()));
}

TEST_F(PrintMarks, ABaseUnderThirtyIsNotTested) {
  tabulate({t_line("4", "", "2"), p_line("1", "", "8"), "E"}, two_regions(29, 29, 100, 0));
  ASSERT_EQ(print_tables(3), 1);
  EXPECT_EQ(marks_of("18-29"), "") << "North's base is 29: no marker in either column";
}

TEST_F(PrintMarks, TheLetterFormNamesTheColumnsExceeded) {
  // Each region's letter, then the letters it is tested against.
  ASSERT_EQ(compile({spec_line('L', {"0"}, "1/5"), q_line(1, "", "Gender"), c_line(1, "Male"), c_line(2, "Female"),
                     q_line(2, "", "Age"), c_line(1, "18-29"), c_line(2, "30-44"), c_line(3, "45-64"), c_line(4, "65+"),
                     q_line(3, "M", "Channels"), c_line(1, "One"),
                     q_line(4, "", "Region"), lettered(1, "ABC", "North"), lettered(2, "BAC", "South"),
                     lettered(3, "CAB", "East"),
                     q_line(5, "U", "Hours")}),
            0)
      << testing::PrintToString(shown);
  Cases cs = two_regions(100, 70, 100, 40);
  for (int k = 0; k < 100; ++k) cs.push_back({"1", k < 45 ? "1" : "2", "", "3", ""});
  tabulate({t_line("4", "", "2"), p_line("1", "", "8,57"), "E"}, cs);
  ASSERT_EQ(print_tables(3), 1) << testing::PrintToString(tab_shown);
  // 70% beats 40% and 45%; 45% against 40% is not significant.
  // Columns of 8 after the stub: Total, North, South, East.
  EXPECT_EQ(marks_of("18-29"), std::string(24 + 8 + 6, ' ') + "BC");
  EXPECT_EQ(marks_of("30-44"), std::string(24 + 8 + 8 + 7, ' ') + "A" + std::string(7, ' ') + "A");
}

TEST(PrintSignificance, RunsOfLettersAreShortened) {
  EXPECT_EQ(significance_letters_short("ABCD"), "Ad");
  EXPECT_EQ(significance_letters_short("AB"), "AB");
  EXPECT_EQ(significance_letters_short("ABCEGHI"), "AcEGi");
  EXPECT_EQ(significance_letters_short(""), "");
}

}  // namespace
}  // namespace zq::test

namespace zq::test {
namespace {

// H 98 6 names the second base row as the shares' base: with the row
// question in groups the table holds a row for each group behind each
// base row, and the test takes the second base row itself, which counts
// the cases as the first does, so the markers are those of the first.
TEST_F(PrintMarks, TheSecondBaseRowIsFoundBehindTheGroupsRows) {
  std::vector<std::string> q = grouped_questionnaire();
  auto at = std::find(q.begin(), q.end(), c_line(4, "65+"));
  q.insert(at + 1, spec_line('S', {"1", "", "2"}, "Under 45"));
  ASSERT_EQ(compile(q), 0) << testing::PrintToString(shown);
  tabulate({spec_line('H', {"98", "", "6"}, "1.96,2,0,3.29,2.58,1.96"), t_line("4", "", "2", "", "12"), p_line("1", "", "8"), "E"},
           two_regions(100, 60, 100, 40));
  ASSERT_EQ(print_tables(3), 1) << testing::PrintToString(tab_shown);
  EXPECT_EQ(marks_of("18-29"), std::string(24, ' ') + "             ++      --") << read_file(print_text_path());
}

}  // namespace
}  // namespace zq::test
