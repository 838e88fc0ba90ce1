/*
 * Keeps a fixed table of windows and draws them through the cell operations of the video layer.
 * window_open takes the lowest free number, saves the cells under the outer rectangle, makes the
 * window current and draws it; window_close can put those cells back and hands over to an earlier
 * window that is still open. Drawing, clearing, scrolling and colours act on the current window's
 * record. Registered texts and time slots carry a count that opening raises and closing lowers,
 * and one whose cells are lost is ended. message_window and message_box_wrapped read their
 * geometry from text and then go through window_open.
 */
#include "shell/screen/window.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/errors.h"
#include "runtime/core/heap.h"
#include "shell/screen/video.h"

namespace zq {

namespace {

WindowsState g_windows;

constexpr uint8_t kBoxPlain[2][11] = {
    {0xC9, 0xCD, 0xBB, 0xC8, 0xBC, 0xBA, 0xCE, 0xCA, 0xCB, 0xB9, 0xCC},
    {0xDA, 0xC4, 0xBF, 0xC0, 0xD9, 0xB3, 0xC5, 0xC1, 0xC2, 0xB4, 0xC3}};
constexpr uint8_t kBoxDoubleByte[11] = {0x01, 0x06, 0x02, 0x03, 0x04, 0x05,
                                        0x10, 0x15, 0x16, 0x17, 0x19};

using Rect = ScreenRect;

// The outer rectangle of a window of a type around an inner area.
Rect outer_of(const Rect& in, int type) {
  // A shadow window with inner area 5,10 to 8,30 has the outer rectangle 4,10 to 9,32: title row
  // above, shadow row below and two shadow columns on the right. An unknown type is treated as
  // plain.
  switch (type) {
    case kWinDouble: case kWinSingle: return {in.top - 1, in.left - 1, in.bottom + 1, in.right + 1};
    case kWinShadow: return {in.top - 1, in.left, in.bottom + 1, in.right + 2};
    case kWinTitle: return {in.top - 1, in.left, in.bottom, in.right};
    default: return in;
  }
}

Rect outer_of(const WindowRec& w) { return outer_of({w.top, w.left, w.bottom, w.right}, w.type); }

// Each bound is kept in one byte, so callers check against the screen first; a negative value
// would wrap.
void set_bounds(WindowRec& w, const Rect& in) {
  w.top = static_cast<uint8_t>(in.top);
  w.left = static_cast<uint8_t>(in.left);
  w.bottom = static_cast<uint8_t>(in.bottom);
  w.right = static_cast<uint8_t>(in.right);
}

bool inside_screen(const Rect& r) {
  const VideoState& v = video_state();
  return r.top >= 0 && r.left >= 0 && r.bottom < v.rows && r.right < v.cols && r.top <= r.bottom &&
         r.left <= r.right;
}

// A registered text or slot whose start or end column lies in the rectangle on one of its rows.
bool covers(const Rect& r, int row, int col, int length) {
  if (row < r.top || row > r.bottom) return false;
  // A length of 0 counts as one cell. Column 10 with length 5 ends at column 14.
  int end = col + std::max(length, 1) - 1;
  return (col >= r.left && col <= r.right) || (end >= r.left && end <= r.right);
}

// Relies on the index being inside the table, which window_open sees to. The pointer is into the
// live table, so changed settings show at the next draw.
const int16_t* colours() {
  int set = g_windows.colour_set[g_windows.current];
  return g_windows.colour_sets[set];
}

// Free entries (count 0) must stay at 0, or they would come to life as covered ones.
void raise_counts(const Rect& r) {
  for (ScreenText& t : g_windows.texts)
    if (t.count > 0 && covers(r, t.row, t.col, t.length)) ++t.count;
  for (TimeSlot& s : g_windows.slots)
    if (s.count > 0 && covers(r, s.row, s.col, s.width)) ++s.count;
}

// A window closed: its own texts and slots end, and those it covered are
// uncovered by one. Closed without restoring, its image stays over them:
// their cells are gone, so they end too (a clock would tick over the image).
void lower_counts(int n, const Rect& r, bool restored) {
  for (int i = 0; i < kScreenTexts; ++i) {
    ScreenText& t = g_windows.texts[i];
    // The closing window's own texts end whatever their count. Another window's text is touched
    // only above 1: a count of 3 drops to 2 after a restore.
    bool mine = t.count > 0 && t.window == n;
    bool covered = t.count > 1 && covers(r, t.row, t.col, t.length);
    if (mine || (covered && !restored)) screen_text_free(i);
    else if (covered) --t.count;
  }
  for (TimeSlot& s : g_windows.slots) {
    if (s.count > 0 && s.window == n) s.count = 0;
    else if (s.count > 1 && covers(r, s.row, s.col, s.width)) s.count = restored ? s.count - 1 : 0;
  }
}

// A registered text or slot that lies across the rectangle's side: part of
// it scrolls and part stays.
bool straddles(const Rect& r, int col, int length) {
  // With a rectangle of columns 5 to 20, a text at column 18 of length 5 ends at 22 and so
  // straddles the side.
  int end = col + std::max(length, 1) - 1;
  return col < r.left || end > r.right;
}

// The window that becomes current when n closes: the one current before it,
// or, when that one has been closed meanwhile, the one before that.
int open_before(int n) {
  int w = g_windows.previous[n];
  // If window 1 was opened from 0 and 2 from 1, and 1 is already closed, closing 2 leads to 0. The
  // step limit ends the walk when no window is open, since the links can form a ring.
  for (int steps = 0; steps < kWindows && !g_windows.win[w].open; ++steps) w = g_windows.previous[w];
  return w;
}

void draw_window(WindowRec& w, const Rect& out, const std::string& title) {
  const int16_t* c = colours();
  uint8_t head = colour_attr(c[2], c[3]);
  // Must be set before window_frame, which reads the attribute from the current window's record; w
  // therefore has to be current already.
  w.attribute = colour_attr(c[0], c[1]);
  int width = w.right - w.left + 1;
  if (w.type == kWinDouble || w.type == kWinSingle) {
    window_frame(w.type);
    // The title gets a blank on each side. With width 20 and a title of 6, room is 12 and the text
    // starts 6 columns into the inner area. A title that does not fit is left out, not cut.
    int room = width - static_cast<int>(title.size()) - 2;
    if (title.empty() || room < 0) return;
    std::string shown = " " + title + " ";
    for (size_t i = 0; i < shown.size(); ++i)
      vid_put(out.top, out.left + room / 2 + 1 + static_cast<int>(i), static_cast<uint8_t>(shown[i]), head);
    return;
  }
  // Here the title starts at the left, is cut at the width and is padded with blanks, so the whole
  // bar has the title colour.
  if (w.type == kWinShadow || w.type == kWinTitle) {
    for (int i = 0; i < width; ++i)
      vid_put(out.top, w.left + i, i < static_cast<int>(title.size()) ? static_cast<uint8_t>(title[i]) : ' ', head);
  }
  if (w.type == kWinShadow) {
    uint8_t shade = static_cast<uint8_t>(c[0] & 15);  // pair 1's foreground on black
    // The shadow starts one row below the title bar and its bottom row two columns in, so the
    // cells at those two corners keep what was there.
    for (int r = w.top; r <= w.bottom; ++r) {
      vid_put(r, w.right + 1, ' ', shade);
      vid_put(r, w.right + 2, ' ', shade);
    }
    for (int i = 0; i < width; ++i) vid_put(w.bottom + 1, w.left + 2 + i, ' ', shade);
  }
}

}  // namespace

WindowsState& windows_state() { return g_windows; }
WindowRec& current_window() { return g_windows.win[g_windows.current]; }

void windows_reset() {
  // The blocks and texts must be freed before the new state is assigned, which would lose their
  // pointers. The screen itself is not touched.
  for (int i = 0; i < kWindows; ++i)
    if (g_windows.win[i].saved) free_(g_windows.win[i].saved);
  for (int i = 0; i < kScreenTexts; ++i)
    if (g_windows.texts[i].text) strfree({&g_windows.texts[i].text});
  g_windows = WindowsState{};
}

int window_open(int top, int left, int bottom, int right, int type, int colour_set,
                StringVector title_vector) {
  std::string title = vec_take(title_vector);
  int n = 0;
  while (n < kWindows && g_windows.win[n].open) ++n;
  if (n == kWindows) fatal_error(kErrNoFreeWindow, top, left, bottom, right, title);
  Rect out = outer_of({top, left, bottom, right}, type);
  if (!inside_screen(out)) fatal_error(kErrWindowOffScreen, out.top, out.left, out.bottom, out.right);
  // Done after outer_of, which already gave an unknown type the plain rectangle, so the type and
  // the rectangle agree.
  if (type < 0 || type > kWinTitle) type = kWinPlain;
  // The block covers the frame too: an inner area of 10 x 40 with a frame takes 12 * 42 * 2 = 1008
  // bytes.
  size_t bytes = static_cast<size_t>((out.bottom - out.top + 1) * (out.right - out.left + 1)) * 2;
  uint8_t* saved = nullptr;
  if (n != 0) {
    saved = static_cast<uint8_t*>(heap_alloc(kHeapFar, static_cast<uint32_t>(bytes)));
    if (!saved) fatal_error(kErrWindowSaveMemory);
  }
  // Has to be noted before current changes, as window_close finds its way back through it.
  g_windows.previous[n] = g_windows.current;
  g_windows.current = n;
  g_windows.colour_set[n] = colour_set >= 0 && colour_set < kColourSets ? colour_set : 0;
  WindowRec& w = g_windows.win[n];
  w = WindowRec{};
  w.open = 1;
  w.type = static_cast<uint8_t>(type);
  trace_printf(100, "%w\n(%s),window=%d", title.c_str(), n);
  bool mono = video_state().mono;
  w.cursor_start = mono ? 12 : 6;
  w.cursor_end = mono ? 13 : 7;
  set_bounds(w, {top, left, bottom, right});
  raise_counts(out);
  g_windows.outer[n] = out;
  w.saved = saved;
  // Must come before draw_window, or closing would put the new frame back on the screen.
  if (saved) vid_save_rect(out.top, out.left, out.bottom, out.right, saved);
  vid_set_cursor(out.top, out.left);
  draw_window(w, out, title);
  // Comes last because it clears with the attribute that draw_window set; it also moves the cursor
  // to the inner area's first cell.
  window_cls();
  return n;
}

void screen_texts_free_span(int window, int row, int from, int to) {
  for (int i = 0; i < kScreenTexts; ++i) {
    const ScreenText& t = g_windows.texts[i];
    // Only texts with a count of exactly 1 go; those covered by another window stay.
    if (t.count == 1 && t.window == window && covers({row, from, row, to}, t.row, t.col, t.length))
      screen_text_free(i);
  }
}

int window_open_plain(int top, int left, int bottom, int right, int type, StringVector title) {
  return window_open(top, left, bottom, right, type, 0, title);
}

int window_close(int n, bool restore) {
  if (n > kWindows - 1 || n < 0) fatal_error(kErrWindowNumber, n, kWindows);
  WindowRec& w = g_windows.win[n];
  if (!w.open) fatal_error(kErrWindowNotOpen, n);
  // Cleared before open_before runs, so that the search cannot choose the window being closed.
  w.open = 0;
  trace_printf(100, "%w\nwindow_close(%d)", n);
  // The rectangle from the opening, not the present bounds, because the saved block has that
  // shape.
  const Rect& out = g_windows.outer[n];
  bool restored = restore && w.saved;
  if (n != 0) {
    // Writes back the cells as they were when n opened, over whatever is there now, so overlapping
    // windows should close in reverse order.
    if (restored) vid_restore_rect(out.top, out.left, out.bottom, out.right, w.saved);
    if (w.saved) free_(w.saved);
    w.saved = nullptr;
    // Closing a window that is not current leaves the current one as it is.
    if (n == g_windows.current) g_windows.current = open_before(n);
  }
  lower_counts(n, out, restored);
  return g_windows.current;
}

void window_cls() {
  WindowRec& w = current_window();
  vid_clear_rect(w.top, w.left, w.bottom, w.right, w.attribute);
  w.cursor_row = w.top;
  w.cursor_col = w.left;
  vid_set_cursor(w.top, w.left);
  // The cells these texts and slots stood on are blank now, so they end with them.
  for (int i = 0; i < kScreenTexts; ++i)
    if (g_windows.texts[i].count > 0 && g_windows.texts[i].window == g_windows.current) screen_text_free(i);
  for (TimeSlot& s : g_windows.slots)
    if (s.window == g_windows.current) s.count = 0;
}

void window_scroll(int direction) {
  WindowRec& w = current_window();
  // With the cursor on the last row there is nothing below to move, and that row is not cleared
  // either.
  if (w.cursor_row >= w.bottom) return;
  ScreenRect r{w.cursor_row, w.left, w.bottom, w.right};
  // Only the rows from the cursor down move. With the cursor on row 5 and bottom 9, up moves rows
  // 6 to 9 to 5 to 8 and blanks 9; down opens a blank row at 5.
  if (direction == 1) vid_scroll_up(r.top, r.left, r.bottom, r.right, w.attribute);
  else vid_scroll_down(r.top, r.left, r.bottom, r.right, w.attribute);
  registered_scroll(r, direction == 1 ? -1 : 1);
}

void registered_scroll(const ScreenRect& r, int by) {
  for (int i = 0; i < kScreenTexts; ++i) {
    ScreenText& t = g_windows.texts[i];
    // Tested at the old row, before the move, and for texts of every window, since only the
    // rectangle counts.
    if (t.count == 0 || !covers(r, t.row, t.col, t.length)) continue;
    t.row += by;
    // A text on the rectangle's first row that moves up by one is now outside it and ends.
    if (t.row < r.top || t.row > r.bottom || straddles(r, t.col, t.length)) screen_text_free(i);
  }
  for (TimeSlot& s : g_windows.slots) {
    if (s.count == 0 || !covers(r, s.row, s.col, s.width)) continue;
    s.row += by;
    if (s.row < r.top || s.row > r.bottom || straddles(r, s.col, s.width)) s.count = 0;
  }
}

namespace {
// A number out of range gives window 0. A closed window still answers with its last bounds until
// the number is used again.
const WindowRec& rec(int n) { return g_windows.win[n >= 0 && n < kWindows ? n : 0]; }
}  // namespace

int window_top(int n) { return rec(n).top; }
int window_left(int n) { return rec(n).left; }
int window_bottom(int n) { return rec(n).bottom; }
int window_right(int n) { return rec(n).right; }
int window_height(int n) { return rec(n).bottom - rec(n).top + 1; }
int window_width(int n) { return rec(n).right - rec(n).left + 1; }

// Bounds off the screen are ignored without an error. The cursor and the saved outer rectangle
// stay as they were, so closing still restores the area from the opening.
void window_set_bounds(int n, int top, int left, int bottom, int right) {
  if (n < 0 || n >= kWindows || !inside_screen({top, left, bottom, right})) return;
  set_bounds(g_windows.win[n], {top, left, bottom, right});
}

const uint8_t* box_chars(int style) {
  // The double-byte set has one table for both styles; otherwise any style but double gets the
  // single line.
  if (video_state().charset == 1) return kBoxDoubleByte;
  return kBoxPlain[style == kWinDouble ? 0 : 1];
}

void window_frame(int style) {
  const WindowRec& rec = current_window();
  // A window without a frame type has no room outside, so the frame goes over the edge cells of
  // its inner area.
  Rect w = rec.type == kWinDouble || rec.type == kWinSingle ? outer_of(rec)
                                                          : Rect{rec.top, rec.left, rec.bottom, rec.right};
  const uint8_t* b = box_chars(style);
  uint8_t a = rec.attribute;
  for (int c = w.left + 1; c < w.right; ++c) {
    vid_put(w.top, c, b[1], a);
    vid_put(w.bottom, c, b[1], a);
  }
  for (int r = w.top + 1; r < w.bottom; ++r) {
    vid_put(r, w.left, b[5], a);
    vid_put(r, w.right, b[5], a);
  }
  vid_put(w.top, w.left, b[0], a);
  vid_put(w.top, w.right, b[2], a);
  vid_put(w.bottom, w.left, b[3], a);
  vid_put(w.bottom, w.right, b[4], a);
}

// Changes the attribute for later output only; cells already written keep theirs. A value of -1
// leaves that half alone: from 0x1E, fg 20 gives 0x94, and bg 4 alone gives 0x4E.
void color(int fg, int bg) {
  WindowRec& w = current_window();
  uint8_t a = w.attribute;
  if (fg != -1) {
    // Keeps the background only, so an old blink or bright bit does not carry over into the new
    // foreground.
    a = static_cast<uint8_t>(a & 0x70);
    if (fg > 15) {
      a |= 0x80;
      fg -= 16;
    }
    a |= static_cast<uint8_t>(fg & 15);
  }
  if (bg != -1) a = static_cast<uint8_t>((a & 0x8F) | ((bg & 7) << 4));
  w.attribute = a;
}

void window_get_colors(int16_t out[6]) { std::memcpy(out, colours(), 6 * sizeof(int16_t)); }

uint8_t window_pair_attr(int pair) {
  const int16_t* c = colours();
  // In the default set 0, pair 1 (15, 0) gives 0x0F and pair 2 (0, 7) gives 0x70; other numbers go
  // to the nearest pair.
  pair = std::clamp(pair, 0, 2);
  return colour_attr(c[2 * pair], c[2 * pair + 1]);
}

void paint_field(int row, int col, int length, int colour_index) {
  const int16_t* c = colours();
  // An odd index falls back to the start of its pair, so 3 gives 2; 5 uses the pair at 4 with 16
  // added to the foreground, which colour_attr turns into blinking.
  int at = colour_index == 5 ? 4 : std::clamp(colour_index, 0, 4) & ~1;
  int fg = c[at] + (colour_index == 5 ? 16 : 0);
  // row and col are the window's, from its inner area's first cell (as locate).
  const WindowRec& w = current_window();
  // The last column is included, hence the - 1. A length of 0 makes an empty rectangle, which
  // paint_rect refuses, as it does a span past the screen edge.
  paint_rect(w.top + row, w.left + col, w.top + row, w.left + col + length - 1, fg, c[at + 1]);
}

int message_window(StringVector message, int colour_set) {
  std::string m = vec_take(message);
  int v[5] = {};
  size_t i = 0;
  // "5,10,8,40,1,Hello" gives top 5, left 10, bottom 8, right 40, type 1 and the title "Hello".
  // Numbers that are not there stay 0.
  for (int k = 0; k < 5; ++k) {
    while (i < m.size() && (m[i] == ' ' || m[i] == ',')) ++i;
    bool minus = i < m.size() && m[i] == '-';
    if (minus) ++i;
    while (i < m.size() && m[i] >= '0' && m[i] <= '9') v[k] = v[k] * 10 + (m[i++] - '0');
    if (minus) v[k] = -v[k];
  }
  // Skips one separator only, so further blanks belong to the title.
  if (i < m.size() && (m[i] == ' ' || m[i] == ',')) ++i;
  return window_open(v[0], v[1], v[2], v[3], v[4], colour_set, vec_copy(m.substr(i)));
}

}  // namespace zq

namespace zq {

namespace {

// Lines of at most width columns, broken at the last blank before the limit;
// a character 3 and the byte after it (a mark) take no width.
std::vector<std::string> wrap_lines(const std::string& t, int width, size_t max_lines) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < t.size() && lines.size() < max_lines) {
    size_t i = pos, blank = std::string::npos;
    int w = 0;
    while (i < t.size()) {
      if (t[i] == 3) {
        // May step past the end when the text ends in a character 3, so the end test below uses
        // >=.
        i += 2;
        continue;
      }
      // Tested after the marks, so a mark right at the limit stays on this line.
      if (w == width) break;
      if (t[i] == ' ') blank = i;
      ++w;
      ++i;
    }
    if (i >= t.size()) {
      lines.push_back(t.substr(pos));
      break;
    }
    // A blank just past the limit means the last word fits whole: "one two three" at width 7 gives
    // "one two" and "three"; at width 6 it gives "one", "two", "three".
    if (t[i] == ' ') blank = i;
    // A blank at the very start of the line does not count, as breaking there would give an empty
    // line; the text is then cut at the width.
    size_t end = blank != std::string::npos && blank > pos ? blank : i;
    lines.push_back(t.substr(pos, end - pos));
    // The blank at the break is dropped; after a cut inside a word no character is lost.
    pos = end == blank ? end + 1 : end;
  }
  // An empty text still gives one line, so the box has at least one row.
  if (lines.empty()) lines.emplace_back();
  return lines;
}

}  // namespace

int message_box_wrapped(StringVector geometry, int colour_set, StringVector text) {
  std::string g = vec_take(geometry), t = vec_take(text);
  int v[3] = {};
  size_t i = 0;
  // Takes top, left and width. Whatever is not a digit only separates, so a minus sign has no
  // effect.
  for (int& x : v) {
    while (i < g.size() && (g[i] < '0' || g[i] > '9')) ++i;
    while (i < g.size() && g[i] >= '0' && g[i] <= '9') x = x * 10 + (g[i++] - '0');
  }
  int width = std::max(v[2], 1);
  // Wrapped before opening because the number of lines sets the height: top 5 with three lines
  // gives bottom 7. Text beyond 23 lines is dropped.
  std::vector<std::string> lines = wrap_lines(t, width, 23);
  int n = window_open(v[0], v[1], v[0] + static_cast<int>(lines.size()) - 1, v[1] + width - 1,
                      kWinSingle, colour_set, 0);
  const WindowRec& w = g_windows.win[n];
  for (size_t k = 0; k < lines.size(); ++k) {
    int col = 0;
    // Marks are passed over as in wrap_lines, so col counts shown characters only and agrees with
    // the width used there.
    for (size_t j = 0; j < lines[k].size() && col < width; ++j) {
      if (lines[k][j] == 3) {
        ++j;
        continue;
      }
      vid_put(w.top + static_cast<int>(k), w.left + col++, static_cast<uint8_t>(lines[k][j]), w.attribute);
    }
  }
  return n;
}

}  // namespace zq
