// The program under tmux at 80 x 25 on a copy of the demo installation:
// F1 at the menu opens help, a recorded keystroke file replays, and F9
// appends the screen to the station's dump file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/temp_dir.h"
#include "tests/support/tmux.h"

namespace zq {
namespace {

using test::TempDir;
using test::Tmux;

TEST(KeysE2E, HelpAMacroAndAScreenDump) {
  TempDir dir;
  dir.copy_demo();
  Tmux t(std::string(ZQ_BINARY) + " P " + dir.path());
  std::string screen = t.wait_for_all({"Survey Research", "[F1] help"});
  // F1: help on the menus; F10 leaves it.
  t.keys("F1");
  screen = t.wait_for_all({"The top bar names the menus", "[F3] search"});
  EXPECT_NE(screen.find("The top bar names the menus"), std::string::npos) << screen;
  t.keys("F10");
  screen = t.wait_gone("The top bar names the menus");
  // Alt-R a records the keys that open the Job menu; Alt-R stops.
  t.keys("M-r");
  t.wait_for("the file to record into");
  t.keys("a");
  t.wait_gone("the file to record into");
  t.wait_for("are recorded into");  // said, with the file's name
  t.keys("Enter");
  t.wait_gone("are recorded into");
  t.keys("j");
  t.wait_for("Choose a job");
  t.keys("M-r");
  t.wait_for("Recording has ended");
  t.keys("Enter");
  t.wait_gone("Recording has ended");
  t.keys("Escape");
  t.wait_gone("Choose a job");
  // Alt-P a replays them: the Job menu opens again.
  t.keys("M-p");
  t.wait_for("the file to replay");
  t.keys("a");
  screen = t.wait_for("Choose a job");
  EXPECT_NE(screen.find("Choose a job"), std::string::npos) << screen;
  // F9 appends the screen to the station's dump file.
  t.keys("F9");
  std::string dump;
  for (int i = 0; i < 300 && dump.find("Choose a job") == std::string::npos; ++i) {
    std::ifstream in(dir.path() + "/ZQ1.SDP", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    dump = s.str();
    if (dump.find("Choose a job") == std::string::npos) usleep(50000);
  }
  EXPECT_EQ(dump.rfind('\f', 0), 0u) << dump;
  EXPECT_NE(dump.find("Choose a job"), std::string::npos) << dump;
  struct stat st;
  ASSERT_EQ(stat((dir.path() + "/ZQ1.SDP").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0007, 0u);
  t.wait_for("The screen is written at the end of");  // said, with the file's name
  t.keys("Enter");
  t.wait_gone("The screen is written");
  t.keys("Escape");
  t.wait_gone("Choose a job");
  t.keys("u");  // Quit
  screen = t.wait_for("END OF STTY");
  EXPECT_NE(screen.find("EXITED 0"), std::string::npos) << screen;
}

}  // namespace
}  // namespace zq
