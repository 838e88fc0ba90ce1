// The jump map: the demo's .JMP and .ACL (golden files), the exclusion set
// and the jump kinds as tables, ranges, and a jump to its own start shown
// at its end question.
#include <gtest/gtest.h>

#include "interview/install.h"
#include "interview/jumpmap/jumpmap.h"
#include "tests/spec/tools_fixture.h"

namespace zq::test {
namespace {

// Tests using this fixture must compile a questionnaire before they call mapped(), which opens the
// compiled result itself.
class Jumpmap : public ToolsJob {
 protected:
  void SetUp() override {
    ToolsJob::SetUp();
    interview_install();
  }
  // The report of the compiled questionnaire into a file: its text.
  std::string mapped(const JumpmapChoices& c) {
    open_vq();
    // A function that returns a string cannot use the ASSERT macros, so a failed step here is
    // recorded and the run goes on.
    EXPECT_EQ(jumpmap_open(), "");
    ReportOut out;
    std::string path = dir.path() + "OUT.JMP";
    out.open(ReportDevice::kFile, path);
    EXPECT_TRUE(jumpmap_report(c, out));
    jumpmap_close();
    // The file is closed before it is read back, so the text compared is the finished report.
    EXPECT_EQ(out.close(), 0);
    return read_file(path);
  }
};

TEST_F(Jumpmap, TheDemoJumpMapAndItsCompactForm) {
  compile_demo();
  JumpmapChoices c;
  c.labels = 1;
  c.device = 4;
  expect_tools_golden("DEMO.JMP", mapped(c));
  // Both forms go to the same OUT.JMP, so the second run has to replace the first one's text.
  c.device = 6;
  c.labels = 0;
  expect_tools_golden("DEMO.ACL", mapped(c));
}

TEST(JumpmapRules, TheExclusionSetOfTheSwitches) {
  struct Case {
    int16_t kinds[5];
    int exclusion;
  };
  // Switch i at 0 adds 1 << i: with switches 1 and 3 off the set is 2 + 8 = 10.
  const Case cases[] = {{{1, 1, 1, 1, 1}, 0},  {{0, 1, 1, 1, 1}, 1},  {{1, 0, 1, 1, 1}, 2},
                        {{1, 1, 0, 1, 1}, 4},  {{1, 1, 1, 0, 1}, 8},  {{1, 1, 1, 1, 0}, 16},
                        {{0, 0, 0, 0, 0}, 31}, {{1, 0, 1, 0, 1}, 10}};
  for (const Case& k : cases) {
    JumpmapChoices c;
    std::copy(std::begin(k.kinds), std::end(k.kinds), c.kinds);
    EXPECT_EQ(jumpmap_exclusion(c), k.exclusion) << k.exclusion;
  }
}

TEST(JumpmapRules, TheKindsOfJumps) {
  struct Case {
    bool crosses;
    const char* condition;
    int kind;
  };
  // Crossing adds one to kinds 4, 2 and 0x10, but turns 8 into 1. A condition of blanks counts as
  // none.
  const Case cases[] = {{false, "", 4},         {true, "", 5},          {false, "4(3)", 8},   {true, "4(3)", 1},
                        {false, "4:(3)", 2},    {true, "4:(3)", 3},     {false, "4:^(3)", 0x10}, {true, "4:^(3)", 0x11},
                        {false, "   ", 4}};
  for (const Case& k : cases) EXPECT_EQ(jumpmap_kind(k.crosses, k.condition), k.kind) << k.condition;
}

// With nothing to list the report still succeeds, as mapped() expects, and leaves an empty file.
TEST_F(Jumpmap, ASwitchOffLeavesOutItsJumps) {
  compile_demo();
  JumpmapChoices c;
  c.kinds[3] = 0;  // the demo's jumps are all "other jumps"
  EXPECT_EQ(mapped(c), "");
}

TEST_F(Jumpmap, ARangeReportsItsQuestionsOnly) {
  compile_demo();
  JumpmapChoices c;
  c.ranges = "6";
  std::string out = mapped(c);
  // The blank after the number keeps "Question 6 " from matching a question 60.
  EXPECT_NE(out.find("Question 6 "), std::string::npos) << out;
  EXPECT_EQ(out.find("Question 5 "), std::string::npos) << out;
  EXPECT_EQ(out.find("Question 9 "), std::string::npos) << out;
}

TEST_F(Jumpmap, AJumpToItsOwnStartIsShownAtItsEnd) {
  // Question 2 carries a jump from 2 to 2 that leads to 3.
  compile_lines({q_line(1, "", "One"), "/One?", c_line(1, "Yes"), c_line(2, "No"), q_line(2, "", "Two"), "/Two?",
                 c_line(1, "Yes"), spec_line('J', {"2", "", "2", "", "3"}, "1(2)"), q_line(3, "", "Three"), "/Three?",
                 c_line(1, "Yes")});
  JumpmapChoices c;
  std::string out = mapped(c);
  // Question 3 comes last, so text found after its heading belongs to it.
  size_t at3 = out.find("Question 3 ");
  ASSERT_NE(at3, std::string::npos) << out;
  EXPECT_NE(out.find("(the jump ends here)", at3), std::string::npos) << out;
  size_t at2 = out.find("Question 2 ");
  ASSERT_NE(at2, std::string::npos) << out;
  EXPECT_NE(out.find("   to    3 Three", at2), std::string::npos) << out;
}

}  // namespace
}  // namespace zq::test
