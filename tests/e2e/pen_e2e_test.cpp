// The pen window of the real program under tmux, the terminal's mouse
// standing in for the pen: with the station's pen setting on, a click on a
// command file's parameter field opens the window, typed characters and a
// keypad tap fill its cells, and "End" gives the field their value; with
// the setting off a click opens nothing.
#include <gtest/gtest.h>

#include <string>

#include "shell/core/setting_names.h"
#include "tests/shell/shell_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux.h"
#include "tests/support/tmux_screens.h"

namespace zq {
namespace {

using test::TempDir;
using test::Tmux;
using At = test::PanePlace;

// A left click (press and release, as the terminal reports them) there.
void click(Tmux& t, At at) {
  std::string where = std::to_string(at.col + 1) + ";" + std::to_string(at.row + 1);
  t.keys("-l \"$(printf '\\033[<0;" + where + "M\\033[<0;" + where + "m')\"");
}

struct PenDemo {
  TempDir dir;
  explicit PenDemo(bool pen) {
    dir.copy_demo();
    dir.write("START.CMD", "!Your name\n$echo hello !1 >> OUT.TXT\n");
    dir.write("ZQ3.SRF", settings_file({{kSettingPenWindow.n, 1, pen ? 1 : 0}}));
  }
  std::string command() const {
    return "cd " + dir.path() + " && " + std::string(ZQ_BINARY) + " P " + dir.path() + " S3 MENU:START.CMD";
  }
};

TEST(PenE2E, ClicksAndTypingInThePenWindowFillTheField) {
  PenDemo demo(true);
  Tmux t(demo.command());
  std::string screen = t.wait_for("Your name");
  At field = test::pane_place(screen, "____");
  ASSERT_GE(field.row, 0) << screen;
  click(t, field);
  screen = t.wait_for_all({"Clr", "End", " 1   2   3 "});
  t.keys("Ann");
  t.wait_for("[A][n][n]");
  At one = test::pane_place(screen, " 1   2   3 ");
  click(t, {one.row, one.col + 1});
  screen = t.wait_for("[n][1]");
  At end = test::pane_place(screen, "End");
  click(t, {end.row, end.col + 1});
  screen = t.wait_for("Ann1");
  EXPECT_EQ(screen.find("Clr"), std::string::npos) << screen;
  t.keys("Enter");
  screen = t.wait_for("EXITED");
  EXPECT_NE(screen.find("EXITED 0"), std::string::npos) << screen;
  EXPECT_EQ(demo.dir.read("OUT.TXT"), "hello Ann1\n");
}

TEST(PenE2E, WithTheSettingOffAClickOpensNoWindow) {
  PenDemo demo(false);
  Tmux t(demo.command());
  std::string screen = t.wait_for("Your name");
  click(t, test::pane_place(screen, "____"));
  t.keys("Bo Enter");
  screen = t.wait_for("EXITED");
  EXPECT_EQ(screen.find("Clr"), std::string::npos) << screen;
  EXPECT_EQ(demo.dir.read("OUT.TXT"), "hello Bo\n");
}

}  // namespace
}  // namespace zq
