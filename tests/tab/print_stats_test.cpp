// The statistics rows under printed tables: every row type on one table (a
// golden file), the grouped median, chi-square within a group of columns
// that does not cover the table, the standard error's multiplier, a tied
// mode, the t-test's passes, and the probabilities at their edges.
#include <gtest/gtest.h>

#include <cmath>

#include "tab/print/print_module.h"
#include "tab/print/print_stats.h"
#include "tests/tab/print_fixture.h"

namespace zq::test {
namespace {

using Cases = std::vector<std::vector<std::string>>;

// Cases of gender, age and region only, from a formula.
Cases formula_cases(int n) {
  Cases out;
  for (int k = 0; k < n; ++k)
    out.push_back({std::to_string(1 + k % 2), std::to_string(1 + (k * 7 % 11) % 4), "", std::to_string(1 + (k * 5 % 7) % 3), ""});
  return out;
}

class PrintStats : public PrintJob {
 protected:
  void SetUp() override {
    PrintJob::SetUp();
    write_file(dir.path() + "DEMOA.PCF",
               ":LAYOUT\nTABLE=Table =1,1\nTITLE==1,12\n:STATS\nMean\nLower quartile\nMedian\nUpper quartile\n"
               "Standard deviation\nStandard error\nChi-square\nProbability\nDegrees of freedom\nt-test\n");
  }
  std::string printed() { return read_file(print_text_path()); }
  // The lines of the text file that begin with the label.
  std::vector<std::string> rows(const std::string& label) {
    std::vector<std::string> out;
    std::string text = printed();
    for (size_t at = 0; at < text.size();) {
      size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      std::string l = text.substr(at, end - at);
      if (l.compare(0, label.size(), label) == 0) out.push_back(l);
      at = end + 1;
    }
    return out;
  }
  // Cell k (0 the total column) of a printed line, trimmed.
  static std::string cell(const std::string& line, size_t k) {
    size_t at = 24 + 8 * k;
    if (at >= line.size()) return {};
    std::string c = line.substr(at, 8);
    size_t first = c.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : c.substr(first, c.find_last_not_of(' ') - first + 1);
  }
};

TEST_F(PrintStats, EveryStatisticsRowUnderOneTable) {
  // Two prints of one table: a print record's items end at its column 80.
  tabulate({t_line("4", "", "2"), t_line("4", "", "2"), spec_line('P', {"1"}, "13,20,21/2,22/2,23/2,24/2,25/2,26/2"),
            spec_line('P', {"2"}, "27/2,28/3,29,30/2,31,32,33=Highest"), "E"},
           formula_cases(24));
  ASSERT_EQ(print_tables(3), 1) << testing::PrintToString(tab_shown);
  expect_golden("PRINT-stats.txt", printed());
}

TEST_F(PrintStats, TheMedianIsInterpolatedWithinItsClass) {
  // Counts 3, 3 and 4 on codes 1, 2 and 3: the fifth of ten observations
  // lies in code 2, a third of the way back from its end.
  Cases cs;
  for (int age : {1, 1, 1, 2, 2, 2, 3, 3, 3, 3}) cs.push_back({"1", std::to_string(age), "", "1", ""});
  tabulate({t_line("1", "", "2"), spec_line('P', {"1"}, "23/4=Median,22/4=Low,24/4=High,21/4=Mean"), "E"}, cs);
  ASSERT_EQ(print_tables(3), 1);
  ASSERT_EQ(rows("Median").size(), 1u) << printed();
  EXPECT_EQ(cell(rows("Median")[0], 0), "2.1667");
  EXPECT_EQ(cell(rows("Median")[0], 1), "2.1667") << "the column of the men";
  EXPECT_EQ(cell(rows("Low")[0], 0), "1.3333");   // 1 + (2.5 - 3) / 3 + 0.5
  EXPECT_EQ(cell(rows("High")[0], 0), "2.8750");  // 3 + (7.5 - 10) / 4 + 0.5
  EXPECT_EQ(cell(rows("Mean")[0], 0), "2.1000");
}

TEST_F(PrintStats, ChiSquareIsPearsonsOverTheGroupsOwnRowsAndColumns) {
  // Region's first two codes make a group; East lies outside it. Cases
  // without an age fall into no code row of the statistics.
  ASSERT_EQ(compile(grouped_questionnaire()), 0)
      << testing::PrintToString(shown);
  Cases cs = formula_cases(40);
  cs.push_back({"1", "", "", "1", ""});
  cs.push_back({"2", "", "", "3", ""});
  tabulate({t_line("4", "", "2"), spec_line('P', {"1"}, "28/6=Prob,29=DF,27/4=Part"), "E"}, cs);
  ASSERT_EQ(print_tables(3), 1) << testing::PrintToString(tab_shown);
  // Pearson's statistic of ages 1 to 4 by North and South alone.
  double n[5][3] = {};
  for (const auto& c : cs)
    if (!c[1].empty() && c[3] != "3") n[std::stoi(c[1])][std::stoi(c[3])] += 1;
  double row[5] = {}, col[3] = {}, all = 0;
  for (int a = 1; a <= 4; ++a)
    for (int r = 1; r <= 2; ++r) row[a] += n[a][r], col[r] += n[a][r], all += n[a][r];
  double chi = 0, part_north = 0;
  for (int a = 1; a <= 4; ++a)
    for (int r = 1; r <= 2; ++r) {
      double e = row[a] * col[r] / all;
      chi += (n[a][r] - e) * (n[a][r] - e) / e;
      if (r == 1) part_north += (n[a][r] - e) * (n[a][r] - e) / e;
    }
  ASSERT_EQ(rows("Prob").size(), 1u) << printed();
  char want[32];
  std::snprintf(want, sizeof want, "%.6f", stat_chi_square_probability(chi, 3));
  EXPECT_EQ(cell(rows("Prob")[0], 2), want) << "printed under the group's last column, South";
  EXPECT_EQ(cell(rows("Prob")[0], 1), "");
  EXPECT_EQ(cell(rows("DF")[0], 2), "3");
  std::snprintf(want, sizeof want, "%.4f", part_north);
  EXPECT_EQ(cell(rows("Part")[0], 1), want);
  EXPECT_EQ(cell(rows("Part")[0], 3), "") << "East is in no group";
}

TEST_F(PrintStats, TheStandardErrorsMultiplierIsInTenThousandths) {
  tabulate({t_line("1", "", "2"), spec_line('P', {"1"}, "26/4=SE,26/4/19600=Wide,26/4/5000=Half"), "E"}, formula_cases(30));
  ASSERT_EQ(print_tables(3), 1);
  double se = std::stod(cell(rows("SE")[0], 0));
  EXPECT_NEAR(std::stod(cell(rows("Wide")[0], 0)), se * 1.96, 2e-4);
  EXPECT_NEAR(std::stod(cell(rows("Half")[0], 0)), se * 0.5, 2e-4) << "below 10000 it still scales";
}

TEST_F(PrintStats, ATiedModeIsMarkedAndMinimumAndMaximumComeFromTheLabels) {
  Cases cs;
  for (int age : {1, 1, 3, 3, 4}) cs.push_back({"1", std::to_string(age), "", "1", ""});
  cs.push_back({"2", "2", "", "1", ""});
  tabulate({t_line("1", "", "2"), spec_line('P', {"1"}, "31=Mode,32=Min,33=Max"), "E"}, cs);
  ASSERT_EQ(print_tables(3), 1);
  EXPECT_EQ(cell(rows("Mode")[0], 1), "*") << "the men's 18-29 and 45-64 are equal";
  EXPECT_EQ(cell(rows("Mode")[0], 2), "30");
  EXPECT_EQ(cell(rows("Min")[0], 0), "18");
  EXPECT_EQ(cell(rows("Max")[0], 0), "65");
}

TEST_F(PrintStats, TheTTestOfAGroupOfThreeColumnsHasThreePasses) {
  tabulate({t_line("4", "", "2"), spec_line('P', {"1"}, "30/3=T"), "E"}, formula_cases(40));
  ASSERT_EQ(print_tables(3), 1);
  std::string text = printed();
  size_t at = text.find("\nT ");
  ASSERT_NE(at, std::string::npos) << text;
  std::vector<std::string> lines;
  for (size_t k = at + 1; k < text.size() && lines.size() < 3;) {
    size_t end = text.find('\n', k);
    lines.push_back(text.substr(k, end - k));
    k = end + 1;
  }
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(cell(lines[0], 1), "*");
  EXPECT_NE(cell(lines[0], 2), "*");
  EXPECT_EQ(cell(lines[1], 1), "");
  EXPECT_EQ(cell(lines[1], 2), "*");
  EXPECT_EQ(cell(lines[2], 3), "*");
  EXPECT_EQ(cell(lines[2], 2), "");
  EXPECT_EQ(lines[1].substr(0, 24), std::string(24, ' ')) << "the passes after the first have no label";
  EXPECT_EQ(text.find('\n', at + 1 + lines[0].size() + lines[1].size() + lines[2].size() + 3), std::string::npos)
      << "nothing after the third pass";
}

TEST(PrintStatistics, ProbabilitiesAtTheirEdges) {
  EXPECT_EQ(stat_chi_square_probability(0, 3), 1.0);
  EXPECT_EQ(stat_chi_square_probability(5, 0), 0.0);
  // Values from R: pchisq(x, df, lower.tail = FALSE) and 1 - 2 pt(-|t|, df).
  struct Case {
    double x;
    int df;
    double chi;
  } chi[] = {{3.84, 1, 0.05004352125}, {35, 10, 0.0001248652528}, {39.9, 3, 1.118803133e-08},
             {40.1, 3, 1.014750709e-08}, {12, 29, 0.9977285032}};
  for (const Case& c : chi) EXPECT_NEAR(stat_chi_square_probability(c.x, c.df) / c.chi, 1.0, 1e-8) << c.x << " " << c.df;
  struct TCase {
    double t;
    int df;
    double within;
  } t[] = {{2.1, 5, 0.9102467501}, {1.5, 100, 0.8632349419}, {-1.5, 101, 0.8632660738}};
  for (const TCase& c : t) EXPECT_NEAR(stat_t_within(c.t, c.df), c.within, 1e-9) << c.t << " " << c.df;
}

}  // namespace
}  // namespace zq::test
