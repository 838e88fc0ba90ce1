// The run time's screen while the screen session runs: PRINT and the text
// writer in the current window, the console's screen rows and break-off,
// key references in message texts, the alarm timers of the idle loop; and
// all of it given back when the session ends.
#include <cstdio>
#include <string>

#include "runtime/files/channels.h"
#include "runtime/files/console.h"
#include "runtime/files/msgfile.h"
#include "runtime/files/print.h"
#include "runtime/files/textout.h"
#include "runtime/platform/timers.h"
#include "screen_fixture.h"
#include "tests/support/printed.h"
#include "tests/support/temp_dir.h"

namespace zq {
namespace {

class Session : public HeadlessScreen {
 protected:
  // The code-page-437 bytes of a row from a column.
  static std::string cells(int r, int col, int n) {
    return screen_row_bytes(r, false).substr(static_cast<size_t>(col), static_cast<size_t>(n));
  }
};

TEST_F(Session, PrintWritesIntoTheCurrentWindowAndTabsByItsColumns) {
  window_open(3, 20, 8, 60, kWinPlain, 0, 0);
  PRINT("ST;S", {"ab", 10, "x"});
  PRINT("I", {5});
  EXPECT_EQ(cells(3, 20, 12), "ab       x  ");
  EXPECT_EQ(cells(4, 20, 4), " 5  ");
  EXPECT_EQ(screen_column(), 1);  // after the line feed: the window's first column
  PRINT("S;", {"abc"});
  EXPECT_EQ(screen_column(), 4);
}

TEST_F(Session, BoldAndReverseUseTheWindowsColours) {
  window_open(3, 20, 8, 60, kWinPlain, 1, 0);  // set 1: body white on blue, highlight yellow on blue
  int hidden = mouse_state().hide_count;
  PRINT("SBSBSRSR;", {"n", "h", "n", "r"});
  EXPECT_EQ(vid_attr(3, 20), 0x1F);
  EXPECT_EQ(vid_attr(3, 21), 0x1E);
  EXPECT_EQ(vid_attr(3, 22), 0x1F);
  EXPECT_EQ(vid_attr(3, 23), 0x71);  // foreground and background swapped
  EXPECT_EQ(mouse_state().hide_count, hidden);  // hidden for the output and shown again
}

TEST_F(Session, ConsoleRowsAndBreakOffComeFromTheScreen) {
  locate(2, 0);
  window_write("row two", 7);
  EXPECT_EQ(screen_row_text(2, false).substr(0, 7), "row two");
  EXPECT_EQ(screen_row_text(2, false).size(), 80u);
  EXPECT_EQ(screen_row_text(2, true).substr(0, 2), std::string("r\x07", 2));
  int w = window_open(10, 10, 12, 30, kWinDouble, 0, 0);
  window_write("inside", 6);
  scroll_lock_set(1);
  int window = w;
  EXPECT_EQ(user_break_check(&window), 1);  // no question to ask here: the break is taken
  EXPECT_EQ(window, 0);
  EXPECT_FALSE(windows_state().win[w].open);
  EXPECT_EQ(cells(10, 10, 6), "inside");  // closed without putting back what lay under it
}

TEST_F(Session, MessageTextsShowTheKeysOfTheirReferences) {
  test::TempDir dir;
  std::string text = "Press {^Esc} to leave";
  std::string record = {static_cast<char>(text.size()), 0};
  test::write_file(dir / "MSG.BIN", record + text);
  int ch = OPEN(vec_copy(dir / "MSG.BIN"), 'B', 1);
  EXPECT_EQ(vec_take(msg_read_text(0, ch, true)), "Press [Esc] to leave");
  EXPECT_EQ(vec_take(msg_read_text(0, ch, false)), text);
  screen_end();
  EXPECT_EQ(vec_take(msg_read_text(0, ch, true)), text);  // no screen: left as it is
  CLOSE(ch);
}

int g_fired = 0;
void count_fired(void*) { ++g_fired; }

TEST_F(Session, TimersFireWhileAKeyIsAwaited) {
  g_fired = 0;
  timer_add(0, nullptr, count_fired);
  EXPECT_EQ(g_fired, 0);
  backend.add_idle(1);
  backend.add_text("a");
  EXPECT_EQ(get_key(0), 'a');
  EXPECT_EQ(g_fired, 1);
}

TEST_F(Session, TheRunTimeGetsItsScreenBackWhenTheSessionEnds) {
  screen_end();
  EXPECT_EQ(textout_state().screen_write, nullptr);
  EXPECT_EQ(print_state().mouse_hide, nullptr);
  EXPECT_EQ(console_state().hooks.screen_row, nullptr);
  EXPECT_EQ(msg_state().expand_key_refs, nullptr);
  EXPECT_EQ(channels_state().hooks.retry_pause, nullptr);
  EXPECT_EQ(event_loop_state().timers_run, nullptr);
  EXPECT_EQ(screen_row_text(0, false), "");
  test::capture_output();
  PRINT("S;", {"to the standard output"});
  EXPECT_EQ(test::printed(), "to the standard output");
  output_hooks() = OutputHooks{};
}

}  // namespace
}  // namespace zq
