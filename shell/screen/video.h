// The video layer: one image of the text screen in cells (a code-page-437
// character and an attribute byte each), 25 rows of 80 columns by default.
//
// Every write of the program goes into this image through the operations
// below; a backend (the terminal, or headless for tests) shows it. Rows and
// columns are 0-based. The attribute byte is the colour adapter's: foreground
// in bits 0-3 (bit 3 bright), background in bits 4-6, blink in bit 7.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zq {

class ScreenBackend;

constexpr int kScreenRows = 25;
constexpr int kScreenCols = 80;
constexpr uint16_t kCursorHiddenMark = 0x8000;  // bit 15 of the saved cursor word
constexpr int kCursorOffLine = 32;               // cursor start line that hides it

struct VideoState {
  int rows = kScreenRows;
  int cols = kScreenCols;           // the column count (normally 80)
  std::vector<uint8_t> cells;       // rows x cols x 2: character, attribute
  int cur_row = 0, cur_col = 0;     // the hardware cursor
  uint16_t cursor_word = 0;         // saved cursor: row high, column low, bit 15 kept
  int cursor_start = 6, cursor_end = 7;  // cursor shape lines; start 32 hides it
  bool mono = false;                // monochrome mode: cursor lines 12 and 13
  bool blanked = false;             // the program-wide blanked-screen flag
  int video_mode = 0;               // :VMODE; not 0: clears use the background only
  // Screen sharing: each written cell at its 80-column offset, and the rows
  // a scroll or clear touched. Null: sharing is off.
  void (*share_cell)(uint16_t offset, uint8_t ch, uint8_t attr) = nullptr;
  void (*share_rows)(int top, int bottom, int right) = nullptr;
  // Lead-byte ranges of the double-byte code page, pairs of first and last
  // byte (the start-up settings fill them; empty: no double-byte code page).
  std::vector<uint8_t> lead_ranges;
  int charset = 0;                  // character-set index: 1 = double-byte screen
  ScreenBackend* backend = nullptr; // null: nothing is shown
  int beeps = 0;                    // tones sounded (the headless backend's count)
};

VideoState& video_state();
// A blank 25 x 80 screen and no backend (tests).
void video_reset();

// Sizes the image from the state's rows and columns, takes the video mode and
// character set from the start-up settings and marks the lead bytes for the
// string functions. Called at start and after an outside program ran.
void vid_init();

// Shows the image through the backend (only what changed is sent).
void vid_refresh();

// Cell access; positions outside the screen are ignored (reads give 0).
void vid_put(int row, int col, uint8_t ch, uint8_t attr);
uint8_t vid_char(int row, int col);
uint8_t vid_attr(int row, int col);

// Writes at the hardware cursor: one cell, or n copies with the cursor
// advancing (wrapping inside the screen) and put back afterwards.
void vid_write_cell(uint8_t ch, uint8_t attr);
void vid_write_cells(int n, uint8_t ch, uint8_t attr);
// A run of prepared cells (character, attribute pairs) at a row and column.
void vid_write_run(int row, int col, const uint8_t* cells, int count);

// Rectangle operations (inclusive bounds); rectangles outside the screen are ignored.
void vid_clear_rect(int top, int left, int bottom, int right, uint8_t attr);
void vid_scroll_up(int top, int left, int bottom, int right, uint8_t attr);
void vid_scroll_down(int top, int left, int bottom, int right, uint8_t attr);
// Saves the cells of a rectangle into buf (2 bytes a cell, row by row), and back.
void vid_save_rect(int top, int left, int bottom, int right, uint8_t* buf);
void vid_restore_rect(int top, int left, int bottom, int right, const uint8_t* buf);

// The attribute of a colour pair: a foreground above 15 means blinking with
// foreground - 16; the background keeps 3 bits.
uint8_t colour_attr(int fg, int bg);
// The attribute in reverse video: foreground and background swapped, the
// blink and bright bits kept.
uint8_t reverse_attr(uint8_t attr);

// Attributes only, in the attribute of the colour pair.
void paint_rect(int top, int left, int bottom, int right, int fg, int bg);

// The hardware cursor: position (the saved word follows, keeping bit 15) and shape.
void vid_set_cursor(int row, int col);
void cursor_shape(int start_line, int end_line);
bool vid_cursor_visible();

// The speaker: the terminal bell (headless: counted).
void beep(int divisor, int length);
// The teletype beep: character 7 in the window's colour.
void vid_beep();

// One screen row as bytes: character and attribute of every column (both),
// or the characters only. A row outside the screen gives an empty text.
std::string screen_row_bytes(int row, bool both);
// Copies the row's character and attribute bytes into dest, never more than
// dest_length bytes; returns the number copied.
int screen_row_copy(char* dest, int dest_length, int row);

}  // namespace zq
