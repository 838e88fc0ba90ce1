// The sequence preview (609): the lines that the current line's number
// sequences stand for, listed in a window over the text. Each sequence
// group has a level ("n:" before its sequence, 1 without one): the first
// line takes every group's first value; after it, the groups of the lowest
// level that still has values take their next ones, line after line, so a
// level-1 group runs through its values before a level-2 group moves on.
// A group written with a blank first is padded with blanks, the others
// with zeros, to the number width. The line itself stays as it is.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "shell/core/forms.h"
#include "shell/editor/editor_detail.h"
#include "shell/editor/renumber.h"
#include "shell/input/eventloop.h"
#include "shell/input/linefields.h"
#include "shell/screen/open_window.h"
#include "shell/screen/window.h"

namespace zq::editor_detail {

namespace {

constexpr int kMsgMore = 23;
constexpr int kNoLevel = 10;

struct Sequence {
  std::vector<int> values;
  size_t next = 0;
  int level = 1;
  bool blanks = false;  // padded with blanks, else zeros
  std::string shown;    // the value written now
};

// The line cut at its sequence groups: literal[i] comes before group i,
// literal.back() after the last one.
struct SequenceLine {
  std::vector<std::string> literal;
  std::vector<Sequence> groups;
};

Sequence sequence_of(std::string content, int width) {
  Sequence s;
  s.blanks = !content.empty() && content[0] == ' ';
  size_t a = content.find_first_not_of(' ');
  content.erase(0, a == std::string::npos ? content.size() : a);
  size_t colon = content.find(':');
  if (colon != std::string::npos && colon > 0 &&
      std::all_of(content.begin(), content.begin() + static_cast<std::ptrdiff_t>(colon), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; })) {
    int level = colon <= 2 ? std::stoi(content.substr(0, colon)) : 0;
    s.level = level >= 1 && level <= 9 ? level : 1;
    content.erase(0, colon + 1);
  }
  s.values = sequence_values(content);
  s.shown = std::string(static_cast<size_t>(width), '0');
  return s;
}

SequenceLine cut_at_sequences(const std::string& text, int width) {
  SequenceLine l;
  std::string literal;
  for (size_t at = 0; at < text.size();) {
    if (mark_code_at(text, at) == kMarkGroupOpen && at + 2 < text.size() && text[at + 2] == '<') {
      size_t end = group_end(text, at);
      std::string content = end >= at + 5 ? text.substr(at + 3, end - at - 5) : std::string();
      l.literal.push_back(literal);
      literal.clear();
      l.groups.push_back(sequence_of(content, width));
      at = end;
      continue;
    }
    literal += text[at++];
  }
  l.literal.push_back(literal);
  return l;
}

std::string padded(int value, bool blanks, int width) {
  std::string digits = std::to_string(value);
  if (digits.size() >= static_cast<size_t>(width)) return digits;
  return std::string(static_cast<size_t>(width) - digits.size(), blanks ? ' ' : '0') + digits;
}

// The next line: every group of the level or below takes its next value;
// the level becomes the lowest of a group with values left (kNoLevel when
// none has any).
std::string next_line(SequenceLine& l, int& level, int width) {
  std::string out = l.literal[0];
  int lowest = kNoLevel;
  for (size_t i = 0; i < l.groups.size(); ++i) {
    Sequence& g = l.groups[i];
    if (g.level <= level && g.next < g.values.size()) g.shown = padded(g.values[g.next++], g.blanks, width);
    if (g.next < g.values.size()) lowest = std::min(lowest, g.level);
    out += g.shown + l.literal[i + 1];
  }
  level = lowest;
  return out;
}

// Message 23 on the window's last row: false when the user stops.
bool more(int window, int row) {
  paint_row(window, row, msg_line(kMsgMore, 0));
  int k = get_key_nomouse(0);
  return k >= 0 && k != kKeyEsc && k != kKeyCancel;
}

}  // namespace

void sequence_preview() {
  EditBuffer& b = buf();
  SequenceLine l = cut_at_sequences(b.text, b.width);
  if (l.groups.empty()) {
    alarm();
    return;
  }
  int height = text_height();
  const int page = std::max(height - 1, 1);
  {
    OpenWindow w(window_open(1, 0, height, 79, kWinPlain, 3, 0));
    window_cls();
    int row = 0, level = kNoLevel;
    bool going = true;
    do {
      std::string line = next_line(l, level, b.width);
      paint_row(w.get(), row++, marked_display(line, 0, 80));
      if (row == page) {
        going = more(w.get(), row);
        if (going) window_cls();
        row = 0;
      }
    } while (going && level < kNoLevel);
    if (going && row > 0) more(w.get(), page);
  }
  redraw_window();
}

}  // namespace zq::editor_detail
