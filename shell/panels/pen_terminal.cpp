// The pen driver of a terminal: the pen window drawn as a framed window of
// the screen, the mouse standing in for the pen's taps and the keyboard for
// its writing. A control's pixels map onto text cells (8 pixels a column,
// 16 a row) from the window's inner corner; a writing cell is three columns
// wide, its character on the area's second row between two brackets.
#include <algorithm>
#include <string>

#include "shell/input/eventloop.h"
#include "shell/input/keys.h"
#include "shell/panels/pen.h"
#include "shell/screen/mouse.h"
#include "shell/screen/open_window.h"
#include "shell/screen/video.h"
#include "shell/screen/window.h"

namespace zq {

namespace {

constexpr int kColumnPixels = 8, kRowPixels = 16;
constexpr uint8_t kEmptyCell = 0xFA;  // a middle dot: a cell nothing is written in

struct TerminalPen {
  OpenWindow window;
  PenWindow layout;
  int top = 0, left = 0;     // the inner area's corner on the screen
  int chosen_cell = -1;      // the cell a click chose for the next character
  bool end_held = false;     // the left button went down on "End"
  bool end_tap = false;      // "End" was let go over: its tap comes next
};

TerminalPen g_term;

int cell_columns(const PenControl& area) { return std::max(area.cell_width / kColumnPixels, 1); }

uint8_t attr(bool highlighted) {
  uint8_t a = current_window().attribute;
  return highlighted ? reverse_attr(a) : a;
}

void put_text(int row, int col, const std::string& text, bool highlighted) {
  for (size_t i = 0; i < text.size(); ++i)
    vid_put(g_term.top + row, g_term.left + col + static_cast<int>(i), static_cast<uint8_t>(text[i]), attr(highlighted));
}

// The writing area's cell i: its brackets and its character (or the dot).
void draw_cell(int cell, uint8_t ch) {
  const PenControl& a = g_term.layout.controls[0];
  int row = a.y / kRowPixels + 1, col = a.x / kColumnPixels + cell * cell_columns(a);
  put_text(row, col, std::string{'[', static_cast<char>(ch), ']'}, false);
}

int open_window(const PenWindow& w) {
  int cols = w.width / kColumnPixels, rows = w.height / kRowPixels;
  const VideoState& v = video_state();
  if (cols + 2 > v.cols || rows + 2 > v.rows) return 1;
  // The layout's corner is the frame's, counted from 1; a window that would
  // pass the screen's foot moves up.
  int top = std::clamp(w.y / kRowPixels - 1, 0, v.rows - rows - 2) + 1;
  int left = std::clamp(w.x / kColumnPixels - 1, 0, v.cols - cols - 2) + 1;
  g_term = TerminalPen{};
  g_term.layout = w;
  g_term.window = OpenWindow(window_open(top, left, top + rows - 1, left + cols - 1, kWinSingle,
                                         windows_state().colour_set[windows_state().current], 0));
  g_term.top = top;
  g_term.left = left;
  cursor_hide();
  window_cls();
  int cells = w.controls[0].width / std::max(w.controls[0].cell_width, 1);
  for (int i = 0; i < cells; ++i) draw_cell(i, kEmptyCell);
  return 0;
}

void window_done() { g_term = TerminalPen{}; }

int command(const PenCommand& c) {
  if (c.control < 0 || c.control >= static_cast<int>(g_term.layout.controls.size())) return 1;
  const PenControl& k = g_term.layout.controls[static_cast<size_t>(c.control)];
  if (k.kind != kPenWriting) {
    if (c.command != kPenWrite) return 0;
    put_text(k.y / kRowPixels, k.x / kColumnPixels, c.text, c.highlighted);
    return 0;
  }
  int cells = k.width / std::max(k.cell_width, 1);
  switch (c.command) {
    case kPenWrite:
      if (c.text.empty()) return 0;
      draw_cell(c.x_cell * kColumnPixels / std::max(k.cell_width, 1), static_cast<uint8_t>(c.text[0]));
      return 0;
    case kPenClearCell:
      if (c.cell >= 0 && c.cell < cells) draw_cell(c.cell, kEmptyCell);
      return 0;
    case kPenReset:
      for (int i = 0; i < cells; ++i) draw_cell(i, kEmptyCell);
      return 0;
    default: return 1;
  }
}

// The control under a screen position (-1 none) and, on the writing area,
// the cell.
int control_at(int row, int col, int* cell) {
  int y = (row - g_term.top) * kRowPixels, x = (col - g_term.left) * kColumnPixels;
  const std::vector<PenControl>& list = g_term.layout.controls;
  for (size_t k = 0; k < list.size(); ++k) {
    const PenControl& c = list[k];
    if (x < c.x || x >= c.x + c.width || y < c.y || y >= c.y + c.height) continue;
    *cell = c.kind == kPenWriting ? (x - c.x) / std::max(c.cell_width, 1) : -1;
    return static_cast<int>(k);
  }
  return -1;
}

PenEvent tap(int control) { return PenEvent{.kind = kPenTap, .control = control}; }
PenEvent end_over(bool down) { return PenEvent{.kind = kPenOver, .control = 2, .down = down}; }

// A mouse record: a press on "End" holds it, its release taps it; a press
// on a cell chooses it, on another control taps it.
bool mouse_event(PenEvent* out) {
  MouseEvent e;
  if (!mousedrv_next_event(true, &e)) return false;
  int cell = -1;
  int control = control_at(e.row, e.col, &cell);
  switch (e.bits) {
    case kMouseRightPress: *out = PenEvent{.kind = kPenEnded}; return true;
    case kMouseMiddlePress: *out = tap(2); return true;
    case kMouseLeftRelease:
      if (!g_term.end_held) return false;
      g_term.end_held = false;
      g_term.end_tap = control == 2;
      *out = end_over(false);
      return true;
    case kMouseLeftPress: case kMouseLeftDouble:
      if (control == 0) {
        g_term.chosen_cell = cell;
        return false;
      }
      if (control == 2 && e.bits == kMouseLeftPress) {
        g_term.end_held = true;
        *out = end_over(true);
        return true;
      }
      if (control < 0) return false;
      *out = tap(control);
      return true;
    default: return false;
  }
}

// A key: a character written into the chosen cell or the next one.
bool key_event(int key, PenEvent* out) {
  switch (key) {
    case kKeyEnter: case kKeyAccept: *out = tap(2); return true;
    case kKeyEsc: case kKeyCancel: *out = PenEvent{.kind = kPenEnded}; return true;
    case kKeyBs: *out = PenEvent{.kind = kPenGesture, .gesture = 4, .x = -1}; return true;
    default: break;
  }
  if (key < ' ' || key > 0xFF) return false;
  *out = PenEvent{.kind = kPenTap, .control = 0, .cell = g_term.chosen_cell, .character = key};
  g_term.chosen_cell = -1;
  return true;
}

PenEvent next_event() {
  for (;;) {
    if (g_term.end_tap) {
      g_term.end_tap = false;
      return tap(2);
    }
    int key = get_key(0);
    if (key < 0) return PenEvent{.kind = kPenEnded};
    PenEvent e;
    if (key == kKeyMouse ? mouse_event(&e) : key_event(key, &e)) return e;
  }
}

int open_driver() { return video_state().backend ? 0 : -1; }

const PenDriver kTerminalPen{.open = open_driver,
                             .close = nullptr,
                             .open_window = open_window,
                             .window_done = window_done,
                             .event = next_event,
                             .command = command};

}  // namespace

const PenDriver& pen_terminal_driver() { return kTerminalPen; }

}  // namespace zq
