// What the run time hands to the screen while the screen runs: printing on
// the screen and its key reads, the text writer's and PRINT's screen, the
// console's screen rows, key references in message texts, the pause between
// retries of a file access, and the alarm timers of the keyboard loop's idle
// work.
#include "shell/input/session.h"

#include <utility>

#include "runtime/core/output.h"
#include "runtime/files/channels.h"
#include "runtime/files/console.h"
#include "runtime/files/msgfile.h"
#include "runtime/files/print.h"
#include "runtime/files/textout.h"
#include "runtime/platform/timers.h"
#include "shell/input/eventloop.h"
#include "shell/input/keyboard.h"
#include "shell/input/keycodes.h"
#include "shell/screen/mouse.h"
#include "shell/screen/video.h"
#include "shell/screen/window.h"

namespace zq {

namespace {

void screen_write(std::string_view text) { window_write(text.data(), static_cast<int>(text.size())); }
int screen_read_key() { return kbd_wait_key(); }
int window_column() { return window_col_rel() + 1; }

// PRINT's B and R: the window's body colours or its highlight pair, either
// one with foreground and background swapped.
void print_colours(bool) {
  const PrintState& p = print_state();
  int16_t c[6];
  window_get_colors(c);
  int fg = p.highlight ? c[2] : c[0], bg = p.highlight ? c[3] : c[1];
  if (p.reverse) std::swap(fg, bg);
  color(fg, bg);
}

int screen_row(int row, uint8_t* cells, int max_cells) {
  int n = screen_row_copy(reinterpret_cast<char*>(cells), 2 * max_cells, row);
  return n / 2;
}

void close_window(int window) { window_close_keep(window); }

StringVector expand_message_keys(StringVector text) {
  if (vec_view(text).find("{^") == std::string_view::npos) return text;
  expand_key_refs(&text, 1);
  return text;
}

// A failed record access waits before its next try; a key ends the wait.
void retry_pause(int hundredths) { replay_pause(-hundredths); }

}  // namespace

void session_hooks_install() {
  output_hooks() = OutputHooks{screen_write, screen_read_key, vid_refresh};
  TextOutState& t = textout_state();
  t.screen_write = screen_write;
  t.screen_column = window_column;
  PrintState& p = print_state();
  p.set_highlight = print_colours;
  p.set_reverse = print_colours;
  p.mouse_hide = mousedrv_hide;
  p.mouse_show = mousedrv_show;
  ConsoleHooks& c = console_state().hooks;
  c.screen_row = screen_row;
  c.close_window = close_window;
  msg_state().expand_key_refs = expand_message_keys;
  channels_state().hooks.retry_pause = retry_pause;
  event_loop_state().timers_run = timers_run;
}

void session_hooks_remove() {
  output_hooks() = OutputHooks{};
  TextOutState& t = textout_state();
  t.screen_write = nullptr;
  t.screen_column = nullptr;
  PrintState& p = print_state();
  p.set_highlight = p.set_reverse = nullptr;
  p.mouse_hide = p.mouse_show = nullptr;
  ConsoleHooks& c = console_state().hooks;
  c.screen_row = nullptr;
  c.close_window = nullptr;
  msg_state().expand_key_refs = nullptr;
  channels_state().hooks.retry_pause = nullptr;
  event_loop_state().timers_run = nullptr;
}

}  // namespace zq
