// TAB: cases of the job's data file counted into the tables of a compiled
// table specification, and the results files written.
#include <gtest/gtest.h>

#include <unistd.h>

#include "casedata/inv/invfile.h"
#include "casedata/qdt/qdt.h"
#include "casedata/seq/seqfile.h"
#include "shell/core/setting_names.h"
#include "shell/core/settings.h"
#include "tab/engine/results.h"
#include "tab/engine/tabcase.h"
#include "tab/engine/tabrun.h"
#include "tab/engine/tabsource.h"
#include "tests/support/results_dump.h"
#include "tests/support/run_process.h"
#include "tests/tab/tab_fixture.h"

namespace zq::test {
namespace {

// Each case: gender, age, channels, region, hours.
const std::vector<std::vector<std::string>> kCases = {
    {"1", "1", "1,3", "1", "10"},
    {"2", "2", "2", "2", "20"},
    {"1", "3", "1,2,4", "3", "30"},
    {"1", "4", "", "1", "40"},
};

class Tab : public TabJob {
 protected:
  std::string range, filter;
  long stop_at = 0;
  int dialogs = 0;

  void SetUp() override {
    TabJob::SetUp();
    tab_hooks().dialog = [](int, std::vector<std::string>& v) {
      Tab* t = static_cast<Tab*>(tab_self());
      if (++t->dialogs > 1) return false;  // a second ask: the person gives up
      v[0] = t->range;
      v[1] = t->filter;
      return true;
    };
    tab_hooks().break_key = [](long n) { return static_cast<Tab*>(tab_self())->stop_at == n; };
  }

  bool written = false;

  void write_cases(const std::vector<std::vector<std::string>>& cases) {
    if (written) return;
    written = true;
    QdtHandle& h = qdt_state().job_files[0];
    qdt_state().engine.result = -1;
    for (size_t k = 0; k < cases.size(); ++k) {
      h.current_case = static_cast<int32_t>(k + 1);
      std::vector<std::string> a{""};
      for (const std::string& t : cases[k]) a.push_back(t + "^");
      ASSERT_EQ(qdt_write_case(h, 0, static_cast<int>(cases[k].size()), a), 0);
    }
  }
  // The same cases as a text case file and as an inverted file.
  void write_seq(const std::vector<std::vector<std::string>>& cases, const std::string& name = "DEMO") {
    std::string text = "1/5\n";
    for (size_t k = 0; k < cases.size(); ++k) {
      std::vector<std::string> a{""};
      for (const std::string& t : cases[k]) a.push_back(t + "^");
      text += seq_case_lines(static_cast<long>(k + 1), {0}, a, {1, 2, 3, 4, 5});
    }
    write_file(dir.path() + name + ".SEQ", text);
  }
  void write_inv(const std::vector<std::vector<std::string>>& cases) {
    QdtHandle& h = qdt_state().job_files[1];
    ASSERT_EQ(qdt_open_file(h, dir.path() + "DEMO.INV", 0, kQdtPlain), 1);
    InvFile f;
    inv_create(f, h, 6);
    for (const auto& c : cases)
      for (size_t q = 0; q < c.size(); ++q) ASSERT_TRUE(InvertAddAnswer(f, static_cast<int>(q + 1), c[q]));
    inv_chains_flush(f);
  }
  // Compiles the tables, writes the cases and runs TAB (or TABSEQ or
  // TABINV): its result.
  int tab(const std::vector<std::string>& lines, const std::vector<std::vector<std::string>>& cases = kCases,
          int mode = kTabFromQdt) {
    EXPECT_EQ(valtab(lines), 0) << testing::PrintToString(shown);
    if (!open_for_tab()) return -99;
    write_cases(cases);
    if (mode == kTabFromSeq) write_seq(cases);
    if (mode == kTabFromInv) write_inv(cases);
    tab_shown.clear();
    dialogs = 0;
    return tab_run(mode);
  }
  bool was_shown(int msg) const { return std::find(tab_shown.begin(), tab_shown.end(), msg) != tab_shown.end(); }
  std::string base() const { return dir.path() + "DEMOA."; }
  std::string dump() { return results_dump(results_base()); }
};

TEST_F(Tab, CountsSingleAndMultiCodedAnswers) {
  ASSERT_EQ(tab({t_line("1", "", "H"), t_line("3", "", "1"), "E"}), 0) << testing::PrintToString(tab_shown);
  EXPECT_EQ(results_base(), base());
  EXPECT_EQ(dump(),
            "file 1: tables 0 + 2\n"
            "table 1: across 1 down 6 kind ' ' rows 4 cols 3\n"
            "  row 0: 0 0 0\n"
            "  row 1: 0 3 0\n"
            "  row 2: 0 1 0\n"
            "  row 3: 0 0 0\n"
            "table 2: across 3 down 1 kind ' ' rows 6 cols 4\n"
            "  row 0: 0 0 0 0\n"
            "  row 1: 0 2 0 0\n"
            "  row 2: 0 1 1 0\n"
            "  row 3: 0 1 0 0\n"
            "  row 4: 0 1 0 0\n"
            "  row 5: 0 0 0 0\n");
}

TEST_F(Tab, WeightsFiltersAndTheGlobalFilter) {
  ASSERT_EQ(tab({spec_line('F', {}, "4(1~2)"),
                 spec_line('W', {"1"}, "1.0"), spec_line(' ', {"1"}, "2.0"), spec_line(' ', {"2"}, "0.5"),
                 t_line("2", "", "H", "", "", "1"),
                 t_line("2", "", "H", "1(1)"),
                 "E"}),
            0)
      << testing::PrintToString(tab_shown);
  // Region 1 or 2: cases 1, 2 and 4. Table 1 weighs men 2 and women 0.5;
  // table 2 counts only the men among them.
  std::string d = dump();
  EXPECT_NE(d.find("table 1: across 2 down 6 kind ' ' rows 6 cols 3\n  row 0: 0 0 0\n  row 1: 0 2 0\n  row 2: 0 0.5 0\n"
                   "  row 3: 0 0 0\n  row 4: 0 2 0\n"),
            std::string::npos)
      << d;
  EXPECT_NE(d.find("table 2: across 2 down 6 kind ' ' rows 6 cols 3\n  row 0: 0 0 0\n  row 1: 0 1 0\n  row 2: 0 0 0\n"
                   "  row 3: 0 0 0\n  row 4: 0 1 0\n"),
            std::string::npos)
      << d;
}

TEST_F(Tab, FiltersAndWeightsOnQuestionsNoTableCrosses) {
  // The tables cross questions 1 and 2; their filters and weight name
  // question 5, read although no table crosses it. Tables that share a
  // filter or a weight take one result of it; another filter is its own.
  ASSERT_EQ(tab({t_line("1", "", "H", "5(30~40)", "", "", "5"), t_line("2", "", "H", "5(30~40)"),
                 t_line("1", "", "H", "5(10)", "", "", "5"), "E"}),
            0)
      << testing::PrintToString(tab_shown);
  std::string d = dump();
  EXPECT_NE(d.find("table 1: across 1 down 6 kind ' ' rows 4 cols 3\n  row 0: 0 0 0\n  row 1: 0 70 0\n  row 2: 0 0 0\n"),
            std::string::npos)
      << d;
  EXPECT_NE(d.find("table 2: across 2 down 6 kind ' ' rows 6 cols 3\n  row 0: 0 0 0\n  row 1: 0 0 0\n  row 2: 0 0 0\n"
                   "  row 3: 0 1 0\n  row 4: 0 1 0\n"),
            std::string::npos)
      << d;
  EXPECT_NE(d.find("table 3: across 1 down 6 kind ' ' rows 4 cols 3\n  row 0: 0 0 0\n  row 1: 0 10 0\n  row 2: 0 0 0\n"),
            std::string::npos)
      << d;
}

TEST_F(Tab, QuantitiesAndStatistics) {
  // Channels with quantities; the statistics entries A (cases) and C (the
  // weight) once per case, in the columns behind the codes.
  std::vector<std::vector<std::string>> cases = {{"1", "1", "3*2.5X", "1", "5"}, {"1", "1", "1,3", "1", "5"}};
  ASSERT_EQ(tab({t_line("3", "", "1", "", "AC"), "E"}, cases), 0) << testing::PrintToString(tab_shown);
  std::string d = dump();
  // rows: 4 codes + 2; cols: 2 codes + 2 + 2 entries.
  EXPECT_NE(d.find("table 1: across 3 down 1 kind ' ' rows 6 cols 6\n"
                   "  row 0: 0 0 0 0 0 0\n"
                   "  row 1: 0 1 0 0 1 1\n"
                   "  row 2: 0 0 0 0 0 0\n"
                   "  row 3: 0 3.5 0 0 2 2\n"),
            std::string::npos)
      << d;
}

// Statistics entries of multi-coded answers: each entry's cell once a
// case, for the first case (when the table is set up) as for the next.
TEST_F(Tab, StatisticsOfMultiCodedAnswersOnceACase) {
  const std::vector<std::vector<std::string>> cases = {{"1", "1", "1,3", "1", "5"}, {"2", "2", "1,3", "2", "7"}};
  ASSERT_EQ(tab({t_line("3", "", "3", "", "AG"), t_line("3", "", "3", "", "AC", "", "5"), "E"}, cases), 0)
      << testing::PrintToString(tab_shown);
  std::string d = dump();
  std::string zero7 = "0 0 0 0 0 0 0\n", zero8 = "0 0 0 0 0 0 0 0\n";
  EXPECT_NE(d.find("table 1: across 3 down 3 kind ' ' rows 7 cols 7\n  row 0: " + zero7 + "  row 1: 0 2 0 2 0 0 2\n"
                   "  row 2: " + zero7 + "  row 3: 0 2 0 2 0 0 2\n  row 4: " + zero7 + "  row 5: " + zero7 +
                   "  row 6: 0 2 0 2 0 0 2\n"),
            std::string::npos)
      << d;
  EXPECT_NE(d.find("table 2: across 3 down 3 kind ' ' rows 6 cols 8\n  row 0: " + zero8 + "  row 1: 0 12 0 12 0 0 2 12\n"
                   "  row 2: " + zero8 + "  row 3: 0 12 0 12 0 0 2 12\n"),
            std::string::npos)
      << d;
}

// A plain table's statistics entries are counted from its answers'
// distinct positions; a table of kind I without quantities counts the
// same cells pair by pair. Across and down entries, with and without Z
// (which decides the entry whose value a crossing takes), multi-coded
// answers with a code given twice, an empty answer and a code outside
// its axis: the two kinds' cells are the same.
TEST_F(Tab, StatisticsOfDistinctPositionsEqualThoseOfEveryPair) {
  const std::vector<std::vector<std::string>> cases = {
      {"1", "1", "1,3", "1", "5"},   {"2", "2", "2,2,4", "2", "7"}, {"1", "3", "", "3", "2"},
      {"2", "4", "4,1,4", "1", "3"}, {"1", "1", "1,9", "2", "11"}, {"2", "2", "3", "3", "1"}};
  const char* const lists[] = {"AC", "GA", "AZGH", "GZAC", "CMHZ", "BHAG", "HZGZACZ"};
  std::vector<std::string> lines;
  for (const char* l : lists)
    for (const char* kind : {"", "I"}) {
      lines.push_back(t_line("3", kind, "3", "", l, "", "5"));
      lines.push_back(t_line("3", kind, "1", "", l));
    }
  lines.push_back("E");
  ASSERT_EQ(tab(lines, cases), 0) << testing::PrintToString(tab_shown);
  const std::string d = dump();
  // The rows of table n.
  auto rows_of = [&](int n) {
    size_t at = d.find("table " + std::to_string(n) + ": ");
    if (at == std::string::npos) return std::string();
    at = d.find('\n', at);
    size_t end = d.find("table ", at);
    return d.substr(at, end == std::string::npos ? std::string::npos : end - at);
  };
  for (size_t k = 0; k < std::size(lists); ++k)
    for (int t = 1; t <= 2; ++t) {
      int plain = static_cast<int>(4 * k) + t, pairs = plain + 2;
      std::string a = rows_of(plain);
      ASSERT_FALSE(a.empty()) << d;
      EXPECT_EQ(a, rows_of(pairs)) << lists[k] << " table " << plain << "\n" << d;
    }
}

// Plain tables in turn that share a filter, a weight and an across
// question are counted as one run: each counts as it does alone, beside
// tables of another across question. The runs are broken by a weight,
// a filter, statistics entries and the across question; a code outside
// its axis is said for its own table.
TEST_F(Tab, TablesInARunCountAsTheyDoAlone) {
  const std::vector<std::vector<std::string>> cases = {
      {"1", "1", "1,3", "1", "5"}, {"2", "2", "2,4", "2", "7"}, {"1", "3", "", "3", "2"},
      {"2", "4", "4,1", "1", "3"}, {"1", "7", "3", "2", "11"}, {"2", "2", "3", "3", "1"}};
  const std::vector<std::string> run = {
      t_line("3", "", "1", "1(1)"),      t_line("3", "", "2", "1(1)"),      t_line("3", "", "4", "1(1)"),
      t_line("3", "", "4", "1(1)", "", "", "5"), t_line("3", "", "2", "1(1)", "", "", "5"),
      t_line("3", "", "1"),              t_line("3", "", "2", "", "AC"),    t_line("3", "", "4"),
      t_line("2", "", "1"),              t_line("2", "", "4"),              t_line("3", "", "1", "2(1~2)")};
  auto rows = [](const std::string& d, int n) {
    size_t at = d.find("table " + std::to_string(n) + ": ");
    if (at == std::string::npos) return std::string();
    size_t end = d.find("table ", at + 1);
    return d.substr(at, end == std::string::npos ? std::string::npos : end - at).substr(d.find(" kind", at) - at);
  };
  std::vector<std::string> lines = run;
  lines.push_back("E");
  ASSERT_EQ(tab(lines, cases), 0) << testing::PrintToString(tab_shown);
  const std::string together = dump();
  EXPECT_TRUE(was_shown(817)) << testing::PrintToString(tab_shown);  // code 7 of question 2
  // Each table apart from the next by a table of question 4 across.
  lines.clear();
  for (const std::string& l : run) {
    lines.push_back(l);
    lines.push_back(t_line("4", "", "1"));
  }
  lines.push_back("E");
  ASSERT_EQ(tab(lines, cases), 0) << testing::PrintToString(tab_shown);
  const std::string apart = dump();
  for (size_t k = 0; k < run.size(); ++k) {
    std::string mine = rows(together, static_cast<int>(k) + 1);
    ASSERT_FALSE(mine.empty()) << together;
    EXPECT_EQ(mine, rows(apart, static_cast<int>(2 * k) + 1)) << "table " << k + 1 << "\n" << together << apart;
  }
}

// The entries D and F take their values in the walk's second run, over
// the cases that pass the table's filter (the men), A in the first: each
// once a case in its own column, D the case, F its weight (hours).
TEST_F(Tab, SecondRunEntriesCountTheCasesOfTheFilter) {
  ASSERT_EQ(tab({t_line("2", "", "1", "1(1)", "ADF", "", "5"), "E"}), 0) << testing::PrintToString(tab_shown);
  std::string d = dump();
  EXPECT_NE(d.find("table 1: across 2 down 1 kind ' ' rows 6 cols 7\n  row 0: 0 0 0 0 0 0 0\n"
                   "  row 1: 0 10 0 0 1 1 10\n  row 2: 0 0 0 0 0 0 0\n  row 3: 0 30 0 0 1 1 30\n"
                   "  row 4: 0 40 0 0 1 1 40\n  row 5: 0 0 0 0 0 0 0\n"),
            std::string::npos)
      << d;
}

// The extreme values c and r keep the table's value (hours) behind the
// codes of their axis: never over a count, never outside the table.
TEST_F(Tab, ExtremeValuesBehindTheCodesLeaveTheCountsAlone) {
  ASSERT_EQ(tab({t_line("2", "", "1", "", "", "", "5"), t_line("2", "", "1", "", "", "", "5", "c"),
                 t_line("2", "", "1", "", "", "", "5", "r"), "E"}),
            0)
      << testing::PrintToString(tab_shown);
  std::string counts = "  row 0: 0 0 0 0\n  row 1: 0 10 0 0\n  row 2: 0 0 20 0\n  row 3: 0 30 0 0\n";
  std::string d = dump();
  EXPECT_NE(d.find("table 1: across 2 down 1 kind ' ' rows 6 cols 4\n" + counts +
                   "  row 4: 0 40 0 0\n  row 5: 0 0 0 0\n"),
            std::string::npos)
      << d;
  // c: the highest value of the last age code in the row behind it.
  EXPECT_NE(d.find("table 2: across 2 down 1 kind ' ' rows 6 cols 4\n" + counts +
                   "  row 4: 0 40 0 0\n  row 5: 0 40 0 0\n"),
            std::string::npos)
      << d;
  // r: the highest value of the last gender code in the column behind it.
  EXPECT_NE(d.find("table 3: across 2 down 1 kind ' ' rows 6 cols 4\n  row 0: 0 0 0 0\n  row 1: 0 10 0 0\n"
                   "  row 2: 0 0 20 20\n  row 3: 0 30 0 0\n  row 4: 0 40 0 0\n  row 5: 0 0 0 0\n"),
            std::string::npos)
      << d;
}

// The extreme values C, U and R keep the table's value in the rows (or
// columns) of the axis's last two codes, which the analyst keeps for them:
// C the highest in the last code's row and the lowest in the row before,
// U the highest alone with the value left out of the weight, R the same
// as C in the down question's last two columns. A case whose value is 0
// (no hours given) keeps no extreme.
TEST_F(Tab, ExtremeValuesInTheLastCodesOfTheirAxis) {
  // Gender, age, channels, region (all North), hours.
  const std::vector<std::vector<std::string>> cases = {
      {"1", "1", "1", "1", "10"}, {"2", "2", "2", "1", "20"}, {"1", "3", "3", "1", "30"},
      {"1", "4", "", "1", "40"},  {"2", "1", "", "1", ""},
  };
  ASSERT_EQ(tab({t_line("4", "", "1", "", "", "", "5", "C"), t_line("4", "", "1", "", "", "", "5", "U"),
                 t_line("1", "", "4", "", "", "", "5", "R"), "E"},
                cases),
            0)
      << testing::PrintToString(tab_shown);
  struct Want {
    const char* what;
    std::string table;
  } wants[] = {
      // Counts weighted by hours in row 1; East (3) the highest, South (2)
      // the lowest of each gender's hours.
      {"C", "table 1: across 4 down 1 kind ' ' rows 5 cols 4\n  row 0: 0 0 0 0\n  row 1: 0 80 20 0\n"
            "  row 2: 0 10 20 0\n  row 3: 0 40 20 0\n  row 4: 0 0 0 0\n"},
      // The weight without the value: cases counted; no lowest.
      {"U", "table 2: across 4 down 1 kind ' ' rows 5 cols 4\n  row 0: 0 0 0 0\n  row 1: 0 3 2 0\n"
            "  row 2: 0 0 0 0\n  row 3: 0 40 20 0\n  row 4: 0 0 0 0\n"},
      // Column 3 (East) the highest, column 2 (South) the lowest of a row.
      {"R", "table 3: across 1 down 4 kind ' ' rows 4 cols 5\n  row 0: 0 0 0 0 0\n  row 1: 0 80 10 40 0\n"
            "  row 2: 0 20 20 20 0\n  row 3: 0 0 0 0 0\n"},
  };
  std::string d = dump();
  for (const Want& w : wants) EXPECT_NE(d.find(w.table), std::string::npos) << w.what << "\n" << d;
}

// A bitmap table counts a cell at most once for a case, whatever the
// answer repeats; the next case counts it again.
TEST_F(Tab, BitmapTablesCountACellOnceACase) {
  const std::vector<std::vector<std::string>> cases = {{"1", "1", "1,1,3", "1", "10"}, {"1", "2", "1", "2", "20"}};
  ASSERT_EQ(tab({t_line("3", "", "1"), t_line("3", "@", "1"), t_line("3", "A", "1"), "E"}, cases), 0)
      << testing::PrintToString(tab_shown);
  std::string d = dump();
  EXPECT_NE(d.find("table 1: across 3 down 1 kind ' ' rows 6 cols 4\n  row 0: 0 0 0 0\n  row 1: 0 3 0 0\n"
                   "  row 2: 0 0 0 0\n  row 3: 0 1 0 0\n"),
            std::string::npos)
      << d;
  for (const char* kind : {"2: across 3 down 1 kind '@'", "3: across 3 down 1 kind 'A'"})
    EXPECT_NE(d.find(std::string("table ") + kind + " rows 6 cols 4\n  row 0: 0 0 0 0\n  row 1: 0 2 0 0\n"
                     "  row 2: 0 0 0 0\n  row 3: 0 1 0 0\n"),
              std::string::npos)
        << kind << "\n" << d;
}

// The case weight F x P x V: F the factor of the gender's code, P the
// region's value, V the hours (the two through label 1: "L" and the
// label's number in the field's other two columns); an item "code W n m"
// takes the factor of code m in the factors of question n. With U the
// weight leaves V out and V is kept as the highest value in the last
// channel's row.
TEST_F(Tab, TheCaseWeightAndTheFactorsOfItems) {
  const std::vector<std::vector<std::string>> cases = {{"1", "1", "1W1 1,3W1 2", "2", "10"},
                                                       {"2", "2", "2", "3", "4"}};
  std::vector<std::string> spec = {spec_line('L', {"1"}, "4 5"), spec_line('W', {"1"}, "1.0"),
                                   spec_line(' ', {"1"}, "2.0"), spec_line(' ', {"2"}, "0.5"),
                                   t_line("3", "", "1", "", "", "1", "L01"), t_line("3", "", "1", "", "", "1", "L01", "U"),
                                   "E"};
  ASSERT_EQ(tab(spec, cases), 0) << testing::PrintToString(tab_shown);
  std::string d = dump();
  // Case 1: W = 2 x 2 x 10 = 40, channel 1 by 2 and channel 3 by 0.5; case
  // 2: W = 0.5 x 3 x 4 = 6.
  EXPECT_NE(d.find("table 1: across 3 down 1 kind ' ' rows 6 cols 4\n  row 0: 0 0 0 0\n  row 1: 0 80 0 0\n"
                   "  row 2: 0 0 6 0\n  row 3: 0 20 0 0\n  row 4: 0 0 0 0\n"),
            std::string::npos)
      << d;
  // U: W = 4 and 1.5.
  EXPECT_NE(d.find("table 2: across 3 down 1 kind ' ' rows 6 cols 4\n  row 0: 0 0 0 0\n  row 1: 0 8 0 0\n"
                   "  row 2: 0 0 1.5 0\n  row 3: 0 2 0 0\n  row 4: 0 10 4 0\n"),
            std::string::npos)
      << d;
}

TEST_F(Tab, PassesByTheTablesPerPassLimit) {
  set_setting_number(kLayerInstall, kSettingTablesPerPass.n, 2);
  ASSERT_EQ(tab({t_line("1", "", "H"), t_line("2", "", "H"), t_line("4", "", "H"), "E"}), 0)
      << testing::PrintToString(tab_shown);
  for (const char* ext : {"Y0", "Y1", "Y2", "Y3"}) EXPECT_EQ(access((base() + ext).c_str(), F_OK), 0) << ext;
  ResultsSet set;
  ASSERT_EQ(results_read(results_base(), 3, set), "");
  EXPECT_EQ(set.files, (std::vector<std::pair<int, int>>{{0, 1}, {1, 1}, {2, 1}}));
  EXPECT_EQ(set.questions, 5);
}

// The pass limit: the tables that would need a further pass are not
// tabulated, message 840 says so with the limit, and the passes made are
// written and listed as the whole results set.
TEST_F(Tab, ThePassLimitLeavesTheLastTablesOut) {
  set_setting_number(kLayerInstall, kSettingTablesPerPass.n, 2);
  set_setting_number(kLayerInstall, kSettingPassLimit.n, 2);
  static std::vector<long> limits;
  limits.clear();
  tab_hooks().answer = [](int msg, const std::vector<TabArg>& args) {
    if (msg == 840) limits.push_back(args.at(0).number);
    return -1;
  };
  ASSERT_EQ(tab({t_line("1", "", "H"), t_line("2", "", "H"), t_line("4", "", "H"), "E"}), 0);
  EXPECT_EQ(limits, std::vector<long>{2});
  for (const char* ext : {"Y0", "Y1", "Y2"}) EXPECT_EQ(access((base() + ext).c_str(), F_OK), 0) << ext;
  EXPECT_NE(access((base() + "Y3").c_str(), F_OK), 0);
  ResultsSet set;
  ASSERT_EQ(results_read(results_base(), 3, set), "");
  EXPECT_EQ(set.files, (std::vector<std::pair<int, int>>{{0, 1}, {1, 1}}));
  EXPECT_EQ(dump().find("across 4"), std::string::npos) << dump();
  // Without a person the message is printed and the run goes on.
  auto r = run_in_child([this] {
    tab_hooks().answer = nullptr;
    return tab({t_line("1", "", "H"), t_line("2", "", "H"), t_line("4", "", "H"), "E"});
  });
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find(" The tables need more than 2 passes: the tables after\n the last pass are not tabulated."),
            std::string::npos)
      << r.output;
}

TEST_F(Tab, AStoppedRunWritesNoResults) {
  stop_at = 3;
  EXPECT_LT(tab({t_line("1", "", "H"), "E"}), 0);
  EXPECT_NE(access((base() + "Y0").c_str(), F_OK), 0);
  EXPECT_NE(access((base() + "Y1").c_str(), F_OK), 0);
  EXPECT_NE(std::find(tab_shown.begin(), tab_shown.end(), 5625), tab_shown.end());
}

TEST_F(Tab, RangesAndTheCaseCounter) {
  range = "1/2,2/3";
  // Question 0 is the counter within a range: 1, 2 then 1, 2.
  ASSERT_EQ(tab({t_line("1", "", "H", "0(2)"), "E"}), 0) << testing::PrintToString(tab_shown);
  EXPECT_NE(std::find(tab_shown.begin(), tab_shown.end(), 5623), tab_shown.end());
  std::string d = dump();
  // Counter 2: case 2 (woman) and case 3 (man).
  EXPECT_NE(d.find("  row 1: 0 1 0\n  row 2: 0 1 0\n"), std::string::npos) << d;
  range = "3/2";
  EXPECT_LT(tab({t_line("1", "", "H"), "E"}), 0);
  EXPECT_NE(std::find(tab_shown.begin(), tab_shown.end(), 113), tab_shown.end());
}

TEST_F(Tab, ATableTooLargeAloneIsDropped) {
  set_setting_number(kLayerInstall, kSettingTabMemoryBudget.n, 100);
  EXPECT_LT(tab({t_line("3", "", "1"), "E"}), 0);
  EXPECT_NE(std::find(tab_shown.begin(), tab_shown.end(), 825), tab_shown.end());
  EXPECT_NE(std::find(tab_shown.begin(), tab_shown.end(), 5604), tab_shown.end());
}

// The three sources give the same counts: the case data file, the text
// case file and the inverted file.
TEST_F(Tab, TheThreeSourcesCountAlike) {
  std::vector<std::string> spec = {t_line("1", "", "H"), t_line("3", "", "2", "4(1~2)"), "E"};
  ASSERT_EQ(tab(spec), 0) << testing::PrintToString(tab_shown);
  std::string from_qdt = dump();
  for (int mode : {kTabFromSeq, kTabFromInv}) {
    ASSERT_EQ(tab(spec, kCases, mode), 0) << mode << testing::PrintToString(tab_shown);
    EXPECT_EQ(dump(), from_qdt) << mode;
  }
}

TEST_F(Tab, TextCaseFilesByRangeAndDamaged) {
  range = "2/3";
  ASSERT_EQ(tab({t_line("1", "", "H"), "E"}, kCases, kTabFromSeq), 0) << testing::PrintToString(tab_shown);
  EXPECT_NE(dump().find("  row 1: 0 1 0\n  row 2: 0 1 0\n"), std::string::npos) << dump();
  // Cut inside its last case: said with the line, and nothing written.
  range.clear();
  std::string text = read_file(dir.path() + "DEMO.SEQ");
  write_file(dir.path() + "DEMO.SEQ", text.substr(0, text.size() - 6));
  tab_shown.clear();
  dialogs = 0;
  EXPECT_LT(tab_run(kTabFromSeq), 0);
  EXPECT_TRUE(was_shown(5632)) << testing::PrintToString(tab_shown);
  EXPECT_NE(access((base() + "Y0").c_str(), F_OK), 0);
}

// A job list file: a filter for the next data file, that file's ranges,
// comments with and without a ':', and line kinds in either case.
TEST_F(Tab, AJobListCountsEachDataFileWithItsRangesAndFilter) {
  set_setting_number(kLayerInstall, kSettingJobListSource.n, 1);
  write_seq({{"2", "1", "1", "1", "5"}, {"2", "2", "2", "2", "6"}, {"1", "3", "3", "3", "7"}}, "MORE");
  write_file(dir.path() + "TWO.INC",
             "* the men among the first three cases, then every case of MORE\n"
             "G: 1(1)\nJ: DEMO\nc: 1/3\n\n*: a comment with a colon\nj: MORE\n");
  range = "TWO";
  ASSERT_EQ(tab({t_line("1", "", "H"), "E"}, kCases, kTabFromSeq), 0) << testing::PrintToString(tab_shown);
  // DEMO: cases 1 and 3 (men); MORE: one man, two women.
  EXPECT_NE(dump().find("  row 1: 0 3 0\n  row 2: 0 2 0\n"), std::string::npos) << dump();
  // The files are read from the last of the list to the first.
  EXPECT_EQ(tab_case_state().data_file, "DEMO");
}

TEST_F(Tab, AFaultyJobListIsSaidWithItsLineAndCountsNothing) {
  set_setting_number(kLayerInstall, kSettingJobListSource.n, 1);
  static long fault_kind = 0, fault_line = 0;
  static int (*taken)(int, const std::vector<TabArg>&) = nullptr;
  taken = tab_hooks().answer;
  tab_hooks().answer = [](int msg, const std::vector<TabArg>& args) {
    taken(msg, args);
    if (msg == 5621 && args.size() == 3) {
      fault_kind = args[0].number;
      fault_line = args[2].number;
    }
    return -1;
  };
  struct Case {
    const char* text;
    int message, kind, line;
  } cases[] = {
      {nullptr, 5620, 0, 0},  // no job list file
      {"* one\nJ: DEMO\nJ: GONE\n", 5621, 5, 3},
      {"J: DEMO\nC 1/2\n", 5621, 3, 2},
      {"X: DEMO\n", 5621, 4, 1},
      {"G: 1(1\nJ: DEMO\n", 5621, 1, 1},
      {"J: DEMO\n* ranges backwards\nC: 3/1\n", 5621, 6, 3},
  };
  ASSERT_EQ(valtab({t_line("1", "", "H"), "E"}), 0);
  ASSERT_TRUE(open_for_tab());
  write_seq(kCases);
  range = "LIST";
  for (const Case& c : cases) {
    (void)std::remove((dir.path() + "LIST.INC").c_str());
    if (c.text) write_file(dir.path() + "LIST.INC", c.text);
    tab_shown.clear();
    dialogs = 0;
    fault_kind = fault_line = 0;
    EXPECT_LT(tab_run(kTabFromSeq), 0) << c.message;
    EXPECT_TRUE(was_shown(c.message)) << c.message << " " << testing::PrintToString(tab_shown);
    EXPECT_EQ(fault_kind, c.kind) << (c.text ? c.text : "");
    EXPECT_EQ(fault_line, c.line) << (c.text ? c.text : "");
    EXPECT_NE(access((base() + "Y0").c_str(), F_OK), 0);
  }
}

TEST_F(Tab, TheInvertedFileRefusesOverlappingRanges) {
  range = "1/2,2/3";
  EXPECT_LT(tab({t_line("1", "", "H"), "E"}, kCases, kTabFromInv), 0);
  EXPECT_TRUE(was_shown(115)) << testing::PrintToString(tab_shown);
  range = "1,3/4";
  ASSERT_EQ(tab({t_line("1", "", "H"), "E"}, kCases, kTabFromInv), 0) << testing::PrintToString(tab_shown);
  EXPECT_NE(dump().find("  row 1: 0 3 0\n  row 2: 0 0 0\n"), std::string::npos) << dump();
  // Only the questions the tables need were read: 1 for the table (and
  // question 1, which every pass reads).
  EXPECT_EQ(tab_spec().stack, (std::vector<int>{1, 6}));
}

TEST_F(Tab, ProgressEveryTenthCase) {
  std::vector<std::vector<std::string>> many(25, kCases[0]);
  ASSERT_EQ(tab({t_line("1", "", "H"), "E"}, many), 0);
  EXPECT_EQ(std::count(tab_shown.begin(), tab_shown.end(), 820), 2);
}

// Numbers with a decimal point (weights, quantities) read as the nearest
// double, as the C library reads them, the short ones and the long ones.
TEST(TabItems, DecimalsAreTheNearestDouble) {
  for (const char* text : {"12.5", "0.1", "0.3", "7.", "2.675", "123456789012.345", "99999999999999.9", "0.000000000000001",
                           "1234567890123456.5", "3.14159265358979323846", "1.2.3", "-2.5", "1.10000000000000009"}) {
    std::vector<TabItem> items;
    tab_items(text, items);
    ASSERT_FALSE(items.empty()) << text;
    EXPECT_EQ(items[0].value, std::strtod(text, nullptr)) << text;
  }
}

TEST(ResultsNames, PassExtensions) {
  EXPECT_EQ(results_extension(0), "Y1");
  EXPECT_EQ(results_extension(9), "Y10");
  EXPECT_EQ(results_extension(98), "Y99");
  EXPECT_EQ(results_extension(99), "@0");
  EXPECT_EQ(results_extension(109), "@a");
  EXPECT_EQ(results_extension(99 + 36), "@10");
}

TEST(ResultsBytes, RecordLayout) {
  // A table of 31 cells ends its record; the next table begins a new one.
  std::vector<double> a(31, 1.0), b(2, 2.0);
  std::string bytes = results_file_bytes({{"T1", 1, 31, a.data()}, {"T2", 1, 2, b.data()}});
  ASSERT_EQ(bytes.size() % kResultsRecord, 0u);
  EXPECT_EQ(bytes.size() / kResultsRecord, 1u + 2u + 2u);
  EXPECT_EQ(static_cast<uint8_t>(bytes[0]), 2);
  EXPECT_EQ(static_cast<uint8_t>(bytes[4]), 33);
  EXPECT_EQ(static_cast<uint8_t>(bytes[12]), 31);
  double v;
  std::memcpy(&v, &bytes[4 * kResultsRecord], 8);
  EXPECT_EQ(v, 2.0);
  // 62 results files fit the directory's first record; the 63rd begins the second.
  std::vector<std::pair<int, int>> p62(62, {0, 1}), p63(63, {0, 1});
  EXPECT_EQ(results_directory_bytes(p62, {}, {}).size(), 1u * kResultsRecord);
  EXPECT_EQ(results_directory_bytes(p63, {}, {}).size(), 2u * kResultsRecord);
}

}  // namespace
}  // namespace zq::test
