// Every golden case under tests/golden: its key script run on the whole
// program (a copy of the demo installation, the headless screen, a clock
// that stands still), each screen compared exactly with NAME.screen.
// ZQ_GOLDEN_UPDATE=1 rewrites the expected screens instead (check the
// change before committing it).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "app/install.h"
#include "runtime/core/errors.h"
#include "runtime/files/paths.h"
#include "shell/core/program.h"
#include "shell/input/session.h"
#include "shell/screen/backend.h"
#include "tests/golden/golden_case.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"

namespace zq::golden {
namespace {

namespace fs = std::filesystem;

const fs::path kCases = fs::path(ZQ_SOURCE_DIR) / "tests" / "golden";

// Cases by their path under tests/golden without ".keys" ("shell/main_menu").
std::vector<std::string> all_cases() {
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(kCases))
    if (e.is_regular_file() && e.path().extension() == ".keys")
      names.push_back(fs::relative(e.path(), kCases).replace_extension().string());
  std::sort(names.begin(), names.end());
  return names;
}

struct ScriptDone {};

// The headless screen on a case's script: a screen is taken where the
// script asks and when the program waits for a key after the last one,
// which ends the run.
class GoldenBackend : public HeadlessBackend {
 public:
  explicit GoldenBackend(const Script& s) : masks_(s.masks) {
    for (const Step& step : s.steps) {
      if (step.snapshot) marks_.push_back(script.size());
      else add_code(step.key);
    }
  }
  void poll_input(int timeout_ms, std::vector<InputEvent>& out) override {
    for (; next_mark_ < marks_.size() && marks_[next_mark_] == given_; ++next_mark_) {
      if (timeout_ms <= 0) return;  // only a wait for a key shows a screen
      take();
    }
    if (script.empty()) {
      if (timeout_ms <= 0) return;
      take();
      throw ScriptDone{};
    }
    size_t before = script.size();
    HeadlessBackend::poll_input(timeout_ms, out);
    given_ += before - script.size();
  }
  std::string screens;

 private:
  void take() { screens += screen_block(++taken_, masks_); }
  std::vector<std::regex> masks_;
  std::vector<size_t> marks_;  // the number of events given before each screen
  size_t next_mark_ = 0, given_ = 0;
  int taken_ = 0;
};

// In the child: the program on the installation, as main runs it; the
// screens into screens.txt and what went wrong into problem.txt.
int run_case(const Script& s, const std::string& install) {
  setenv("TZ", "UTC0", 1);
  tzset();
  unsetenv("ZQ");
  // Printing goes to no spooler: what is printed is kept in a spool file
  // of the installation, which is the working directory, so that the
  // screens that say so are the same on every machine.
  setenv("CUPS_SERVER", (install + "no-spooler.sock").c_str(), 1);
  if (chdir(install.c_str()) != 0) return 2;
  test::FixedClock clock(test::local_seconds(2024, 7, 15, 14, 20, 33));
  errors_state().throw_for_tests = true;
  program_install();
  GoldenBackend backend(s);
  if (!screen_start(&backend)) return 2;
  std::vector<std::string> words = {install + "zq", "P", install, "USER:TESTER"};
  words.insert(words.end(), s.start_words.begin(), s.start_words.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::string problem;
  try {
    program_main(static_cast<int>(words.size()), argv.data());
    problem = "the program ended before it waited for a key after the script";
  } catch (const ScriptDone&) {
  } catch (const RunTimeError& e) {
    problem = "run-time error " + std::to_string(e.number) + ": " + e.message;
  }
  test::write_file(install + "screens.txt", backend.screens);
  test::write_file(install + "problem.txt", problem);
  return problem.empty() ? 0 : 1;
}

// A program file beside the installation with a fixed time, for the build
// stamp that ABOUT and the status screen show.
void fixed_program_file(const std::string& path) {
  test::write_file(path, "");
  timespec times[2] = {{1719826200, 0}, {1719826200, 0}};  // 2024-07-01 09:30 UTC
  utimensat(AT_FDCWD, path.c_str(), times, 0);
}

class Golden : public ::testing::TestWithParam<std::string> {};

TEST_P(Golden, ScreensAsExpected) {
  fs::path keys = kCases / (GetParam() + ".keys");
  fs::path expected_file = kCases / (GetParam() + ".screen");
  Script s = parse_script(test::read_file(keys), GetParam() + ".keys");
  ASSERT_TRUE(s.error.empty()) << s.error;
  test::TempDir dir;
  // The cases of sign-on run on the demo's own user register; the others on
  // a single-user installation, where nobody signs on.
  if (GetParam().rfind("users/", 0) == 0)
    dir.copy_from(std::string(ZQ_BUILD_DIR) + "/demo");
  else
    dir.copy_demo();
  fixed_program_file(dir / "zq");
  for (const auto& [from, to] : s.files)
    dir.write(to, test::read_file((keys.parent_path() / from).string()));
  test::ProcessResult r = test::run_in_child([&] { return run_case(s, dir.path()); });
  std::string actual = dir.read("screens.txt");
  ASSERT_EQ(r.exit_code, 0) << dir.read("problem.txt") << "\n" << r.output << actual;
  const char* update = std::getenv("ZQ_GOLDEN_UPDATE");
  if (update && std::string(update) == "1") {
    ASSERT_EQ(replace_file(expected_file.string(), actual), 0) << expected_file;
    std::printf("rewritten: %s\n", expected_file.c_str());
    return;
  }
  std::string expected = test::read_file(expected_file.string());
  ASSERT_FALSE(expected.empty()) << expected_file << " is missing: run with ZQ_GOLDEN_UPDATE=1, check it, commit it\n"
                                 << actual;
  EXPECT_TRUE(expected == actual) << expected_file << " differs (ZQ_GOLDEN_UPDATE=1 rewrites it):\n"
                                  << differences(expected, actual);
}

std::string case_test_name(const ::testing::TestParamInfo<std::string>& info) {
  std::string name = info.param;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, Golden, ::testing::ValuesIn(all_cases()), case_test_name);

}  // namespace
}  // namespace zq::golden
