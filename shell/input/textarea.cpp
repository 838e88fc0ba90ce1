// The multi-line text area: the text laid out in display lines of the
// window's width (a line feed ends a line too), edited in place.
#include <algorithm>
#include <string>
#include <vector>

#include "runtime/strings/vstr.h"
#include "shell/input/dbcs.h"
#include "shell/input/eventloop.h"
#include "shell/input/fields.h"
#include "shell/input/keycodes.h"
#include "shell/screen/video.h"
#include "shell/screen/window.h"

namespace zq {

namespace {

struct Line {
  size_t start = 0, length = 0;
};

struct Area {
  std::string text;
  size_t p = 0;
  int width = 1, height = 1;
  int top = 0;                 // the first display line shown
  std::vector<Line> lines;
  bool end_inserted = false;   // the last key put in a line feed that a second press takes back
  size_t limit = 0;            // the most bytes the text takes (0: no limit)
};

void layout(Area& a) {
  a.lines.clear();
  size_t i = 0;
  for (;;) {
    Line l{i, 0};
    while (i < a.text.size() && a.text[i] != '\n') {
      size_t n = char_bytes(a.text, i);
      if (l.length > 0 && l.length + n > static_cast<size_t>(a.width)) break;
      l.length += n;
      i += n;
    }
    a.lines.push_back(l);
    if (i < a.text.size() && a.text[i] == '\n') {
      ++i;
      continue;
    }
    if (i >= a.text.size()) break;
  }
}

// The display line of the cursor: at the end of a full line that a line feed
// does not end, the cursor stands at the start of the next one.
int line_of(const Area& a) {
  int k = 0;
  for (int i = 0; i < static_cast<int>(a.lines.size()); ++i)
    if (a.lines[static_cast<size_t>(i)].start <= a.p) k = i;
  return k;
}

void draw(Area& a) {
  int k = line_of(a);
  if (k < a.top) a.top = k;
  if (k >= a.top + a.height) a.top = k - a.height + 1;
  const WindowRec& w = current_window();
  const InputFieldsState& s = input_fields_state();
  uint8_t hi = window_pair_attr(2);
  for (int r = 0; r < a.height; ++r) {
    size_t li = static_cast<size_t>(a.top + r);
    Line l = li < a.lines.size() ? a.lines[li] : Line{a.text.size(), 0};
    for (int col = 0; col < a.width; ++col) {
      uint8_t ch = ' ', at = w.attribute;
      if (static_cast<size_t>(col) < l.length) {
        ch = static_cast<uint8_t>(a.text[l.start + static_cast<size_t>(col)]);
        int code = ch - s.code_base;
        if (code >= 64 && code <= s.code_count) {
          ch = static_cast<uint8_t>(code);
          at = hi;
        }
      }
      vid_put(w.top + r, w.left + col, ch, at);
    }
  }
  const Line& l = a.lines[static_cast<size_t>(k)];
  locate(k - a.top, std::min(static_cast<int>(a.p - l.start), a.width - 1));
}

// The same column on another display line, clipped and off a trail byte.
void to_line(Area& a, int k) {
  int now = line_of(a);
  k = std::clamp(k, 0, static_cast<int>(a.lines.size()) - 1);
  size_t col = a.p - a.lines[static_cast<size_t>(now)].start;
  const Line& l = a.lines[static_cast<size_t>(k)];
  size_t at = l.start + std::min(col, l.length);
  if (trail_byte_at(a.text, at)) --at;
  a.p = at;
}

// False, and nothing inserted, when the text would pass its limit.
bool insert(Area& a, std::string_view bytes) {
  if (a.limit && a.text.size() + bytes.size() > a.limit) return false;
  a.text.insert(a.p, bytes);
  a.p += bytes.size();
  return true;
}

bool insert_key(Area& a, int key) {
  if (key >= kKeyDoubleByte) return insert(a, std::string{static_cast<char>(key & 0xFF), static_cast<char>(key >> 8)});
  return insert(a, std::string(1, static_cast<char>(key)));
}

void tab(Area& a) {
  const Line& l = a.lines[static_cast<size_t>(line_of(a))];
  size_t col = a.p - l.start;
  size_t to = std::min((col / 4 + 1) * 4, static_cast<size_t>(a.width));
  size_t n = std::max<size_t>(to - col, 1);
  if (a.limit) n = std::min(n, a.limit > a.text.size() ? a.limit - a.text.size() : 0);
  if (n) insert(a, std::string(n, ' '));
}

// Keys that edit; false when the key is refused (the alarm sounds).
bool edit_key(Area& a, int key, bool editable) {
  const InputFieldsState& s = input_fields_state();
  switch (key) {
    case kKeyBs:
      if (a.p == 0) return true;
      if (editable) {
        size_t at = char_before(a.text, a.p);
        a.text.erase(at, a.p - at);
        a.p = at;
      } else {
        a.p = char_before(a.text, a.p);
      }
      return true;
    case kKeyDel:
      if (editable && a.p < a.text.size()) a.text.erase(a.p, char_bytes(a.text, a.p));
      return true;
    case kKeyTab: case kKeyNext:
      if (editable) tab(a);
      return true;
    default: break;
  }
  if (!editable) return true;
  if (key >= kKeyAlt1 && key <= kKeyAlt9) return insert_key(a, s.code_base + 64 + key - kKeyAlt1);
  // Only characters and double-byte characters go in; the bytes that mark
  // texts (3, 127), Esc and every other key code insert nothing.
  if ((key >= 1 && key <= 255 && key != 3 && key != kKeyEsc && key != 127) || key >= kKeyDoubleByte)
    return insert_key(a, key);
  return false;
}

bool move_key(Area& a, int key) {
  int k = line_of(a);
  const Line& l = a.lines[static_cast<size_t>(k)];
  switch (key) {
    case kKeyLeft: if (a.p > 0) a.p = char_before(a.text, a.p); return true;
    case kKeyRight: if (a.p < a.text.size()) a.p += char_bytes(a.text, a.p); return true;
    case kKeyHome: case kKeyLineStart: a.p = l.start; return true;
    case kKeyEnd: case kKeyLineEnd: a.p = l.start + l.length; return true;
    case kKeyUp: to_line(a, k - 1); return true;
    case kKeyDown: to_line(a, k + 1); return true;
    case kKeyPgUp: to_line(a, k - a.height); a.top = std::max(a.top - a.height, 0); return true;
    case kKeyPgDn: to_line(a, k + a.height); a.top += a.height; return true;
    case kKeyFirst: a.p = 0; return true;
    case kKeyLast: a.p = a.text.size(); return true;
    default: return false;
  }
}

// The end key (a line feed with kSettingLineFeedEndsText, else the cancel key): a
// line feed's first press is a line feed, a second press right after it ends the input and takes it back.
bool end_key(Area& a, bool editable, int end) {
  if (end != kKeyLineFeed || !editable) return true;
  if (a.end_inserted && a.p > 0 && a.text[a.p - 1] == '\n') {
    a.text.erase(a.p - 1, 1);
    --a.p;
    return true;
  }
  // A text at its limit takes no line feed: the key ends the input.
  if (!insert(a, "\n")) return true;
  a.end_inserted = true;
  return false;
}

}  // namespace

int text_area_input(StrVar& text, bool editable, bool filtered, size_t limit) {
  const InputFieldsState& s = input_fields_state();
  const WindowRec& w = current_window();
  Area a;
  a.limit = limit;
  a.text = std::string(text.view());
  a.p = a.text.size();
  a.width = w.right - w.left + 1;
  a.height = w.bottom - w.top + 1;
  int end = s.lf_ends ? kKeyLineFeed : kKeyCancel;
  int how = kKeyEnter;
  for (;;) {
    layout(a);
    draw(a);
    int key = get_key_menu(1);
    bool was_end_insert = a.end_inserted;
    a.end_inserted = false;
    if (key == kKeyEnter) key = editable ? kKeyLineFeed : end;
    if (key == static_cast<unsigned char>(s.quote)) {
      alarm_beep();
      continue;
    }
    if (key == kKeyEndInput || key < 0) {
      how = kKeyEndInput;
      break;
    }
    if (filtered && key != end && s.key_filter && s.key_filter(key)) {
      text = vec_copy(a.text);
      return key;
    }
    if (key == kKeyCancel && end == kKeyLineFeed) {
      if (a.text.empty()) {
        how = kKeyCancel;
        break;
      }
      alarm_beep();
      continue;
    }
    if (key == end) {
      a.end_inserted = was_end_insert;
      if (end_key(a, editable, end)) break;
      continue;
    }
    if (!move_key(a, key) && !edit_key(a, key, editable)) alarm_beep();
  }
  text = vec_copy(a.text);
  return how;
}

}  // namespace zq
