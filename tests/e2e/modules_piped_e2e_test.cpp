// Every module of the program started without a terminal: each entry of
// the demo installation's menus with the command lines it runs, and every
// module of the module table that no menu entry names, alone. Each runs
// from a command file on a copy of the demo installation, its standard
// input and output pipes, twice: with no input at all, and with nothing
// but Enter typed, again and again. Each must end by itself, with status 0
// or with a message, never through a signal or a fault.
//
// The cases come from the catalogue and the menu files as they are, so that
// a module added later, or a menu entry, is a case of its own at once.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/support/demo_menus.h"
#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"

namespace zq {
namespace {

struct ModuleCase {
  std::string name;                // the case's name: letters, digits and '_'
  std::vector<std::string> lines;  // the command file's lines
};

using test::demo_menus;
using test::first_word;
using test::case_name;

std::vector<ModuleCase> module_cases() {
  std::vector<ModuleCase> out;
  std::set<std::string> named, seen;
  for (const MenuFile& f : demo_menus())
    for (const MenuHeading& h : f.headings)
      for (const MenuItem& it : h.items) {
        // A submenu's line opens a menu, and runs no module.
        if (test::opens_submenu(it)) continue;
        for (const std::string& l : it.commands) named.insert(first_word(l));
        std::string name = case_name(it.commands);
        if (seen.insert(name).second) out.push_back({name, it.commands});
      }
  // The modules of the catalogue that no menu entry runs, alone. A name
  // that begins with a blank is chosen by no menu word.
#define ZQ_MODULE(constant, number, stored, ...) \
  if (stored[0] != ' ' && !named.count(stored) && seen.insert(stored).second) out.push_back({stored, {stored}});
#include "shell/core/modules.def"
#undef ZQ_MODULE
  return out;
}

// The case by its name in a test's report.
void PrintTo(const ModuleCase& c, std::ostream* os) { *os << c.name; }

class EveryModule : public ::testing::TestWithParam<ModuleCase> {};

// The program on a copy of the demo (its questionnaire compiled, so that
// the interviewing modules reach their questions) with the case's lines as
// its command file, and the input given.
test::ProcessResult run_case(const test::TempDir& dir, const ModuleCase& c, const std::string& input) {
  std::string file;
  for (const std::string& l : c.lines) file += l + "\n";
  test::write_file(dir.path() + "RUN.CMD", file);
  test::ChildOptions options;
  options.input = input;
  options.time_limit_seconds = 60;
  return test::run_program(ZQ_BINARY, {"P", dir.path(), "MENU:RUN.CMD"}, options);
}

void expect_ended_well(const test::ProcessResult& r, const std::string& how) {
  EXPECT_FALSE(r.killed) << how << ": it did not end by itself\n" << r.output;
  EXPECT_EQ(r.signal, 0) << how << ": ended by signal " << r.signal << "\n" << r.output;
  EXPECT_EQ(r.output.find("protection fault"), std::string::npos) << how << "\n" << r.output;
  EXPECT_TRUE(r.exit_code == 0 || r.exit_code == 1) << how << ": status " << r.exit_code << "\n" << r.output;
  // A status that is not 0 comes with a word on why.
  if (r.exit_code != 0) {
    EXPECT_GT(r.output.size(), 0u) << how;
  }
}

TEST_P(EveryModule, EndsWithoutATerminal) {
  test::TempDir dir;
  dir.copy_demo();
  test::write_file(dir.path() + "COMPILE.CMD", "VALQUES NOLIST\n");
  ASSERT_EQ(test::run_program(ZQ_BINARY, {"P", dir.path(), "MENU:COMPILE.CMD"}, test::ChildOptions{}).exit_code, 0);
  const ModuleCase& c = GetParam();
  expect_ended_well(run_case(dir, c, ""), "with no input");
  expect_ended_well(run_case(dir, c, std::string(400, '\n')), "with Enter alone");
}

INSTANTIATE_TEST_SUITE_P(Demo, EveryModule, ::testing::ValuesIn(module_cases()),
                         [](const ::testing::TestParamInfo<ModuleCase>& i) { return i.param.name; });

}  // namespace
}  // namespace zq

namespace zq {
namespace {

test::ProcessResult run_lines(const test::TempDir& dir, const std::string& lines, const std::string& input) {
  test::write_file(dir.path() + "RUN.CMD", lines);
  test::ChildOptions options;
  options.input = input;
  options.time_limit_seconds = 60;
  return test::run_program(ZQ_BINARY, {"P", dir.path(), "MENU:RUN.CMD"}, options);
}

// KEYS without a screen: the name, then what to do with it, asked apart;
// Cancel leaves, as the button does on the screen.
TEST(ModulesPiped, KeysAsksWhatToDoAndCancelLeaves) {
  test::TempDir dir;
  dir.copy_demo();
  test::ProcessResult r = run_lines(dir, "KEYS\n", "DEFAULT\nCompile\n\nCancel\n");
  EXPECT_FALSE(r.killed) << r.output;
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("The key map is compiled"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("Compile / Edit / Load / Cancel: Cancel"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("The standard input ended"), std::string::npos) << r.output;
  // Load makes the map the station's and ends KEYS.
  r = run_lines(dir, "KEYS\n", "\nLoad\n");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(r.output.find("The standard input ended"), std::string::npos) << r.output;
}

// HELP without a screen prints its topic, the references by their arrow.
TEST(ModulesPiped, HelpPrintsItsTopic) {
  test::TempDir dir;
  dir.copy_demo();
  test::ProcessResult r = run_lines(dir, "HELP 0.\n", "");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("This document describes the program's menus and keys."), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("  >The menus\n"), std::string::npos) << r.output;
}

}  // namespace
}  // namespace zq
