// The line cursor at character level: moving over characters, marks and
// insert groups, typing over, inserting and deleting within a field.
#include "shell/editor/linecursor.h"

#include <algorithm>
#include <cstring>

#include "shell/editor/layout.h"
#include "runtime/strings/vstr.h"
#include "shell/input/linefields.h"
#include "shell/input/dbcs.h"
#include "shell/screen/window.h"

namespace zq {

namespace {

LineCursorState g_cursor;

EditBuffer& cur() { return *edbuf_current(); }

void redraw(EditBuffer& b) {
  if (g_cursor.redisplay && g_cursor.redraw) g_cursor.redraw(b);
}

int visible_columns(const EditBuffer& b) {
  if (b.window > 0) {
    int w = window_width(b.window);
    if (w > 0) return w;
  }
  return g_cursor.window_columns;
}

// The start of the step that ends at offset p (a mark, a character or a
// whole insert group).
size_t step_before(std::string_view t, size_t p) {
  size_t i = 0, last = 0;
  while (i < p) {
    last = i;
    TextStep s = text_step(t, i);
    i += s.bytes ? s.bytes : 1;
  }
  return last;
}

// The bytes a key code stands for in a line.
std::string code_bytes(int code) {
  if (code < kMarkNormal) return std::string(1, static_cast<char>(code));
  if (code < kKeyTextDoubleByte) return mark_stored(code);
  return std::string{static_cast<char>(code & 0xFF), static_cast<char>((code >> 8) & 0xFF)};
}

// The byte offset where display column col begins (the text's end when it
// is shorter).
size_t offset_of_column(std::string_view t, int col) {
  size_t i = 0;
  int c = 0;
  while (i < t.size() && c < col) {
    TextStep s = text_step(t, i);
    c += s.columns;
    i += s.bytes;
  }
  return i;
}

}  // namespace

LineCursorState& line_cursor_state() { return g_cursor; }
void line_cursor_state_reset() { g_cursor = LineCursorState{}; }

void field_mask_string(uint16_t mask) {
  std::string s;
  for (int k = 0; kMarkLetters[k]; ++k)
    if (mask & (1u << k)) s += kMarkLetters[k];
  g_cursor.field[11] = s + kMaskSuffix;
}

void line_cursor_reset() {
  for (int k = 1; k <= 10; ++k) g_cursor.field[k].clear();
  for (auto& l : g_cursor.back_link) l = -1;
  EditBuffer* b = edbuf_current();
  if (!b) return;
  b->active_marks = mark_screen(kMarkNormal);
  b->offset = 0;
  b->column = 0;
  b->first_column = 0;
  if (b->line_kind != 1) b->layout_entry = -1;
}

int edbuf_char_class(int d) {
  EditBuffer& b = cur();
  long at = static_cast<long>(b.offset) + d;
  if (at < 0 || at >= static_cast<long>(b.text.size())) return 0;
  int code = mark_code_at(b.text, static_cast<size_t>(at));
  return code ? code : static_cast<unsigned char>(b.text[static_cast<size_t>(at)]);
}

int cursor_right() {
  EditBuffer& b = cur();
  if (b.offset >= b.text.size()) return 0;
  // A byte that is no mark, without double-byte characters, is one column.
  TextStep s;
  if (b.text[b.offset] != kMarkByte && !string_functions_state().dbcs) s = {1, 1, 0};
  else s = text_step(b.text, b.offset);
  if (is_attribute_mark(s.mark)) b.active_marks += mark_screen(s.mark);
  b.offset = static_cast<uint16_t>(b.offset + s.bytes);
  b.column = static_cast<uint16_t>(b.column + s.columns);
  if (b.column >= b.first_column + visible_columns(b)) {
    b.first_column = static_cast<uint16_t>(b.first_column + 8);
    redraw(b);
  }
  return 1;
}

void cursor_right_plain(int limit) {
  EditBuffer& b = cur();
  if (string_functions_state().dbcs) return;
  int stop = std::min(limit, b.first_column + visible_columns(b) - 1);
  const std::string& t = b.text;
  const size_t at = b.offset;
  if (b.column >= stop || at >= t.size()) return;
  // Up to the column, the text's end or the next mark, whichever is first.
  const size_t room = std::min(static_cast<size_t>(stop - b.column), t.size() - at);
  const void* mark = std::memchr(t.data() + at, kMarkByte, room);
  const size_t step = mark ? static_cast<size_t>(static_cast<const char*>(mark) - (t.data() + at)) : room;
  b.offset = static_cast<uint16_t>(at + step);
  b.column = static_cast<uint16_t>(b.column + step);
}

void cursor_right_to(int column) {
  EditBuffer& b = cur();
  while (b.column < column) {
    cursor_right_plain(column);
    if (b.column >= column || !cursor_right()) break;
  }
}

int cursor_left() {
  EditBuffer& b = cur();
  if (b.offset == 0) return 0;
  size_t start = step_before(b.text, b.offset);
  TextStep s = text_step(b.text, start);
  if (is_attribute_mark(s.mark) && b.active_marks.size() >= 2) b.active_marks.resize(b.active_marks.size() - 2);
  b.offset = static_cast<uint16_t>(start);
  b.column = static_cast<uint16_t>(b.column >= s.columns ? b.column - s.columns : 0);
  if (b.column < b.first_column) {
    b.first_column = static_cast<uint16_t>(b.first_column >= 8 ? b.first_column - 8 : 0);
    redraw(b);
  }
  return 1;
}

void cursor_overwrite(int code) {
  EditBuffer& b = cur();
  if (b.offset >= b.text.size()) return;
  TextStep s = text_step(b.text, b.offset);
  // A mark goes and the code takes its place; a character (both bytes of a
  // double-byte one) is replaced.
  size_t n = s.mark == kMarkGroupOpen ? 2 : s.bytes;
  b.text.replace(b.offset, n, code_bytes(code));
  redraw(b);
}

namespace {

// The current field's columns: from the field start to its end (the whole
// line for plain text).
void field_bounds(const EditBuffer& b, int& first_col, int& end_col) {
  if (b.line_kind == 1) {
    first_col = 0;
    end_col = kNoEnd;
    return;
  }
  first_col = layout_field_start_col();
  end_col = layout_field_end_col();
  if (b.layout_entry < 0) end_col = field_end_col(col_field(b.column));
}

}  // namespace

void cursor_insert(int code) {
  EditBuffer& b = cur();
  int first_col = 0, end_col = 0;
  field_bounds(b, first_col, end_col);
  std::string bytes = code_bytes(code);
  if (end_col >= kNoEnd) {
    b.text.insert(b.offset, bytes);
    redraw(b);
    return;
  }
  size_t field_end = offset_of_column(b.text, end_col + 1);
  if (field_end < b.offset) field_end = b.offset;
  std::string inside = bytes + b.text.substr(b.offset, field_end - b.offset);
  int room = end_col + 1 - b.column;
  // What passes the field's end falls off; the rest of the line stays put.
  std::string kept = marked_slice(inside, 0, room > 0 ? room : 0);
  b.text = b.text.substr(0, b.offset) + kept + b.text.substr(field_end);
  redraw(b);
}

void cursor_delete() {
  EditBuffer& b = cur();
  if (b.offset >= b.text.size()) return;
  TextStep s = text_step(b.text, b.offset);
  int first_col = 0, end_col = 0;
  field_bounds(b, first_col, end_col);
  size_t field_end = end_col >= kNoEnd ? b.text.size() : offset_of_column(b.text, end_col + 1);
  if (field_end < b.offset + s.bytes) field_end = b.offset + s.bytes;
  b.text.erase(b.offset, s.bytes);
  field_end -= s.bytes;
  // In a specification line the field keeps its width, so later fields stay.
  if (b.line_kind != 1 && field_end < b.text.size() && s.columns > 0)
    b.text.insert(field_end, static_cast<size_t>(s.columns), ' ');
  redraw(b);
}

void cursor_delete_word() {
  EditBuffer& b = cur();
  int first_col = 0, end_col = 0;
  field_bounds(b, first_col, end_col);
  while (b.offset < b.text.size() && b.text[b.offset] != ' ') cursor_delete();
  size_t field_end = end_col >= kNoEnd ? b.text.size() : offset_of_column(b.text, end_col + 1);
  if (field_end > b.text.size()) field_end = b.text.size();
  std::string_view rest = std::string_view(b.text).substr(b.offset, field_end > b.offset ? field_end - b.offset : 0);
  if (rest.find_first_not_of(' ') == std::string_view::npos) return;
  while (b.offset < b.text.size() && b.text[b.offset] == ' ') cursor_delete();
}

void cursor_word_left() {
  EditBuffer& b = cur();
  if (!cursor_left()) return;
  while (b.offset > 0 && b.text[b.offset] == ' ' && cursor_left()) {
  }
  while (b.offset > 0 && b.text[b.offset - 1] != ' ' && cursor_left()) {
  }
}

void cursor_word_right() {
  EditBuffer& b = cur();
  if (!(b.line_kind == 1 ? cursor_right() : layout_right())) return;
  while (b.offset < b.text.size() && b.text[b.offset] != ' ' && cursor_right()) {
  }
  while (b.offset < b.text.size() && b.text[b.offset] == ' ' && cursor_right()) {
  }
}

int cursor_bracket_match() {
  EditBuffer& b = cur();
  CursorPlace kept = cursor_place(b);
  auto at = [&]() { return b.offset < b.text.size() ? b.text[b.offset] : '\0'; };
  char here = at();
  int depth = 0;
  bool found = false;
  if (here == ')') {
    while (cursor_left()) {
      if (at() == ')') ++depth;
      if (at() == '(' && depth-- == 0) {
        found = true;
        break;
      }
    }
  } else {
    bool opening = here == '(';
    while (cursor_right()) {
      char c = at();
      if (!opening && (c == '(' || c == ')')) {
        found = true;
        break;
      }
      if (c == '(') ++depth;
      if (c == ')' && depth-- == 0) {
        found = true;
        break;
      }
    }
  }
  if (found) return 1;
  cursor_place_restore(b, kept);
  return 0;
}

}  // namespace zq
