// The layout walk of specification lines: which field the cursor is in,
// entering the next field that applies, capturing field values, and re-laying
// a line from one number width to the other.
#include <algorithm>
#include <limits>
#include <string>

#include "runtime/core/errors.h"
#include "runtime/core/output.h"
#include "runtime/platform/trace.h"
#include "shell/core/setting_names.h"
#include "shell/core/settings.h"
#include "shell/editor/layout.h"
#include "shell/editor/linecursor.h"
#include "shell/input/linefields.h"

namespace zq {

namespace {

EditBuffer& cur() { return *edbuf_current(); }

// Entry i of the table, as layout_entry gives it, read without a call: the
// walk looks at entries several times for every field it passes.
const LayoutTableState& g_table = layout_state();
const LayoutEntry kNoEntry;

inline const LayoutEntry& entry_of(int i) {
  const std::vector<LayoutEntry>& entries = g_table.entries;
  return i < 0 || static_cast<size_t>(i) >= entries.size() ? kNoEntry : entries[static_cast<size_t>(i)];
}

int first_field(int entry) {
  const LayoutEntry& e = entry_of(entry);
  return e.kind == kLayoutField ? e.first : 0;
}
int last_field(int entry) {
  const LayoutEntry& e = entry_of(entry);
  return e.kind == kLayoutField ? e.second : 0;
}

// A condition of the table in the installation's filter characters: '+' is
// "and", '.' is "or".
bool condition_holds(std::string_view text) {
  LineCursorState& s = line_cursor_state();
  if (!s.evaluate) return false;
  if (text.find_first_of("+.") == std::string_view::npos) return s.evaluate(text);
  std::string c(text);
  int and_char = setting_number(kSettingFilterAnd), or_char = setting_number(kSettingFilterOr);
  for (char& ch : c) {
    if (ch == '+' && and_char > 0 && and_char < 256) ch = static_cast<char>(and_char);
    else if (ch == '.' && or_char > 0 && or_char < 256) ch = static_cast<char>(or_char);
  }
  return s.evaluate(c);
}

// A field's own condition: the text between the first two '?' of its prompt.
bool field_applies(int entry) {
  const std::string& a = layout_text_a(entry);
  if (a.empty() || a[0] != '?') return true;
  size_t q = a.find('?', 1);
  return condition_holds(std::string_view(a).substr(1, q == std::string::npos ? std::string::npos : q - 1));
}

// The entry after a condition that holds: the one after its label.
int after_label(int from, int end, int label) {
  for (int i = from; i < end; ++i) {
    const LayoutEntry& e = entry_of(i);
    if (e.kind == kLayoutStart && e.second == label) return i + 1;
  }
  return end;
}

// The next field entry to enter after the fields up to `left`; -1 when the
// layout ends.
int next_entry(int from, int left, int end) {
  for (int i = from; i < end;) {
    const LayoutEntry& e = entry_of(i);
    switch (e.kind) {
      case kLayoutStart: return -1;
      case kLayoutCondition:
        i = condition_holds(layout_text_a(i)) ? after_label(i + 1, end, e.second) : i + 1;
        break;
      case kLayoutField:
        if (e.first > left && field_applies(i)) return i;
        ++i;
        break;
      default:
        out_write("unknown_type");
        trace_pause();
        return -1;
    }
  }
  return -1;
}

// The trimmed text of an entry's columns becomes its first field's string.
void capture(EditBuffer& b, int entry) {
  int a = first_field(entry), z = last_field(entry);
  const int skip = field_col(a), span = field_span(a, z), count = span >= kNoEnd ? -1 : span;
  // A line without marks is cut where it stands, without a copy (this runs
  // for every field the cursor passes, on every key).
  std::string_view t;
  std::string marked;
  if (!plain_slice(b.text, skip, count, t)) {
    marked = marked_slice(b.text, skip, count);
    t = marked;
  }
  size_t s = t.find_first_not_of(' '), e = t.find_last_not_of(' ');
  std::string& field = line_cursor_state().field[a];
  if (s == std::string_view::npos) field.clear();
  else field.assign(t.substr(s, e - s + 1));
}

// Moves right to a column, blanking what stands in the way (2 when
// something was blanked) and making blanks where the line ends.
int move_to_column(EditBuffer& b, int col) {
  int result = 1;
  while (b.column < col) {
    if (b.offset >= b.text.size()) {
      b.text += ' ';
    } else if (b.text[b.offset] != ' ') {
      unsigned char c = static_cast<unsigned char>(b.text[b.offset]);
      trace_printf(20, "changing '%c'=%02XX to ' '", c, c);
      cursor_overwrite(' ');
      result = 2;
    }
    if (!cursor_right()) break;
  }
  return result;
}

// layout_section_end(layout_section_start(type)), read here without calls.
int section_end_of(const EditBuffer& b) {
  const int type = b.file_type;
  const int start = type >= 0 && type < kLayoutTypes ? g_table.section_start[type] : 0;
  int end = static_cast<int>(g_table.entries.size());
  for (uint16_t s : g_table.section_start)
    if (s > start && s - 1 < end) end = s - 1;
  return end;
}

}  // namespace

int layout_right() {
  EditBuffer& b = cur();
  if (b.line_kind == 1) return cursor_right();
  if (b.offset == 0 && !b.text.empty()) b.layout_entry = static_cast<int16_t>(layout_find(b.file_type, b.text[0]));
  if (!cursor_right()) return 0;
  int result = 1;
  int e = b.layout_entry;
  if (e < 0 || last_field(e) >= col_field(b.column)) return result;
  if (entry_of(e).kind == kLayoutField) capture(b, e);
  int n = next_entry(e + 1, last_field(e), section_end_of(b));
  if (n < 0) {
    b.layout_entry = -1;
    return result;
  }
  line_cursor_state().back_link[first_field(n)] = static_cast<int16_t>(e);
  b.layout_entry = static_cast<int16_t>(n);
  result = move_to_column(b, field_col(first_field(n)));
  if (line_cursor_state().redisplay && line_cursor_state().redraw) line_cursor_state().redraw(b);
  return result;
}

namespace {

// The steps of layout_right while the cursor is short of both a column and
// an offset. Inside the current entry's fields (or on a plain line) a plain
// character only moves the cursor, so those are passed over at once.
void right_until(int column, size_t offset) {
  EditBuffer& b = cur();
  while (b.column < column && b.offset < offset) {
    if (b.offset > 0 && (b.line_kind == 1 || b.layout_entry >= 0)) {
      size_t room = std::min<size_t>(offset - b.offset, static_cast<size_t>(column - b.column));
      int limit = b.column + static_cast<int>(room);
      if (b.line_kind != 1) limit = std::min(limit, field_end_col(last_field(b.layout_entry)));
      cursor_right_plain(limit);
    }
    if (b.column >= column || b.offset >= offset || !layout_right()) break;
  }
}

}  // namespace

void layout_right_to(int column) { right_until(column, std::string::npos); }

void layout_right_to_offset(size_t offset) { right_until(std::numeric_limits<int>::max(), offset); }

int layout_left() {
  EditBuffer& b = cur();
  if (!cursor_left()) return 0;
  if (b.line_kind == 1 || b.layout_entry < 0) return 1;
  int e = b.layout_entry;
  int f = first_field(e);
  if (entry_of(e).kind != kLayoutField || b.column >= field_col(f)) return 1;
  LineCursorState& s = line_cursor_state();
  if (f < kLastField) s.field[f].clear();
  int back = s.back_link[f];
  if (back < 0 || entry_of(back).kind != kLayoutField) {
    // Back at the layout's start: the line starts again.
    for (int k = 1; k <= 10; ++k) s.field[k].clear();
    b.layout_entry = -1;
    while (cursor_left()) {
    }
    return 1;
  }
  b.layout_entry = static_cast<int16_t>(back);
  int start = field_col(first_field(back)), end = field_end_col(last_field(back));
  while (b.column > end && cursor_left()) {
  }
  while (b.column > start && b.offset > 0 && b.text[b.offset - 1] == ' ' && cursor_left()) {
  }
  return 1;
}

void layout_next_field() {
  EditBuffer& b = cur();
  if (b.line_kind == 1) {
    do {
      cursor_insert(' ');
      cursor_right();
    } while (b.column % 4 != 0);
    return;
  }
  if (b.column == 0) {
    layout_right();
    return;
  }
  if (b.layout_entry < 0 || col_field(b.column) >= kLastField) return;
  auto step = [&]() {
    if (b.offset >= b.text.size()) b.text += ' ';
    return layout_right();
  };
  int end = field_end_col(last_field(b.layout_entry));
  while (b.column < end && step()) {
  }
  step();
  // Landing on the one-column field after a number goes on to the next field.
  int f = b.layout_entry >= 0 ? first_field(b.layout_entry) : 0;
  if (b.layout_entry >= 0 && f % 2 == 0 && f == last_field(b.layout_entry)) {
    end = field_end_col(last_field(b.layout_entry));
    while (b.column < end && step()) {
    }
    step();
  }
}

void layout_prev_field() {
  EditBuffer& b = cur();
  if (b.line_kind == 1) {
    cursor_left();
    return;
  }
  if (b.layout_entry < 0) {
    cursor_left();
    return;
  }
  int start = field_col(first_field(b.layout_entry));
  int was = b.layout_entry;
  while (layout_left() && b.layout_entry == was && b.column >= start) {
  }
}

int layout_field_start_col() {
  EditBuffer& b = cur();
  if (b.line_kind == 1) return 0;
  if (b.layout_entry < 0) return 0;
  int first = line_cursor_state().first_override >= 0 ? line_cursor_state().first_override : first_field(b.layout_entry);
  return field_col(first);
}

int layout_field_end_col() {
  EditBuffer& b = cur();
  if (b.line_kind == 1) return kNoEnd;
  if (b.layout_entry < 0) return 0;
  int last = line_cursor_state().last_override >= 0 ? line_cursor_state().last_override : last_field(b.layout_entry);
  return field_end_col(last);
}

std::vector<LayoutStep> layout_walk(std::string_view line, int file_type, int width) {
  std::vector<LayoutStep> steps;
  int start = line.empty() ? -1 : layout_find(file_type, line[0]);
  if (start < 0) return steps;
  LineCursorState& s = line_cursor_state();
  // The cursor's field strings are put aside and back: those of 1 to 10
  // that hold a value, and 11 when the walk changes it.
  std::string kept[12];
  uint16_t moved = 0;
  for (int k = 1; k <= 10; ++k)
    if (!s.field[k].empty()) {
      kept[k].swap(s.field[k]);
      moved = static_cast<uint16_t>(moved | 1u << k);
    }
  bool question = line[0] == 'Q';
  if (question) {
    kept[11] = s.field[11];
    field_mask_string(question_mask(line, width));
  }
  int end = layout_section_end(layout_section_start(file_type));
  steps.reserve(kLastField);
  for (int e = next_entry(start + 1, 0, end); e >= 0;) {
    int a = first_field(e), z = last_field(e);
    int span = field_span_w(a, z, width);
    std::string t = marked_slice(line, field_col_w(a, width), span >= kNoEnd ? -1 : span);
    size_t from = t.find_first_not_of(' '), to = t.find_last_not_of(' ');
    if (from == std::string::npos) t.clear();
    else if (from > 0 || to + 1 < t.size()) t = t.substr(from, to - from + 1);
    if (a < kLastField) s.field[a] = t;
    steps.push_back({e, a, z, std::move(t), field_col_w(a, width), span >= kNoEnd ? -1 : span});
    if (z >= kLastField) break;
    e = next_entry(e + 1, z, end);
  }
  for (int k = 1; k <= 10; ++k) {
    if (moved & 1u << k) s.field[k].swap(kept[k]);
    else s.field[k].clear();
  }
  if (question) s.field[11].swap(kept[11]);
  return steps;
}

std::string edbuf_reformat_line(std::string_view text, int old_width, int new_width) {
  EditBuffer scratch;
  EditBuffer* was = edbuf_current();
  EditBuffer& b = was ? *was : scratch;
  if (!was) edbuf_select(&scratch);
  LineCursorState& s = line_cursor_state();
  EditBuffer kept = b;
  std::string kept_fields[12];
  for (int k = 0; k < 12; ++k) kept_fields[k] = s.field[k];
  bool kept_redisplay = s.redisplay;
  int kept_width = line_fields_state().width;

  s.redisplay = false;
  line_fields_state().width = old_width;
  b.text.assign(text);
  b.line_kind = 0;
  line_cursor_reset();
  if (!b.text.empty() && b.text[0] == 'Q') field_mask_string(question_mask(b.text, old_width));

  std::string out = text.empty() ? std::string() : std::string(1, text[0]);
  bool any = false;
  int previous = -1;
  while (layout_right()) {
    int e = b.layout_entry;
    if (e < 0) {
      if (any) break;
      continue;
    }
    int d = first_field(e), z = last_field(e);
    if (entry_of(e).kind != kLayoutField || d == previous) continue;
    previous = d;
    any = true;
    int span_old = field_span_w(d, z, old_width);
    std::string taken = marked_slice(text, field_col_w(d, old_width), span_old >= kNoEnd ? -1 : span_old);
    if (d == 1 && z == 1 && taken.find_first_not_of(' ') != std::string::npos)
      taken.erase(0, taken.find_first_not_of(' '));
    size_t at = static_cast<size_t>(field_col_w(d, new_width));
    if (display_width(out) < static_cast<int>(at)) out.append(at - static_cast<size_t>(display_width(out)), ' ');
    int span_new = field_span_w(d, z, new_width);
    if (span_new < kNoEnd) {
      taken = marked_slice(taken, 0, span_new);
      int w = display_width(taken);
      if (w < span_new) taken.append(static_cast<size_t>(span_new - w), ' ');
    }
    out += taken;
    if (z >= kLastField) break;
  }
  if (!any) out.assign(text);

  std::string saved_text = kept.text;
  b.text = saved_text;
  b.offset = kept.offset;
  b.column = kept.column;
  b.first_column = kept.first_column;
  b.layout_entry = kept.layout_entry;
  b.active_marks = kept.active_marks;
  b.line_kind = kept.line_kind;
  for (int k = 0; k < 12; ++k) s.field[k] = kept_fields[k];
  s.redisplay = kept_redisplay;
  line_fields_state().width = kept_width;
  if (!was) edbuf_select(nullptr);
  size_t end = out.find_last_not_of(' ');
  out.resize(end == std::string::npos ? 0 : end + 1);
  return out;
}

}  // namespace zq
