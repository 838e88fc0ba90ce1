// Column arithmetic of specification lines and marked text.
#include "shell/input/linefields.h"

#include <algorithm>
#include <cstdlib>

#include "runtime/strings/vstr.h"
#include "shell/input/dbcs.h"
#include "shell/screen/window.h"

namespace zq {

namespace line_fields_detail {
LineFieldsState g_state;
}  // namespace line_fields_detail

namespace {

// A reference to the one state object, not a copy: what the slicing functions store here is what
// other users of g_state see.
LineFieldsState& g_fields = line_fields_detail::g_state;

// In an 'A' or '^' group this byte ends the shown text; the group's width follows it in decimal
// digits.
constexpr char kWidthByte = '\xFF';

// Whatever width is set, only 3 or 4 comes out, so the w - 3 and w - 2 in group_form cannot go
// below zero.
int width_now() { return g_fields.width == 4 ? 4 : 3; }

// The content of the group at `at` (after its kind letter) up to the next
// mark byte.
std::string_view group_text_of(std::string_view text, size_t at) {
  // Skips the two bytes of the opening mark and the kind letter.
  size_t from = at + 3;
  if (from > text.size()) return {};
  size_t end = text.find(kMarkByte, from);
  return text.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from);
}

char group_kind(std::string_view text, size_t at) { return at + 2 < text.size() ? text[at + 2] : '\0'; }

std::string pad_to(std::string s, size_t n) {
  // Cutting first keeps n - s.size() from wrapping round, as both are unsigned.
  if (s.size() > n) s.resize(n);
  s.append(n - s.size(), ' ');
  return s;
}

// The display form of one insert group (the group text is its kind letter
// and what follows up to the closing mark).
std::string group_form(std::string_view text, size_t at, int w) {
  // From the kind letter to the end of the group. A group that is never closed runs to the end of
  // the text and has no closing mark to take off.
  std::string_view whole = text.substr(at + 2, group_end(text, at) - at - 2);
  if (whole.size() >= 2 && whole.substr(whole.size() - 2) == mark_stored(kMarkGroupClose)) whole.remove_suffix(2);
  char kind = whole.empty() ? '\0' : whole[0];
  std::string_view content = whole.empty() ? whole : whole.substr(1);
  switch (kind) {
    case '!':
    case 'U': return {};
    case '<': {
      // The level: the number before a ':' at the content's start, else 1.
      char fill = !content.empty() && content[0] == ' ' ? ' ' : '0';
      // A blank at the start chooses blank fill and is not part of the number. With w 4, "3:"
      // shows as "<03>" and " 3:" as "< 3>"; with w 3 there is no room for fill and both show as
      // "<3>".
      std::string_view c = fill == ' ' ? content.substr(1) : content;
      char level = '1';
      if (c.size() >= 2 && c[0] >= '0' && c[0] <= '9' && c[1] == ':') level = c[0];
      return "<" + std::string(static_cast<size_t>(w - 3), fill) + level + ">";
    }
    case 'A': {
      // The middle character fills what the two end characters leave: a width of 6 gives 1 + 4 + 1
      // columns.
      int gw = group_width(text, at);
      std::string s = mark_screen(kMarkHighlight);
      s += g_fields.group_chars[0];
      s.append(static_cast<size_t>(gw > 2 ? gw - 2 : 0), g_fields.group_chars[1]);
      s += g_fields.group_chars[2];
      return s + mark_screen(kMarkNormal);
    }
    case 'B':
    case 'Q':
    case 'V': {
      // With w 3 the shown text starts right after the kind letter, with w 4 one character later.
      size_t from = static_cast<size_t>(w - 2);
      return pad_to(std::string(from < whole.size() ? whole.substr(from) : std::string_view()), static_cast<size_t>(w));
    }
    case 'L': return "L" + pad_to(std::string(content), static_cast<size_t>(w - 1));
    case 'T': return "\x18" + pad_to(std::string(content), static_cast<size_t>(w - 1));
    case '^': {
      // The width digits must not be shown, so the text stops before the width byte; without one
      // the whole group is taken.
      size_t ff = whole.find(kWidthByte);
      std::string_view shown = whole.substr(0, ff);
      return mark_screen(kMarkHighlight) + pad_to(std::string(shown), static_cast<size_t>(group_width(text, at))) +
             mark_screen(kMarkNormal);
    }
    default: return std::string(static_cast<size_t>(w), '?');
  }
}

// The columns of a display form (screen marks take none).
int screen_width(std::string_view form) {
  int used = 0;
  for (size_t i = 0; i < form.size();) {
    if (form[i] == kScreenMarkByte && i + 1 < form.size()) {
      i += 2;
      continue;
    }
    size_t n = char_bytes(form, i);
    used += static_cast<int>(n);
    i += n;
  }
  return used;
}

// The first `columns` display columns of a display form.
std::string cut_display(std::string_view form, int columns) {
  std::string out;
  int used = 0;
  for (size_t i = 0; i < form.size();) {
    if (form[i] == kScreenMarkByte && i + 1 < form.size()) {
      out.append(form.substr(i, 2));
      i += 2;
      continue;
    }
    size_t n = char_bytes(form, i);
    int cols = static_cast<int>(n);
    // A double-byte character is never split: with one column left it is dropped, and the result
    // stays a column short.
    if (used + cols > columns) break;
    out.append(form.substr(i, n));
    used += cols;
    i += n;
  }
  return out;
}

}  // namespace

void line_fields_reset() { g_fields = LineFieldsState{}; }

// ---- Marks ----

std::string mark_stored(int code) { return std::string{kMarkByte, static_cast<char>(code - kMarkCodeBase)}; }
// The second byte is the same as in mark_stored; only the first tells a mark for the screen from
// one kept in a text.
std::string mark_screen(int code) { return std::string{kScreenMarkByte, static_cast<char>(code - kMarkCodeBase)}; }

void print_normal_mark() {
  std::string m = mark_screen(kMarkNormal);
  window_write(m.data(), static_cast<int>(m.size()));
}

int mark_code_at(std::string_view text, size_t at) {
  // A mark byte that ends the text has no code byte after it and counts as an ordinary character.
  if (at + 1 >= text.size() || text[at] != kMarkByte) return 0;
  return static_cast<unsigned char>(text[at + 1]) + kMarkCodeBase;
}

bool is_zero_width_mark(int code) { return code == kKeyHidden || code == kKeyHidden2 || code == kKeyHidden3; }

// ---- Marked text ----

size_t group_end(std::string_view text, size_t at) {
  // The opening mark at `at` is already counted, so nested groups are passed over and the result
  // lies just after the matching closing mark, or at the end of the text when there is none.
  int depth = 1;
  size_t i = at + 2;
  while (i < text.size() && depth > 0) {
    int code = mark_code_at(text, i);
    if (code) {
      if (code == kMarkGroupOpen) ++depth;
      if (code == kMarkGroupClose) --depth;
      i += 2;
    } else {
      ++i;
    }
  }
  return i < text.size() ? i : text.size();
}

int group_width(std::string_view text, size_t at) {
  char kind = group_kind(text, at);
  if (kind == '!' || kind == 'U') return 0;
  if (kind == 'A' || kind == '^') {
    std::string_view t = group_text_of(text, at);
    // Text "AB", the width byte and "12" give 12 columns; without the width byte the text's own
    // length, 2, counts.
    size_t ff = t.find(kWidthByte);
    if (ff == std::string_view::npos) return static_cast<int>(t.size());
    return std::atoi(std::string(t.substr(ff + 1)).c_str());
  }
  return width_now();
}

namespace {

// A text without marks and without double-byte characters: each byte one column.
bool one_column_a_byte(std::string_view text) {
  return !string_functions_state().dbcs && text.find(kMarkByte) == std::string_view::npos;
}

}  // namespace

TextStep text_step(std::string_view text, size_t at) {
  TextStep s;
  if (at >= text.size()) return s;
  int code = mark_code_at(text, at);
  if (code == kMarkGroupOpen) {
    // A whole group, nested ones included, is a single step, so callers that advance by bytes
    // never stop inside it.
    s.bytes = group_end(text, at) - at;
    s.columns = group_width(text, at);
    s.mark = code;
  } else if (code) {
    s.bytes = 2;
    s.mark = code;
  } else {
    s.bytes = char_bytes(text, at);
    s.columns = static_cast<int>(s.bytes);
  }
  return s;
}

int display_width(std::string_view text) {
  if (one_column_a_byte(text)) return static_cast<int>(text.size());
  int w = 0;
  for (size_t i = 0; i < text.size();) {
    TextStep s = text_step(text, i);
    w += s.columns;
    i += s.bytes;
  }
  return w;
}

// Takes the quick way for plain text; on false, piece and the shared state are untouched and the
// caller must walk the marks. The piece is a view into text and lives no longer than it. For
// "ABCDEF" with skip 2 and count 3 it is "CDE", with cut_start 3 (counted from 1) and cut_length
// 3.
bool plain_slice(std::string_view text, int skip, int count, std::string_view& piece) {
  if (!one_column_a_byte(text)) return false;
  // The normal mark put in place without a string made for it (this runs
  // for every field the editor's cursor passes).
  std::string& normal = g_fields.active_attribute;
  normal.resize(2);
  normal[0] = kMarkByte;
  normal[1] = static_cast<char>(kMarkNormal - kMarkCodeBase);
  size_t start = std::min(text.size(), static_cast<size_t>(std::max(skip, 0)));
  piece = text.substr(start, count < 0 ? std::string_view::npos : static_cast<size_t>(count));
  g_fields.cut_start = start + 1;
  g_fields.cut_length = piece.size();
  return true;
}

std::string marked_slice(std::string_view text, int skip, int count) {
  std::string_view plain;
  if (plain_slice(text, skip, count, plain)) return std::string(plain);
  g_fields.active_attribute = mark_stored(kMarkNormal);
  size_t i = 0;
  int passed = 0;
  // A group or double-byte character that straddles the skip column is passed whole, so the slice
  // may start further right than asked.
  while (i < text.size() && passed < skip) {
    TextStep s = text_step(text, i);
    // Remembers the last attribute passed, which still holds where the slice starts;
    // marked_display puts it in front. A mark standing right at the cut stays in the slice
    // instead.
    if (is_attribute_mark(s.mark)) g_fields.active_attribute = std::string(text.substr(i, 2));
    passed += s.columns;
    i += s.bytes;
  }
  size_t start = i;
  int left = count;
  while (i < text.size() && (count < 0 || left > 0)) {
    TextStep s = text_step(text, i);
    // A step wider than the columns left ends the slice, so a group is taken whole or not at all.
    if (count >= 0 && s.columns > left) break;
    left -= s.columns;
    i += s.bytes;
  }
  g_fields.cut_start = start + 1;
  g_fields.cut_length = i - start;
  return std::string(text.substr(start, i - start));
}

std::string marked_display(std::string_view text, int skip, int width) {
  if (one_column_a_byte(text)) {
    // No marks: the normal attribute and the columns as they are.
    g_fields.active_attribute = mark_stored(kMarkNormal);
    size_t start = std::min(text.size(), static_cast<size_t>(std::max(skip, 0)));
    g_fields.cut_start = start + 1;
    // The length runs to the end of the text, not to width, to agree with the marked path, which
    // slices with count -1.
    g_fields.cut_length = text.size() - start;
    return mark_screen(kMarkNormal) + std::string(text.substr(start, static_cast<size_t>(std::max(width, 0))));
  }
  std::string piece = marked_slice(text, skip, -1);
  // With the attribute in front, the loop below turns it into the first screen mark like any
  // other.
  std::string t = g_fields.active_attribute + piece;
  int w = width_now();
  std::string out;
  int left = width;
  for (size_t i = 0; i < t.size() && left > 0;) {
    TextStep s = text_step(t, i);
    if (s.mark == 0) {
      if (s.columns > left) break;
      out.append(t.substr(i, s.bytes));
      left -= s.columns;
    } else if (is_attribute_mark(s.mark)) {
      // Attribute marks use no columns. A mark that is neither an attribute nor a group opening is
      // passed without output.
      out += mark_screen(s.mark);
    } else if (s.mark == kMarkGroupOpen) {
      std::string form = cut_display(group_form(t, i, w), left);
      out += form;
      // Counts what the cut form really uses, which can be less than the group's full width.
      left -= screen_width(form);
    }
    i += s.bytes;
  }
  return out;
}

}  // namespace zq
