// Line fields and marked text: the column arithmetic of specification lines
// and the measuring, cutting and display of text that holds marks.
//
// Columns count from 0: column 0 holds the line's kind letter. With the
// number width w (3 or 4), field k (1 to 11) starts at column
// field_col(k) = (w + 1) x (k div 2) + (k mod 2): odd fields are numbers of
// w columns, even fields one character. With w = 3 field 1 is columns 1-3,
// field 2 column 4, field 3 columns 5-7 ... field 11 from column 21 on; with
// w = 4 field 11 starts at column 26. A routine that counts string
// positions from 1 adds 1 to these columns.
//
// Marks inside a line: byte 3 followed by a code byte; the mark's key code
// is the code byte + 514.
//   530-537   attribute marks (colour of the following text), no width
//   538, 558, 559  marks of no width
//   553       opens an insert group: a kind letter, the content, then 554
//             (groups nest)
//   554       closes an insert group
// An insert group is as wide as its kind says: '!' and 'U' nothing, 'A' and
// '^' the length of their content up to the next mark byte (or the number
// after a byte 0xFF in it), any other kind the number width. A lead byte of
// the double-byte table and its trail byte take two columns. On screen a
// mark is shown as byte 127 and its code byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "shell/input/keys.h"

namespace zq {

constexpr char kMarkByte = 3;
constexpr char kScreenMarkByte = 127;
constexpr int kMarkCodeBase = 514;                   // a mark's key code less its code byte
constexpr int kMarkNormal = kKeyMarkFirst;           // the normal attribute
constexpr int kMarkAttrLast = kKeyMarkLast;
constexpr int kMarkHighlight = kKeyMarkFirst + 3;    // the attribute of answer areas
constexpr int kMarkGroupOpen = kKeyGroupStart;
constexpr int kMarkGroupClose = kKeyGroupEnd;
constexpr int kLastField = 11;
constexpr int kNoEnd = 9999;

struct LineFieldsState {
  int width = 3;                  // the number width of the current buffer
  std::string active_attribute;   // stored mark in force at the start of the last cut
  size_t cut_start = 0;           // 1-based byte position of the last cut
  size_t cut_length = 0;
  // The characters that draw "A" groups: left end, fill, right end.
  char group_chars[3] = {'\x11', '\xC4', '\x10'};
};
namespace line_fields_detail {
extern LineFieldsState g_state;
}
// Inline with the column functions below: the editor's cursor asks for
// columns several times for every field it passes.
inline LineFieldsState& line_fields_state() { return line_fields_detail::g_state; }
void line_fields_reset();

// ---- Columns (with the current number width) ----
inline int field_width_now() { return line_fields_state().width == 4 ? 4 : 3; }
// The same for a given width.
inline int field_col_w(int k, int width) { return (width + 1) * (k / 2) + (k % 2); }
inline int field_span_w(int a, int b, int width) {
  if (b > 10) return kNoEnd;
  return (a % 2 == 0 ? 1 : 0) - (b % 2) + (width + 1) * ((b + 1) / 2 - a / 2);
}
inline int field_col(int k) { return field_col_w(k, field_width_now()); }
// kNoEnd from field 11 on.
inline int field_end_col(int k) { return k >= kLastField ? kNoEnd : field_col(k + 1) - 1; }
// 0 for column 0, 11 from the sixth pair on.
inline int col_field(int col) {
  int w = field_width_now();
  int q = col / (w + 1);
  if (q >= 6) return kLastField;
  return 2 * q + (col % (w + 1) != 0 ? 1 : 0);
}
// Columns from field a's start to field b's end.
inline int field_span(int a, int b) { return field_span_w(a, b, field_width_now()); }

// ---- Marks ----
std::string mark_stored(int code);  // bytes 3, code - 514
std::string mark_screen(int code);  // bytes 127, code - 514
void print_normal_mark();           // the screen mark of 530 into the current window
// The key code of the mark at text[at] (a mark byte and its code), else 0.
int mark_code_at(std::string_view text, size_t at);
inline bool is_attribute_mark(int code) { return code >= kMarkNormal && code <= kMarkAttrLast; }
bool is_zero_width_mark(int code);

// ---- Marked text ----
// The offset just after the insert group whose opening mark is at `at`
// (nested groups counted); the end of the text when it is not closed.
size_t group_end(std::string_view text, size_t at);
// The display width of the insert group whose opening mark is at `at`.
int group_width(std::string_view text, size_t at);
// One step of the text from offset at: the bytes it takes and its columns.
struct TextStep {
  size_t bytes = 0;
  int columns = 0;
  int mark = 0;     // the mark's key code (553 for a whole group), 0 for characters
};
TextStep text_step(std::string_view text, size_t at);
int display_width(std::string_view text);
// The part that starts after skip display columns and is count columns wide
// (count < 0: to the end). Sets the active attribute (the attribute mark in
// force at its start) and the cut's 1-based byte position and length.
std::string marked_slice(std::string_view text, int skip, int count);
// The same cut without a copy when the text has no marks and every byte is
// one column (piece then views into text, and the state is set as
// marked_slice sets it); false, and nothing set, otherwise.
bool plain_slice(std::string_view text, int skip, int count, std::string_view& piece);
// The screen form of width display columns of a marked text from display
// column skip: attribute marks as screen marks, insert groups by their kind.
// (The caller blanks the rest of its row.)
std::string marked_display(std::string_view text, int skip, int width);

}  // namespace zq
