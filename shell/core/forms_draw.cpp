#include "shell/core/forms_draw.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>

#include "shell/input/eventloop.h"
#include "shell/screen/video.h"
#include "shell/screen/window.h"

namespace zq {

namespace {

constexpr int kScreenWidth = 80;
constexpr int kScreenHeight = 25;
constexpr int kKeyBs = 8, kKeyEnter = 13, kKeyEsc = 27;
constexpr int kKeyHome = 327, kKeyLeft = 331, kKeyRight = 333, kKeyEnd = 335, kKeyDel = 339;

const WindowRec& current_window() { return windows_state().win[windows_state().current]; }

// Writes text at a row and column of the current window, cut at its edge.
void put_text(int row, int col, std::string_view text) {
  const WindowRec& w = current_window();
  int r = w.top + row;
  if (r > w.bottom) return;
  for (size_t i = 0; i < text.size(); ++i) {
    int c = w.left + col + static_cast<int>(i);
    if (c > w.right) break;
    vid_put(r, c, static_cast<uint8_t>(text[i]), w.attribute);
  }
}

int window_width_now() {
  const WindowRec& w = current_window();
  return w.right - w.left + 1;
}

}  // namespace

bool window_geometry(std::string_view text, int g[5], std::string* title) {
  size_t i = 0;
  for (int k = 0; k < 5; ++k) {
    while (i < text.size() && text[i] == ' ') ++i;
    size_t start = i;
    g[k] = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) g[k] = g[k] * 10 + (text[i++] - '0');
    if (i == start) return false;
  }
  if (i < text.size() && text[i] == ' ') ++i;
  if (title) *title = std::string(text.substr(i));
  return true;
}

std::string window_title_of(std::string_view text) {
  int g[5];
  std::string title;
  if (window_geometry(text, g, &title)) return title;
  return std::string(text.substr(0, text.find('\n')));
}

std::string strip_entry_marks(std::string line) {
  line.erase(std::remove(line.begin(), line.end(), kEntryMark), line.end());
  return line;
}

int open_fitted_window(const std::vector<std::string>& lines, const std::string& title, int width) {
  int w = std::max<int>(width + 2, static_cast<int>(title.size()) + 4);
  for (const std::string& l : lines) w = std::max(w, static_cast<int>(l.size()) + 2);
  w = std::min(w, kScreenWidth - 4);
  int h = std::clamp(static_cast<int>(lines.size()) + 1, 1, kScreenHeight - 4);
  int top = (kScreenHeight - h) / 2, left = (kScreenWidth - w) / 2;
  return window_open(top, left, top + h - 1, left + w - 1, kWinSingle, 3, vec_copy(title));
}

int open_text_window(const std::string& text, const std::vector<std::string>& lines, int colour_set, int width) {
  int g[5];
  std::string title;
  if (window_geometry(text, g, &title))
    return window_open(g[0], g[1], g[2], g[3], g[4], colour_set, vec_copy(title));
  return open_fitted_window(lines, window_title_of(text), width);
}

void window_close_restore_checked(int window) {
  if (window > 0 && window < kWindows && windows_state().win[window].open) window_close(window, true);
}

void draw_lines(const std::vector<std::string>& lines, int first_row) {
  for (size_t k = 0; k < lines.size(); ++k)
    put_text(first_row + static_cast<int>(k), 1, strip_entry_marks(lines[k]));
  vid_refresh();
}

int edit_in_lines(const std::vector<std::string>& lines, std::string& value, int width) {
  draw_lines(lines, 0);
  int row = static_cast<int>(lines.size()), col = 1;
  for (size_t k = 0; k < lines.size(); ++k) {
    size_t at = lines[k].find(kEntryMark);
    if (at == std::string::npos) continue;
    row = static_cast<int>(k);
    col = 1 + static_cast<int>(strip_entry_marks(lines[k].substr(0, at)).size());
    break;
  }
  const WindowRec& w = current_window();
  if (row > w.bottom - w.top) row = w.bottom - w.top;
  int room = std::max(1, std::min(width, window_width_now() - col - 1));
  return edit_line(row, col, room, value);
}

int edit_line(int row, int col, int width, std::string& value) {
  std::string text = value;
  size_t pos = text.size();
  for (;;) {
    size_t first = pos >= static_cast<size_t>(width) ? pos - width + 1 : 0;
    std::string shown = text.substr(first, width);
    shown.resize(static_cast<size_t>(width), ' ');
    put_text(row, col, shown);
    locate(row, col + static_cast<int>(pos - first));
    vid_refresh();
    int k = get_key(1);
    if (k == kKeyEnter || k == kAcceptKey) {
      value = text;
      return 1;
    }
    if (k == kKeyEsc || k == kCancelKey || k < 0) return 0;
    if (k == kKeyBs && pos > 0) text.erase(--pos, 1);
    else if (k == kKeyDel && pos < text.size()) text.erase(pos, 1);
    else if (k == kKeyLeft && pos > 0) --pos;
    else if (k == kKeyRight && pos < text.size()) ++pos;
    else if (k == kKeyHome) pos = 0;
    else if (k == kKeyEnd) pos = text.size();
    else if (k >= 32 && k <= 255 && k != 127 && text.size() < kMaxInputLine) text.insert(pos++, 1, static_cast<char>(k));
    else alarm_sound();
  }
}

std::vector<std::string> wrap_form_lines(const std::vector<std::string>& lines, size_t width) {
  std::vector<std::string> out;
  for (std::string line : lines) {
    while (line.size() > width) {
      size_t cut = line.rfind(' ', width);
      if (cut == std::string::npos || cut == 0) cut = width;
      out.push_back(line.substr(0, cut));
      line.erase(0, cut);
      if (!line.empty() && line[0] == ' ') line.erase(0, 1);
    }
    out.push_back(line);
  }
  return out;
}

bool read_stdin_line(std::string& line) {
  line.clear();
  bool any = false;
  char c;
  while (read(STDIN_FILENO, &c, 1) == 1) {
    any = true;
    if (c == '\n') break;
    if (line.size() < kMaxInputLine) line += c;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return any;
}

}  // namespace zq
