/*
 * Holds the text screen as one array of character and attribute pairs and does the writes, clears,
 * scrolls and copies on it. A change goes into the array first and then, where the operation
 * shares its work, to the share_cell or share_rows hook; the backend draws only when vid_refresh
 * is called. vid_init has to size the array from rows and cols first: on_screen and rect_ok both
 * ask have_image, so operations that go through them do nothing before that. Rectangles are taken
 * whole or refused whole, not clipped.
 */
#include "shell/screen/video.h"

#include <algorithm>
#include <cstring>

#include "runtime/core/rtconfig.h"
#include "runtime/strings/vstr.h"
#include "shell/screen/backend.h"

namespace zq {

namespace {

VideoState g_video;

// Without a screen (no terminal, and no test backend) the image has no cells
// yet: writes are passed over and reads give nothing, so that a module that
// clears or draws while the station runs on plain lines does no harm.
bool have_image() {
  // The size test also catches rows or cols changed through video_state() without a new vid_init:
  // 25 x 80 needs exactly 4000 bytes.
  const VideoState& v = g_video;
  return v.rows > 0 && v.cols > 0 && v.cells.size() == static_cast<size_t>(v.rows * v.cols) * 2;
}

bool on_screen(int row, int col) {
  const VideoState& v = g_video;
  return have_image() && row >= 0 && row < v.rows && col >= 0 && col < v.cols;
}

bool rect_ok(int top, int left, int bottom, int right) {
  const VideoState& v = g_video;
  return have_image() && top >= 0 && left >= 0 && bottom < v.rows && right < v.cols && top <= bottom &&
         left <= right;
}

// Checks nothing itself, so row and col must already be inside the image. With 80 columns, row 1,
// column 2 is byte (80 + 2) * 2 = 164. The pointer holds only until vid_init resizes the array.
uint8_t* cell(int row, int col) {
  return &g_video.cells[static_cast<size_t>(row * g_video.cols + col) * 2];
}

void share(int row, int col) {
  if (!g_video.share_cell) return;
  const uint8_t* c = cell(row, col);
  // Reads the cell back from the image, so it must be stored before this call. Row 2, column 5
  // gives offset (160 + 5) * 2 = 330.
  g_video.share_cell(static_cast<uint16_t>((row * 80 + col) * 2), c[0], c[1]);
}

void share_rect(int top, int bottom, int right) {
  if (g_video.share_rows) g_video.share_rows(top, bottom, right);
}

void blank_row(int row, int left, int right, uint8_t attr) {
  for (int c = left; c <= right; ++c) {
    uint8_t* p = cell(row, c);
    p[0] = ' ';
    p[1] = attr;
  }
}

void copy_row(int to, int from, int left, int right) {
  std::memmove(cell(to, left), cell(from, left), static_cast<size_t>(right - left + 1) * 2);
}

// Clears take the background half alone as the attribute when a video mode was set.
uint8_t clear_attr(uint8_t attr) { return g_video.video_mode ? (attr & 0xF0) >> 4 : attr; }

}  // namespace

VideoState& video_state() { return g_video; }

// The new state drops the backend, the hooks and the lead ranges; vid_init then finds an empty
// array and fills in the blank one.
void video_reset() {
  g_video = VideoState{};
  vid_init();
}

void vid_init() {
  VideoState& v = g_video;
  v.video_mode = rt_config().video_mode;
  v.charset = rt_config().charset;
  v.mono = v.video_mode == 7;
  size_t size = static_cast<size_t>(v.rows * v.cols) * 2;
  // Blanks the image only when its size changes, so a repeated call at the same size keeps what is
  // on the screen.
  if (v.cells.size() != size) {
    v.cells.assign(size, 0);
    for (size_t i = 0; i < size; i += 2) {
      v.cells[i] = ' ';
      v.cells[i + 1] = 0x07;
    }
  }
  // Lead bytes of a double-byte code page, for the string functions and keyboard.
  StringFunctionsState& sf = string_functions_state();
  // Cleared first, so that marks from an earlier character set do not stay behind.
  std::fill(std::begin(sf.lead_byte), std::end(sf.lead_byte), uint8_t{0});
  bool any = false;
  if (v.charset == 1) {
    for (size_t i = 0; i + 1 < v.lead_ranges.size(); i += 2) {
      // A pair of zeros ends the list early; an odd byte left at the end is ignored by the loop
      // condition.
      if (v.lead_ranges[i] == 0 && v.lead_ranges[i + 1] == 0) break;
      // The counter is an int because a range may end at 255, where a byte counter would wrap to 0
      // and never finish.
      for (int b = v.lead_ranges[i]; b <= v.lead_ranges[i + 1]; ++b) sf.lead_byte[b] = 1;
      any = true;
    }
  }
  sf.dbcs = any;
}

void vid_refresh() {
  if (g_video.backend) g_video.backend->draw(g_video);
}

void vid_put(int row, int col, uint8_t ch, uint8_t attr) {
  if (!on_screen(row, col)) return;
  uint8_t* p = cell(row, col);
  p[0] = ch;
  p[1] = attr;
  share(row, col);
}

uint8_t vid_char(int row, int col) { return on_screen(row, col) ? cell(row, col)[0] : 0; }
uint8_t vid_attr(int row, int col) { return on_screen(row, col) ? cell(row, col)[1] : 0; }

void vid_write_cell(uint8_t ch, uint8_t attr) { vid_put(g_video.cur_row, g_video.cur_col, ch, attr); }

// Moves local copies of the position, so the cursor stays put. Writing stops after the last row:
// from row 24, column 78 of a 25 x 80 screen, n = 5 writes two cells.
void vid_write_cells(int n, uint8_t ch, uint8_t attr) {
  VideoState& v = g_video;
  int row = v.cur_row, col = v.cur_col;
  for (int i = 0; i < n && row < v.rows; ++i) {
    vid_put(row, col, ch, attr);
    if (++col >= v.cols) {
      col = 0;
      ++row;
    }
  }
}

void vid_write_run(int row, int col, const uint8_t* cells, int count) {
  // Where nothing shares the screen, the cells that fit on the row in one copy.
  if (!g_video.share_cell && row >= 0 && row < g_video.rows && col >= 0) {
    // Clips at the right edge: column 78 of 80 with count 5 copies two cells, and a column past
    // the edge gives n <= 0 and copies nothing.
    int n = std::min(count, g_video.cols - col);
    if (n > 0) std::memcpy(cell(row, col), cells, static_cast<size_t>(n) * 2);
    return;
  }
  // A negative column also comes here: at column -2 with count 5 the first two pairs are dropped
  // and the other three land in columns 0 to 2.
  for (int i = 0; i < count; ++i) vid_put(row, col + i, cells[2 * i], cells[2 * i + 1]);
}

void vid_clear_rect(int top, int left, int bottom, int right, uint8_t attr) {
  if (!rect_ok(top, left, bottom, right)) return;
  for (int r = top; r <= bottom; ++r) blank_row(r, left, right, clear_attr(attr));
  share_rect(top, bottom, right);
}

void vid_scroll_up(int top, int left, int bottom, int right, uint8_t attr) {
  if (!rect_ok(top, left, bottom, right)) return;
  // Goes from the top down, so each row is read before it is overwritten. A rectangle of one row
  // skips the loop and is just blanked.
  for (int r = top; r < bottom; ++r) copy_row(r, r + 1, left, right);
  blank_row(bottom, left, right, clear_attr(attr));
  share_rect(top, bottom, right);
}

void vid_scroll_down(int top, int left, int bottom, int right, uint8_t attr) {
  if (!rect_ok(top, left, bottom, right)) return;
  // Goes from the bottom up for the same reason; the other way would repeat the top row all the
  // way down.
  for (int r = bottom; r > top; --r) copy_row(r, r - 1, left, right);
  blank_row(top, left, right, clear_attr(attr));
  share_rect(top, bottom, right);
}

// buf needs height * width * 2 bytes and gets the rows packed without their bounds, so the restore
// must be given the same rectangle. A refused rectangle leaves buf untouched.
void vid_save_rect(int top, int left, int bottom, int right, uint8_t* buf) {
  if (!rect_ok(top, left, bottom, right)) return;
  size_t width = static_cast<size_t>(right - left + 1) * 2;
  for (int r = top; r <= bottom; ++r, buf += width) std::memcpy(buf, cell(r, left), width);
}

void vid_restore_rect(int top, int left, int bottom, int right, const uint8_t* buf) {
  if (!rect_ok(top, left, bottom, right)) return;
  size_t width = static_cast<size_t>(right - left + 1) * 2;
  for (int r = top; r <= bottom; ++r, buf += width) std::memcpy(cell(r, left), buf, width);
  share_rect(top, bottom, right);
}

// Foreground 20 on background 1 gives 0x80 | 0x10 | 4 = 0x94.
uint8_t colour_attr(int fg, int bg) {
  int blink = 0;
  if (fg > 15) {
    blink = 0x80;
    fg -= 16;
  }
  return static_cast<uint8_t>(blink | ((bg & 7) << 4) | (fg & 15));
}

// For example 0x1E becomes 0x69: the 6 and the 1 change places and bit 3 stays set.
uint8_t reverse_attr(uint8_t a) { return static_cast<uint8_t>((a & 0x88) | (a & 0x07) << 4 | (a >> 4 & 0x07)); }

void paint_rect(int top, int left, int bottom, int right, int fg, int bg) {
  if (!rect_ok(top, left, bottom, right)) return;
  uint8_t attr = colour_attr(fg, bg);
  // With a video mode set, the background and the blink bit are both left out: foreground 20 gives
  // 4.
  if (g_video.video_mode) attr = static_cast<uint8_t>((fg > 15 ? fg - 16 : fg) & 0xFF);
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) {
      cell(r, c)[1] = attr;
      share(r, c);
    }
}

void vid_set_cursor(int row, int col) {
  VideoState& v = g_video;
  // The clamp needs rows and cols of at least 1.
  v.cur_row = std::clamp(row, 0, v.rows - 1);
  v.cur_col = std::clamp(col, 0, v.cols - 1);
  // Row 24, column 79 packs to 0x184F, or 0x984F when the hidden mark was set.
  v.cursor_word = static_cast<uint16_t>((v.cursor_word & kCursorHiddenMark) |
                                        ((v.cur_row & 0x7F) << 8) | (v.cur_col & 0xFF));
}

void cursor_shape(int start_line, int end_line) {
  g_video.cursor_start = start_line;
  g_video.cursor_end = end_line;
}

bool vid_cursor_visible() { return (g_video.cursor_start & kCursorOffLine) == 0; }

// The count goes up even with no backend; a length of 0 or less neither counts nor sounds.
void beep(int divisor, int length) {
  if (length <= 0) return;
  ++g_video.beeps;
  if (g_video.backend) g_video.backend->beep(divisor, length);
}

void vid_beep() { beep(1193, 1); }

std::string screen_row_bytes(int row, bool both) {
  if (!have_image() || row < 0 || row >= g_video.rows) return {};
  std::string out;
  for (int c = 0; c < g_video.cols; ++c) {
    out += static_cast<char>(cell(row, c)[0]);
    if (both) out += static_cast<char>(cell(row, c)[1]);
  }
  return out;
}

int screen_row_copy(char* dest, int dest_length, int row) {
  if (!have_image() || row < 0 || row >= g_video.rows || dest_length <= 0) return 0;
  // The limit is in bytes, so an odd dest_length ends in the middle of a cell: 5 copies two cells
  // and one character. No end mark is added.
  int n = std::min(dest_length, g_video.cols * 2);
  std::memcpy(dest, cell(row, 0), static_cast<size_t>(n));
  return n;
}

}  // namespace zq
