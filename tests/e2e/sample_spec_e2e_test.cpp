// The demo's sample specification under tmux at 80 x 25, as a supervisor
// meets it: Sample, Edit the sample specification opens DEMO%.SPC in the
// editor; a field no line has is typed into the group line, the file saved
// and left, and the check that follows the edit names the line and writes
// no schedule; the line put right, the check writes the schedule again.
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

constexpr int kGroupLine = 14;  // the demo's "group 1 ..." line

// Signs on as the administrator and opens the sample specification.
void open_the_sample_specification(Tmux& t) {
  test::sign_on(t, "Alex Admin", true);
  t.wait_for("Survey Research");
  t.keys("s");
  t.wait_for("Edit the sample specification");
  t.keys("e");
  t.wait_for_all({"DEMO%.SPC", "Line 1 ", "VSM DEMO"});
}

// Saves, leaves and says yes to the check.
void save_leave_and_check(Tmux& t) {
  t.keys("F2");
  t.keys("F10");
  t.wait_for("Leave DEMO%.SPC?");
  t.keys("Enter");
  t.wait_for("Check the specification now?");
  t.keys("Enter");
}

TEST(SampleSpecE2E, TheCheckAfterAnEditNamesTheFaultyLineAndWritesOnlyAWholeSchedule) {
  TempDir dir;
  dir.copy_demo();
  std::filesystem::copy_file(std::string(ZQ_BUILD_DIR) + "/demo/DEFAULT.BND", dir / "DEFAULT.BND");
  const std::string built = dir.read("DEMO.VSM");
  std::filesystem::remove(dir / "DEMO.VSM");
  Tmux t(std::string(ZQ_BINARY) + " P " + dir.path());
  open_the_sample_specification(t);
  for (int i = 1; i < kGroupLine; ++i) t.keys("Down");
  t.wait_for("Line " + std::to_string(kGroupLine) + " ");
  t.keys("End");
  t.keys("-l ' colour blue'");
  t.wait_for("colour blue");
  save_leave_and_check(t);
  std::string screen = t.wait_for("Go on");
  EXPECT_NE(screen.find("no field colour here"), std::string::npos) << screen;
  EXPECT_NE(screen.find("in DEMO%.SPC, line " + std::to_string(kGroupLine)), std::string::npos) << screen;
  t.keys("Enter");
  screen = t.wait_for("Errors in the specification: 1.");
  t.keys("Enter");
  t.wait_gone("Errors in the specification");
  EXPECT_FALSE(std::filesystem::exists(dir / "DEMO.VSM"));
  // The field taken out again: the check is clean and writes the schedule
  // the build made.
  t.keys("s");
  t.wait_for("Edit the sample specification");
  t.keys("e");
  t.wait_for_all({"DEMO%.SPC", "colour blue"});
  for (int i = 1; i < kGroupLine; ++i) t.keys("Down");
  t.wait_for("Line " + std::to_string(kGroupLine) + " ");
  t.keys("End");
  for (size_t i = 0; i < std::string(" colour blue").size(); ++i) t.keys("BSpace");
  t.wait_gone("colour blue");
  save_leave_and_check(t);
  screen = t.wait_for("checked: the schedule of calls is in DEMO.VSM.");
  t.keys("Enter");
  EXPECT_EQ(dir.read("DEMO.VSM"), built);
}

}  // namespace
}  // namespace zq
