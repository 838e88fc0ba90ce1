// Start-up on a copy of the demo installation: the settings layers applied
// one after another, each able to name another message file; the menu file
// that is missing or empty said without a terminal too.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/shell/shell_fixture.h"
#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"

namespace zq {
namespace {

constexpr int kMessageFileSetting = 26;

// The job's settings naming a message file: the last layer's choice is the
// one opened, though an earlier pass of the start-up had the installation's
// file open already.
TEST(StartupLayers, TheJobsMessageFileIsTheOneOpened) {
  struct Case {
    const char* setting;
    bool runs;
  } cases[] = {{"NOSUCH.BIN:ENGLISH", false}, {"ZQMSG.BIN:ENGLISH", true}, {"ZQMSG.ENGLISH", true}};
  for (const Case& c : cases) {
    test::TempDir dir;
    dir.copy_demo();
    dir.write("DEMO.JRF", settings_file({{kMessageFileSetting, 3, 0, c.setting}}));
    auto r = test::run_program(ZQ_BINARY, {"P", dir.path()}, std::string("quit\n"));
    if (c.runs) {
      EXPECT_EQ(r.exit_code, 0) << c.setting << "\n" << r.output;
      EXPECT_NE(r.output.find("Module: quit\n"), std::string::npos) << c.setting << "\n" << r.output;
    } else {
      EXPECT_NE(r.exit_code, 0) << c.setting << "\n" << r.output;
      EXPECT_NE(r.output.find("NOSUCH.BIN"), std::string::npos) << c.setting << "\n" << r.output;
    }
  }
}

// Without a terminal the module prompt takes the menu's place, but a menu
// file that is missing or holds no menu is said once, with its name and
// why, as on a terminal.
TEST(StartupMenu, WithoutATerminalAMissingOrEmptyMenuFileIsSaid) {
  struct Case {
    const char* what;
    bool remove;
    const char* said;
  } cases[] = {{"missing", true, "cannot be read"}, {"empty", false, "has no menu"}};
  for (const Case& c : cases) {
    test::TempDir dir;
    dir.copy_demo();
    if (c.remove) std::filesystem::remove(dir / "ZQ.MNU");
    else dir.write("ZQ.MNU", "");
    auto r = test::run_program(ZQ_BINARY, {"P", dir.path()}, std::string("about\nquit\n"));
    EXPECT_EQ(r.exit_code, 0) << c.what << "\n" << r.output;
    size_t at = r.output.find("The menu file " + dir.path() + "ZQ.MNU");
    ASSERT_NE(at, std::string::npos) << c.what << "\n" << r.output;
    EXPECT_NE(r.output.find(c.said, at), std::string::npos) << c.what << "\n" << r.output;
    EXPECT_EQ(r.output.find("The menu file", at + 1), std::string::npos) << c.what << " said twice\n" << r.output;
    EXPECT_NE(r.output.find("Module: quit\n"), std::string::npos) << c.what << "\n" << r.output;
  }
}

// The demo's command file run with the demo's user register: the user signs
// on from the standard input first (the first time choosing a personal
// code, typed twice), then the file compiles the questionnaire and the run
// ends with status 0; without the sign-on lines it ends with status 1.
TEST(StartupCommandFile, TheDemoCompilesAfterASignOnFromTheInput) {
  test::TempDir dir;
  dir.copy_demo();
  std::filesystem::copy_file(std::string(ZQ_BUILD_DIR) + "/demo/DEFAULT.BND", dir / "DEFAULT.BND");
  std::vector<std::string> args{"P", dir.path(), "MENU:COMPILE.CMD"};
  struct Case {
    const char* input;
    int status;
  } cases[] = {{"", 1}, {"Alex Admin\nsecret1\nsecret1\n", 0}, {"Alex Admin\nsecret1\n", 0},
               {"Alex Admin\nsecret1\nsecret1\n", 0}};  // the README's line run again
  for (const Case& c : cases) {
    auto r = test::run_program(ZQ_BINARY, args, std::string(c.input));
    EXPECT_EQ(r.exit_code, c.status) << c.input << "\n" << r.output;
    if (c.status == 0) {
      EXPECT_NE(r.output.find("The questionnaire of job DEMO is compiled."), std::string::npos) << r.output;
    }
  }
}

}  // namespace
}  // namespace zq
