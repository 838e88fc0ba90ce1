// The program under tmux at 80 x 25 on a copy of the demo installation:
// Window settings from the Job menu moves the call outcome window, then
// adds an entry to the section; both are saved into DEFAULT.IWS.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/temp_dir.h"
#include "tests/support/tmux.h"

namespace zq {
namespace {

using test::TempDir;
using test::Tmux;

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(WinsetE2E, AWindowMovedAndAnEntryAddedAreSaved) {
  TempDir dir;
  dir.copy_demo();
  Tmux t(std::string(ZQ_BINARY) + " P " + dir.path());
  t.wait_for_all({"Survey Research", "[F1] help"});
  // Job, Window settings, Call outcome window: browse, then Move right.
  t.keys("j");
  t.wait_for("Window settings");
  t.keys("w");
  t.wait_for("Call outcome window");
  t.keys("w");
  t.wait_for("Browse: the window as the interview shows it");
  t.keys("Enter");
  t.wait_for("Shrink");
  t.keys("Tab Enter");
  t.wait_for("Move: the arrow keys");
  t.keys("Right Right Enter");
  t.wait_for("Shrink");
  t.keys("Tab Tab Tab Tab Tab Enter");
  t.wait_for("Save the changes");
  t.keys("Enter");
  t.wait_for("are written to");
  t.keys("Enter");
  t.wait_gone("are written to");
  // The window moved: the item width stays as it was set (20, one column),
  // and the comments at the file's head are kept.
  EXPECT_NE(read_file(dir.path() + "/DEFAULT.IWS").find("\nD4,12,11,51,2,0,20,Call outcome\n"), std::string::npos)
      << read_file(dir.path() + "/DEFAULT.IWS");
  EXPECT_EQ(read_file(dir.path() + "/DEFAULT.IWS").rfind("The demo installation's interview window settings", 0), 0u);
  // Call outcome entries: a new entry, 88.
  t.keys("e");
  t.wait_for("(a new entry)");
  t.keys("End Enter");
  t.wait_for("Entry number");
  t.keys("88 Tab Tab");
  t.keys("-l 'Wrong number'");
  t.keys("F10");
  std::string screen = t.wait_for("88 Wrong number");
  t.keys("Escape");
  t.wait_for("Save the changes");
  t.keys("Enter");
  t.wait_for("are written to");
  t.keys("Enter");
  t.wait_gone("are written to");
  std::string iws = read_file(dir.path() + "/DEFAULT.IWS");
  EXPECT_NE(iws.find("15 Call back later\n88 Wrong number\nCall outcome/\n"), std::string::npos) << iws;
  t.keys("Escape Escape");
  t.wait_gone("Choose a job");
  t.keys("u");
  screen = t.wait_for("END OF STTY");
  EXPECT_NE(screen.find("EXITED 0"), std::string::npos) << screen;
}

}  // namespace
}  // namespace zq
