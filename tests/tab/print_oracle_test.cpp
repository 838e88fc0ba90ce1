// Printed tables against outside statistics programs on the generated job
// of the oracle tests, to the printed decimals: counts and column
// percentages against PSPP CROSSTABS, means and standard deviations (with
// and without weights) against PSPP MEANS, the t-test row against R's
// t.test with equal variances, chi-square and its p against R's
// chisq.test, and the significance markers against R's prop.test. A test
// whose program is not installed says so and skips.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>

#include "tab/print/print_module.h"
#include "tests/support/pspp_crosstabs.h"
#include "tests/tab/oracle_fixture.h"
#include "tests/tab/print_fixture.h"

namespace zq::test {
namespace {

// A printed page's rows by their stub text: the cells, trimmed.
using Rows = std::map<std::string, std::vector<std::string>>;

std::string trim(const std::string& s) {
  size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

class PrintOracle : public Oracle {
 protected:
  void SetUp() override {
    Oracle::SetUp();
    write_file(dir.path() + "DEMOA.PCF", ":LAYOUT\nTABLE=Table =1,1\n");
  }
  // Prints the tables: each page's rows (a row printed twice, as a
  // percentage line under its counts, gets " %" after its label).
  std::vector<Rows> print(const std::vector<std::string>& lines) {
    EXPECT_EQ(compile_tables(lines), 0) << testing::PrintToString(shown);
    EXPECT_EQ(tab_all(), 0) << testing::PrintToString(tab_shown);
    EXPECT_EQ(print_tables(3), 1) << testing::PrintToString(tab_shown);
    std::vector<Rows> pages(1);
    std::istringstream in(read_file(print_text_path()));
    std::string line, last;
    while (std::getline(in, line)) {
      if (!line.empty() && line[0] == '\f') pages.emplace_back(), line.erase(0, 1);
      std::string label = trim(line.substr(0, 24));
      if (label.empty() && !last.empty()) label = last + " %";
      else last = label;
      std::vector<std::string> cells;
      for (size_t k = 24; k < line.size(); k += 8) cells.push_back(trim(line.substr(k, 8)));
      if (!pages.back().count(label)) pages.back()[label] = cells;
    }
    return pages;
  }
  std::string rscript(const std::string& body) {
    write_file(dir.path() + "o.R", "d <- read.csv('" + dir.path() + "cases.csv')\n" + body);
    ProcessResult r = run_program(kRscript, {dir.path() + "o.R"});
    EXPECT_EQ(r.exit_code, 0) << r.output;
    return r.output;
  }
  static std::string fixed(double v, int decimals) {
    char b[64];
    std::snprintf(b, sizeof b, "%.*f", decimals, v);
    return b;
  }
};

const char* const kAges[] = {"A", "B", "C", "D"};

TEST_F(PrintOracle, CountsAndColumnPercentagesEqualCrosstabs) {
  if (!installed(kPspp)) GTEST_SKIP() << "pspp is not installed: the comparison is skipped";
  auto pages = print({spec_line('T', {"1", "", "2"}), spec_line('P', {"1"}, "2/1,13"), "E"});
  auto tables = pspp_crosstabs(pspp("CROSSTABS /TABLES=age BY gender /CELLS=COUNT COLUMN.\n"));
  auto& cells = tables["age × gender"];
  ASSERT_FALSE(cells.empty());
  for (int g = 1; g <= 2; ++g) {
    double column = 0;
    for (int a = 1; a <= 4; ++a) column += cells[{a, g}];
    for (int a = 1; a <= 4; ++a) {
      const std::vector<std::string>& count = pages[0][kAges[a - 1]];
      const std::vector<std::string>& percent = pages[0][std::string(kAges[a - 1]) + " %"];
      ASSERT_GT(count.size(), static_cast<size_t>(g));
      EXPECT_EQ(count[static_cast<size_t>(g)], fixed(cells[{a, g}], 0)) << a << " " << g;
      EXPECT_EQ(percent[static_cast<size_t>(g)], fixed(cells[{a, g}] * 100 / column, 1) + "%") << a << " " << g;
    }
  }
}

TEST_F(PrintOracle, MeansAndDeviationsEqualPsppMeansWithAndWithoutWeights) {
  if (!installed(kPspp)) GTEST_SKIP() << "pspp is not installed: the comparison is skipped";
  auto pages = print({spec_line('T', {"1", "", "2"}), spec_line('T', {"1", "", "2", "", "", "", "6"}),
                      spec_line('P', {"1", "", "2"}, "21/6=Mean,25/6=SD"), "E"});
  ASSERT_EQ(pages.size(), 2u);
  std::string out = pspp("FORMATS age (F14.10).\nMEANS TABLES=age BY gender /CELLS=MEAN STDDEV.\n"
                         "WEIGHT BY wt.\nMEANS TABLES=age BY gender /CELLS=MEAN STDDEV.\n");
  // The report lines "g,mean,sd" of both runs, in order.
  std::vector<std::vector<double>> report;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    double g = 0, mean = 0, sd = 0;
    if (std::sscanf(line.c_str(), "%lf,%lf,%lf", &g, &mean, &sd) == 3 && (g == 1 || g == 2)) report.push_back({g, mean, sd});
  }
  ASSERT_EQ(report.size(), 4u) << out;
  for (size_t k = 0; k < 4; ++k) {
    const Rows& page = pages[k / 2];
    size_t column = static_cast<size_t>(report[k][0]);
    EXPECT_EQ(page.at("Mean")[column], fixed(report[k][1], 6)) << (k < 2 ? "unweighted" : "weighted");
    EXPECT_EQ(page.at("SD")[column], fixed(report[k][2], 6)) << (k < 2 ? "unweighted" : "weighted");
  }
}

TEST_F(PrintOracle, TheTTestRowIsOneLessRsP) {
  if (!installed(kRscript)) GTEST_SKIP() << "Rscript is not installed: the comparison is skipped";
  auto pages = print({spec_line('T', {"1", "", "2"}), spec_line('P', {"1"}, "30/6=T,30/6/1=t"), "E"});
  std::string r = rscript("x <- t.test(d$age[d$gender == 1], d$age[d$gender == 2], var.equal = TRUE)\n"
                          "cat(sprintf('%.17g %.17g', 1 - x$p.value, x$statistic))\n");
  double within = 0, t = 0;
  ASSERT_EQ(std::sscanf(r.c_str(), "%lf %lf", &within, &t), 2) << r;
  EXPECT_EQ(pages[0].at("T")[1], "*") << "the men are the reference";
  EXPECT_EQ(pages[0].at("T")[2], fixed(within, 6));
  // t is the reference's mean less the column's.
  EXPECT_EQ(pages[0].at("t")[2], fixed(t, 6));
}

TEST_F(PrintOracle, ChiSquareEqualsRsPearsonTest) {
  if (!installed(kRscript)) GTEST_SKIP() << "Rscript is not installed: the comparison is skipped";
  auto pages = print({spec_line('T', {"4", "", "2"}), spec_line('P', {"1"}, "28/6=P,29=DF,27/4=Part"), "E"});
  std::string r = rscript("x <- chisq.test(table(d$age, d$region), correct = FALSE)\n"
                          "e <- x$expected; o <- x$observed\n"
                          "cat(sprintf('%.17g %d %.17g', x$p.value, x$parameter, sum((o[,1] - e[,1])^2 / e[,1])))\n");
  double p = 0, part = 0;
  int df = 0;
  ASSERT_EQ(std::sscanf(r.c_str(), "%lf %d %lf", &p, &df, &part), 3) << r;
  EXPECT_EQ(pages[0].at("P")[3], fixed(p, 6)) << "under the last region";
  EXPECT_EQ(pages[0].at("DF")[3], std::to_string(df));
  EXPECT_EQ(pages[0].at("Part")[1], fixed(part, 4));
}

TEST_F(PrintOracle, MarkersAgreeWithRsProportionTest) {
  if (!installed(kRscript)) GTEST_SKIP() << "Rscript is not installed: the comparison is skipped";
  // The levels lowered (an H 98 6 record before its table), so that
  // independent answers give markers too.
  auto pages = print({spec_line('H', {"98", "", "6"}, "0,0,0,1.0,0.5,0.25"), spec_line('T', {"4", "", "2"}),
                      p_line("1", "", "8"), "E"});
  // For each age and region: z squared of the region against the rest,
  // with the sign of the difference.
  std::string r = rscript("t <- table(d$age, d$region); n <- colSums(t); N <- sum(t)\n"
                          "for (a in 1:4) for (c in 1:3) { A <- sum(t[a,]); x <- t[a,c]\n"
                          "  s <- prop.test(c(x, A - x), c(n[c], N - n[c]), correct = FALSE)$statistic\n"
                          "  cat(a, c, sprintf('%.17g', sign(x / n[c] - (A - x) / (N - n[c])) * sqrt(s)), '\\n') }\n");
  std::istringstream in(r);
  int a = 0, c = 0, checked = 0, marked = 0;
  double z = 0;
  const char* const markers[] = {"", "+", "++", "+++", "-", "--", "---"};
  while (in >> a >> c >> z) {
    double az = std::fabs(z);
    int level = az >= 1.0 ? 3 : az >= 0.5 ? 2 : az >= 0.25 ? 1 : 0;
    marked += level > 0;
    if (level > 0 && z < 0) level += 3;
    const std::vector<std::string>& line = pages[0].at(std::string(kAges[a - 1]) + " %");
    std::string printed = static_cast<size_t>(c) < line.size() ? line[static_cast<size_t>(c)] : std::string();
    EXPECT_EQ(printed, markers[level]) << "age " << a << " region " << c << " z " << z;
    ++checked;
  }
  EXPECT_EQ(checked, 12);
  EXPECT_GT(marked, 3) << "the comparison saw markers";
}

}  // namespace
}  // namespace zq::test
