// The interviewer's windows under tmux at 80 x 25, as a new user opens
// them in the demo interview: the question log after two questions, the
// timed codes, then the interview goes on where it was.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_dir.h"
#include "tests/support/tmux.h"

namespace zq {
namespace {

using test::TempDir;
using test::Tmux;

TEST(InterviewWindowsE2E, TheQuestionLogAndTheTimedCodes) {
  TempDir dir;
  dir.copy_demo();
  std::string zq = std::string(ZQ_BINARY) + " P " + dir.path();
  test::run_shell(zq + " MENU:COMPILE.CMD </dev/null >/dev/null 2>&1");
  Tmux t(zq);
  t.wait_for("Survey Research");
  t.keys("i i");
  t.wait_for("Case number");
  t.keys("1 Enter");
  t.wait_for("Are you male or female?");
  t.keys("1 Enter");
  t.wait_for("How old are you?");
  t.keys("M-q");
  std::string screen = t.wait_for("Question log");
  EXPECT_NE(screen.find("Question 1 "), std::string::npos) << screen;
  EXPECT_NE(screen.find("Question 2 "), std::string::npos) << screen;
  EXPECT_NE(screen.find("  How old are you?"), std::string::npos) << screen;
  t.keys("Escape");
  t.wait_gone("Question log");
  t.keys("M-c");
  screen = t.wait_for("Timed codes");
  EXPECT_NE(screen.find("Talking"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Refusals"), std::string::npos) << screen;
  t.keys("Escape");
  screen = t.wait_gone("Timed codes");
  EXPECT_NE(screen.find("How old are you?"), std::string::npos) << screen;
  // The interview goes on where it was.
  t.keys("2 Enter");
  screen = t.wait_for("In which region do you live?");
  EXPECT_NE(screen.find("In which region do you live?"), std::string::npos) << screen;
}

}  // namespace
}  // namespace zq
