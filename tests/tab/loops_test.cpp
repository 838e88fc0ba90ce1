// Tables over loops: derived variables lay an outer loop's answers over the
// passes of a nested one, table sets spread the passes of a loop over the
// tables its codes select, and statistics entries with the modifier x
// count the cases that fail the table's filter.
#include <gtest/gtest.h>

#include "casedata/answers/codechars.h"
#include "shell/core/setting_names.h"
#include "shell/core/settings.h"
#include "tab/engine/results.h"
#include "tab/engine/tabrun.h"
#include "tab/engine/tabsource.h"
#include "tab/spec/valtab.h"
#include "tests/support/results_dump.h"
#include "tests/tab/analysis_fixture.h"

namespace zq::test {
namespace {

std::string sep(int level) { return std::string(1, static_cast<char>(code_chars().code_base + 64 + level)); }

class Loops : public Analysis {
 protected:
  void SetUp() override {
    Analysis::SetUp();
    // Members (questions 1 to 3), each with children (question 2).
    questionnaire({spec_line('L', {"0"}, "1/4"), spec_line('R', {"1", "", "3"}, "3(1)"),
                   spec_line('R', {"2", "", "2"}, "2(1)"),
                   q_line(1, "S", "Member"), c_line(1, "Man"), c_line(2, "Woman"),
                   q_line(2, "S", "Child"), c_line(1, "Young"), c_line(2, "Old"),
                   q_line(3, "", "More"), c_line(1, "Yes"), c_line(2, "No"),
                   q_line(4, "", "Region"), c_line(1, "North"), c_line(2, "South")});
    // A man with a young and an old child, a woman with a young one.
    cases({{"1" + sep(1) + "2", "1" + sep(2) + "2" + sep(1) + "1", "1" + sep(1) + "2", "1"}});
    JobState& j = job_state();
    j.table_letter = 'A';
    j.table_name = "A";
  }
  std::string tab(const std::vector<std::string>& lines) {
    EXPECT_EQ(compile_tables(lines), 0) << testing::PrintToString(shown);
    EXPECT_EQ(tab_all(), 0) << testing::PrintToString(tab_shown);
    return results_dump(dir.path() + "DEMOA.");
  }
};

TEST_F(Loops, DerivedVariablesPairTheMembersWithTheirChildren) {
  set_setting_flag(kLayerInstall, kSettingDerivedVariables.n, true);
  std::string d = tab({spec_line('T', {"1", "", "2"}), "E"});
  // The man with both children, the woman with the young one.
  EXPECT_NE(d.find("  row 1: 0 1 1 0\n  row 2: 0 1 0 0\n"), std::string::npos) << d;
  // Without derived variables every member meets every child.
  set_setting_flag(kLayerInstall, kSettingDerivedVariables.n, false);
  d = tab({spec_line('T', {"1", "", "2"}), "E"});
  EXPECT_NE(d.find("  row 1: 0 2 1 0\n  row 2: 0 2 1 0\n"), std::string::npos) << d;
}

// Bitmap tables over the loop answers: with kind @ a cell counts once for
// the whole case, so the man's young child and the woman's each count
// once; with kind A the bitmap is cleared at the end of each member's
// children and of each member, so every pairing counts as in a table
// without bitmap.
TEST_F(Loops, TheBitmapIsClearedAtTheLoopLevelsItsKindNames) {
  std::string d = tab({spec_line('T', {"1", "@", "2"}), spec_line('T', {"1", "A", "2"}), "E"});
  EXPECT_NE(d.find("kind '@' rows 4 cols 4\n  row 0: 0 0 0 0\n  row 1: 0 1 1 0\n  row 2: 0 1 1 0\n"), std::string::npos)
      << d;
  EXPECT_NE(d.find("kind 'A' rows 4 cols 4\n  row 0: 0 0 0 0\n  row 1: 0 2 1 0\n  row 2: 0 2 1 0\n"), std::string::npos)
      << d;
}

TEST_F(Loops, ATableSetSpreadsThePassesOverItsTables) {
  // One table for the men, one for the women: each counts the region.
  std::string d = tab({spec_line('T', {"4", "T", "H"}, "(M1(1~2))"), spec_line('T', {"4", "", "H"}), "E"});
  EXPECT_NE(d.find("table 1: across 4 down 5 kind 'T' rows 4 cols 3\n  row 0: 0 0 0\n  row 1: 0 1 0\n"),
            std::string::npos) << d;
  EXPECT_NE(d.find("table 2: across 4 down 5 kind ' ' rows 4 cols 3\n  row 0: 0 0 0\n  row 1: 0 1 0\n"),
            std::string::npos) << d;
}

TEST_F(Loops, StatisticsWithXCountTheCasesThatFailTheFilter) {
  // Two cases more, in the south; the table's filter takes the north.
  cases({{"1", "1", "2", "2"}, {"2", "1", "2", "2"}}, 2);
  std::string d = tab({spec_line('T', {"4", "", "H", "", "", "", "", "", "Ax"}, "4(1)"), "E"});
  // Row 1 (north): the case itself and its entry; the x entry (column 3)
  // counts the two southern cases in the code cell of their own row.
  EXPECT_NE(d.find("  row 1: 0 1 0 1\n  row 2: 0 0 0 2\n"), std::string::npos) << d;
}

}  // namespace
}  // namespace zq::test
