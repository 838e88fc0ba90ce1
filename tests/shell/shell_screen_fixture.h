// The shell core on the headless screen over a copy of the demo
// installation: keys come from a script the test sets, and the screen and
// the help key are kept as each key is read.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "shell/input/keymap.h"
#include "shell/input/eventloop.h"
#include "shell/input/keyboard.h"
#include "shell/input/session.h"
#include "shell/screen/backend.h"
#include "shell/screen/mouse.h"
#include "shell/screen/video.h"
#include "shell/screen/window.h"
#include "shell/modules/install.h"
#include "tests/shell/shell_fixture.h"
#include "tests/support/default_keymap.h"

namespace zq {

struct ScriptedKeys {
  std::deque<int> keys;             // what the next reads answer (-1 after them)
  std::vector<std::string> screens;  // the screen as each key was read
  std::vector<std::string> help;     // and the help key
};

inline ScriptedKeys& scripted() {
  static ScriptedKeys s;
  return s;
}

inline int scripted_key(int) {
  ScriptedKeys& s = scripted();
  s.screens.push_back(screen_text());
  s.help.emplace_back(dispatcher_state().help_key.view());
  if (s.keys.empty()) return -1;
  int k = s.keys.front();
  s.keys.pop_front();
  return k;
}

// Rows from..to of a screen as text, trailing blanks dropped.
inline std::string screen_rows(const std::string& screen, int from, int to) {
  std::string out;
  size_t at = 0;
  for (int r = 0; r <= to && at != std::string::npos; ++r) {
    size_t end = screen.find('\n', at);
    std::string line = screen.substr(at, end == std::string::npos ? std::string::npos : end - at);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (r >= from) out += line + "\n";
    at = end == std::string::npos ? end : end + 1;
  }
  return out;
}

class ShellScreen : public ShellInstall {
 protected:
  void SetUp() override {
    ShellInstall::SetUp();
    ASSERT_TRUE(screen_start(&backend));
    load_install();
    event_loop_state().keymap_get_key = scripted_key;
  }
  void TearDown() override {
    scripted() = ScriptedKeys{};
    ShellInstall::TearDown();
  }
  HeadlessBackend backend;
};

// The same with the shell's modules, hot keys and keystroke files
// installed and the demo's key map loaded: the script's keys are the
// logical keys the map gives.
class ShellModulesScreen : public ShellScreen {
 protected:
  void SetUp() override {
    ShellScreen::SetUp();
    ASSERT_TRUE(test::load_default_keymap());
    event_loop_state().keymap_get_key = scripted_key;
    shell_modules_install();
  }
};

}  // namespace zq
