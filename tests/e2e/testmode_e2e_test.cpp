// Test mode from the demo menu under tmux at 80 x 25: without a test data
// name it says so and interviews nothing; with one set through the
// station's control menu its cases go to the test data file, and the
// menu's Interview afterwards is back on the job's own data.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"
#include "tests/support/tmux.h"

namespace zq {
namespace {

using test::TempDir;
using test::Tmux;

TEST(TestModeE2E, TheDemoMenuInterviewsOnTheTestDataOnlyWhenItHasAName) {
  TempDir dir;
  dir.copy_demo();
  std::string zq = std::string(ZQ_BINARY) + " P " + dir.path();
  test::run_shell(zq + " MENU:COMPILE.CMD </dev/null >/dev/null 2>&1");
  // The compilation makes the job's data file: gone, the interview makes it
  // again, so that which data file a run used shows.
  std::filesystem::remove(dir / "DEMO.QDT");
  Tmux t(zq);
  // Waits for a text and fails with the screen when it never comes.
  auto see = [&t](const std::string& text) {
    std::string screen = t.wait_for(text);
    EXPECT_NE(screen.find(text), std::string::npos) << screen;
    return screen;
  };
  see("Survey Research");

  // No test data name yet: the message, then the menu again.
  t.keys("i t");
  std::string screen = see("No test data name is set");
  EXPECT_EQ(screen.find("Case number"), std::string::npos) << screen;
  // It says where the name is set, by the setting's text, not its number.
  EXPECT_NE(screen.find("(Data name in test mode)"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("setting 72"), std::string::npos) << screen;
  t.keys("Enter");
  t.wait_gone("No test data name is set");

  // Station, Control menus: the test data name, asked by its text.
  // The Interview menu is open again: Esc closes it (sent on its own, or
  // the terminal reads it with the next letter as an Alt key).
  t.keys("Escape");
  t.wait_gone("Supervisor");
  t.keys("n c");
  see("Test data name");
  t.keys("Down Down Down Enter");
  screen = see("Data name in test mode");
  EXPECT_EQ(screen.find("S72"), std::string::npos) << screen;
  t.keys("DEMOTEST Enter");
  see("The settings are changed");
  t.keys("Enter");
  t.wait_gone("The settings are changed");
  t.keys("Escape");
  t.wait_gone("Control menu");

  t.keys("i t");
  see("Case number");
  t.keys("Enter");  // no case: the run ends
  t.wait_gone("Case number");
  EXPECT_TRUE(std::filesystem::exists(dir / "DEMOTEST.QDT"));
  EXPECT_FALSE(std::filesystem::exists(dir / "DEMO.QDT"));

  t.keys("Escape");
  t.wait_gone("Supervisor");
  t.keys("i i");
  see("Case number");
  t.keys("Enter");
  t.wait_gone("Case number");
  EXPECT_TRUE(std::filesystem::exists(dir / "DEMO.QDT"));
}

}  // namespace
}  // namespace zq
