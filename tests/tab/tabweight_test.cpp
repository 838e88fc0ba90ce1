// TABWEIGHT: weight variables and weighting tables read from the compiled
// table specification, raking to the targets, the factors written back,
// passes that add up, the faults that stop the fit, the weights of pass
// two, and TAB meeting the targets with the factors.
#include <gtest/gtest.h>

#include <cmath>

#include "shell/core/setting_names.h"
#include "shell/core/settings.h"
#include "tab/construct/tabweight.h"
#include "tab/engine/tabrun.h"
#include "tab/engine/tabsource.h"
#include "tab/spec/tabspec.h"
#include "tab/spec/valtab.h"
#include "tests/support/results_dump.h"
#include "tests/tab/analysis_fixture.h"

namespace zq::test {
namespace {

// 100 cases: gender (1 or 2), age group (1 to 3), a weight question.
std::vector<std::vector<std::string>> sample_cases() {
  std::vector<std::vector<std::string>> out;
  for (int k = 0; k < 100; ++k) {
    int g = k % 3 == 0 ? 2 : 1;
    int a = (k * 7) % 10 < 5 ? 1 : (k * 7) % 10 < 8 ? 2 : 3;
    out.push_back({std::to_string(g), std::to_string(a), ""});
  }
  return out;
}

class Tabweight : public Analysis {
 protected:
  void SetUp() override {
    Analysis::SetUp();
    questionnaire({spec_line('L', {"0"}, "1/3"), q_line(1, "", "Gender"), c_line(1, "Male"), c_line(2, "Female"),
                   q_line(2, "", "Age"), c_line(1, "Young"), c_line(2, "Middle"), c_line(3, "Old"),
                   q_line(3, "U", "Weight")});
    cases(sample_cases());
    JobState& j = job_state();
    j.table_letter = 'A';
    j.table_name = "A";
  }
  std::vector<std::string> spec(const char* young = "T30") {
    return {spec_line('W', {"1", "%"}), spec_line(' ', {"1"}, "T50"), spec_line(' ', {"2"}, "T50"),
            spec_line('W', {"2", "T"}), spec_line(' ', {"1"}, young), spec_line(' ', {"2"}, "T30"),
            spec_line(' ', {"3"}, "T40"), spec_line('L', {"1", "T", "", "", "", "", "3"}, "1,2"),
            spec_line('T', {"1", "", "H", "", "1 2"}), spec_line('T', {"2", "", "H", "", "1 2"}), "E"};
  }
  double factor(int variable, int code) {
    const TabweightState& s = tabweight_state();
    return s.positions[static_cast<size_t>(s.variables[static_cast<size_t>(variable)].first + code)].factor;
  }
};

TEST_F(Tabweight, RakingMeetsTheTargetsAndWritesTheFactors) {
  ASSERT_EQ(compile_tables(spec()), 0) << testing::PrintToString(shown);
  typed = {{"", "", "Y"}, {"40"}, {"0"}};
  ASSERT_EQ(run(TABWEIGHT), 0) << testing::PrintToString(tab_shown);
  const TabweightState& s = tabweight_state();
  ASSERT_EQ(s.tables.size(), 1u);
  EXPECT_EQ(s.passes, 40);
  // The factors' product per case meets every margin.
  double men = 0, young = 0, total = 0;
  for (const auto& c : sample_cases()) {
    double w = factor(0, std::stoi(c[0])) * factor(1, std::stoi(c[1]));
    total += w;
    if (c[0] == "1") men += w;
    if (c[1] == "1") young += w;
  }
  EXPECT_NEAR(total, 100, 1e-9);
  EXPECT_NEAR(men, 50, 1e-9);
  EXPECT_NEAR(young, 30, 1e-9);
  // Pass two: each case's weight is its answer to question 3; nothing
  // else changed.
  std::vector<std::string> first = answers(1, 3);
  EXPECT_EQ(first[0], "2");
  EXPECT_NEAR(std::stod(first[2]), factor(0, 2) * factor(1, 1), 1e-9);
  EXPECT_EQ(s.weighted, 100);
  // The compiled specification and the text hold the factors.
  std::string text = read_file(dir.path() + "DEMOA.SPC");
  EXPECT_NE(text.find("T50"), std::string::npos);
  EXPECT_NE(read_file(dir.path() + "DEMOA.BK!"), "");
  // TAB with the factors as the weights of field 5 meets the targets.
  ASSERT_EQ(tab_all(), 0) << testing::PrintToString(tab_shown);
  ResultsSet set;
  ASSERT_EQ(results_read(dir.path() + "DEMOA.", 3, set), "");
  const auto& gender = set.tables[0][0].cells;  // rows: codes 0..3, column 1 the total
  EXPECT_NEAR(gender[1 * 3 + 1], 50, 1e-5);
  EXPECT_NEAR(gender[2 * 3 + 1], 50, 1e-5);
  const auto& age = set.tables[0][1].cells;
  EXPECT_NEAR(age[1 * 3 + 1], 30, 1e-5);
  EXPECT_NEAR(age[3 * 3 + 1], 40, 1e-5);
}

TEST_F(Tabweight, PassesAddUp) {
  ASSERT_EQ(compile_tables(spec()), 0);
  typed = {{"", "", "N"}, {"2"}, {"3"}, {"0"}};
  ASSERT_EQ(run(TABWEIGHT), 0) << testing::PrintToString(tab_shown);
  std::vector<double> split;
  for (int v = 0; v < 2; ++v)
    for (int c = 1; c <= (v ? 3 : 2); ++c) split.push_back(factor(v, c));
  EXPECT_EQ(tabweight_state().passes, 5);
  typed = {{"", "", "N"}, {"5"}, {"0"}};
  ASSERT_EQ(run(TABWEIGHT), 0);
  std::vector<double> at_once;
  for (int v = 0; v < 2; ++v)
    for (int c = 1; c <= (v ? 3 : 2); ++c) at_once.push_back(factor(v, c));
  ASSERT_EQ(split.size(), at_once.size());
  for (size_t k = 0; k < split.size(); ++k) EXPECT_NEAR(split[k], at_once[k], 1e-12) << k;
  // Asking for one pass runs two.
  typed = {{"", "", "N"}, {"1"}, {"0"}};
  ASSERT_EQ(run(TABWEIGHT), 0);
  EXPECT_EQ(tabweight_state().passes, 2);
}

TEST_F(Tabweight, TargetsThatCannotBeMetStopTheFit) {
  // A target for a code no case has.
  std::vector<std::string> s = spec();
  s.insert(s.begin() + 7, spec_line(' ', {"0"}, "T0"));
  ASSERT_EQ(compile_tables(s), 0);
  typed = {{"", "", "N"}, {"5"}, {"0"}};
  EXPECT_EQ(run(TABWEIGHT), -1);
  EXPECT_TRUE(was_shown(835));
  EXPECT_TRUE(was_shown(812));
  // Count targets that do not add up to the first variable's.
  ASSERT_EQ(compile_tables(spec("T31")), 0);
  typed = {{"", "", "N"}, {"5"}, {"0"}};
  EXPECT_EQ(run(TABWEIGHT), -1);
  EXPECT_TRUE(was_shown(809));
  EXPECT_TRUE(was_shown(811));
}

TEST_F(Tabweight, CellsPastTheBudgetAreRefused) {
  set_setting_number(kLayerInstall, kSettingTabMemoryBudget.n, 8);
  ASSERT_EQ(compile_tables(spec()), 0);
  typed = {{"", "", "N"}, {"5"}, {"0"}};
  EXPECT_EQ(run(TABWEIGHT), -1);
  EXPECT_TRUE(was_shown(810));
}

}  // namespace
}  // namespace zq::test
