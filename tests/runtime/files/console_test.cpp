#include "runtime/files/console.h"

#include <gtest/gtest.h>

#include <cstring>

namespace zq {
namespace {

bool g_key = false;
int g_asked = 0, g_answer = 0, g_closed = 0;
bool key_down() { return g_key; }
int ask() {
  ++g_asked;
  return g_answer;
}
void close_window(int w) { g_closed = w; }

// An 80-column screen whose row r holds 'A' + r with attribute 0x07.
int screen(int row, uint8_t* cells, int max_cells) {
  for (int c = 0; c < 80 && c < max_cells; ++c) {
    cells[2 * c] = static_cast<uint8_t>('A' + row);
    cells[2 * c + 1] = 0x07;
  }
  return 80;
}

class Console : public ::testing::Test {
 protected:
  void SetUp() override {
    console_reset();
    g_key = false;
    g_asked = g_answer = g_closed = 0;
    console_state().hooks = ConsoleHooks{key_down, ask, close_window, screen};
  }
  void TearDown() override { console_reset(); }
};

TEST_F(Console, NoBreakAskedReturnsAtOnceAndShowsNothing) {
  int window = 4;
  EXPECT_EQ(user_break_check(&window), 0);
  EXPECT_EQ(g_asked, 0);
  EXPECT_EQ(window, 4);
}

TEST_F(Console, BreakAskedAndRefusedKeepsTheWindow) {
  int window = 4;
  g_key = true;
  EXPECT_EQ(user_break_check(&window), 0);
  EXPECT_EQ(g_asked, 1);
  EXPECT_EQ(window, 4);
  EXPECT_EQ(g_closed, 0);
}

TEST_F(Console, BreakTakenClosesTheWindow) {
  int window = 4;
  g_key = true;
  g_answer = 1;
  EXPECT_EQ(user_break_check(&window), 1);
  EXPECT_EQ(g_closed, 4);
  EXPECT_EQ(window, 0);
  EXPECT_EQ(user_break_check(nullptr), 1);
}

TEST_F(Console, ScrollLockStateAsksOnceAndIsCleared) {
  console_state().hooks.break_key_down = nullptr;
  EXPECT_EQ(scroll_lock_set(1), 0);  // no Linux console in the test: our own state
  EXPECT_EQ(scroll_lock_down(), 1);
  EXPECT_EQ(user_break_check(nullptr), 0);
  EXPECT_EQ(g_asked, 1);
  EXPECT_EQ(scroll_lock_down(), 0);
}

TEST_F(Console, ScreenRows) {
  std::string chars = screen_row_text(0, false);
  EXPECT_EQ(chars, std::string(80, 'A'));
  std::string both = screen_row_text(2, true);
  ASSERT_EQ(both.size(), 160u);
  EXPECT_EQ(both.substr(0, 4), "C\x07" "C\x07");
  console_state().hooks.screen_row = nullptr;
  EXPECT_EQ(screen_row_text(0, false), "");
}

}  // namespace
}  // namespace zq
