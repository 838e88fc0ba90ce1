// Text windows: rectangles of the screen with their own cursor, attribute,
// cursor shape and colour set, opened and closed like a stack; opening saves
// the screen under the window and closing can put it back. All screen output
// of the program goes to the current window. Window 0 never saves the screen.
//
// Rows and columns are 0-based and absolute unless a routine says otherwise.
#pragma once

#include <cstdint>

#include "runtime/strings/vstore.h"

namespace zq {

constexpr int kWindows = 15;
constexpr int kColourSets = 16;
constexpr int kScreenTexts = 50;
constexpr int kTimeSlots = 4;

// Window types: frames are drawn outside the inner area given.
enum WindowType : uint8_t {
  kWinPlain = 0,     // no frame
  kWinDouble = 1,    // double-line frame, title centred in the top line
  kWinSingle = 2,    // single-line frame, the same
  kWinShadow = 3,    // title bar above the area, drop shadow right and below
  kWinTitle = 4,     // title line above the area
};

// A rectangle of the screen (inclusive bounds).
struct ScreenRect {
  int top = 0, left = 0, bottom = 0, right = 0;
};

struct WindowRec {
  uint8_t attribute = 0x07;      // foreground bits 0-3, background 4-6, blink 7
  uint8_t cursor_row = 0;        // absolute
  uint8_t cursor_col = 0;
  uint8_t spare = 0;
  uint8_t cursor_start = 6;      // cursor shape lines (12 and 13 on monochrome)
  uint8_t cursor_end = 7;
  uint8_t ch = 0;                // the character being written
  uint8_t type = 0;              // WindowType
  uint8_t top = 0, left = 0, bottom = 0, right = 0;  // the inner area, inclusive
  uint8_t* saved = nullptr;      // the cells under the outer rectangle (not window 0)
  uint8_t open = 0;
};

// A registered screen text (a hot spot of key codes that a click sends) or a
// pop-up slot (a live time display): where it is and how visible. Count 0 is
// free, 1 shown, more than 1 covered by that many windows less one.
struct ScreenText {
  StringVector text = 0;         // the key text: 16-bit codes, low byte first
  int window = 0, row = 0, col = 0, length = 0, count = 0;
};
struct TimeSlot {
  int32_t value = 0;             // added to the current time
  int window = 0, row = 0, col = 0, count = 0, width = 0;
  uint8_t attribute = 0;         // the colour of the window it was reserved in
};

struct WindowsState {
  WindowRec win[kWindows];
  int current = 0;
  int previous[kWindows] = {};    // the window current when each one opened
  int colour_set[kWindows] = {};  // the colour set each window uses
  // Each window's outer rectangle as it opened: the cells saved under it and
  // the registered texts it covers are those of this rectangle, whatever
  // bounds the window is given later.
  ScreenRect outer[kWindows] = {};
  // Colour sets: three (foreground, background) pairs each: body, titles and
  // highlights, a third use. The settings fill them at start; these defaults
  // stand until then.
  int16_t colour_sets[kColourSets][6] = {
      {7, 0, 15, 0, 0, 7},  {15, 1, 14, 1, 1, 7},  {0, 7, 15, 4, 7, 0},  {15, 4, 14, 4, 4, 7},
      {0, 3, 15, 3, 3, 0},  {15, 2, 14, 2, 2, 7},  {14, 1, 15, 1, 1, 7}, {0, 7, 4, 7, 7, 0},
      {7, 0, 15, 0, 0, 7},  {7, 0, 15, 0, 0, 7},   {7, 0, 15, 0, 0, 7},  {7, 0, 15, 0, 0, 7},
      {7, 0, 15, 0, 0, 7},  {7, 0, 15, 0, 0, 7},   {7, 0, 15, 0, 0, 7},  {7, 0, 15, 0, 0, 7}};
  ScreenText texts[kScreenTexts];
  TimeSlot slots[kTimeSlots];
  bool hide_quoted = false;   // the quoted-text switch of the checker and the engine
  bool cursor_visible = true;
  // Set by keystroke replay and the hot keys: the current replay hold and the
  // hot-key message window (-1: not open).
  int replay_hold = 0;
  int hotkey_message_window = -1;
};

WindowsState& windows_state();
// The record of the current window.
WindowRec& current_window();
// Closes every window (without restore) and frees their blocks (tests, shutdown).
void windows_reset();

int window_open(int top, int left, int bottom, int right, int type, int colour_set, StringVector title);
int window_open_plain(int top, int left, int bottom, int right, int type, StringVector title);
int message_window(StringVector message, int colour_set);
int message_box_wrapped(StringVector geometry, int colour_set, StringVector text);
int window_close(int n, bool restore);
inline int window_close_restore(int n) { return window_close(n, true); }
inline int window_close_keep(int n) { return window_close(n, false); }
void window_cls();
void window_scroll(int direction);
// The registered texts and pop-up slots of a rectangle whose cells scrolled
// by one row (-1 up, 1 down) move with them: a live time display stays on
// its own text. One scrolled out of the rectangle, or cut by its side, ends.
void registered_scroll(const ScreenRect& r, int by);
int window_top(int n);
int window_left(int n);
int window_bottom(int n);
int window_right(int n);
int window_height(int n);
int window_width(int n);
void window_set_bounds(int n, int top, int left, int bottom, int right);
void window_frame(int style);
void color(int fg, int bg);
void window_get_colors(int16_t out[6]);
// The attribute of one of the current window's colour pairs (0, 1 or 2).
uint8_t window_pair_attr(int pair);
// paint_field: a span of the current window in a colour pair (index 0, 2, 4;
// 5 is the pair at 4 blinking).
void paint_field(int row, int col, int length, int colour_index);

// The box characters of a frame style (1 double, 2 single) for the current
// character set: top-left, horizontal, top-right, bottom-left, bottom-right,
// vertical, cross, bottom T, top T, right T, left T.
const uint8_t* box_chars(int style);

// Cursor.
void locate_abs(int row, int col);   // 1-based absolute
void locate(int row, int col);       // 0-based, relative to the inner area
int cursor_row();                    // 1-based absolute
int cursor_col();
int window_cursor_row();             // 0-based relative
int window_col_rel();
void cursor_hide();
void cursor_show();

// Output at the cursor in the window attribute.
void put_cells(int count, uint8_t ch);
void put_cells_advance(int count, uint8_t ch);
void window_write(const char* text, int length);

// Registered texts and pop-up slots.
void screen_text_register(StringVector text, int length);
void screen_text_free(int index);
// Frees the live registered texts of a window on a row whose start or end
// column lies from column from to column to (absolute).
void screen_texts_free_span(int window, int row, int from, int to);
void popup_slot_clear(int slot);
int popup_close(int id);

}  // namespace zq
