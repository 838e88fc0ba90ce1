// Damaged installations, tried as a new user meets them: each file of the
// demo installation missing, empty, cut to half its length and filled with
// random bytes, and the real program started on it with a terminal (under
// tmux) and without one (piped input). Every run ends, within a few
// seconds, either normally or with a non-zero status and a message that
// names the damaged file; never a hang, a crash or a flood of output. The
// user register is tried in a copy that keeps it (a multi-user
// installation, whose user signs on first); a missing or empty one is made
// anew with no users, which signs nobody on.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux.h"

namespace zq {
namespace {

using test::TempDir;
using test::Tmux;

enum Damage { kMissing, kEmpty, kCut, kRandom };
constexpr Damage kDamages[] = {kMissing, kEmpty, kCut, kRandom};
const char* const kDamageNames[] = {"missing", "empty", "cut short", "random bytes"};

// Every file of the tests' copy of the demo installation (its user
// register left out: the copy is a single-user installation).
std::vector<std::string> demo_files() {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(std::string(ZQ_BUILD_DIR) + "/demo")) {
    std::string n = e.path().filename().string();
    if (e.is_regular_file() && n != "DEFAULT.BND" && n != "RESTORE.BND") names.push_back(n);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A copy of the demo installation with one file damaged; with users, the
// copy keeps the demo's user register.
struct Damaged {
  TempDir dir;
  Damaged(const std::string& file, Damage how, bool users) {
    dir.copy_demo();
    if (users) std::filesystem::copy_file(std::string(ZQ_BUILD_DIR) + "/demo/DEFAULT.BND", dir / "DEFAULT.BND");
    std::string bytes = dir.read(file);
    std::mt19937 random(static_cast<unsigned>(std::hash<std::string>{}(file)));
    switch (how) {
      case kMissing: std::filesystem::remove(dir / file); return;
      case kEmpty: bytes.clear(); break;
      case kCut: bytes.resize(bytes.size() / 2); break;
      case kRandom:
        for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
        break;
    }
    dir.write(file, bytes);
  }
};

// How a run ended: normally, or with a status that is not 0 and the
// damaged file named in what it showed.
void expect_sound_end(int status, const std::string& shown, const std::string& file, const std::string& what) {
  if (status == 0) return;
  EXPECT_NE(shown.find(file), std::string::npos) << what << ": status " << status << " without naming the file\n"
                                                 << shown;
}

// Without a terminal: the sign-on answered with an interviewer's line
// (when there are users), the module prompt with QUIT.
void without_a_terminal(const std::string& file, bool users) {
  for (Damage how : kDamages) {
    std::string what = file + " " + kDamageNames[how];
    Damaged inst(file, how, users);
    test::ChildOptions options;
    options.input = users ? "3\nquit\n" : "quit\n";
    options.time_limit_seconds = 10;
    auto r = test::run_program(ZQ_BINARY, {"P", inst.dir.path()}, options);
    EXPECT_FALSE(r.killed) << what << " did not end\n" << r.output.substr(0, 2000);
    EXPECT_EQ(r.signal, 0) << what << "\n" << r.output.substr(0, 2000);
    EXPECT_LT(r.output.size(), 20000u) << what << " floods its output\n" << r.output.substr(0, 2000);
    EXPECT_GE(r.exit_code, 0) << what;
    if (r.exit_code == 0) {
      EXPECT_NE(r.output.find("Module: quit\n"), std::string::npos) << what << "\n" << r.output;
    }
    expect_sound_end(r.exit_code, r.output, file, what);
  }
}

// The screen's state, read again until it stands still (a screen reaches
// the terminal in several writes).
std::string settled(Tmux& t) {
  std::string before = t.capture();
  for (int i = 0; i < 100; ++i) {
    usleep(50000);
    std::string now = t.capture();
    if (now == before && !now.empty()) return now;
    before = now;
  }
  return before;
}

// With a terminal: what is on the screen is answered as a user would (the
// run-time error's E, a message's OK, QUIT at the module prompt, the
// menu's Quit, an interviewer's line at the sign-on) until the program has
// ended.
void with_a_terminal(const std::string& file, bool users) {
  for (Damage how : kDamages) {
    std::string what = file + " " + kDamageNames[how];
    Damaged inst(file, how, users);
    Tmux t(std::string(ZQ_BINARY) + " P " + inst.dir.path());
    std::string shown, screen;
    bool ended = false;
    // Twelve answers at the most; a screen that shows none of these yet
    // (the program still starting on a busy machine) is waited on, for
    // twenty seconds at the most.
    for (int step = 0, waits = 0; step < 12 && waits < 200 && !ended; ++step) {
      screen = settled(t);
      shown += screen;
      if (screen.find("EXITED ") != std::string::npos) ended = true;
      else if (screen.find("press E to exit") != std::string::npos) t.keys("E");
      else if (screen.find(" OK ") != std::string::npos) t.keys("Enter");
      else if (screen.find("Module:") != std::string::npos) t.keys("QUIT Enter");
      else if (screen.find("Survey Research") != std::string::npos) t.keys("u");
      else if (screen.find("Choose your name") != std::string::npos) t.keys("Down Enter");
      else --step, ++waits;
    }
    ASSERT_TRUE(ended) << what << " did not end:\n" << screen;
    size_t at = screen.find("EXITED ");
    int status = std::atoi(screen.c_str() + at + 7);
    EXPECT_FALSE(status > 128 && status <= 128 + 64) << what << " ended by a signal\n" << screen;
    expect_sound_end(status, shown + t.capture_joined(), file, what);
  }
}

class BadInput : public ::testing::TestWithParam<std::string> {};

TEST_P(BadInput, WithoutATerminal) { without_a_terminal(GetParam(), false); }
TEST_P(BadInput, WithATerminal) { with_a_terminal(GetParam(), false); }

TEST(BadUserRegister, WithoutATerminal) { without_a_terminal("DEFAULT.BND", true); }
TEST(BadUserRegister, WithATerminal) { with_a_terminal("DEFAULT.BND", true); }

std::string case_name(const ::testing::TestParamInfo<std::string>& info) {
  std::string name = info.param;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(DemoFiles, BadInput, ::testing::ValuesIn(demo_files()), case_name);

}  // namespace
}  // namespace zq
