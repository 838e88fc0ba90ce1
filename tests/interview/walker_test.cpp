// The question walker over small compiled questionnaires: each row gives
// the directive lines, the answers typed and the stored answers and path
// that must come out.
#include <gtest/gtest.h>

#include "interview/engine/walker.h"
#include "tests/interview/engine_fixture.h"

namespace zq::test {
namespace {

// Six questions of three codes each.
std::vector<std::string> six(std::vector<std::string> directives, const std::string& letters = {}) {
  std::vector<std::string> lines;
  for (int n = 1; n <= 6; ++n) {
    lines.push_back(q(n, n == 1 ? letters : ""));
    for (int code = 1; code <= 3; ++code) lines.push_back(c(code));
  }
  lines.insert(lines.end(), directives.begin(), directives.end());
  return lines;
}

struct WalkCase {
  const char* name;
  std::vector<std::string> directives;
  std::vector<std::string> answers;
  const char* stored;  // questions 1 to 6
  const char* path;
  bool ended = true;
};

class Walker : public EngineJob {};

TEST_F(Walker, JumpsTakeTheirTargetsAndPassQuestionsOver) {
  const WalkCase cases[] = {
      {"no jumps", {}, {"1", "2", "3", "1", "2", "3"}, "1 2 3 1 2 3", "1 2 3 4 5 6"},
      {"a jump that holds", {j(2, 5, 0, "1(2)")}, {"2", "1", "1"}, "2 _ _ _ 1 1", "1 5 6"},
      {"a jump that fails", {j(2, 5, 0, "1(2)")}, {"1", "2", "3", "1", "2", "3"}, "1 2 3 1 2 3", "1 2 3 4 5 6"},
      {"an empty condition always holds", {j(3, 6, 0, "")}, {"1", "2", "3"}, "1 2 _ _ _ 3", "1 2 6"},
      {"a code jump, tested at the next question", {j(5, 6, 0, "4(3)")}, {"1", "1", "1", "3", "2"}, "1 1 1 3 _ 2",
       "1 2 3 4 6"},
      {"the end question ends the walk", {j(3, 7, 0, "2(1)")}, {"3", "1"}, "3 1 _ _ _ _", "1 2"},
      {"a jump to its own position is ignored", {j(3, 3, 0, "")}, {"1", "2", "3", "1", "2", "3"}, "1 2 3 1 2 3",
       "1 2 3 4 5 6"},
      {"the alternative when the condition fails", {j(2, 4, 5, "1(1)")}, {"2", "3", "3"}, "2 _ _ _ 3 3", "1 5 6"},
      {"an alternative of 0 tries the next jump", {j(2, 4, 0, "1(1)"), j(2, 6, 0, "1(2)")}, {"2", "3"},
       "2 _ _ _ _ 3", "1 6"},
      {"a backward jump asks again", {j(4, 2, 0, "3(3)", ' ', 'B')}, {"1", "2", "3", "2", "1", "1", "1", "1"},
       "1 2 1 1 1 1", "1 2 3 2 3 4 5 6"},
      {"a later target before the position backs up too", {j(4, 2, 0, "3(3)")}, {"1", "2", "3", "2", "1", "1", "1", "1"},
       "1 2 1 1 1 1", "1 2 3 2 3 4 5 6"},
  };
  for (const WalkCase& t : cases) {
    SCOPED_TRACE(t.name);
    ScriptRun out = run(six(t.directives), t.answers);
    ASSERT_TRUE(out.loaded);
    EXPECT_EQ(joined(answers_of(out, 6)), t.stored);
    EXPECT_EQ(joined(out.path), t.path);
    EXPECT_EQ(out.ended, t.ended);
  }
}

}  // namespace
}  // namespace zq::test
