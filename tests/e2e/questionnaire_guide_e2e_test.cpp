// The worked example of docs/questionnaire.md, taken from the guide as it
// stands, compiled and interviewed by the real program without a terminal:
// what the guide says of each line holds (the jump on a code, the jump
// line, the numeric field that refuses letters, the date, the group, the
// loop, the ask sequence).
#include <gtest/gtest.h>

#include <string>

#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"

namespace zq {
namespace {

// The lines of the fenced block after the guide's example mark.
std::string guide_example() {
  std::string guide = test::read_file(std::string(ZQ_SOURCE_DIR) + "/docs/questionnaire.md");
  size_t mark = guide.find("<!-- example: PARK.SPC -->");
  if (mark == std::string::npos) return {};
  size_t start = guide.find("```\n", mark);
  size_t end = guide.find("\n```", start + 4);
  if (start == std::string::npos || end == std::string::npos) return {};
  return guide.substr(start + 4, end - start - 4 + 1);
}

struct Guide : ::testing::Test {
  test::TempDir dir;
  void SetUp() override {
    dir.copy_demo();
    std::string example = guide_example();
    ASSERT_FALSE(example.empty()) << "docs/questionnaire.md has no example";
    dir.write("DEMO.SPC", example);
  }
  test::ProcessResult run(const std::string& commands, const std::string& input) {
    dir.write("RUN.CMD", commands);
    test::ChildOptions options;
    options.input = input;
    return test::run_program(ZQ_BINARY, {"P", dir.path(), "MENU:RUN.CMD"}, options);
  }
  // The position of text in the output after from, npos when not there.
  static size_t after(const std::string& out, const std::string& text, size_t from) {
    return from == std::string::npos ? from : out.find(text, from);
  }
};

TEST_F(Guide, TheExampleCompilesAndInterviewsAsTheGuideSays) {
  test::ProcessResult c = run("VALQUES SCREEN\n", "");
  ASSERT_EQ(c.exit_code, 0) << c.output;
  EXPECT_NE(c.output.find("The questionnaire of job DEMO is compiled. Questions: 12."), std::string::npos) << c.output;
  // Fair (2) at question 6 asks question 7; the group of 11 and 12 comes
  // after 10, then the loop, twice round.
  test::ProcessResult r = run("ENTRY INTERVIEW CASES\n",
                              "5\n1\n1 3\nab\n12\n15/07/2024\nThe trees\n2\n1\n1\n1\n2\n1\n1\n3\n2\n\n");
  const std::string& o = r.output;
  EXPECT_EQ(r.exit_code, 0) << o;
  size_t at = o.find("> ab\n! That does not fit the answer field.");
  at = after(o, "Question 4: Last", at);
  at = after(o, "Question 7: Improve", at);
  at = after(o, "Question 11> 1", at);
  at = after(o, "Question 8: Child", at);
  at = after(o, "Question 8: Child", at + 1);
  at = after(o, "Case number (empty to stop)", at);
  EXPECT_NE(at, std::string::npos) << o;
  // Good (1) jumps over question 7 to 10; No at question 1 ends the case.
  r = run("ENTRY INTERVIEW CASES\n", "6\n1\n2\n3\n01/02/2024\nThe lake\n1\n2\n1\n2\n7\n2\n\n");
  EXPECT_EQ(r.output.find("Question 7:"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("Question 10"), std::string::npos) << r.output;
  size_t seven = r.output.find("Case number (empty to stop) 7");
  ASSERT_NE(seven, std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("Question 2:", seven), std::string::npos) << r.output;
}

}  // namespace
}  // namespace zq
