// The editor's movement commands: line and page up and down, the first and
// the last line, the previous and the next question line, going to a line
// by its number; and the search commands the movement handler runs.
#include <algorithm>
#include <cstdlib>

#include "runtime/core/bytes.h"
#include "shell/editor/editor_detail.h"
#include "shell/editor/linecursor.h"

namespace zq::editor_detail {

namespace {

bool question_line(const EditBuffer& b) { return !b.text.empty() && b.text[0] == 'Q'; }

// The row that keeps the window full with the current line n lines above
// the end line (the line itself is line number ln).
uint16_t row_keeping_full(int below, int line_number) {
  int h = text_height();
  int row = std::max(0, h - 1 - below);
  return static_cast<uint16_t>(std::min(row, line_number - 1));
}

void page_up() {
  EditBuffer& b = buf();
  int h = text_height();
  if (move_up(h, false) == 0) return;
  if (b.line_number <= b.row) b.row = static_cast<uint16_t>(b.line_number - 1);
  redraw_window();
}

void page_down() {
  EditBuffer& b = buf();
  int h = text_height();
  if (move_down(h, false) == 0) return;
  b.row = std::min(b.row, row_keeping_full(lines_below(h), b.line_number));
  redraw_window();
}

void previous_question() {
  EditBuffer& b = buf();
  int moved = 0;
  while (edbuf_line_prev() != 0) {
    ++moved;
    if (question_line(b)) break;
  }
  if (moved == 0) return;
  if (moved > b.row) {
    b.row = 0;
    redraw_window();
  } else {
    b.row = static_cast<uint16_t>(b.row - moved);
  }
}

void next_question() {
  EditBuffer& b = buf();
  int h = text_height();
  int moved = 0;
  while (edbuf_line_next() != 0) {
    ++moved;
    if (question_line(b)) break;
  }
  if (moved == 0) return;
  if (at_end_line(b)) {
    b.row = row_keeping_full(0, b.line_number);
    redraw_window();
  } else if (b.row + moved > h - 2) {
    b.row = 0;
    redraw_window();
  } else {
    b.row = static_cast<uint16_t>(b.row + moved);
  }
}

}  // namespace

int lines_below(int most) {
  EditBuffer& b = buf();
  int n = 0;
  uint32_t r = le_u16(b.rec, kLinkNext);
  while (r != 0 && n < most && r <= edbuf_record_count(b)) {
    ++n;
    r = record_link(b, r, kLinkNext);
  }
  return n;
}

void go_first_line() {
  EditBuffer& b = buf();
  edbuf_top();
  b.row = 0;
  redraw_window();
}

void go_end_line() {
  EditBuffer& b = buf();
  while (edbuf_line_next() != 0) {
  }
  b.row = row_keeping_full(0, b.line_number);
  redraw_window();
}

void go_to_line(int n) {
  EditBuffer& b = buf();
  // From the question line nearest to n (the first of two as near), or the top.
  int best = -1, best_distance = 0;
  for (size_t k = 1; k < b.qindex.size(); ++k) {
    int d = std::abs(static_cast<int>(b.qindex[k].line) - n);
    if (b.qindex[k].line != 0 && (best < 0 || d < best_distance)) {
      best = static_cast<int>(k);
      best_distance = d;
    }
  }
  if (best > 0 && best_distance < std::abs(n - 1)) {
    edbuf_seek(b.qindex[static_cast<size_t>(best)].record, 1);
    b.line_number = b.qindex[static_cast<size_t>(best)].line;
  } else {
    edbuf_top();
  }
  while (b.line_number < n && edbuf_line_next() != 0) {
  }
  while (b.line_number > n && edbuf_line_prev() != 0) {
  }
  qindex_locate();
}

namespace {

// 633: a line number asked; the cursor goes to that line (or the last
// one) on the window's first row.
void go_to_line_asked() {
  EditBuffer& b = buf();
  std::string text;
  bool asked = prompt_line(text, 6, false);
  int n = asked ? std::atoi(text.c_str()) : 0;
  if (n <= 0 || text.find_first_not_of(" 0123456789") != std::string::npos) {
    alarm();
    return;
  }
  go_to_line(std::min(n, 0xFFFF));
  if (at_end_line(b) && b.line_number > 1) edbuf_line_prev();
  qindex_locate();
  line_cursor_reset();
  b.row = 0;
  editor_state().wanted = 0;
  redraw_window();
}

}  // namespace

bool movement(int code) {
  EditBuffer& b = buf();
  switch (code) {
    case kKeyUp: move_up(1, true); return true;
    case kKeyDown: move_down(1, true); return true;
    case kKeyPgUp: page_up(); return true;
    case kKeyPgDn: page_down(); return true;
    case kKeyFirst: go_first_line(); return true;
    case kKeyLast: go_end_line(); return true;
    case kKeyBackMarked: previous_question(); return true;
    case kKeyForwardMarked: next_question(); return true;
    case kKeySearch:
    case kKeyReplace:
    case kKeyFindAgain: find_command(code); return true;
    case kKeySearchBackward: editor_search().backward = true; return true;
    case kKeySearchForward: editor_search().backward = false; return true;
    case kKeySearchTurn: editor_search().backward = !editor_search().backward; return true;
    case kKeySearchMode: editor_search().line_start = !editor_search().line_start; return true;
    case kKeyPrint:
      if (block_marked()) block_command(code);
      else alarm();
      return true;
    case kKeyGoToLine: go_to_line_asked(); return true;
    case kKeyQuestionNumber: question_list_command(false); return true;
    case kKeyRedraw: question_list_command(true); return true;
    default: (void)b; return false;
  }
}

}  // namespace zq::editor_detail
