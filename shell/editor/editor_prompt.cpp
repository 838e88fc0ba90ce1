// The field prompt: the prompt of the cursor's layout entry (or of its
// file type's section) on the prompt row, a line at a time with marks for
// the lines before and after it, paged by 585 and 586; and, for a field
// whose prompt is a list of values, the meaning of the value under the
// cursor shown below the line until the next key.
#include <algorithm>
#include <vector>

#include "shell/editor/editor_detail.h"
#include "shell/editor/layout.h"
#include "shell/editor/linecursor.h"
#include "shell/editor/renumber_detail.h"
#include "shell/input/linefields.h"
#include "shell/screen/window.h"

namespace zq::editor_detail {

namespace {

constexpr char kUpMark = '\x1E', kDownMark = '\x1F', kBar = '\xB3';
constexpr char kInvalid[] = "Invalid Parameter";

// Text A of an entry, the markers in front taken off (fields, sections and
// help entries): "?...?" a condition, "!...!" a help reference, "~" a list
// of values, a backquote upper case. Made once for each prompt reached.
const FieldPrompt& prepare(int entry) {
  FieldPrompt& p = editor_state().prompt_made;
  std::string_view t = layout_text_a(entry);
  int kind = layout_entry(entry).kind;
  if (kind == p.kind && t == p.source) return p;
  p = FieldPrompt{};
  p.kind = kind;
  p.source = std::string(t);
  if (kind >= kLayoutField && kind <= kLayoutHelp) {
    for (char mark : {'?', '!'}) {
      if (t.empty() || t[0] != mark) continue;
      size_t q = t.find(mark, 1);
      t = q == std::string_view::npos ? std::string_view() : t.substr(q + 1);
    }
    if (!t.empty() && t[0] == '~') {
      p.values = true;
      t.remove_prefix(1);
    }
    if (!t.empty() && t[0] == '`') {
      p.upper = true;
      t.remove_prefix(1);
    }
  }
  p.text = std::string(t);
  for (size_t a = 0; a <= t.size();) {
    size_t nl = t.find('\n', a);
    p.lines.emplace_back(t.substr(a, nl == std::string_view::npos ? std::string_view::npos : nl - a));
    if (nl == std::string_view::npos) break;
    a = nl + 1;
    if (a < t.size() && t[a] == '\xFF') ++a;
  }
  return p;
}

// The entry whose prompt is shown: the cursor's, or its file type's section.
int shown_entry(const EditBuffer& b) {
  if (b.line_kind != 0 || (b.flags & kBufReadOnly)) return -1;
  if (b.layout_entry >= 0) return b.layout_entry;
  int start = layout_section_start(b.file_type);
  return start > 0 ? start - 1 : -1;
}

// The value under the cursor: the comma-separated item of its field, up
// to "=" and "/", blanks taken off.
std::string value_under_cursor(const EditBuffer& b) {
  int first = layout_field_start_col(), last = layout_field_end_col();
  size_t a = renumber_detail::col_offset(b.text, first);
  size_t z = last >= kNoEnd ? b.text.size() : renumber_detail::col_offset(b.text, last + 1);
  std::string_view field = std::string_view(b.text).substr(a, z - a);
  size_t at = std::min<size_t>(b.offset > a ? b.offset - a : 0, field.size());
  size_t from = field.rfind(',', at == 0 ? 0 : at - 1);
  from = from == std::string_view::npos || from >= at ? 0 : from + 1;
  std::string_view item = field.substr(from, field.find(',', from) - from);
  item = item.substr(0, item.find_first_of("=/"));
  return std::string(renumber_detail::trim(item));
}

// The item of a list of values that gives a value's meaning: the value
// followed by "=" or "/", after a blank, a line feed, a comma or the start.
std::string meaning_of(const std::string& list, const std::string& value) {
  for (size_t at = list.find(value); at != std::string::npos; at = list.find(value, at + 1)) {
    size_t after = at + value.size();
    bool starts = at == 0 || list[at - 1] == ' ' || list[at - 1] == '\n' || list[at - 1] == ',';
    if (!starts || after >= list.size() || (list[after] != '=' && list[after] != '/')) continue;
    size_t end = list.find_first_of(",\n", after);
    return list.substr(at, end == std::string::npos ? std::string::npos : end - at);
  }
  return value[0] == 'L' || value[0] == 'l' ? std::string() : std::string(kInvalid);
}

}  // namespace

int popup_row(const EditBuffer& b) {
  int top = b.window >= 0 && b.window < kWindows ? windows_state().win[b.window].top : 1;
  int row = top + b.row + 1;
  return row >= 23 ? std::max(0, row - 2) : row;
}

std::string_view field_prompt_row() {
  EditorState& e = editor_state();
  EditBuffer& b = buf();
  int entry = shown_entry(b);
  if (entry != e.prompt_entry) e.prompt_page = 0;
  e.prompt_entry = entry;
  e.forced_upper = false;
  if (entry < 0) {
    static std::string starts;
    starts = b.line_kind == 0 && !(b.flags & kBufReadOnly) ? std::string(layout_line_starts(b.file_type)) : "";
    return starts;
  }
  prepare(entry);
  FieldPrompt& p = e.prompt_made;
  e.forced_upper = p.upper && entry == b.layout_entry;
  size_t page = std::min(static_cast<size_t>(e.prompt_page), p.lines.size() - 1);
  // Drawn on every key: the row is made again only for another page or prompt.
  if (p.row_page != page) {
    std::string_view text = std::string_view(p.lines[page]).substr(0, 77);
    size_t n = 0;
    p.row[n++] = page > 0 ? kUpMark : ' ';
    p.row[n++] = kBar;
    text.copy(p.row + n, text.size());
    n += text.size();
    if (page + 1 < p.lines.size()) {
      for (; n < 79; ++n) p.row[n] = ' ';
      p.row[n++] = kDownMark;
    }
    p.row_size = n;
    p.row_page = page;
  }
  return std::string_view(p.row, p.row_size);
}

void prompt_page(int key) {
  EditorState& e = editor_state();
  int entry = shown_entry(buf());
  if (entry < 0) return;
  int lines = static_cast<int>(prepare(entry).lines.size());
  if (key == kKeyPromptNext && e.prompt_page + 1 < lines) ++e.prompt_page;
  if (key == kKeyPromptBack && e.prompt_page > 0) --e.prompt_page;
}

void value_popup() {
  EditorState& e = editor_state();
  EditBuffer& b = buf();
  if (e.transient >= 0 || b.line_kind != 0 || b.layout_entry < 0 || (b.flags & kBufReadOnly) || &b == e.prompt_buffer)
    return;
  const FieldPrompt& p = prepare(b.layout_entry);
  if (!p.values) return;
  std::string value = value_under_cursor(b);
  if (value.empty()) return;
  std::string shown = meaning_of(p.text, value);
  if (shown.empty()) return;
  int col = std::min(layout_field_start_col(), 78);
  int row = popup_row(b);
  int before = windows_state().current;
  // One cell more than the text: writing into a row's last cell would
  // scroll the one-row window.
  int right = std::min(79, col + static_cast<int>(shown.size()));
  e.transient = window_open(row, col, row, right, kWinPlain, 2, 0);
  window_write(shown.data(), std::min(static_cast<int>(shown.size()), right - col));
  windows_state().current = before;
}

}  // namespace zq::editor_detail
