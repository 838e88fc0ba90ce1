// The event loop on a scripted headless keyboard and mouse.
#include <algorithm>
#include <csignal>
#include <string>

#include "runtime/core/bytes.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/dates.h"
#include "tests/support/fixed_clock.h"
#include "runtime/strings/vstr.h"

#include "screen_fixture.h"

namespace zq {
namespace {

using EventLoop = HeadlessScreen;

StringVector key_text(std::initializer_list<int> codes) {
  std::string s;
  for (int c : codes) le_append_u16(s, static_cast<uint16_t>(c));
  return vec_copy(s);
}

TEST_F(EventLoop, KeysOfTheKeyboard) {
  backend.add_text("a");
  backend.add_key(0x4737);  // keypad 7 with Num Lock
  backend.add_key(0x372A);  // keypad *
  backend.add_key(0xE00D);  // keypad Enter
  backend.add_key(0x48E0);  // grey Up
  backend.add_code(315);
  EXPECT_EQ(get_key(0), 'a');
  EXPECT_EQ(get_key(0), 426);
  EXPECT_EQ(get_key(0), 439);
  EXPECT_EQ(get_key(0), 441);
  EXPECT_EQ(get_key(1), 328);
  EXPECT_EQ(get_key(0), 315);
  EXPECT_EQ(event_loop_state().key_counter, 6);
}

TEST_F(EventLoop, DoubleByteCharacterIsOneKey) {
  string_functions_state().lead_byte[0x81] = 1;
  backend.add_code(0x81 + 256 * 0x40);
  EXPECT_EQ(get_key(0), 0x81 + 256 * 0x40);
  string_functions_state().lead_byte[0x81] = 0;
}

TEST_F(EventLoop, BreakGivesTheLeaveKeyOnce) {
  backend.add_break();
  backend.add_text("x");
  EXPECT_EQ(get_key(0), kKeyLeave);
  EXPECT_EQ(get_key(0), 'x');
}

// One break flag serves the keyboard and the break-key signals: a break
// request of either kind ends a wait at once and gives 624 once.
TEST_F(EventLoop, BreakSignalsAndBreakKeysSetOneFlag) {
  backend.add_break();
  backend.add_text("k");
  EXPECT_EQ(get_key(0), kKeyLeave);
  EXPECT_FALSE(break_flag_pending());
  EXPECT_EQ(get_key(0), 'k');
  break_flag_set();  // what the Ctrl-C handler does
  EXPECT_EQ(get_key(0), kKeyLeave);  // the script is empty: no wait for a key
  fault_handlers_install(kInstallBreakKeys);
  raise(SIGINT);
  EXPECT_TRUE(break_flag_pending());
  EXPECT_EQ(get_key(0), kKeyLeave);
  raise(SIGQUIT);
  EXPECT_EQ(get_key(0), kKeyLeave);
  fault_reset();
}

TEST_F(EventLoop, RunningOutOfScriptShowsTheScreen) {
  const char hello[] = "Hello from the screen";
  window_write(hello, sizeof hello - 1);
  try {
    get_key(0);
    FAIL() << "no error";
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.number, 260);
    ASSERT_EQ(e.args.size(), 1u);
    EXPECT_EQ(e.args[0].text.substr(0, sizeof hello - 1), hello);
    EXPECT_EQ(std::count(e.args[0].text.begin(), e.args[0].text.end(), '\n'), 25);
  }
}

TEST_F(EventLoop, HotSpotClickGivesItsKeysInOrder) {
  locate(3, 10);
  screen_text_register(key_text({'1', '2', 315}), 4);
  backend.add_mouse(kDrvLeftPress, 3, 12, 1);
  backend.add_text("k");
  EXPECT_EQ(get_key(0), '1');
  EXPECT_EQ(get_key(0), '2');
  EXPECT_EQ(get_key(0), 315);
  EXPECT_EQ(get_key(0), 'k');
  EXPECT_EQ(mouse_state().count, 0);
}

TEST_F(EventLoop, MouseOutsideHotSpotsStaysQueued) {
  backend.add_mouse(kDrvLeftPress, 20, 1, 1);
  backend.add_text("z");
  EXPECT_EQ(get_key(0), kKeyMouse);
  EXPECT_EQ(mouse_state().count, 1);
  EXPECT_EQ(get_key_nomouse(0), 'z');
  EXPECT_EQ(mouse_state().count, 0);
}

TEST_F(EventLoop, MenuKeysFromTheMouse) {
  backend.add_mouse(kDrvRightPress, 1, 1, 2);
  backend.add_mouse(kDrvRightRelease, 1, 1, 0);
  backend.add_mouse(kDrvMiddlePress, 1, 1, 4);
  backend.add_mouse(kDrvLeftPress, 2, 7, 1);
  backend.add_mouse(kDrvLeftRelease, 2, 7, 0);
  backend.add_mouse(kDrvLeftPress, 2, 7, 1);
  backend.add_text("q");
  EXPECT_EQ(get_key_menu(0), kKeyCancel);
  EXPECT_EQ(get_key_menu(0), 13);  // the middle press is dropped here; the double click is Enter
  EXPECT_EQ(event_loop_state().menu_event.row, 2);
  EXPECT_EQ(get_key_menu(0), 'q');
}

TEST_F(EventLoop, MenuFilterRefusesWithTheAlarm) {
  event_loop_state().disabled_key = 'd';
  event_loop_state().restricted_base = 315;
  event_loop_state().allowed_keys = std::string(1, static_cast<char>(316 & 0xFF));
  EXPECT_EQ(menu_key_filter('d'), 0);
  EXPECT_EQ(menu_key_filter(315), 0);
  EXPECT_EQ(menu_key_filter(316), 316);
  EXPECT_EQ(menu_key_filter(321), 321);
  EXPECT_EQ(backend.tones, 4);
}

int g_timer_runs = 0;
int count_timer_run() { return ++g_timer_runs, 0; }

TEST_F(EventLoop, IdleWorkRunsOnlyWhileWaiting) {
  g_timer_runs = 0;
  event_loop_state().timers_run = count_timer_run;
  backend.add_idle(3);
  backend.add_text("a");
  EXPECT_EQ(get_key(0), 'a');
  EXPECT_GE(g_timer_runs, 3);
  int before = g_timer_runs;
  event_loop_state().direct_read = true;
  backend.add_text("b");
  EXPECT_EQ(get_key(0), 'b');
  EXPECT_EQ(g_timer_runs, before);
}

// The display shows the station's clock with the file server's offset, in
// the dates layer's form for the date order.
TEST_F(EventLoop, LiveTimeDisplayIsDrawnInItsWindow) {
  test::FixedClock fixed(test::local_seconds(2003, 2, 1, 11, 34, 56));  // an hour behind the file server
  clock_state().server_offset = 3600;
  int w = window_open(5, 10, 6, 40, kWinPlain, 0, 0);
  locate(1, 2);
  EXPECT_EQ(time_slot_add(0, 8), 0);
  window_close_keep(w);
  w = window_open(5, 10, 6, 40, kWinPlain, 0, 0);
  locate(1, 2);
  EXPECT_EQ(time_slot_add(0, 17), 0);
  locate(0, 0);
  EXPECT_EQ(time_slot_add(-60, 8), 1);
  locate(0, 0);
  backend.add_idle(1);
  backend.add_text("a");
  EXPECT_EQ(get_key(0), 'a');
  EXPECT_EQ(screen_row_bytes(6, false).substr(12, 18), "12:34:56 01/02/03 ");
  EXPECT_EQ(screen_row_bytes(5, false).substr(10, 9), "12:33:56 ");
  EXPECT_EQ(window_cursor_row(), 0);  // the cursor is back where it was
}

// A window over a live time display: closed with the screen under it
// restored, the display ticks again; closed leaving its image, the display
// has lost its cells to the image and never writes over it.
TEST_F(EventLoop, ALiveTimeDisplayUnderAWindowLeftOnTheScreenEnds) {
  test::FixedClock fixed(test::local_seconds(2003, 2, 1, 12, 34, 56));
  window_open(5, 10, 6, 40, kWinPlain, 0, 0);
  locate(1, 2);
  EXPECT_EQ(time_slot_add(0, 8), 0);
  for (bool restore : {true, false}) {
    int over = window_open(3, 5, 8, 50, kWinPlain, 0, 0);
    EXPECT_EQ(windows_state().slots[0].count, 2);
    window_close(over, restore);
    ++fixed.at.seconds;
    backend.add_idle(1);
    backend.add_text("a");
    EXPECT_EQ(get_key(0), 'a');
    EXPECT_EQ(screen_row_bytes(6, false).find("12:34"), restore ? 12u : std::string::npos) << restore;
    EXPECT_EQ(windows_state().slots[0].count, restore ? 1 : 0) << restore;
  }
}

// A window whose text scrolls takes its live time display along: it goes
// on ticking on its own line, never over the line that took its place, and
// ends once its line has scrolled out of the window.
TEST_F(EventLoop, ALiveTimeDisplayScrollsWithItsLine) {
  test::FixedClock fixed(test::local_seconds(2003, 2, 1, 12, 34, 56));
  auto text = [](const std::string& s) { window_write(s.data(), static_cast<int>(s.size())); };
  auto tick = [&](const std::string& key) {
    backend.add_idle(1);
    backend.add_text(key);
    EXPECT_EQ(get_key(0), key[0]);
  };
  window_open(5, 10, 7, 40, kWinPlain, 0, 0);
  locate(2, 0);
  text("Time ");
  EXPECT_EQ(time_slot_add(0, 8), 0);
  text("\r\nnext line");  // at the bottom row: the window scrolls up one
  ++fixed.at.seconds;
  tick("a");
  EXPECT_EQ(screen_row_bytes(6, false).substr(10, 13), "Time 12:34:57");
  EXPECT_EQ(screen_row_bytes(7, false).substr(10, 13), "next line    ");
  text("\r\n\r\n");  // two rows more: the display's line is gone
  ++fixed.at.seconds;
  tick("b");
  for (int r = 5; r <= 7; ++r) EXPECT_EQ(screen_row_bytes(r, false).find("12:34"), std::string::npos) << r;
  EXPECT_EQ(windows_state().slots[0].count, 0);
}

TEST_F(EventLoop, TimedWaitLeavesAWaitingKey) {
  backend.add_text("w");
  EXPECT_EQ(wait_key_timed(-300), 1);
  EXPECT_EQ(get_key(0), 'w');
  backend.add_text("v");
  EXPECT_EQ(wait_key_timed(2), 0);  // exact wait: the key typed meanwhile is gone
  EXPECT_TRUE(keyboard_state().buffer.empty());
}

int g_macro_left = 2;
int macro_key() { return g_macro_left-- > 0 ? 'm' : -1; }

TEST_F(EventLoop, ReplayChannelsComeFirstAndFallThrough) {
  g_macro_left = 2;
  event_loop_state().menu_macro_key = macro_key;
  backend.add_text("k");
  EXPECT_EQ(get_key(0), 'm');
  EXPECT_EQ(get_key(0), 'm');
  EXPECT_EQ(get_key(0), 'k');  // the macro ended in this read: the keyboard answers
}

int swallow_f1(int* key) { return *key == 315 ? 0 : 1; }

TEST_F(EventLoop, HotKeysMayTakeAKey) {
  event_loop_state().hotkey_dispatch = swallow_f1;
  backend.add_code(315);
  backend.add_text("n");
  EXPECT_EQ(get_key(0), 'n');
}

TEST_F(EventLoop, ClearRowTailFreesTheHotSpotsThere) {
  locate(2, 5);
  screen_text_register(key_text({'a'}), 3);
  const char text[] = "abcdefghijklmnop";
  locate(2, 0);
  window_write(text, 16);
  locate(2, 4);
  clear_row_tail();
  EXPECT_EQ(windows_state().texts[0].count, 0);
  EXPECT_EQ(screen_row_bytes(2, false).substr(0, 6), "abcd  ");
}

}  // namespace
}  // namespace zq

namespace zq {
namespace {

int g_remote_calls = 0;
int one_remote_key(int, int mode) { return mode == 0 && g_remote_calls++ == 0 ? 'r' : 0; }

TEST_F(EventLoop, WatchingStationsKeyShowsTheIndicator) {
  g_remote_calls = 0;
  event_loop_state().screen_share_update = one_remote_key;
  EXPECT_EQ(get_key(0), 'r');
  int w = event_loop_state().remote_window;
  ASSERT_GE(w, 0);
  EXPECT_TRUE(windows_state().win[w].open);
  EXPECT_EQ(screen_row_bytes(0, false).substr(61, 6), "Remote");
  EXPECT_EQ(windows_state().current, 0);  // back in the window it was
  backend.add_text("l");
  EXPECT_EQ(get_key(0), 'l');
  EXPECT_FALSE(windows_state().win[w].open);  // no remote key in this read: closed
}

}  // namespace
}  // namespace zq
