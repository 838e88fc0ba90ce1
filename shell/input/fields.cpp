// The one-line field editor, the code-character printer and the cursor step.
#include "shell/input/fields.h"

#include <algorithm>
#include <string>

#include "runtime/strings/vstr.h"
#include "shell/input/dbcs.h"
#include "shell/input/eventloop.h"
#include "shell/input/keycodes.h"
#include "shell/screen/window.h"

namespace zq {

namespace {

InputFieldsState g_fields;

// With a base of 100 and a count of 70, bytes 164 to 170 qualify; a count below 64 leaves the
// range empty.
bool code_char(unsigned char c) {
  int k = c - g_fields.code_base;
  return k >= 64 && k <= g_fields.code_count;
}

void highlighted(uint8_t c) {
  int16_t colours[6];
  window_get_colors(colours);
  // The attribute is put back after the one character, so the plain text that follows keeps its
  // own colour.
  uint8_t saved = current_window().attribute;
  color(colours[4], colours[5]);
  char ch = static_cast<char>(c);
  window_write(&ch, 1);
  current_window().attribute = saved;
}

// Drops each 127 together with the byte after it: the bytes a, 127, x, b come out as "ab". A 127
// at the very end is dropped alone.
std::string without_marks(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (static_cast<unsigned char>(s[i]) == 127) ++i;
    else out += s[i];
  }
  return out;
}

// The bytes that mark texts (3 and 127) and the keys that are no text (Esc,
// Tab) are never inserted.
bool refused_byte(int key) { return key == 3 || key == kKeyTab || key == kKeyEsc || key == 127; }

struct LineField {
  std::string text;
  size_t p = 0;
  int row = 0, col = 0;   // where the field starts (window-relative)
  int shown = 0;          // cells printed the last time
};

// Repaints the whole field from its start after each key. Positions are counted in bytes, one cell
// to a byte, so p and the text size serve directly as cursor steps.
void redraw(LineField& f) {
  locate(f.row, f.col);
  print_code_text(f.text);
  int now = static_cast<int>(f.text.size());
  // Blanks cover what a longer text left behind: after 8 cells and now 5, three are printed, on
  // whatever row they fall.
  for (int i = now; i < f.shown; ++i) window_write(" ", 1);
  f.shown = now;
  locate(f.row, f.col);
  // clear_row_tail starts at the cursor, so the cursor must first stand just behind the text.
  cursor_step(4, now);
  clear_row_tail();
  locate(f.row, f.col);
  cursor_step(4, static_cast<int>(f.p));
}

void insert_code(LineField& f, int key) {
  std::string bytes;
  // A double-byte key carries its lead byte in the low 8 bits, so 0x4281 goes in as 0x81, 0x42.
  if (key > kKeyTextDoubleByte) bytes = {static_cast<char>(key & 0xFF), static_cast<char>(key >> 8)};
  else bytes = std::string(1, static_cast<char>(key));
  f.text.insert(f.p, bytes);
  f.p += bytes.size();
}

// One key; the Enter or the cancel key when the field ends, 0 otherwise.
int line_key(LineField& f, int key) {
  switch (key) {
    case kKeyBs:
      if (f.p > 0) {
        // Moves and deletions go by whole characters, so p never lands between the two bytes of
        // one.
        size_t at = char_before(f.text, f.p);
        f.text.erase(at, f.p - at);
        f.p = at;
      }
      return 0;
    case kKeyHome: case kKeyLineStart: f.p = 0; return 0;
    case kKeyEnd: case kKeyLineEnd: f.p = f.text.size(); return 0;
    case kKeyLeft: if (f.p > 0) f.p = char_before(f.text, f.p); return 0;
    case kKeyRight: if (f.p < f.text.size()) f.p += char_bytes(f.text, f.p); return 0;
    case kKeyDel: if (f.p < f.text.size()) f.text.erase(f.p, char_bytes(f.text, f.p)); return 0;
    case kKeyEnter:
      // No quotes at all count as even. A text such as say "hi has one, so Enter beeps, the cursor
      // goes to the start and editing goes on.
      if (std::count(f.text.begin(), f.text.end(), g_fields.quote) % 2 == 0) return kKeyEnter;
      alarm_beep();
      f.p = 0;
      return 0;
    case kKeyCancel: return kKeyCancel;
    case 0: return 0;
    default: break;
  }
  // Alt+1 to Alt+9 insert the bytes from base + 64 to base + 72; with a base of 100, Alt+3 gives
  // 166. This test comes first because the next one beeps for the extended keys.
  if (key >= kKeyAlt1 && key <= kKeyAlt9) insert_code(f, g_fields.code_base + 64 + key - kKeyAlt1);
  else if (refused_byte(key) || (key >= kKeyExtended && key <= kKeyTextDoubleByte)) alarm_beep();
  else insert_code(f, key);
  return 0;
}

}  // namespace

InputFieldsState& input_fields_state() { return g_fields; }
void input_fields_reset() { g_fields = InputFieldsState{}; }

void print_code_text(std::string_view text) {
  size_t from = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // Both bytes stay in the plain run, so a trail byte is never mistaken for a code character or
    // a line feed.
    if (dbcs_lead(c) && i + 1 < text.size()) {
      ++i;
      continue;
    }
    if (c != 10 && !code_char(c)) continue;
    // The plain run before the special character goes out first, to keep the order on the screen;
    // from then marks the start of the next run.
    window_write(text.data() + from, static_cast<int>(i - from));
    highlighted(c == 10 ? 254 : static_cast<uint8_t>(c - g_fields.code_base));
    from = i + 1;
  }
  window_write(text.data() + from, static_cast<int>(text.size() - from));
}

// Works on a copy without marks and assigns it to the variable only on Enter, so a cancelled edit
// leaves even the marks in place. The cursor starts behind the text and is left there at either
// end.
int line_input_field(StrVar& text) {
  LineField f;
  f.text = without_marks(text.view());
  f.p = f.text.size();
  f.row = window_cursor_row();
  f.col = window_col_rel();
  for (;;) {
    redraw(f);
    int end = line_key(f, get_key_menu(1));
    if (end == 0) continue;
    locate(f.row, f.col);
    cursor_step(4, static_cast<int>(f.text.size()));
    if (end == kKeyEnter) text = vec_copy(f.text);
    return end;
  }
}

void cursor_step(int direction, int count) {
  const WindowRec& w = current_window();
  int width = w.right - w.left + 1, height = w.bottom - w.top + 1;
  int row = window_cursor_row(), col = window_col_rel();
  switch (direction) {
    case 1: row -= count; break;
    case 2: row += count; break;
    case 3: col -= count; break;
    case 4: col += count; break;
    default: return;
  }
  // Stepping left 10 from column 5 in a window 80 wide gives -5, which becomes column 75 one row
  // up. Stepping right 5 from column 78 gives 83, so column 3 one row down.
  while (col < 0) {
    col += width;
    --row;
  }
  row += col / width;
  col %= width;
  // Only the row is clamped: a step past the bottom stays in the last row at the wrapped column.
  locate(std::clamp(row, 0, height - 1), col);
}

}  // namespace zq
