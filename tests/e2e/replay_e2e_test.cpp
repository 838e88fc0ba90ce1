// The replay of the stored cases from the demo menu under tmux at 80 x 25:
// the chosen questions asked again offer each its stored answer to be typed
// (the key that takes kept answers forward is not shown, for a replay takes
// the stored answers in order), a back-up is refused in a notice whose
// reason stands whole on its line, and an end code keeps the case as it
// was stored.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/support/piped_entry.h"
#include "tests/support/tmux.h"

namespace zq {
namespace {

using test::TempDir;
using test::Tmux;

// The demo with its questionnaire compiled, and the program started on it
// under tmux when the test is ready for it.
class ReplayE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.copy_demo();
    test::run_shell(zq() + " MENU:COMPILE.CMD </dev/null >/dev/null 2>&1");
  }
  std::string zq() const { return std::string(ZQ_BINARY) + " P " + dir.path(); }
  // The program started, the replay chosen from the Interview menu.
  void replay_from_the_menu() {
    t = std::make_unique<Tmux>(zq());
    see("Survey Research");
    t->keys("i r");
    see("Replay which cases and questions?");
  }
  // The screen once it shows the text; a failure with the screen if never.
  std::string see(const std::string& text) {
    std::string screen = t->wait_for(text);
    EXPECT_NE(screen.find(text), std::string::npos) << screen;
    return screen;
  }
  TempDir dir;
  std::unique_ptr<Tmux> t;
};

TEST_F(ReplayE2E, ChosenQuestionsOfferTheStoredAnswerToBeTyped) {
  test::put_file(dir.path() + "ENTRY.CMD", "ENTRY INTERVIEW CASES\n");
  ASSERT_FALSE(test::run_entry_command(dir, "1\n1\n2\n1\n3\n2\n2\n1\n2\n3\n1\n2\n1\n2\n3\n1\n4\n1\n\n").killed);
  const std::string stored = test::stored_case(dir.path() + "DEMO.QDT", 1, 21);
  replay_from_the_menu();
  // Chosen questions; the list of them left as it is (all chosen).
  t->keys("Right Enter");
  see("Questions the replay checks");
  t->keys("Escape");
  std::string screen = see("Kept answer: 1");
  EXPECT_NE(screen.find("Are you male or female?"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("[PgDn]"), std::string::npos) << screen;
  // Back one question is refused as a key, on the status line under the
  // question asked again: no window hides the interview.
  t->keys("PPage");
  screen = see("Back one question: a replay takes no back-up, jump or edit.");
  EXPECT_NE(screen.find("Are you male or female?"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("was not taken"), std::string::npos) << screen;
  // F8 ends the case: the replay keeps it as it was, and says so.
  t->keys("F8");
  see("The replay of case 1 failed:");
  see("the interviewer ended it.");
  t->keys("Enter");
  see("Cases replayed: 1, written back: 0, kept as they were: 1");
  t->keys("Enter");
  see(" Job  Questions  Data ");
  EXPECT_EQ(test::stored_case(dir.path() + "DEMO.QDT", 1, 21), stored);
}

// Listed cases: a list that cannot be read, a filter that cannot, then a
// list naming no stored case, each said in lines that fit the notice (the
// list's fault broke off in the middle of a word, and a wide list ran past
// the window).
TEST_F(ReplayE2E, ACaseListsFaultsFitTheirNotices) {
  replay_from_the_menu();
  t->keys("Enter");
  see("Filter");
  t->keys("1000001 Enter Enter");
  see("║ \"1000001\" is no case number ");
  see("║ or range of case numbers (such as 3/9). ");
  t->keys("Enter");
  t->wait_gone("is no case number");
  // A list that can be read, and a filter that cannot.
  t->keys("End BSpace BSpace BSpace BSpace BSpace BSpace BSpace 1/999 Space 2000 Space 3000/4000 Space 5000 Space 6000/7000 Space 8000 Space 9000/9999 Enter '13(' Enter");
  see("║ This filter cannot be read: ");
  see("║ 13( ");
  see("║ (from character 3 on). ");
  t->keys("Enter");
  t->wait_gone("This filter cannot be read");
  t->keys("Enter End BSpace BSpace BSpace Enter");
  see("║ These listed cases are not stored: ");
  see("║ 1/999 2000 3000/4000 5000 6000/7000 and 1001 more ");
}

}  // namespace
}  // namespace zq
