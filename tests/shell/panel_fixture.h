// A headless screen with the panels reset, the default key map (Esc
// cancels, F10 accepts, Tab and Shift-Tab move), and message texts that a
// test sets over those of the message sources.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "message_sources.h"
#include "screen_fixture.h"
#include "shell/input/fields.h"
#include "shell/panels/field_kind.h"
#include "shell/panels/panel.h"
#include "tests/support/default_keymap.h"

namespace zq {

class PanelScreen : public HeadlessScreen {
 protected:
  void SetUp() override {
    HeadlessScreen::SetUp();
    test::load_default_keymap();
    texts() = message_sources(std::filesystem::path(ZQ_SOURCE_DIR) / "data" / "messages");
    panels_state().hooks.message_text = [](int n) {
      auto it = texts().find(n);
      return it == texts().end() ? StringVector{0} : vec_copy(it->second);
    };
    // A clock that moves on at every look, so a press is taken alone as
    // soon as the double-click time has passed (step 1: clicks in a row
    // make a double click).
    clock_step() = 2;
    mouse_state().now = [] { return clock() += static_cast<uint32_t>(clock_step()); };
  }
  static uint32_t& clock() {
    static uint32_t t = 1000;
    return t;
  }
  static int& clock_step() {
    static int s = 2;
    return s;
  }
  // A left click (press and release) at a screen position.
  void click(int row, int col, uint16_t press = kDrvLeftPress) {
    uint16_t button = press == kDrvLeftPress ? 1 : press == kDrvRightPress ? 2 : 4;
    backend.add_mouse(press, row, col, button);
    backend.add_mouse(static_cast<uint16_t>(press * 2), row, col, 0);
  }
  static std::map<int, std::string>& texts() {
    static std::map<int, std::string> t;
    return t;
  }
  // Types text and keys in order.
  void keys(std::initializer_list<int> codes) {
    for (int c : codes) backend.add_code(c);
  }
  void type(const std::string& s) { backend.add_text(s); }

 public:
  // The screen rows from..to, trailing blanks dropped.
  static std::string rows(int from, int to) {
    std::string out;
    std::vector<std::string> lines = screen_lines();
    for (int r = from; r <= to; ++r) {
      std::string l = lines[static_cast<size_t>(r)];
      while (!l.empty() && l.back() == ' ') l.pop_back();
      out += l + "\n";
    }
    return out;
  }
  static std::string screen() { return rows(0, 24); }
};

}  // namespace zq
