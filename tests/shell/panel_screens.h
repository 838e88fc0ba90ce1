// Golden screens of panels run in the test itself: the key kSnap in a
// script takes a screen where it stands (the panel goes on with the next
// key), and expect_screens compares all taken screens with the file
// tests/shell/screens/NAME.screen. ZQ_GOLDEN_UPDATE=1 rewrites the file
// instead (check the change before committing it).
//
// The same key read gives the logical keys that the default key map does
// not bind: a test types logical(kKey...) for them (a control character each).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "shell/input/eventloop.h"
#include "shell/input/keymap.h"
#include "panel_fixture.h"
#include "tests/support/screen_block.h"

namespace zq {

// Ctrl+Y: a key that no panel acts on.
constexpr int kSnap = 25;

struct TestKey {
  int physical, logical;
};
// Control characters that no panel takes as themselves.
constexpr TestKey kTestKeys[] = {
    {1, 520}, {5, 521}, {11, 529}, {12, 621}, {18, 557}, {2, 526},
    {14, 527}, {4, 528}, {6, 635}, {21, 551}, {7, 670}, {16, 545},
};

// The physical key a test types for a logical key (0 when it has none).
inline int logical(int code) {
  for (const TestKey& k : kTestKeys)
    if (k.logical == code) return k.physical;
  return 0;
}

struct TakenScreens {
  std::string blocks;
  int count = 0;
  int (*inner)(int) = nullptr;
};

inline TakenScreens& taken_screens() {
  static TakenScreens t;
  return t;
}

// The key read of the panels with kSnap taken out: a screen is taken instead.
inline int snapping_get_key(int show_cursor) {
  TakenScreens& t = taken_screens();
  for (;;) {
    int k = t.inner ? t.inner(show_cursor) : keymap_get_key(show_cursor);
    for (const TestKey& m : kTestKeys)
      if (k == m.physical) return m.logical;
    if (k != kSnap) return k;
    t.blocks += test::screen_block(++t.count);
  }
}

// Installs the snapping key read over the key read there is (the fixture's
// test keys, or the key map's).
inline void test_key_read() {
  TakenScreens& t = taken_screens();
  t = TakenScreens{};
  t.inner = event_loop_state().keymap_get_key;
  if (t.inner == snapping_get_key) t.inner = nullptr;
  event_loop_state().keymap_get_key = snapping_get_key;
}

inline void expect_screens(const std::string& name) {
  namespace fs = std::filesystem;
  fs::path file = fs::path(ZQ_SOURCE_DIR) / "tests" / "shell" / "screens" / (name + ".screen");
  const std::string& actual = taken_screens().blocks;
  const char* update = std::getenv("ZQ_GOLDEN_UPDATE");
  if (update && std::string(update) == "1") {
    std::ofstream(file, std::ios::binary) << actual;
    return;
  }
  std::ifstream in(file, std::ios::binary);
  ASSERT_TRUE(in) << file << " is missing: run with ZQ_GOLDEN_UPDATE=1 to write it";
  std::stringstream expected;
  expected << in.rdbuf();
  EXPECT_TRUE(expected.str() == actual) << name << ":\n" << test::screen_differences(expected.str(), actual);
}

}  // namespace zq

namespace zq {

// Panels with the test key read installed.
class KindScreen : public PanelScreen {
 protected:
  void SetUp() override {
    PanelScreen::SetUp();
    test_key_read();
  }
  void logical_keys(std::initializer_list<int> codes) {
    for (int c : codes) backend.add_code(logical(c));
  }
};

// The same in a plain window from row 2, column 2 to row 12, column 60.
class FieldScreen : public KindScreen {
 protected:
  void SetUp() override {
    KindScreen::SetUp();
    window_open(2, 2, 12, 60, kWinPlain, 0, 0);
  }
};

}  // namespace zq
