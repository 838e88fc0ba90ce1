// One-line text entries edited in place within the field's width, scrolling
// sideways when the value is longer: "T" and "U" texts, "F" file names, "L"
// and "l" 32-bit numbers, "t" and "u" 16-bit numbers (numbers are edited as
// text). The lookup key offers what the field chooses from: the file
// selection ("F"), a multi-line editor (modifier ^) or the date picker
// (modifier D), or the choices the caller offers (text_choices.h).
#include <algorithm>
#include <string>

#include "shell/input/dbcs.h"
#include "shell/input/eventloop.h"
#include "shell/input/fields.h"
#include "shell/input/keycodes.h"
#include "shell/panels/date_picker.h"
#include "shell/panels/directive.h"
#include "shell/panels/engine.h"
#include "shell/panels/file_select.h"
#include "shell/panels/kinds.h"
#include "shell/panels/panel_calls.h"
#include "shell/panels/pen.h"
#include "shell/panels/picklist.h"
#include "shell/panels/popup_place.h"
#include "shell/panels/text_choices.h"
#include "shell/panels/value_check.h"
#include "shell/screen/open_window.h"
#include "shell/screen/window.h"

namespace zq {

namespace {

constexpr int kMsgTextTitle = 7684, kMsgTextTitleLineFeeds = 46;

struct TextEdit {
  int field = 0;
  char kind = 'T';
  std::string value;
  size_t p = 0;        // the cursor as a byte offset in the value
  size_t scroll = 0;   // bytes hidden at the left
  int width = 1;
  size_t max_length = 1;
  bool read_only = false, upper = false, replace = true;
  ItemPos pos;
  std::string guide;   // the item's label, shown past the value as when not current
};

// Keeps the cursor inside the field: scrolls by single bytes (never onto a
// trail byte).
void keep_visible(TextEdit& e) {
  if (e.p < e.scroll) e.scroll = e.p;
  while (e.p - e.scroll > static_cast<size_t>(e.width)) {
    ++e.scroll;
    if (trail_byte_at(e.value, e.scroll)) ++e.scroll;
  }
}

void show(const TextEdit& e) {
  std::string_view v = e.value;
  v = v.substr(std::min(e.scroll, v.size()));
  v = v.substr(0, v.find('\n'));
  std::string cells = fit_to_width(v, e.width);
  // Past the value the field's guide (its label, "____") stays in place.
  for (size_t i = std::min(v.size(), cells.size()); i < cells.size() && i < e.guide.size(); ++i) cells[i] = e.guide[i];
  uint8_t a = panel_colour_attr(4);
  for (int i = 0; i < e.width && i < static_cast<int>(cells.size()); ++i)
    panel_cell(e.pos.row, e.pos.col + i, static_cast<uint8_t>(cells[static_cast<size_t>(i)]), a);
  locate(e.pos.row, e.pos.col + static_cast<int>(e.p - e.scroll));
}

void insert(TextEdit& e, int key) {
  std::string bytes;
  if (key >= kKeyTextDoubleByte) bytes = {static_cast<char>(key & 0xFF), static_cast<char>(key >> 8)};
  else bytes = std::string(1, static_cast<char>(e.upper && key >= 'a' && key <= 'z' ? key - 32 : key));
  if (e.replace) {
    e.value.clear();
    e.p = e.scroll = 0;
  }
  if (e.value.size() + bytes.size() > e.max_length) {
    alarm_beep();
    return;
  }
  e.value.insert(e.p, bytes);
  e.p += bytes.size();
  panels_state().text_changed = true;
}

// Fields made from a definition answer clicks on their first item only.
int reference_hit(int field) {
  int hit = field_hit(field);
  return record_definition(field) == field || hit == 1 ? hit : 0;
}

// The multi-line editor of modifier ^: the value's separator characters
// (the modifier's value, else "|") become line feeds while it is edited.
void multi_line(TextEdit& e) {
  std::string_view sep = modifier_text(definition_directive(e.field), '^');
  char separator = sep.empty() ? '|' : sep[0];
  std::string text = e.value;
  std::replace(text.begin(), text.end(), separator, '\n');
  auto rows = panels_state().hooks.status_rows;
  int bottom = 23 - (rows ? rows() : 0);
  std::string title = panel_message(input_fields_state().lf_ends ? kMsgTextTitleLineFeeds : kMsgTextTitle);
  StrVar edited(vec_copy(text));
  {
    OpenWindow w(window_open(3, 1, std::max(bottom, 4), 78, kWinSingle, 0, vec_copy(title.substr(0, title.find('\n')))));
    int ignored = text_area_input(edited, !e.read_only, false);
    (void)ignored;  // the text as it stands when the area ends is the value
  }
  text = std::string(edited.view());
  std::replace(text.begin(), text.end(), '\n', separator);
  if (!e.read_only) e.value = text;
  e.p = e.scroll = 0;
  panels_state().text_changed = true;
}

// The caller's choices for the field in a list beside it, placed as a
// pop-up list's: the value becomes the code chosen, or the codes marked.
void choices_list(TextEdit& e, const TextChoice& c) {
  int longest = static_cast<int>(c.title.size());
  std::vector<std::string> labels;
  for (const std::string& entry : c.entries) {
    labels.emplace_back(text_choice_label(entry));
    longest = std::max(longest, display_length(labels.back()));
  }
  const WindowRec& w = current_window();
  PopupRequest q;
  q.choices = static_cast<int>(labels.size());
  q.field_row = w.top + e.pos.row;
  q.field_col = w.left + e.pos.col;
  q.field_width = e.width;
  q.column_width = std::min(longest, 40);
  auto rows = panels_state().hooks.status_rows;
  q.status_rows = rows ? rows() : 0;
  PopupGeometry g = popup_place(q);
  std::vector<int16_t> by_entry = text_choice_marks(c, e.value);
  std::vector<int16_t> marks(by_entry.size() + 1, 0);
  std::copy(by_entry.begin(), by_entry.end(), marks.begin() + 1);
  int chosen = 0;
  {
    int colours = windows_state().colour_set[windows_state().current];
    OpenWindow list(window_open(g.top, g.left, g.top + g.rows + 5, g.left + g.total_width + 7, kWinSingle, colours,
                                vec_copy(fit_to_width(c.title, g.column_width + 1))));
    PickList l;
    l.count = static_cast<int>(labels.size()) + 1;
    auto first = std::find(marks.begin() + 1, marks.end(), 1);
    l.start = first == marks.end() ? 1 : static_cast<int>(first - marks.begin());
    l.flags = c.several ? kPickSearchLine | kPickMarks | kPickOneMark : kPickSearchLine | kPickOneMark;
    l.mode = kPickStrings;
    l.strings = &labels;
    l.marks = &marks;
    chosen = list_search(l);
  }
  if (chosen <= 0 || e.read_only) return;
  if (!c.several) {
    std::fill(marks.begin(), marks.end(), 0);
    marks[static_cast<size_t>(chosen)] = 1;
  }
  e.value = text_choice_value(c, std::vector<int16_t>(marks.begin() + 1, marks.end()), static_cast<size_t>(chosen - 1));
  // Codes that do not fit are left out whole, never cut into another number.
  if (e.value.size() > e.max_length) {
    size_t comma = e.value.rfind(',', e.max_length);
    e.value.resize(comma == std::string::npos ? 0 : comma);
  }
  e.p = e.scroll = 0;
  panels_state().text_changed = true;
}

// The lookup key: the file selection, the multi-line editor, the date
// picker or the caller's choices; without any of them nothing happens.
void lookup(TextEdit& e) {
  std::string_view d = definition_directive(e.field);
  if (e.kind == 'F') {
    std::string chosen = file_select(record_definition(e.field));
    if (!chosen.empty() && !e.read_only) e.value = chosen;
    e.p = e.scroll = 0;
  } else if (has_modifier(d, '^')) {
    multi_line(e);
  } else if (has_modifier(d, 'D') && !e.read_only) {
    e.value = date_picker(e.value);
    e.p = e.scroll = 0;
  } else if (const PanelVar* v = record_var(e.field); v && v->kind == VarKind::Text) {
    if (const TextChoice* c = text_choice_of(v->p)) choices_list(e, *c);
  }
}

// Insert on a file-name field with modifier Z: the editor of the named
// definition file (D card definitions, I include definitions); until that
// editor is part of the program it says so.
void definition_editor(TextEdit& e) {
  std::string_view z = modifier_text(definition_directive(e.field), 'Z');
  if (e.kind != 'F' || z.empty()) return;
  auto editor = panels_state().hooks.definition_editor;
  if (editor && editor(z[0], e.value)) return;
  StrVar name(vec_copy(z[0] == 'I' ? "INCDEF" : "CARDDEF"));
  int ignored = prompt_window(kPanelNotAvailable, {name});
  (void)ignored;  // a notice with its OK button
}

// A click on the field offers the pen window (nothing without a pen driver).
int text_click(TextEdit& e) {
  if (reference_hit(e.field) == 0) return kRunClick;
  if (!e.read_only) pen_input(static_cast<int>(e.max_length), e.value);
  return -1;
}

// One key; a run-loop code when it leaves the field, -1 otherwise.
int edit_key(TextEdit& e, int key) {
  bool change = !e.read_only;
  switch (key) {
    case kKeyBs:
      if (!change || e.value.empty()) break;
      if (e.p == 0) {
        e.value.erase(0, char_bytes(e.value, 0));
      } else {
        size_t at = char_before(e.value, e.p);
        e.value.erase(at, e.p - at);
        e.p = at;
      }
      break;
    case kKeyLeft: if (e.p > 0) e.p = char_before(e.value, e.p); break;
    case kKeyRight: if (e.p < e.value.size()) e.p += char_bytes(e.value, e.p); break;
    case kKeyDel: if (change && e.p < e.value.size()) e.value.erase(e.p, char_bytes(e.value, e.p)); break;
    case kKeyLineStart: e.p = e.scroll = 0; break;
    case kKeyLineEnd:
      e.scroll = e.value.size() > static_cast<size_t>(e.width) ? e.value.size() - static_cast<size_t>(e.width) : 0;
      if (trail_byte_at(e.value, e.scroll)) ++e.scroll;
      e.p = e.value.size();
      break;
    case kKeyDeleteToEnd: if (change) e.value.resize(e.p); break;
    case kKeyRestore:
      e.value = std::string(record_value(e.field));
      e.p = e.scroll = 0;
      e.replace = true;
      return -1;
    case kKeyMouse: if (text_click(e) >= 0) return kRunClick; break;
    case kKeyLookup: lookup(e); break;
    case kKeyIns: case kKeyMark: definition_editor(e); break;
    case 0: case kKeyEnter: case kKeyUp: case kKeyDown: case kKeyAccept: case kKeyCancel: case kKeyPrevious: case kKeyNext: case kKeyFindField: case kKeyLanguage:
      return field_exit_code(key);
    default:
      if (change && ((key >= kKeySpace && key <= 255) || key >= kKeyTextDoubleByte)) insert(e, key);
      break;
  }
  e.replace = false;
  return -1;
}

// Leaving with code: a value the field does not take is refused and the
// cursor stays (-1); cancelling puts back the value the field had.
int leave_check(TextEdit& e, int code) {
  const FieldKind* k = record_field_kind(e.field);
  // A panel drawn and accepted without a person keeps what it was given.
  if (e.read_only || !k || !k->refused || code == kRunLanguage || panels_state().frame.non_interactive > 0) return code;
  if (code == kRunCancel) {
    if (k->refused(e.field, e.value, false)) e.value = std::string(record_value(e.field));
    return code;
  }
  if (!k->refused(e.field, e.value, true)) return code;
  e.replace = false;
  return -1;
}

}  // namespace

int text_field(int field, bool by_mouse) {
  TextEdit e;
  e.field = field;
  e.kind = record_kind(field);
  std::string_view d = definition_directive(field);
  e.read_only = panels_state().frame.read_only || has_modifier(d, '!');
  e.upper = has_modifier(d, 'U') || e.kind == 'F';
  e.value = std::string(record_value(field));
  if (!item_position(field, 0, &e.pos)) return kRunNext;
  e.guide = std::string(item_label(item_text(d, 0)));
  e.width = std::max(e.pos.width, 1);
  e.max_length = static_cast<size_t>(std::max(modifier_number(d, 'L', e.width), 1));
  field_colour(field, 4, 0);
  int code = -1;
  int key = by_mouse ? kKeyMouse : -1;
  while (code < 0) {
    show(e);
    if (key < 0) key = panel_key(1);
    code = edit_key(e, key);
    keep_visible(e);
    key = -1;
    if (code >= 0) code = leave_check(e, code);
  }
  record_set_value(field, e.value);
  // Left, the field shows as the form draws it: a kind that shows a value
  // alone shows no guide after it.
  if (!e.value.empty() && e.kind != 'T' && e.kind != 'l' && e.kind != 't') e.guide.clear();
  show(e);
  field_colour(field, 2, 0);
  return code;
}

namespace {

// ---- Drawing and storing by kind ----

// The value shown: "T", "l", "t" always the value and the label; the others
// the value when there is one, else the label.
std::string shown_value_label(int field, int, std::string_view label) {
  return std::string(record_value(field)) + std::string(label);
}
}  // namespace

std::string shown_value(int field, int, std::string_view label) {
  std::string_view v = record_value(field);
  return std::string(v.empty() ? label : v);
}

namespace {

// A field with the modifier V starts from its shared work string instead.
void begin(int field, bool take_initial) {
  if (take_initial && !has_modifier(record_directive(field), 'V')) record_set_value(field, var_text(record_var(field)));
  place_items(field);
  if (!record_is_definition(field)) panel_record(field).flags |= kFieldInput;
}

bool dollar(int field) { return has_modifier(definition_directive(field), '$'); }

void draw_always(int field) { begin(field, true); }
void draw_with_dollar(int field) { begin(field, dollar(field)); }
void draw_unsigned(int field) {
  const PanelVar* v = record_var(field);
  bool number = v && v->kind == VarKind::Int16;
  if (number && !has_modifier(record_directive(field), 'V')) record_set_value(field, std::to_string(*static_cast<uint16_t*>(v->p)));
  begin(field, !number);  // a form's value is the text as it stands
}

void store_text(PanelStore& s) { var_store_text(s.var, record_value(s.field)); }
void store_number(PanelStore& s) { var_store_number(s.var, record_value(s.field)); }

}  // namespace

const FieldKind kKindText{.var = VarKind::Text, .draw = draw_with_dollar, .shown = shown_value_label,
                          .run = text_field, .clickable = true, .refused = text_value_refused,
    .store = store_text};
const FieldKind kKindTextValue{.var = VarKind::Text, .draw = draw_always, .shown = shown_value,
                               .run = text_field, .clickable = true, .hit = reference_hit, .refused = text_value_refused,
    .store = store_text};
const FieldKind kKindLong{.var = VarKind::Int32, .draw = draw_always, .shown = shown_value,
                          .run = text_field, .refused = text_value_refused,
    .store = store_number};
const FieldKind kKindLongDollar{.var = VarKind::Int32, .draw = draw_with_dollar, .shown = shown_value_label,
                                .run = text_field, .clickable = true, .refused = text_value_refused,
    .store = store_number};
const FieldKind kKindInt{.var = VarKind::Int16, .draw = draw_with_dollar, .shown = shown_value_label,
                         .run = text_field, .clickable = true, .refused = text_value_refused,
    .store = store_number};
const FieldKind kKindFileName{.var = VarKind::Text, .draw = draw_with_dollar, .shown = shown_value,
                              .run = text_field, .clickable = true, .store = store_text};
const FieldKind kKindUnsigned{.var = VarKind::Int16, .draw = draw_unsigned, .shown = shown_value,
                              .run = text_field, .clickable = true, .hit = reference_hit, .refused = text_value_refused,
    .store = store_number};

}  // namespace zq
