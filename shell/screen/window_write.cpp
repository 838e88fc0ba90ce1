// Writing into the current window: the cursor, cells, and text with the
// control characters that the PRINT statements use.
#include <algorithm>

#include "shell/screen/video.h"
#include "shell/screen/window.h"

namespace zq {

namespace {

// The record holds the position as 0-based screen coordinates. The functions below move only the
// record, so each ends by coming here to let the display's cursor follow.
void sync_cursor(const WindowRec& w) { vid_set_cursor(w.cursor_row, w.cursor_col); }

// On the bottom row the window scrolls and the cursor stays there. With top 5 and bottom 10, a
// step from row 9 gives row 10, and a step from row 10 scrolls and stays on 10.
void next_line(WindowRec& w) {
  w.cursor_col = w.left;
  if (w.cursor_row >= w.bottom) {
    vid_scroll_up(w.top, w.left, w.bottom, w.right, w.attribute);
    registered_scroll({w.top, w.left, w.bottom, w.right}, -1);
    w.cursor_row = w.bottom;
  } else {
    ++w.cursor_row;
  }
}

// The wrap happens as soon as the last column is filled, not at the next character, so writing the
// bottom right cell scrolls the window at once.
void advance(WindowRec& w) {
  if (w.cursor_col >= w.right) next_line(w);
  else ++w.cursor_col;
}

void put_char(WindowRec& w, uint8_t c) {
  w.ch = c;
  vid_put(w.cursor_row, w.cursor_col, c, w.attribute);
  advance(w);
}

// At the left edge it goes back to the last column of the row above. In the top left corner it
// stays and only blanks the cell there.
void back_space(WindowRec& w) {
  if (w.cursor_col > w.left) {
    --w.cursor_col;
  } else if (w.cursor_row > w.top) {
    --w.cursor_row;
    w.cursor_col = w.right;
  }
  vid_put(w.cursor_row, w.cursor_col, ' ', w.attribute);
}

// Byte 127 and the byte after it: a change of colour by the low 4 bits.
void colour_code(uint8_t code) {
  int16_t c[6];
  window_get_colors(c);
  // Only the low half of the byte counts: 5 to 9 give the foregrounds 2 to 6 on the current
  // background.
  switch (code & 15) {
    case 2: color(c[2] == 15 ? 15 : 33, c[1]); break;
    case 3: color(c[2], c[3]); break;
    case 4: color(c[4], c[5]); break;
    case 5: case 6: case 7: case 8: case 9: color((code & 15) - 3, c[1]); break;
    default: color(c[0], c[1]); break;
  }
}

}  // namespace

void window_write(const char* text, int length) {
  WindowRec& w = current_window();
  sync_cursor(w);
  for (int i = 0; i < length; ++i) {
    uint8_t c = static_cast<uint8_t>(text[i]);
    switch (c) {
      // A zero byte passes over a cell and leaves what it shows.
      case 0: advance(w); break;
      case 7: vid_beep(); break;
      case 8: back_space(w); break;
      case 9:
        do put_char(w, ' ');
        while (w.cursor_col % 8 != 0 && w.cursor_col != w.left);
        break;
      case 10: next_line(w); break;
      case 13: w.cursor_col = w.left; break;
      case 127:
        // The colour byte is consumed here so that it is not printed; a 127 at the very end does
        // nothing.
        if (i + 1 < length) colour_code(static_cast<uint8_t>(text[++i]));
        break;
      case '"':
        if (windows_state().hide_quoted) {
          // The scan stops on the closing quote and the loop steps past it. Without a closing
          // quote the rest of the text is hidden.
          while (++i < length && text[i] != '"') {
          }
          break;
        }
        put_char(w, c);
        break;
      default: put_char(w, c); break;
    }
  }
  sync_cursor(w);
}

void locate_abs(int row, int col) {
  WindowRec& w = current_window();
  // Row and column are 1-based and checked separately: one outside the window keeps its old value
  // while the other still moves.
  if (row - 1 >= w.top && row - 1 <= w.bottom) w.cursor_row = static_cast<uint8_t>(row - 1);
  if (col - 1 >= w.left && col - 1 <= w.right) w.cursor_col = static_cast<uint8_t>(col - 1);
  sync_cursor(w);
}

void locate(int row, int col) {
  const WindowRec& w = current_window();
  // Here the position is 0-based within the window: with top 5, row 0 becomes 6 for locate_abs,
  // which stores 5.
  locate_abs(w.top + row + 1, w.left + col + 1);
}

int cursor_row() { return current_window().cursor_row + 1; }
int cursor_col() { return current_window().cursor_col + 1; }
int window_cursor_row() { return current_window().cursor_row - current_window().top; }
int window_col_rel() { return current_window().cursor_col - current_window().left; }

void cursor_hide() {
  // The window's own cursor_start is left alone, so cursor_show can bring the shape back.
  cursor_shape(kCursorOffLine, current_window().cursor_end);
  video_state().cursor_word |= kCursorHiddenMark;
  windows_state().cursor_visible = false;
}

void cursor_show() {
  cursor_shape(current_window().cursor_start, current_window().cursor_end);
  video_state().cursor_word &= static_cast<uint16_t>(~kCursorHiddenMark);
  windows_state().cursor_visible = true;
  sync_cursor(current_window());
}

void put_cells(int count, uint8_t ch) {
  WindowRec& w = current_window();
  sync_cursor(w);
  vid_write_cells(count, ch, w.attribute);
}

void put_cells_advance(int count, uint8_t ch) {
  put_cells(count, ch);
  WindowRec& w = current_window();
  for (int i = 0; i < count; ++i) advance(w);
  sync_cursor(w);
}

void screen_text_register(StringVector text, int length) {
  WindowsState& s = windows_state();
  for (ScreenText& t : s.texts) {
    // A count of 0 marks a free entry, and the first one is taken; when none is free the text is
    // dropped.
    if (t.count != 0) continue;
    if (t.text) strfree({&t.text});
    cat_assign(&t.text, {text});
    t.window = s.current;
    t.row = current_window().cursor_row;  // the 1-based cursor less one: 0-based absolute
    t.col = current_window().cursor_col;
    t.length = length;
    t.count = 1;
    return;
  }
  vec_free_temp(text);
}

void screen_text_free(int index) {
  if (index < 0 || index >= kScreenTexts) return;
  ScreenText& t = windows_state().texts[index];
  t.count = 0;
  if (t.text) strfree({&t.text});
}

void popup_slot_clear(int slot) {
  if (slot >= 0 && slot < kTimeSlots) windows_state().slots[slot].count = 0;
}

int popup_close(int id) {
  WindowsState& s = windows_state();
  // 0 stands for nothing held, so it never matches. A matching id gives 1 even when no message
  // window is open.
  if (id == 0 || id != s.replay_hold) return 0;
  s.replay_hold = 0;
  if (s.hotkey_message_window >= 0 && s.win[s.hotkey_message_window].open) {
    window_close(s.hotkey_message_window, true);
    s.hotkey_message_window = -1;
  }
  return 1;
}

}  // namespace zq
