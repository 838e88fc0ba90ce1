// The tables against outside statistics programs, on a generated job of a
// few hundred cases (single- and multi-coded, numeric and looped
// questions) written into the case data file and, the same answers, into
// CSV files: unweighted cells against PSPP CROSSTABS (a multi-coded
// question as one dummy per code), weighted cells against R's survey
// package (svytable), TABWEIGHT's factors against survey::rake, and
// ANALYSE's mean, standard deviation and standard error against PSPP
// DESCRIPTIVES. A test whose program is not installed says so and skips.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

#include "casedata/answers/codechars.h"
#include "tab/construct/analyse.h"
#include "tab/construct/tabweight.h"
#include "tab/engine/results.h"
#include "tab/engine/tabrun.h"
#include "tab/engine/tabsource.h"
#include "tab/spec/valtab.h"
#include "tests/support/pspp_crosstabs.h"
#include "tests/support/run_process.h"
#include "tests/tab/oracle_fixture.h"

namespace zq::test {
namespace {

// Four tables are laid beside PSPP's: a plain one, a multi-coded one, a filtered one and a looped
// one. PSPP counts the first three from cases.csv and the last from loop.csv, which has one row
// per pass.
TEST_F(Oracle, UnweightedCellsEqualPsppCrosstabs) {
  if (!installed(kPspp)) GTEST_SKIP() << "pspp is not installed: the comparison is skipped";
  auto cells = tab({spec_line('T', {"2", "", "1"}), spec_line('T', {"3", "", "1"}),
                    spec_line('T', {"4", "", "2"}, "1(1)"), spec_line('T', {"7", "", "H"}), "E"});
  // Fatal, because the loops below index all four tables.
  ASSERT_EQ(cells.size(), 4u);
  // TEMPORARY limits the SELECT IF to the next procedure. It matches the filter 1(1) on the third
  // table, so only that crosstab is cut down to the men.
  std::string out = pspp("CROSSTABS /TABLES=age BY gender /CELLS=COUNT.\n"
                         "CROSSTABS /TABLES=c1 c2 c3 c4 BY gender /CELLS=COUNT.\n"
                         "TEMPORARY.\nSELECT IF gender=1.\nCROSSTABS /TABLES=region BY age /CELLS=COUNT.\n");
  auto tables = pspp_crosstabs(out);
  auto& age = tables["age × gender"];
  // Looking up a title that was not parsed yields an empty table; stopping here shows PSPP's
  // output instead of a string of wrong counts.
  ASSERT_FALSE(age.empty()) << out;
  // A row has two positions more than the question has codes, and code 1 sits at index 1. Gender's
  // two codes make rows of 4, so age 3 by gender 2 is cell 3 * 4 + 2 = 14.
  for (int a = 1; a <= 4; ++a)
    for (int g = 1; g <= 2; ++g) EXPECT_EQ(cells[0][static_cast<size_t>(a * 4 + g)], (age[std::make_pair(a, g)])) << a << " " << g;
  // Only row 1 of each dummy, the cases that have the code, is compared; a case with several
  // channels counts in several rows of our one table.
  for (int ch = 1; ch <= 4; ++ch) {
    auto& dummy = tables["c" + std::to_string(ch) + " × gender"];
    for (int g = 1; g <= 2; ++g) EXPECT_EQ(cells[1][static_cast<size_t>(ch * 4 + g)], (dummy[std::make_pair(1, g)])) << ch << " " << g;
  }
  auto& men = tables["region × age"];
  // Four age codes make rows of 6: region 2 by age 3 is cell 15.
  for (int r = 1; r <= 3; ++r)
    for (int a = 1; a <= 4; ++a) EXPECT_EQ(cells[2][static_cast<size_t>(r * 6 + a)], (men[std::make_pair(r, a)])) << r << " " << a;
  // The loop's passes, each counted: a crosstab of the pass file.
  write_file(dir.path() + "loop.sps", "GET DATA /TYPE=TXT /FILE='" + dir.path() +
                                          "loop.csv' /ARRANGEMENT=DELIMITED /DELIMITERS=\",\" /FIRSTCASE=2 "
                                          "/VARIABLES=station F1.0.\nCOMPUTE one=1.\n"
                                          "CROSSTABS /TABLES=station BY one /CELLS=COUNT.\n");
  // pspp() always opens cases.csv, so the pass file needs its own syntax and run. The constant
  // column "one" makes a two-way table that the same parser can read.
  ProcessResult r = run_program(kPspp, {"-o", dir.path() + "loop.csv.out.csv", dir.path() + "loop.sps"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  auto stations = pspp_crosstabs(read_file(dir.path() + "loop.csv.out.csv"))["station × one"];
  // H has a single entry, so rows are 3 wide and the count is in column 1: station 2 is cell 7.
  for (int s = 1; s <= 3; ++s) EXPECT_EQ(cells[3][static_cast<size_t>(s * 3 + 1)], (stations[std::make_pair(s, 1)])) << s;
}

TEST_F(Oracle, WeightedCellsEqualSvytable) {
  if (!installed(kRscript)) GTEST_SKIP() << "Rscript is not installed: the comparison is skipped";
  // The seventh field names question 6 as the weight, the same values as the wt column.
  auto cells = tab({spec_line('T', {"2", "", "4", "", "", "", "6"}), "E"});
  // svytable adds up the weights in each cell, and 17 significant digits carry a double through
  // text unchanged.
  write_file(dir.path() + "w.R", "suppressMessages(library(survey))\n"
                                 "d <- read.csv('" + dir.path() + "cases.csv')\n"
                                 "s <- svydesign(ids=~1, weights=~wt, data=d)\n"
                                 "t <- svytable(~age+region, s)\n"
                                 "for (a in rownames(t)) for (r in colnames(t)) "
                                 "cat(a, r, sprintf('%.17g', t[a, r]), '\\n')\n");
  ProcessResult r = run_program(kRscript, {dir.path() + "w.R"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  std::istringstream in(r.output);
  int a = 0, g = 0, n = 0;
  double v = 0;
  // Reading ends at the first text that is not two codes and a number; the count after the loop
  // catches output that stops early.
  while (in >> a >> g >> v) {
    // g holds the region here. Three region codes make rows of 5, so age 4 by region 3 is cell 23.
    double ours = cells[0][static_cast<size_t>(a * 5 + g)];
    // Relative above 1 and absolute below it: a cell of 40 may differ by 4e-8. Sums of decimal
    // weights added in another order need not agree to the last bit.
    EXPECT_NEAR(ours, v, 1e-9 * std::max(1.0, std::fabs(v))) << a << " " << g;
    ++n;
  }
  // Four ages by three regions.
  EXPECT_EQ(n, 12) << r.output;
}

TEST_F(Oracle, TabweightFactorsEqualSurveyRake) {
  if (!installed(kRscript)) GTEST_SKIP() << "Rscript is not installed: the comparison is skipped";
  // Gender's targets are percentages and age's are counts. Of 300 cases, 49% and 51% are the 147
  // and 153 given to rake below, and the age counts also add up to 300.
  std::vector<std::string> spec = {spec_line('W', {"1", "%"}), spec_line(' ', {"1"}, "T49"), spec_line(' ', {"2"}, "T51"),
                                   spec_line('W', {"2", "T"}), spec_line(' ', {"1"}, "T60"), spec_line(' ', {"2"}, "T80"),
                                   spec_line(' ', {"3"}, "T90"), spec_line(' ', {"4"}, "T70"),
                                   spec_line('L', {"1", "T"}, "1,2"), spec_line('T', {"1", "", "H", "", "1 2"}),
                                   spec_line('T', {"2", "", "H", "", "1 2"}), "E"};
  ASSERT_EQ(compile_tables(spec), 0);
  typed = {{"", "", "N"}, {"100"}, {"0"}};
  ASSERT_EQ(run(TABWEIGHT), 0) << testing::PrintToString(tab_shown);
  const TabweightState& s = tabweight_state();
  // The tight epsilon, with up to 200 rounds, keeps R's own stopping error well below the 1e-6
  // allowed in the comparison.
  write_file(dir.path() + "r.R",
             "suppressMessages(library(survey))\n"
             "d <- read.csv('" + dir.path() + "cases.csv')\n"
             "s <- svydesign(ids=~1, weights=~1, data=d)\n"
             "g <- data.frame(gender=c(1,2), Freq=c(147,153))\n"
             "a <- data.frame(age=c(1,2,3,4), Freq=c(60,80,90,70))\n"
             "r <- rake(s, list(~gender, ~age), list(g, a), control=list(maxit=200, epsilon=1e-12))\n"
             "w <- weights(r)\n"
             "for (k in seq_along(w)) cat(sprintf('%.17g', w[k]), '\\n')\n");
  ProcessResult r = run_program(kRscript, {dir.path() + "r.R"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  std::istringstream in(r.output);
  double w = 0, total = 0, men = 0;
  size_t k = 0;
  // R prints one weight per row of cases.csv, so the k-th number belongs to data[k]. The bound on
  // k guards that index.
  while (in >> w && k < data.size()) {
    const Case& c = data[k++];
    // A case's weight is the product of its two factors. Variables follow the W lines, gender then
    // age, and a code's position is first plus the code, so first itself lies just before code 1.
    double ours = s.positions[static_cast<size_t>(s.variables[0].first + c.gender)].factor *
                  s.positions[static_cast<size_t>(s.variables[1].first + c.age)].factor;
    EXPECT_NEAR(ours, w, 1e-6) << k;
    total += ours;
    if (c.gender == 1) men += ours;
  }
  // Fails if R printed fewer weights than there are cases, which would leave the rest uncompared.
  EXPECT_EQ(k, data.size());
  // These two sums check the factors against the targets themselves, whatever R returned.
  EXPECT_NEAR(total, 300, 1e-6);
  EXPECT_NEAR(men, 147, 1e-6);
  // TAB with the factors meets the targets.
  ASSERT_EQ(tab_all(), 0);
  ResultsSet set;
  ASSERT_EQ(results_read(dir.path() + "DEMOA.", 3, set), "");
  // Rows are 3 wide under H: cell 4 is row 1 of the first table, the men, and cell 10 is row 3 of
  // the second, age code 3.
  EXPECT_NEAR(set.tables[0][0].cells[1 * 3 + 1], 147, 1e-6);
  EXPECT_NEAR(set.tables[0][1].cells[3 * 3 + 1], 90, 1e-6);
}

TEST_F(Oracle, AnalyseStatisticsEqualPsppDescriptives) {
  // Both programs are needed: pspp writes the .spv file and pspp-output dumps its table.
  if (!installed(kPspp) || !installed(kPsppOutput)) GTEST_SKIP() << "pspp is not installed: the comparison is skipped";
  typed = {{"", "1", "", "9", "", "N"}};
  ASSERT_EQ(run(analyse_module), 0) << testing::PrintToString(tab_shown);
  const AnalysedQuestion& a = analyse_state().questions.at(0);
  write_file(dir.path() + "d.sps", "GET DATA /TYPE=TXT /FILE='" + dir.path() +
                                       "cases.csv' /ARRANGEMENT=DELIMITED /DELIMITERS=\",\" /FIRSTCASE=2 /VARIABLES=gender F1.0 "
                                       "age F1.0 c1 F1.0 c2 F1.0 c3 F1.0 c4 F1.0 region F1.0 hours F3.0 wt F5.2.\n"
                                       "DESCRIPTIVES /VARIABLES=hours /STATISTICS=MEAN STDDEV SEMEAN.\n");
  ASSERT_EQ(run_program(kPspp, {"-o", dir.path() + "d.spv", dir.path() + "d.sps"}).exit_code, 0);
  ProcessResult r = run_program(kPsppOutput, {"dump-light-table", dir.path() + "d.spv"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  // The light table's cells by index (column x 3 + row: the rows are the
  // variable and the two counts of valid and missing cases; the columns
  // N, mean, standard error and standard deviation), six digits each.
  std::map<int, double> x;
  std::istringstream in(r.output);
  std::string line;
  // Until an index has been seen, values are passed over.
  int index = -1;
  while (std::getline(in, line)) {
    // An index applies to the values after it until the next one. The 7 and the 4 below are the
    // lengths of the searched texts, so the number starts right behind them.
    if (size_t at = line.find("index: "); at != std::string::npos) index = std::atoi(line.c_str() + at + 7);
    if (size_t at = line.find(" x: "); at != std::string::npos && index >= 0) x[index] = std::atof(line.c_str() + at + 4);
  }
  // Checked with count first, since x[...] would insert a missing cell as zero and compare against
  // that. The four are row 0 of each column.
  ASSERT_TRUE(x.count(0) && x.count(3) && x.count(6) && x.count(9)) << r.output;
  EXPECT_EQ(a.n, static_cast<int32_t>(x[0]));
  // Rounding to six digits shifts a value by at most 5e-6 of itself: 30.1234 is within 0.00005,
  // and the bound allows 0.00015. The bound scales with the value, which must therefore be
  // positive, as it is for hours from 1 to 60.
  EXPECT_NEAR(a.mean, x[3], 5e-6 * x[3]);
  // PSPP's column order puts the standard error at 6, ahead of the standard deviation at 9.
  EXPECT_NEAR(a.se, x[6], 5e-6 * x[6]);
  EXPECT_NEAR(a.sd, x[9], 5e-6 * x[9]);
}

}  // namespace
}  // namespace zq::test
