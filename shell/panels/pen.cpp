/*
 * Edits a text value through a pen window: pen_input opens a driver, lays out the controls, then
 * feeds the driver's events one by one to take until the window ends. Events change a working copy
 * of the value and the scroll position in a PenRun, and drawing commands go back to the driver
 * through g_pen.active. That pointer is set by pen_open and cleared by pen_close, so drawing works
 * only between the two. The caller's value is replaced only when the End button is tapped.
 */
#include "shell/panels/pen.h"

#include <algorithm>
#include <string_view>

#include "shell/input/eventloop.h"
#include "shell/screen/video.h"
#include "shell/screen/window.h"

namespace zq {

namespace {

// The pen window's cells and labels, in pixels (8 a text column, 16 a row).
constexpr int kCellPixelsSingle = 24, kCellPixelsDouble = 40, kCellHeightSingle = 32, kCellHeightDouble = 43;
constexpr int kAboveDouble = 3, kBelowDouble = 2;
constexpr int kPixelsPerColumn = 8, kPixelsPerRow = 16;
constexpr std::string_view kLabels[] = {"Clr", "End", " \x11 ", " \x10 "};  // with the two scroll buttons
// These labels need the same lengths as those in kLabels, because pen_geometry measures kLabels
// for both modes while pen_window draws this set for double-byte fields.
constexpr std::string_view kLabelsDouble[] = {"Clr", "End", " \x1f ", " \x1e "};
constexpr std::string_view kKeypad = "1234567890.-+/,*";
constexpr int kWidestWindow = 78, kNarrowest = 31, kWindowRows = 6;
constexpr int kKeypadButtonWidth = 24, kKeypadButtonHeight = 16, kKeypadColumns = 4;
// Control numbers as take sees them; they have to match the order in which pen_window pushes the
// controls. Without scroll buttons the keypad really starts at 3, and take shifts it to 5.
constexpr int kControlWriting = 0, kControlClear = 1, kControlEnd = 2, kControlLeft = 3, kControlRight = 4,
              kControlKeypad = 5;

PenState g_pen;

int label_width(std::string_view label) { return static_cast<int>(label.size()) + 2; }

PenControl button(int x, int y, int width, int height, std::string_view label) {
  return {.kind = kPenButton, .x = x, .y = y, .width = width, .height = height, .label = std::string(label)};
}

// The editing state of a run of the window.
struct PenRun {
  PenWindow window;
  PenGeometry geometry;
  // Never longer than max_length: put_char refuses positions beyond it, scroll_right stops short
  // of it and an inserted blank pushes the last character out.
  std::string value;
  int max_length = 0;
  int offset = 0;   // bytes of the value before the first cell shown
  // Runs from 0 to geometry.cells; the upper end means that the cells shown are full.
  int current = 0;  // the next cell
};

const PenControl& writing(const PenRun& r) { return r.window.controls[kControlWriting]; }

// Gives -1 when no driver is open or it takes no commands. Only draw_labels looks at the result,
// which is how such a driver is turned down before any editing starts.
int command(const PenCommand& c) { return g_pen.active && g_pen.active->command ? g_pen.active->command(c) : -1; }

void clear_cell(int cell) { command({.command = kPenClearCell, .control = kControlWriting, .cell = cell}); }

void write_cell(const PenRun& r, int cell, char ch) {
  const PenControl& w = writing(r);
  // Clearing comes first so that the new character does not land on the old one; for a blank,
  // clearing is all that is needed.
  clear_cell(cell);
  if (ch == ' ') return;
  // The text is aimed at the middle of the cell, converted from pixels to text cells: cell 2 of
  // width 24 gives (48 + 12) / 8 = 7, and height 32 gives 16 / 16 = 1.
  command({.command = kPenWrite,
           .control = kControlWriting,
           .cell = cell,
           .x_cell = (cell * w.cell_width + w.cell_width / 2) / kPixelsPerColumn,
           .y_cell = (w.cell_height / 2) / kPixelsPerRow,
           .text = std::string(1, ch)});
}

// Every cell shown written again from the scroll offset.
void write_cells(const PenRun& r) {
  for (int i = 0; i < r.geometry.cells; ++i) {
    size_t at = static_cast<size_t>(r.offset + i);
    write_cell(r, i, at < r.value.size() ? r.value[at] : ' ');
  }
}

// The labels of the buttons: false when the driver cannot draw them.
bool draw_labels(const PenRun& r) {
  // Starts at 1 because control 0 is the writing area, which has no label.
  for (size_t k = 1; k < r.window.controls.size(); ++k)
    if (command({.command = kPenWrite, .control = static_cast<int>(k), .text = r.window.controls[k].label}) != 0) return false;
  return true;
}

// Goes back by two cells less than are shown, stopping at the start of the value. The next cell is
// left alone, so a caller that needs it to follow the text, as a rub-out does, has to set it
// afterwards.
void scroll_left(PenRun& r) {
  if (r.offset == 0) return;
  r.offset = std::max(0, r.offset - std::max(r.geometry.cells - 2, 1));
  write_cells(r);
}

// Moves on when the value reaches that far, padding it with blanks.
bool scroll_right(PenRun& r) {
  // With scroll buttons two cells stay in view: 18 cells give a step of 16, so a full window with
  // current at 18 continues at cell 2.
  int step = std::max(r.geometry.cells - (r.geometry.scroll_buttons ? 2 : 1), 1);
  if (r.offset + step >= r.max_length) return false;
  r.offset += step;
  // The value has to reach the new offset, or the skipped positions would not exist when a
  // character is put there.
  if (static_cast<int>(r.value.size()) < r.offset) r.value.resize(static_cast<size_t>(r.offset), ' ');
  r.current = std::max(r.current - step, 0);
  write_cells(r);
  return true;
}

// A character into a cell: a byte beyond the field's length sounds the
// alarm and leaves the cell blank.
void put_char(PenRun& r, int cell, char ch) {
  int at = r.offset + cell;
  if (cell < 0 || cell >= r.geometry.cells || at >= r.max_length) {
    alarm_beep();
    if (cell >= 0 && cell < r.geometry.cells) clear_cell(cell);
    return;
  }
  // Writing past the end fills the gap with blanks: "ab" with a character at position 4 becomes
  // five bytes long.
  if (static_cast<int>(r.value.size()) <= at) r.value.resize(static_cast<size_t>(at) + 1, ' ');
  r.value[static_cast<size_t>(at)] = ch;
  write_cell(r, cell, ch);
  r.current = cell + 1;
}

// The keypad's character for the next cell, the window scrolled on first
// when the cells are full.
void keypad_char(PenRun& r, char ch) {
  // scroll_right also moves r.current back, so the call below writes into the newly free cell.
  // When it cannot scroll, the value stays unchanged.
  if (r.current >= r.geometry.cells && !scroll_right(r)) {
    alarm_beep();
    return;
  }
  put_char(r, r.current, ch);
}

// A gesture at a cell; one without a place (x below 0) rubs out the
// character before the next cell, which moves back onto it.
void gesture(PenRun& r, const PenEvent& e) {
  bool rub_out = e.x < 0;
  // There is nothing before the first character to rub out.
  if (rub_out && r.current == 0 && r.offset == 0) return;
  // A placed gesture is turned from pixels into a value position: x 50 with cells 24 wide is cell
  // 2, plus the scroll offset. The lower limit of 1 keeps the division from failing on a zero
  // width.
  int at = rub_out ? r.offset + r.current - 1 : e.x / std::max(writing(r).cell_width, 1) + r.offset;
  size_t a = static_cast<size_t>(std::max(at, 0));
  switch (e.gesture) {
    case 4: case 10:
      if (a < r.value.size()) r.value.erase(a, 1);
      if (rub_out && r.current > 0) {
        --r.current;
      } else if (rub_out) {
        // The character rubbed out lay left of the window. With 18 cells, offset 16 and current 0,
        // position 15 is erased, the window scrolls to offset 0 and the next cell becomes 15.
        scroll_left(r);
        r.current = at - r.offset;
      }
      break;
    case 9: case 17:
      // Past the end of the value there is nothing to move right, so no blank is added.
      if (a < r.value.size()) r.value.insert(a, 1, ' ');
      if (static_cast<int>(r.value.size()) > r.max_length) r.value.resize(static_cast<size_t>(r.max_length));
      break;
    case 16:
      r.value.clear();
      r.offset = r.current = 0;
      command({.command = kPenReset, .control = kControlWriting});
      break;
    default: return;
  }
  write_cells(r);
}

// One event: true when the window ends.
bool take(PenRun& r, const PenEvent& e) {
  if (e.kind == kPenOver && e.control == kControlEnd) {
    // Holding the pen on End only redraws its label, highlighted while down; the window ends on
    // the tap.
    command({.command = kPenWrite, .control = kControlEnd, .highlighted = e.down, .text = r.window.controls[kControlEnd].label});
    return false;
  }
  if (e.kind == kPenGesture) {
    gesture(r, e);
    return false;
  }
  if (e.kind != kPenTap) return false;
  int c = e.control;
  // Skips the two missing scroll buttons, so that control 3, the first keypad button, becomes 5
  // and picks '1'.
  if (!r.geometry.scroll_buttons && c > kControlEnd) c += 2;
  switch (c) {
    // A character without a cell goes to the next one. Unlike the keypad, this does not scroll on,
    // so with the cells full put_char sounds the alarm.
    case kControlWriting: put_char(r, e.cell < 0 ? r.current : e.cell, static_cast<char>(e.character)); break;
    case kControlClear:
      r.value.clear();
      r.offset = r.current = 0;
      for (int i = 0; i < r.geometry.cells; ++i) clear_cell(i);
      break;
    case kControlEnd: return true;
    case kControlLeft: scroll_left(r); break;
    case kControlRight: scroll_right(r); break;
    default:
      if (c >= kControlKeypad && c < kControlKeypad + static_cast<int>(kKeypad.size()))
        keypad_char(r, kKeypad[static_cast<size_t>(c - kControlKeypad)]);
      break;
  }
  return false;
}

}  // namespace

PenState& pen_state() { return g_pen; }
void pen_reset() { g_pen = PenState{}; }

// An installed driver wins over the terminal's, which is used only if terminal_pen says so. The
// state changes only after the driver's own open succeeds, so a failure leaves nothing to close.
int pen_open() {
  const PenDriver* d = nullptr;
  if (g_pen.driver.open) d = &g_pen.driver;
  else if (g_pen.terminal_pen && g_pen.terminal_pen()) d = &pen_terminal_driver();
  if (!d || !d->open || d->open() != 0) return -1;
  g_pen.active = d;
  g_pen.open = true;
  return 0;
}

int pen_close() {
  if (!g_pen.open) return -1;
  g_pen.open = false;
  if (g_pen.active->close) g_pen.active->close();
  g_pen.active = nullptr;
  return 0;
}

// A single-byte field of 10 needs 10 * 24 / 8 + 5 + 5 + 4 = 44 columns. From 22 characters on the
// width would pass 78, so the scroll buttons come in and the cells are cut to (78 - 24) * 8 / 24 =
// 18.
PenGeometry pen_geometry(int max_length, bool double_byte) {
  int cell = double_byte ? kCellPixelsDouble : kCellPixelsSingle;
  PenGeometry g;
  g.cells = std::max(max_length, 0);
  g.width = g.cells * cell / kPixelsPerColumn + label_width(kLabels[0]) + label_width(kLabels[1]) + 4;
  if (g.width > kWidestWindow) {
    int frame = 4;
    for (std::string_view l : kLabels) frame += label_width(l);
    g.scroll_buttons = true;
    g.cells = (kWidestWindow - frame) * kPixelsPerColumn / cell;
    g.width = frame + g.cells * cell / kPixelsPerColumn;
  }
  g.width = std::max(g.width, kNarrowest);
  return g;
}

PenWindow pen_window(int max_length, bool double_byte, int cursor_row, int cursor_col, int rows) {
  PenGeometry g = pen_geometry(max_length, double_byte);
  const std::string_view* labels = double_byte ? kLabelsDouble : kLabels;
  PenWindow w;
  // Shifts the window left when it would pass column 80: width 44 at column 50 starts at 37.
  int col = cursor_col + g.width - 1 > 80 ? 81 - g.width : cursor_col;
  // Opens below the cursor if there is room, else above: on 25 rows, cursor row 18 gives 19, while
  // row 19 gives 10.
  int row = cursor_row + 2 + 4 < rows ? cursor_row + 1 : std::max(cursor_row - 9, 1);
  w.x = col * kPixelsPerColumn;
  w.y = row * kPixelsPerRow;
  w.width = (g.width - 2) * kPixelsPerColumn;
  w.height = kWindowRows * kPixelsPerRow;
  w.single_byte = !double_byte;
  int lw = label_width(labels[0]) * kPixelsPerColumn;
  PenControl area{.kind = kPenWriting};
  area.cell_width = double_byte ? kCellPixelsDouble : kCellPixelsSingle;
  area.cell_height = double_byte ? kCellHeightDouble : kCellHeightSingle;
  area.above = double_byte ? kAboveDouble : 0;
  area.x = (g.scroll_buttons ? 2 * lw : lw) + kCellPixelsSingle;
  area.width = g.cells * area.cell_width;
  area.height = area.cell_height + area.above + (double_byte ? kBelowDouble : 0);
  area.recognition = double_byte ? 15 + 0xE0 : 15;
  w.controls.push_back(area);
  int after = area.x + area.width;
  w.controls.push_back(button(0, 0, lw, kPixelsPerRow, labels[0]));
  // List order differs from screen order: End is pushed before the scroll buttons to keep its
  // number, though it stands to the right of both.
  w.controls.push_back(button(g.scroll_buttons ? after + lw : after, 0, lw, kPixelsPerRow, labels[1]));
  if (g.scroll_buttons) {
    w.controls.push_back(button(lw, 0, lw, kPixelsPerRow, labels[2]));
    w.controls.push_back(button(after, 0, lw, kPixelsPerRow, labels[3]));
  }
  // Centres the keypad, whose eight buttons of three columns with one-column gaps take exactly 31
  // columns.
  int start = g.width > kNarrowest ? (g.width - kNarrowest) / 2 * kPixelsPerColumn : 0;
  for (size_t k = 0; k < kKeypad.size(); ++k) {
    int x = start + static_cast<int>(k % 8) * kKeypadColumns * kPixelsPerColumn;
    int y = (k < 8 ? 3 : 5) * kPixelsPerRow;
    std::string label = std::string(" ") + kKeypad[k] + " ";
    w.controls.push_back(button(x, y, kKeypadButtonWidth, kKeypadButtonHeight, label));
  }
  return w;
}

void pen_input(int max_length, std::string& value) {
  if (max_length < 1 || pen_open() != 0) return;
  PenRun r;
  // Both calls need the same length and mode, since the cell count here drives the drawing and the
  // scroll button flag decides how take reads pen_window's control numbers.
  r.geometry = pen_geometry(max_length, false);
  r.window = pen_window(max_length, false, cursor_row(), cursor_col(), video_state().rows);
  r.value = value.substr(0, static_cast<size_t>(max_length));
  r.max_length = max_length;
  const PenDriver& d = *g_pen.active;
  // A driver that cannot open or draw the window leaves the field as it
  // was, and the program goes on with the keyboard.
  bool shown = d.open_window && d.event && d.open_window(r.window) == 0;
  if (shown && draw_labels(r)) {
    write_cells(r);
    bool ended = false;
    for (;;) {
      PenEvent e = d.event();
      // Leaves ended false, so the edits are discarded.
      if (e.kind == kPenEnded) break;
      if ((ended = take(r, e))) break;
    }
    while (!r.value.empty() && r.value.back() == ' ') r.value.pop_back();
    if (ended) value = r.value;
  }
  // Runs even when the labels could not be drawn, because the window was opened; it has to come
  // before pen_close, which closes the driver.
  if (shown && d.window_done) d.window_done();
  pen_close();
  cursor_show();
}

}  // namespace zq
