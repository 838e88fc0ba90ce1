// Forms of several entry lines, and the list to choose from.
#include <algorithm>
#include <cstdlib>

#include "runtime/core/output.h"
#include "shell/core/forms.h"
#include "shell/core/forms_draw.h"
#include "shell/input/eventloop.h"
#include "shell/screen/video.h"
#include "shell/screen/window.h"

namespace zq {

namespace {

constexpr int kKeyEnter = 13, kKeyEsc = 27;
constexpr int kKeyHome = 327, kKeyUp = 328, kKeyPgUp = 329, kKeyEnd = 335, kKeyDown = 336, kKeyPgDn = 337;

// The entry marks of the lines: row and column of each.
std::vector<std::pair<int, int>> entry_places(const std::vector<std::string>& lines) {
  // Marks are not counted in the column, so a second mark on a line is not shifted by the first:
  // "ab", mark, "cd", mark gives columns 3 and 5. Places come out in reading order, which is how
  // ask_fields pairs them with its values.
  std::vector<std::pair<int, int>> places;
  for (size_t k = 0; k < lines.size(); ++k) {
    std::string before;
    for (char c : lines[k]) {
      if (c == kEntryMark) places.emplace_back(static_cast<int>(k), 1 + static_cast<int>(before.size()));
      else before += c;
    }
  }
  return places;
}

// Repaints each row of the window, with blanks below the last line, so nothing of the former page
// stays. Padding or cutting to the full width also keeps text[c] in range.
void draw_list(const WindowRec& w, const std::vector<std::string>& lines, int first, int selected) {
  int rows = w.bottom - w.top + 1, width = w.right - w.left + 1;
  for (int r = 0; r < rows; ++r) {
    int i = first + r;
    std::string text = i < static_cast<int>(lines.size()) ? lines[static_cast<size_t>(i)] : "";
    text = " " + text;
    text.resize(static_cast<size_t>(width), ' ');
    uint8_t a = i == selected ? window_pair_attr(1) : w.attribute;
    for (int c = 0; c < width; ++c) vid_put(w.top + r, w.left + c, static_cast<uint8_t>(text[static_cast<size_t>(c)]), a);
  }
  vid_refresh();
}

// Answers as the screen list does, with the Enter code for a choice and 0 for none. A word counts
// as 0 through atoi and is refused like a number past the end, leaving *selected as it was.
int plain_choose(const std::vector<std::string>& lines, int* selected) {
  for (size_t i = 0; i < lines.size(); ++i) out_printf("%3zu %s\n", i + 1, lines[i].c_str());
  out_write("> ");
  out_flush();
  std::string answer;
  if (!read_stdin_line(answer) || answer.empty()) return 0;
  int n = std::atoi(answer.c_str());
  if (n < 1 || n > static_cast<int>(lines.size())) return 0;
  *selected = n - 1;
  return kKeyEnter;
}

}  // namespace

// Returns 0 as soon as one entry is cancelled or the input ends; values answered before that keep
// their new text. Without a screen an empty line keeps the value shown in brackets.
int ask_fields(int heading, int msg, const std::vector<std::string*>& values, FormValues shown) {
  std::vector<std::string> lines = form_lines(msg, shown);
  if (!ui_screen()) {
    form_show(msg, shown);
    for (std::string* v : values) {
      out_printf("[%s] ", v->c_str());
      out_flush();
      std::string line;
      if (!read_stdin_line(line)) return 0;
      if (!line.empty()) *v = line;
    }
    return 1;
  }
  // With no heading the form is drawn into the window already current, and -1 keeps the end of the
  // function from closing it.
  int w = heading ? open_text_window(msg_string(heading), lines, 3, 60) : -1;
  draw_lines(lines, 0);
  std::vector<std::pair<int, int>> places = entry_places(lines);
  const WindowRec& win = windows_state().win[windows_state().current];
  int result = 1;
  for (size_t i = 0; i < values.size() && result; ++i) {
    // A value without a mark goes below the text at column 1: with 4 lines, the value at index 2
    // gets row 6, cut to the window's last row when edited.
    int row = i < places.size() ? places[i].first : static_cast<int>(lines.size() + i);
    int col = i < places.size() ? places[i].second : 1;
    int room = std::max(1, win.right - win.left - col);
    result = edit_line(std::min(row, win.bottom - win.top), col, room, *values[i]);
  }
  if (w >= 0) window_close_restore_checked(w);
  return result;
}

int list_choose(const std::string& title, const std::vector<std::string>& lines, int* selected,
                std::initializer_list<int> pass, int prompt) {
  if (!ui_screen()) return plain_choose(lines, selected);
  // The longest line plus 2, held between 20 and 72 columns: a longest line of 30 gives width 32,
  // left edge 24 and right edge 55.
  int width = 20;
  for (const std::string& l : lines) width = std::max(width, static_cast<int>(l.size()) + 2);
  width = std::min(width, 72);
  int rows = std::clamp(static_cast<int>(lines.size()), 1, 15);
  int top = 3, left = (80 - width) / 2;
  int help = -1;
  if (prompt) {
    help = window_open(24, 0, 24, 79, kWinPlain, 2, 0);
    draw_lines(form_lines(prompt, {}), 0);
  }
  int w = window_open(top, left, top + rows - 1, left + width - 1, kWinSingle, 3, vec_copy(title));
  const WindowRec& win = windows_state().win[w];
  int n = static_cast<int>(lines.size());
  // An empty list gives sel 0 here, since the upper bound is never let below 0.
  int sel = std::clamp(*selected, 0, std::max(0, n - 1)), first = 0, result = 0;
  for (;;) {
    if (sel < first) first = sel;
    if (sel >= first + rows) first = sel - rows + 1;
    draw_list(win, lines, first, sel);
    int k = get_key(0);
    // Leaving this way returns 0, yet the line reached is still stored in *selected after the
    // loop.
    if (k < 0 || k == kKeyEsc || k == kCancelKey) break;
    if ((k == kKeyEnter || k == kAcceptKey) && n > 0) {
      result = kKeyEnter;
      break;
    }
    // Tested before the movement keys, so a caller may claim one of those, and before the
    // empty-list check, so pass keys work with no lines.
    if (std::find(pass.begin(), pass.end(), k) != pass.end()) {
      result = k;
      break;
    }
    // The wrap-around below divides by n. With 5 lines, Up from 0 gives (0 + 4) % 5 = 4.
    if (n == 0) continue;
    if (k == kKeyUp) sel = (sel + n - 1) % n;
    else if (k == kKeyDown) sel = (sel + 1) % n;
    else if (k == kKeyPgUp) sel = std::max(0, sel - rows);
    else if (k == kKeyPgDn) sel = std::min(n - 1, sel + rows);
    else if (k == kKeyHome) sel = 0;
    else if (k == kKeyEnd) sel = n - 1;
  }
  *selected = sel;
  window_close(w, true);
  if (help >= 0) window_close(help, true);
  vid_refresh();
  return result;
}

}  // namespace zq
