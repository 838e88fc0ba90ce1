// The program under tmux at 80 x 25 on a copy of the demo installation: the
// main menu, its pull-downs, a module run from the menu, a command file with
// outside commands, a loop and a parameter, and the start-up's reports.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"
#include "tests/support/tmux.h"

namespace zq {
namespace {

using test::TempDir;
using test::Tmux;

struct Demo {
  TempDir dir;
  Demo() { dir.copy_demo(); }
  std::string command(const std::string& more = "") const {
    return std::string(ZQ_BINARY) + " P " + dir.path() + " " + more;
  }
};

TEST(ShellE2E, MainMenuPullDownAndAModuleFromTheMenu) {
  Demo demo;
  Tmux t(demo.command());
  std::string screen = t.wait_for_all({"Survey Research", " Job  Questions  Data ", "DEMO", "Data source: case data file"});
  EXPECT_NE(screen.find(" Job  Questions  Data "), std::string::npos) << screen;
  EXPECT_NE(screen.find("DEMO"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Data source: case data file"), std::string::npos) << screen;
  t.keys("j");
  screen = t.wait_for_all({"Choose a job", "Table specification"});
  EXPECT_NE(screen.find("Table specification"), std::string::npos) << screen;
  t.keys("Escape");
  screen = t.wait_gone("Choose a job");
  EXPECT_NE(screen.find("Survey Research"), std::string::npos) << screen;
  // Tables, Invert the data: a module that is not there yet says so.
  t.keys("t v");
  screen = t.wait_for("The module INVERT is not available yet.");
  EXPECT_NE(screen.find("The module INVERT is not available yet."), std::string::npos) << screen;
  t.keys("Enter");
  screen = t.wait_gone("not available yet");
  // The menu comes back where it was left.
  EXPECT_NE(screen.find("Invert the data"), std::string::npos) << screen;
  t.keys("Escape");
  t.wait_gone("Invert the data");
  // Job, Choose a job: the job chooser lists the demo job under its heading
  // with its keys below; Esc comes back.
  t.keys("j Enter");
  // The list and its key line arrive in several writes: wait for both.
  const std::vector<std::string> chooser = {
      "     Name     Alternate name   Description\n     DEMO     Demo             Demonstration survey",
      " Enter make it current   Ins add a job or change one   Esc leave"};
  screen = t.wait_for_all(chooser);
  for (const std::string& text : chooser) EXPECT_NE(screen.find(text), std::string::npos) << text << "\n" << screen;
  t.keys("Escape");
  t.wait_gone("Alternate name");
  t.keys("Escape");
  t.wait_gone("Choose a job");
  t.keys("u");
  screen = t.wait_for("EXITED");
  EXPECT_NE(screen.find("EXITED 0"), std::string::npos) << screen;
}

// Help, About: the ABOUT form over the menu; Enter presses its OK button and
// the menu comes back.
TEST(ShellE2E, AboutFormFromTheMenu) {
  Demo demo;
  Tmux t(demo.command());
  t.wait_for("Survey Research");
  t.keys("h a");
  const std::vector<std::string> about = {"\u2502 ZQ survey research system", "\u2502 Version 7.2.038 (",
                                          "\u2502 Platform Linux ", "\u2502 Installation " + demo.dir.path(),
                                          "\u2502 Identifier 0", "OK"};
  std::string screen = t.wait_for_all(about);
  for (const std::string& line : about)
    EXPECT_NE(screen.find(line), std::string::npos) << line << "\n" << screen;
  t.keys("Enter");
  EXPECT_EQ(screen.find("Protected mode"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("File server"), std::string::npos) << screen;
  screen = t.wait_gone("Platform Linux");
  EXPECT_NE(screen.find("Survey Research"), std::string::npos) << screen;
  t.keys("Escape");
  t.wait_gone("About");
  t.keys("u");
  screen = t.wait_for("EXITED");
  EXPECT_NE(screen.find("EXITED 0"), std::string::npos) << screen;
}

TEST(ShellE2E, CommandFileWithOutsideCommandsALoopAndAParameter) {
  Demo demo;
  demo.dir.write("START.CMD",
                 "!Your name\n$echo hello !1 >> OUT.TXT\n~LIST ,x,y,z\n$echo loop !~ >> OUT.TXT\n");
  Tmux t("cd " + demo.dir.path() + " && " + demo.command("MENU:START.CMD"));
  std::string screen = t.wait_for("Your name");
  EXPECT_NE(screen.find("Parameter"), std::string::npos) << screen;
  t.keys("Ann Enter");
  screen = t.wait_for("EXITED");
  EXPECT_NE(screen.find("EXITED 0"), std::string::npos) << screen;
  EXPECT_EQ(demo.dir.read("OUT.TXT"), "hello Ann\nloop x\nloop y\nloop z\n");
}

TEST(ShellE2E, UnknownKeywordIsReportedAtStart) {
  Demo demo;
  demo.dir.write("Q.CMD", "QUIT\n");
  Tmux t(demo.command("BOGUS MENU:Q.CMD"));
  // On the screen as the station starts, before any menu or module.
  std::string screen = t.wait_for("the station passed over");
  EXPECT_NE(screen.find("Ignored invalid environment setting = BOGUS"), std::string::npos) << screen;
  t.keys("Enter");
  screen = t.wait_for("EXITED");
  EXPECT_NE(screen.find("Ignored invalid environment setting = BOGUS"), std::string::npos) << screen;
  EXPECT_NE(screen.find("EXITED 0"), std::string::npos) << screen;
}

// Without its menu file the station says so and asks for a module by name,
// on a clean screen: not over the sign-on list it came from.
TEST(ShellE2E, WithoutItsMenuFileTheModulePromptHasTheScreenToItself) {
  Demo demo;
  std::remove((demo.dir / "ZQ.MNU").c_str());
  std::filesystem::copy_file(std::string(ZQ_BUILD_DIR) + "/demo/DEFAULT.BND", demo.dir / "DEFAULT.BND");
  Tmux t(demo.command());
  std::string screen = t.wait_for("Ian Interviewer");
  t.keys("Enter");
  t.wait_for("Choose your personal code");
  t.keys("abc Enter");
  t.wait_for("Type the same personal code again");
  t.keys("abc Enter");
  screen = t.wait_for("cannot be read");
  EXPECT_NE(screen.find("ZQ.MNU"), std::string::npos) << screen;
  t.keys("Enter");
  screen = t.wait_for("Module:");
  EXPECT_EQ(screen.find("Interviewer"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Sign on"), std::string::npos) << screen;
  t.keys("QUIT Enter");
  screen = t.wait_for("EXITED");
  EXPECT_NE(screen.find("EXITED 0"), std::string::npos) << screen;
}

TEST(ShellE2E, MissingInstallationFilesEndWithTheSystemsError) {
  Demo demo;
  std::remove((demo.dir / "ZQ$SYS.VAR").c_str());
  Tmux t(demo.command());
  // The file's name comes first in a line the reader prints, then in the report.
  std::string screen = t.wait_for_all({"ZQ$SYS.VAR", "is missing"});
  EXPECT_NE(screen.find("is missing"), std::string::npos) << screen;
  t.keys("E");
  screen = t.wait_for("EXITED");
  EXPECT_EQ(screen.find("EXITED 0"), std::string::npos) << screen;
  // The screen that showed the report is gone: it is printed again.
  screen = t.capture_joined();
  EXPECT_NE(screen.find("zq: Error 6 Station 1: The system file " + demo.dir / "ZQ$SYS.VAR" + " is missing\n"),
            std::string::npos)
      << screen;
  std::remove((demo.dir / "zq.env").c_str());
  Tmux t2(demo.command());
  screen = t2.wait_for("EXITED");
  EXPECT_NE(screen.find("zq.env: No such file or directory"), std::string::npos) << screen;
  EXPECT_NE(screen.find("EXITED 255"), std::string::npos) << screen;
}

}  // namespace
}  // namespace zq
