// Where a panel's text goes: the screen (the current window), an output
// channel, or both. Every scroll of the window while a panel is drawn moves
// the rows recorded so far up by one, so the fields stay where they show.
#include <algorithm>
#include <cstdlib>

#include "runtime/files/print.h"
#include "shell/input/dbcs.h"
#include "shell/panels/field_kind.h"
#include "shell/screen/video.h"
#include "shell/screen/window.h"

namespace zq {

namespace {

void rows_up() {
  PanelsState& s = panels_state();
  PanelFrame& f = s.frame;
  for (int i = f.pos_base; i < f.pos_base + f.pos_count && i < kPanelPositions; ++i) --s.row[i];
  --f.entry_row;
}

// The bytes that go to the window in one piece from i, and whether writing
// them scrolls the window.
size_t unit_at(std::string_view t, size_t i, bool* scrolls) {
  const WindowRec& w = current_window();
  unsigned char c = static_cast<unsigned char>(t[i]);
  bool bottom = w.cursor_row >= w.bottom;
  *scrolls = false;
  if (c == 127) return i + 1 < t.size() ? 2 : 1;
  if (c == '"' && windows_state().hide_quoted) {
    size_t close = t.find('"', i + 1);
    return close == std::string_view::npos ? t.size() - i : close - i + 1;
  }
  if (c == 7 || c == 8 || c == 13) return 1;
  if (c == 10) {
    *scrolls = bottom;
    return 1;
  }
  if (c == 9) {
    *scrolls = bottom && w.cursor_col + (8 - w.cursor_col % 8) > w.right;
    return 1;
  }
  size_t n = char_bytes(t, i);
  *scrolls = bottom && w.cursor_col + static_cast<int>(n) - 1 >= w.right;
  return n;
}

bool to_screen() {
  int ch = panels_state().frame.channel;
  return ch == 2 || ch < 0;
}

// The text on the panel's output channel when it is not the screen alone.
void channel_print(std::string_view text) {
  int ch = std::abs(panels_state().frame.channel);
  if (ch == 2) return;
  if (ch != 1 && ch != 3 && ch != 4 && ch != 6) return;
  if (auto hook = panels_state().hooks.channel_write) hook(ch, text);
  else print_to(ch, "S;", {text});
}

// The cells the word from i takes on the screen, and where it ends: a word
// ends at a blank or a control character.
size_t word_end(std::string_view t, size_t i, int* cells) {
  *cells = 0;
  while (i < t.size()) {
    unsigned char c = static_cast<unsigned char>(t[i]);
    if (c == ' ' || (c < 32 && c != 127)) break;
    bool scrolls = false;
    size_t n = unit_at(t, i, &scrolls);
    bool hidden = c == '"' && windows_state().hide_quoted;
    if (!hidden) *cells += c == 127 ? 1 : static_cast<int>(n);
    i += n;
  }
  return i;
}

}  // namespace

void panel_screen(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    bool scrolls = false;
    size_t n = unit_at(text, i, &scrolls);
    if (scrolls && panels_state().depth > 0) rows_up();
    window_write(text.data() + i, static_cast<int>(n));
    i += n;
  }
}

void panel_print(std::string_view text) {
  if (to_screen()) panel_screen(text);
  channel_print(text);
}

void panel_print_words(std::string_view text) {
  size_t i = to_screen() ? 0 : text.size();
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == ' ' || (c < 32 && c != 127)) {
      // A run of blanks, or one control character, as it stands.
      size_t end = c == ' ' ? std::min(text.find_first_not_of(' ', i), text.size()) : i + 1;
      panel_screen(text.substr(i, end - i));
      i = end;
      continue;
    }
    int cells = 0;
    size_t end = word_end(text, i, &cells);
    const WindowRec& w = current_window();
    int width = w.right - w.left + 1;
    if (w.cursor_col > w.left && cells <= width && w.cursor_col + cells - 1 > w.right) panel_screen("\n");
    panel_screen(text.substr(i, end - i));
    i = end;
  }
  channel_print(text);
}

void panel_line_break() { panel_print("\n"); }

void panel_reverse(bool on) {
  PanelFrame& f = panels_state().frame;
  if (f.reverse == on || !to_screen()) return;
  f.reverse = on;
  WindowRec& w = current_window();
  w.attribute = reverse_attr(w.attribute);
}

}  // namespace zq
