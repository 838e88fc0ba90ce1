// The Station menu's control menu without a terminal: a value typed that
// its setting does not take is said, and the choice sets nothing and does
// not say the settings are changed; one it takes is set and said.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"

namespace zq {
namespace {

struct ValueCase {
  const char* typed;
  bool taken;
};

TEST(StationPiped, AControlMenuValueRefusedChangesNothing) {
  const ValueCase cases[] = {{"abc", false}, {"12x", false}, {"6", true}};
  for (const ValueCase& c : cases) {
    test::TempDir dir;
    dir.copy_demo();
    test::write_file(dir.path() + "RUN.CMD", "CONTMENU STATION\nQUIT\n");
    test::ChildOptions options;
    // The third choice, the editor's tab width; the value; the menu left.
    options.input = std::string("3\n") + c.typed + "\n\n";
    options.time_limit_seconds = 30;
    test::ProcessResult r = test::run_program(ZQ_BINARY, {"P", dir.path(), "MENU:RUN.CMD"}, options);
    ASSERT_FALSE(r.killed) << r.output;
    bool refused = r.output.find(std::string("\"") + c.typed + "\" is not taken for setting 34") != std::string::npos;
    bool changed = r.output.find("The settings are changed.") != std::string::npos;
    EXPECT_EQ(refused, !c.taken) << c.typed << "\n" << r.output;
    EXPECT_EQ(changed, c.taken) << c.typed << "\n" << r.output;
  }
}

}  // namespace
}  // namespace zq
