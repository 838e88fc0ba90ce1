// Computed columns and rows of printed tables: codes whose text begins with
// '=' computed from the other codes strictly from left to right (a golden
// file), the shorthand forms, the statistics forms, and an expression that
// cannot be evaluated.
#include <gtest/gtest.h>

#include "shell/panels/panel_calls.h"
#include "tab/print/print_computed.h"
#include "tab/print/print_module.h"
#include "tests/tab/print_fixture.h"

namespace zq::test {
namespace {

class PrintComputed : public PrintJob {
 protected:
  void SetUp() override {
    PrintJob::SetUp();
    write_file(dir.path() + "DEMOA.PCF", ":LAYOUT\nTABLE=Table =1,1\nTITLE==1,12\n");
  }
  void questionnaire_with(const std::vector<std::string>& age_extra, const std::vector<std::string>& region_extra) {
    std::vector<std::string> q{spec_line('L', {"0"}, "1/5"), q_line(1, "", "Gender"), c_line(1, "Male"), c_line(2, "Female"),
                               q_line(2, "", "Age"), c_line(1, "18-29"), c_line(2, "30-44"), c_line(3, "45-64"), c_line(4, "65+")};
    q.insert(q.end(), age_extra.begin(), age_extra.end());
    for (const std::string& l : {q_line(3, "M", "Channels"), c_line(1, "One"), q_line(4, "", "Region"), c_line(1, "North"),
                                 c_line(2, "South"), c_line(3, "East")})
      q.push_back(l);
    q.insert(q.end(), region_extra.begin(), region_extra.end());
    q.push_back(q_line(5, "U", "Hours"));
    ASSERT_EQ(compile(q), 0) << testing::PrintToString(shown);
  }
  // The cells of the printed row of the label (the total column first).
  std::vector<std::string> row(const std::string& label) {
    std::string text = read_file(print_text_path());
    size_t at = text.find("\n" + label);
    if (at == std::string::npos) return {};
    std::string l = text.substr(at + 1, text.find('\n', at + 1) - at - 1);
    std::vector<std::string> out;
    for (size_t k = 24; k < l.size(); k += 8) {
      std::string c = l.substr(k, 8);
      c.erase(0, c.find_first_not_of(' '));
      out.push_back(c);
    }
    return out;
  }
};

TEST_F(PrintComputed, ColumnsAndRowsAreComputedLeftToRight) {
  // The five cases: North aged 18-29 and 65+, South 30-44 and 18-29, East
  // 45-64.
  questionnaire_with({c_line(5, "=1+2*2X Young, doubled"), c_line(6, "=3\\4 Older")},
                     {c_line(4, "=1+2 North and South"), c_line(5, "=1/2 North per South")});
  tabulate({t_line("4", "", "2"), spec_line('P', {"1"}), "E"});
  ASSERT_EQ(print_tables(3), 1) << testing::PrintToString(tab_shown);
  expect_golden("PRINT-computed.txt", read_file(print_text_path()));
  //                                  Total North South East  N+S  N/S
  EXPECT_EQ(row("18-29"), (std::vector<std::string>{"2", "1", "1", "*", "2", "1"}));
  EXPECT_EQ(row("65+"), (std::vector<std::string>{"1", "1", "*", "*", "1", "*"})) << "1 / 0 gives 0";
  EXPECT_EQ(row("Young, doubled"), (std::vector<std::string>{"6", "2", "4", "*", "6", "2"})) << "(1 + 2) x 2, no precedence";
  EXPECT_EQ(row("Older"), (std::vector<std::string>{"2", "1", "*", "1", "1", "*"}));
  EXPECT_EQ(row("Total"), (std::vector<std::string>{"5", "2", "2", "1", "4", "1"}));
}

TEST_F(PrintComputed, StatisticsFormsAndModes) {
  // A mean score of the age codes in each region, a row that only others
  // use (S), and an empty column printed all the same (I).
  questionnaire_with({c_line(5, "=%21/1/4 Mean age code"), c_line(6, "=S1+2 Hidden")},
                     {c_line(4, "=I3-3 Nothing")});
  tabulate({t_line("4", "", "2"), spec_line('P', {"1"}, "3/2"), "E"});
  ASSERT_EQ(print_tables(3), 1) << testing::PrintToString(tab_shown);
  // North: codes 1 and 4, mean 2.5; South 1 and 2, 1.5; East 3.
  EXPECT_EQ(row("Mean age code"), (std::vector<std::string>{"2.20", "2.50", "1.50", "3.00", "*"}));
  EXPECT_TRUE(row("Hidden").empty());
  EXPECT_NE(read_file(print_text_path()).find("Nothing"), std::string::npos) << "the empty column in mode I";
}

TEST_F(PrintComputed, AListWithoutItsBracketEndsTheRunNamingTheTable) {
  questionnaire_with({}, {c_line(4, "=1(2,3 Broken")});
  tabulate({t_line("1", "", "2"), t_line("4", "", "2"), spec_line('P', {"1", "", "2"}), "E"});
  EXPECT_EQ(print_tables(3), -1);
  EXPECT_TRUE(shown_msg(kPanelPrintComputedFault.msg));
  std::string text = read_file(print_text_path());
  EXPECT_NE(text.find("Table 1"), std::string::npos) << "what was printed whole stays";
  EXPECT_EQ(text.find("Table 2"), std::string::npos);
}

TEST(PrintComputedForms, ShorthandsAreRewritten) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"1\\4", "1+2+3+4"}, {"a", "2/1"}, {"7a3", "4/3"}, {"s2", "-3*3/2+4/2r"}, {"e", "-2*2/1+3/1/1r"}, {"1+2", "1+2"}};
  for (const Case& c : cases) EXPECT_EQ(computed_expand(c.in), c.out) << c.in;
  EXPECT_EQ(computed_expression("=1+2 Both"), "1+2");
  EXPECT_EQ(computed_label("=1+2 Both"), "Both");
  EXPECT_EQ(computed_label("Plain"), "Plain");
}

}  // namespace
}  // namespace zq::test
