// The text editor as a new user meets it, under tmux at 80 x 25 on a copy
// of the demo installation with its user register: sign on, open the
// demo's questionnaire specification from the menu, add a code line with
// Tab, move a block, find a question by its number, undo a deletion, save,
// leave, say yes to the check and see it compile; on disk the edited text,
// and the old one as the backup. And a block of questions renumbered: the
// references throughout the file follow, and the result compiles.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/telephone_demo.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux.h"

namespace zq {
namespace {

using test::TempDir;
using test::Tmux;

// The text's rows of a screen (row 0 is the status row).
std::string rows_of(const std::string& screen) { return screen.substr(screen.find('\n') + 1); }

// A copy of the demo installation with its key bindings.
void demo_copy(TempDir& dir) {
  dir.copy_demo();
  std::filesystem::copy_file(std::string(ZQ_BUILD_DIR) + "/demo/DEFAULT.BND", dir / "DEFAULT.BND");
}

// Signs on as the administrator (who chooses a personal code at the first
// sign-on) and opens the demo's specification from the menu (Questions,
// Edit the specification): the editor's first screen.
std::string open_the_demo_specification(Tmux& t) {
  test::sign_on(t, "Alex Admin", true);
  t.wait_for("Survey Research");
  t.keys("q");
  t.keys("e");
  return t.wait_for_all({"DEMO.SPC", "Line 1 ", "[F10] leave"});
}

// Saves, leaves and says yes to the check.
void save_leave_and_check(Tmux& t) {
  t.keys("F2");
  t.wait_for("\u2193 Line");  // the change mark goes
  t.keys("F10");
  t.wait_for("Leave DEMO.SPC?");
  t.keys("Enter");
  t.wait_for("Check the specification now?");
  t.keys("Enter");
}

// The screen that says the questionnaire is compiled, its note put away.
std::string compiled(Tmux& t) {
  std::string screen = t.wait_for("The questionnaire of job DEMO is compiled.");
  t.keys("Enter");
  t.wait_gone("is compiled");
  return screen;
}

TEST(EditorE2E, ANewUserEditsTheDemoSpecificationAndCompilesIt) {
  TempDir dir;
  demo_copy(dir);
  const std::string before = dir.read("DEMO.SPC");
  Tmux t(std::string(ZQ_BINARY) + " P " + dir.path());
  std::string screen = open_the_demo_specification(t);
  ASSERT_NE(screen.find("* The demonstration survey"), std::string::npos) << screen;
  // A code line above GENDER's variable line: a new line, Tab writes the
  // next code number, three more go to the text field.
  for (int i = 0; i < 8; ++i) t.keys("Down");
  t.keys("C-n");
  t.keys("Tab");
  t.wait_for("Line 9     Fd 3");
  t.keys("Tab Tab Tab");
  t.keys("Other Enter Down");
  screen = t.wait_for_all({"C  3                 Other\nV                    GENDER", "Line 11"});
  EXPECT_NE(screen.find("C  2                 Female\nC  3                 Other\n"), std::string::npos) << screen;
  // The two comment lines at the top moved under the label lines.
  t.keys("C-Home");
  t.wait_for("Line 1 ");
  t.keys("F7 Down C-x");
  t.wait_for("\nL  0 ");
  t.keys("Down Down C-v");
  screen = t.wait_for("L 10                 Thank you for taking part in our survey.\n* The demonstration");
  EXPECT_NE(screen.find("* Compile it with VALQUES"), std::string::npos) << screen;
  // Question 12 found by its number (the search for line beginnings).
  t.keys("C-o F3");
  t.wait_for("Find:");
  t.keys("Q12 Enter");
  screen = t.wait_for("\nQ 12");
  EXPECT_EQ(rows_of(screen).rfind("Q 12", 0), 0u) << screen;
  // The question line deleted, and the deletion undone.
  t.keys("C-y");
  t.wait_gone("\nQ 12");
  t.keys("C-z");
  t.wait_for("\nQ 12");
  // Saved, left; yes to the check, which compiles it.
  save_leave_and_check(t);
  screen = compiled(t);
  EXPECT_NE(screen.find("The questionnaire of job DEMO is compiled."), std::string::npos) << screen;
  // On disk: the edited text, and the old one as the backup.
  std::string after = dir.read("DEMO.SPC");
  EXPECT_NE(after.find("C  2                 Female\nC  3                 Other\nV "), std::string::npos) << after;
  EXPECT_NE(after.find("Thank you for taking part in our survey.\n* The demonstration survey"), std::string::npos)
      << after;
  EXPECT_NE(after.find("\nQ 12"), std::string::npos) << after;
  EXPECT_EQ(dir.read("DEMO.BK!"), before);
  EXPECT_TRUE(std::filesystem::exists(dir / "DEMO.VQ"));
}

// Questions 12 to 17 (lines 67 to 99) made 30 to 35: the ask sequence, the
// group line and the filters that name them follow, and the file compiles
// (the numbers without a question made dummies, all at once).
// Waits for a text, which must then be on the screen.
void see(Tmux& t, const std::string& text) {
  std::string screen = t.wait_for(text);
  EXPECT_NE(screen.find(text), std::string::npos) << text << "\n" << screen;
}

TEST(EditorE2E, ABlockOfQuestionsRenumberedStillCompiles) {
  TempDir dir;
  demo_copy(dir);
  Tmux t(std::string(ZQ_BINARY) + " P " + dir.path());
  open_the_demo_specification(t);
  t.keys("C-g");
  see(t, "Line:");
  t.keys("67 Enter");
  see(t, "Line 67 ");
  t.keys("F7");
  for (int i = 0; i < 32; ++i) t.keys("Down");
  see(t, "Line 99 ");
  // The mode question stands on its row (a wider text scrolled the screen).
  t.keys("M-n");
  see(t, "numbers in a range");
  t.keys("Enter");
  see(t, "New first number:");
  t.keys("30 Enter");
  see(t, "\nQ 35                 Trust");
  // The numbers given up, and those up to the new ones, become dummies.
  save_leave_and_check(t);
  see(t, "Make all dummies");
  t.keys("Enter");
  std::string screen = compiled(t);
  EXPECT_NE(screen.find("The questionnaire of job DEMO is compiled."), std::string::npos) << screen;
  std::string after = dir.read("DEMO.SPC");
  for (const char* line : {"\nL  0                 1/17,22/35,18,21,19/20\n", "\nQ 30                 Paper.",
                           "\nG                    32/34=31(1)\n", "\n= 20   1             31(1)&32(1),31(1)&33(1)\n"})
    EXPECT_NE(after.find(line), std::string::npos) << line << "\n" << after;
}

// Questions, Object blocks: the demo's template makes a coded question from
// a list of codes. The list says the file has none yet; the template is
// picked, the object named, a code added in the value list, and the block
// written at the end of the file; the file saved and checked compiles, the
// question numbered by its question group and labelled by its text group.
TEST(EditorE2E, AQuestionMadeFromTheDemoTemplateCompiles) {
  TempDir dir;
  demo_copy(dir);
  Tmux t(std::string(ZQ_BINARY) + " P " + dir.path());
  test::sign_on(t, "Alex Admin", true);
  t.wait_for("Survey Research");
  t.keys("q");
  t.keys("b");
  see(t, "This file has no object blocks yet.");
  t.keys("Enter");
  see(t, "(a new block)");
  t.keys("Enter");
  see(t, "A coded question from a list of codes");
  t.keys("Enter");
  see(t, "Object name:");
  t.keys("MEDIA Enter");
  see(t, "A coded question from a list of codes:MEDIA");
  // The codes' value list: the empty row after Television takes Radio.
  t.keys("Down Down Enter");
  see(t, "1    :Television");
  t.keys("Down Enter");
  see(t, "Value:");
  t.keys("Radio Enter");
  see(t, "2    :Radio");
  t.keys("Escape");
  t.wait_gone("2    :Radio");
  t.keys("F10");
  see(t, "Media");
  t.keys("F10");
  see(t, "Check the specification now?");
  t.keys("Enter");
  // The new question, 22 by its question group and labelled by its text
  // group, comes after the computed ones at the end of the file: a warning.
  see(t, "Q022                 Media");
  t.keys("Enter");
  see(t, "Warn again?");
  t.keys("Enter");
  std::string screen = compiled(t);
  EXPECT_NE(screen.find("The questionnaire of job DEMO is compiled."), std::string::npos) << screen;
  std::string after = dir.read("DEMO.SPC");
  for (const char* line : {"\n*#O [CODED           MEDIA=Media\n", "\nC1                   Television\n",
                           "\nC2                   Radio\n", "\n*#O ]CODED           MEDIA=Media\n"})
    EXPECT_NE(after.find(line), std::string::npos) << line << "\n" << after;
}

}  // namespace
}  // namespace zq
