// Console services for long operations: the break-off check and copies of
// screen rows.
//
// A long loop polls user_break_check. The user asks to break off with the
// break key that the console layer reads (it fills break_key_down), or with
// Scroll Lock where a Linux console reports it; the question itself is the
// screen layer's message window and prompt.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/strings/vstore.h"

namespace zq {

struct ConsoleHooks {
  bool (*break_key_down)() = nullptr;   // the console layer saw the break key
  int (*ask_break)() = nullptr;         // message window 274 and prompt 42: the answer
  void (*close_window)(int window) = nullptr;  // closed without restoring what lay under it
  // Screen row `row` as character and attribute bytes, at most max_cells
  // cells; returns the number of columns (0: no screen).
  int (*screen_row)(int row, uint8_t* cells, int max_cells) = nullptr;
};

struct ConsoleState {
  ConsoleHooks hooks;
  bool scroll_lock = false;  // the Scroll Lock state where no console keeps one
};

ConsoleState& console_state();
void console_reset();

int scroll_lock_down();
int scroll_lock_set(int on);

// 0 when no break is asked for; otherwise the answer to the question. With
// a non-zero answer the window (when given and open) is closed and set to 0.
// Without a screen layer to ask, a break asked for is taken.
int user_break_check(int* window);

// A screen row as text: characters and attributes with `both`, else the
// characters only; empty without a screen.
std::string screen_row_text(int row, bool both);

// Copies the row's characters and attributes into the characters of s (as
// many as s holds).
void screen_row_to_str(StringVector s, int row);
StringVector screen_row_str(int row, int both);

}  // namespace zq
