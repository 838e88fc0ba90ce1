// The line cursor: moving through the current line of the current buffer by
// character, word, field and bracket, typing over, inserting and deleting
// within a field, and the layout walk of specification lines.
//
// Plain text lines (line kind 1) are free text with tab stops every 4
// columns. Specification lines (line kind 0) follow the layout of their kind
// from the layout table: moving right, the cursor jumps over the columns the
// layout does not use, blanks stray characters between fields and captures
// each field's value as it leaves the field, so that later fields can depend
// on earlier values. The captured values are field strings 1 to 10; string 11
// holds the letters of the governing question's mark mask and a fixed suffix.
// A layout condition is a filter over these strings (string n is answer n),
// evaluated by the function the layer above installs.
//
// The cursor's place is kept in the buffer: byte offset, display column (from
// 0), first displayed column, current layout entry and the active marks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shell/editor/edbuf.h"

namespace zq {

// The letters after the mask letters in field string 11.
inline constexpr char kMaskSuffix[] = "/";

struct LineCursorState {
  std::string field[12];        // field strings 1 to 11 (0 unused)
  int16_t back_link[12] = {};   // per field: the entry current before the cursor entered it
  bool redisplay = true;        // the line is redrawn after changes
  int first_override = -1;      // field numbers the editor sets for block work (-1 none)
  int last_override = -1;
  // Evaluates a layout condition (a filter over the field strings, with the
  // installation's connectives already put in); null: every condition is
  // false, so the fields after it apply.
  bool (*evaluate)(std::string_view condition) = nullptr;
  // Draws the current line (the editor's screen); null: nothing is drawn.
  void (*redraw)(EditBuffer& b) = nullptr;
  int window_columns = 80;      // display columns of the buffer's window
};
LineCursorState& line_cursor_state();
void line_cursor_state_reset();

// Releases the field strings and puts the cursor at the line's start (the
// layout entry is forgotten unless the line is plain text).
void line_cursor_reset();
// Field string 11 from a mark mask.
void field_mask_string(uint16_t mask);

// ---- Characters (plain and layout lines) ----
// The byte at offset + d, or the mark's key code there; 0 past either end.
int edbuf_char_class(int d);
int cursor_right();   // 1 when moved
// Plain characters (one byte, one column, no mark) stepped over at once up
// to column limit, where cursor_right would only move the cursor; it stops
// short of the window's edge, where the text scrolls.
void cursor_right_plain(int limit);
// Moves right until the cursor reaches column or cannot move on.
void cursor_right_to(int column);
int cursor_left();    // 1 when moved, 0 at offset 0
void cursor_overwrite(int code);
void cursor_insert(int code);
void cursor_delete();
void cursor_delete_word();
void cursor_word_left();
void cursor_word_right();
// 1 when a matching bracket was found (the cursor is then on it).
int cursor_bracket_match();

// ---- Layout (specification lines) ----
// 0 not moved, 1 moved, 2 moved and the line was changed.
int layout_right();
// The same steps as layout_right until the cursor reaches column or cannot
// move on (cursor_right_to on a plain line).
void layout_right_to(int column);
// The same until the cursor reaches a byte offset of the line.
void layout_right_to_offset(size_t offset);
int layout_left();
void layout_next_field();
void layout_prev_field();
int layout_field_start_col();
int layout_field_end_col();

// The layout walk of a line without a cursor (the specification checkers'
// field checks): each field entry that applies, in order, with its fields
// and its text (the columns of its fields, blanks trimmed). The fields
// already passed feed the conditions of later entries as the cursor's walk
// does (on a question line field string 11 holds its letters); the field
// strings are put back afterwards. Empty when the line's kind has no layout.
struct LayoutStep {
  int entry = 0;
  int first = 0, last = 0;
  std::string text;
  int col = 0;    // the first column of its fields
  int span = -1;  // how many columns they take; -1 to the line's end
};
std::vector<LayoutStep> layout_walk(std::string_view line, int file_type, int width);

// The text re-laid from one number width to the other (the current buffer's
// file type decides the layouts; without a current buffer, a questionnaire's).
std::string edbuf_reformat_line(std::string_view text, int old_width, int new_width);

}  // namespace zq
