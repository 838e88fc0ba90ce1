// Questionnaire variants: question 2 (letters P and C) switches to the
// variant its answer names (DEMO_n.VQ). A variant the case fits takes over
// the walk; one that would leave the case's answers or path pointing past
// its tables is refused and the interview goes on with the questionnaire
// it had.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/interview/engine_fixture.h"

namespace zq::test {
namespace {

// Questions first .. last of three codes, question 2 the variant switch.
std::vector<std::string> questions(int first, int last) {
  std::vector<std::string> lines;
  for (int n = first; n <= last; ++n) {
    lines.push_back(q(n, n == 2 ? "PC" : ""));
    for (int code = 1; code <= 3; ++code) lines.push_back(c(code));
  }
  return lines;
}

class Variant : public EngineJob {
 protected:
  void write_variant(int n, const std::vector<std::string>& lines) {
    write_file(dir.path() + "DEMO_" + std::to_string(n) + ".VQ", vq_from_lines(lines).bytes());
  }
};

TEST_F(Variant, AVariantTheCaseFitsTakesOverTheWalk) {
  write_variant(1, questions(1, 6));
  ScriptRun out = run(questions(1, 4), {"1", "1", "1", "1", "1", "1"});
  ASSERT_TRUE(out.loaded);
  EXPECT_TRUE(out.ended);
  EXPECT_EQ(joined(out.path), "1 2 3 4 5 6");  // the variant's six questions
  EXPECT_EQ(std::count(out.messages.begin(), out.messages.end(), 5009), 0);
}

TEST_F(Variant, AVariantThatDoesNotFitIsRefusedAndTheCaseGoesOn) {
  struct Row {
    const char* name;
    std::vector<std::string> variant;
  } rows[] = {
      {"no question 1, which the case answered", questions(2, 6)},
      {"fewer questions than the walk has passed", questions(1, 1)},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    write_variant(2, r.variant);
    ScriptRun out = run(questions(1, 4), {"1", "2", "3", "1"});
    ASSERT_TRUE(out.loaded);
    EXPECT_TRUE(out.ended);
    EXPECT_EQ(joined(out.path), "1 2 3 4");
    EXPECT_EQ(joined(answers_of(out, 4)), "1 2 3 1");
    EXPECT_EQ(std::count(out.messages.begin(), out.messages.end(), 5009), 1);
  }
}

TEST_F(Variant, AVariantThatIsNotThereLeavesTheQuestionnaire) {
  ScriptRun out = run(questions(1, 4), {"1", "3", "3", "1"});
  ASSERT_TRUE(out.loaded);
  EXPECT_TRUE(out.ended);
  EXPECT_EQ(joined(out.path), "1 2 3 4");
}

}  // namespace
}  // namespace zq::test
