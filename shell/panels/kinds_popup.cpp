// Pop-up lists: "P" (several choices) and "p" (one choice) take one place on
// the panel, where they show the labels of the chosen items; the lookup key
// or a click opens the whole list in a window of its own (the pick list).
// Item 0 of the definition is the list's title, items 1 on the choices; the
// value is the codes of the chosen items, as for "M" and "S".
#include <algorithm>
#include <string>

#include "shell/panels/choice.h"
#include "shell/panels/directive.h"
#include "shell/panels/form_hooks.h"
#include "shell/input/keys.h"
#include "shell/panels/kinds.h"
#include "shell/panels/picklist.h"
#include "shell/panels/popup_place.h"
#include "shell/screen/open_window.h"
#include "shell/screen/window.h"

namespace zq {

namespace {

constexpr int kColourField = 2, kColourCurrent = 4;
constexpr int kMsgSeveral = 31, kMsgWaiting = 32, kMsgNormal = 33;
constexpr int kMsgFieldHint = 7663, kMsgListSeveralHint = 7664, kMsgListOneHint = 7665;
constexpr int kStay = -0x40000000;

std::string_view def_of(int field) { return definition_directive(field); }
int list_items(int field) { return item_count(def_of(field)); }

void form_status(int message) {
  if (panels_state().frame.form_mode && form_hooks().status) form_hooks().status(message);
}

// The labels of the chosen items joined by "/"; the caption of modifier '
// or the title when none is chosen.
std::string field_text(int field, const std::vector<int16_t>& marks) {
  std::string out;
  for (size_t k = 1; k < marks.size(); ++k) {
    if (!marks[k]) continue;
    if (!out.empty()) out += '/';
    out += item_label(item_text(def_of(field), static_cast<int>(k)));
  }
  if (!out.empty()) return out;
  std::string_view d = def_of(field);
  if (has_modifier(d, '\'')) return std::string(modifier_text(d, '\''));
  return std::string(item_label(item_text(d, 0)));
}

void show_text(int field, const std::vector<int16_t>& marks, int colour_index) {
  ItemPos p;
  if (!item_position(field, 0, &p)) return;
  std::string text = fit_to_width(field_text(field, marks), p.width);
  uint8_t a = panel_colour_attr(colour_index);
  for (int i = 0; i < p.width && i < static_cast<int>(text.size()); ++i)
    panel_cell(p.row, p.col + i, static_cast<uint8_t>(text[static_cast<size_t>(i)]), a);
}

// The list's window: the geometry of the modifiers, placed by the rules.
PopupGeometry geometry(int field) {
  std::string_view d = def_of(field);
  ItemPos p;
  item_position(field, 0, &p);
  const WindowRec& w = current_window();
  PopupRequest q;
  q.choices = std::max(list_items(field) - 1, 0);
  q.field_row = w.top + p.row;
  q.field_col = w.left + p.col;
  q.field_width = p.width;
  q.top = has_modifier(d, 'T') ? modifier_number(d, 'T') : -1;
  q.left = has_modifier(d, 'S') ? modifier_number(d, 'S') : -1;
  q.column_width = has_modifier(d, 'W') ? modifier_number(d, 'W') : modifier_number(d, 'L', 0);
  q.columns = modifier_number(d, 'C', 1);
  auto rows = panels_state().hooks.status_rows;
  q.status_rows = rows ? rows() : 0;
  q.fixed = panels_state().frame.form_mode && form_hooks().fixed_list_position && form_hooks().fixed_list_position();
  return popup_place(q);
}

// A reference that carries items of its own prints its items 0 to 3 as
// four header lines at the top of the window.
void header_lines(int field, const PopupGeometry& g) {
  std::string_view own = record_directive(field);
  if (record_definition(field) == field || items_part(own).empty()) return;
  for (int k = 0; k < 4; ++k) {
    locate(k, 0);
    std::string line = "    " + fit_to_width(item_label(item_text(own, k)), g.column_width + 1);
    window_write(line.data(), static_cast<int>(line.size()));
  }
}

// Opens the list; the marks change unless the list is cancelled.
int open_list(int field, std::vector<int16_t>& marks) {
  PopupGeometry g = geometry(field);
  std::string title = fit_to_width(item_label(item_text(def_of(field), 0)), g.column_width + 1);
  while (!title.empty() && title.back() == ' ') title.pop_back();
  form_status(record_kind(field) == 'P' ? kMsgSeveral : kMsgNormal);
  std::vector<int16_t> kept = marks;
  int result = 0;
  {
    OpenWindow hint(kind_hint_open(record_kind(field) == 'P' ? kMsgListSeveralHint : kMsgListOneHint));
    int colours = windows_state().colour_set[windows_state().current];
    OpenWindow w(window_open(g.top, g.left, g.top + g.rows + 5, g.left + g.total_width + 7, kWinSingle, colours,
                             vec_copy(title)));
    header_lines(field, g);
    PickList l;
    l.count = list_items(field);
    auto first = std::find(marks.begin() + 1, marks.end(), 1);
    l.start = first == marks.end() ? 1 : static_cast<int>(first - marks.begin());
    l.flags = (record_kind(field) == 'P' ? kPickSearchLine | kPickMarks | kPickOneMark : kPickSearchLine | kPickOneMark) |
              modifier_number(def_of(field), 'M', 0);
    l.mode = kPickField;
    l.field = field;
    l.marks = &marks;
    l.columns = g.columns;
    result = list_search(l);
  }
  if (result == 0) marks = kept;
  return result;
}

int popup_key(int field, int key, std::vector<int16_t>& marks, bool opens_at_once) {
  switch (key) {
    case kKeyEnter: case kKeyUp: case kKeyLeft: case kKeyRight: case kKeyDown: case kKeyAccept: case kKeyCancel:
    case kKeyFirst: case kKeyLast: case kKeyPrevious: case kKeyNext: case kKeyFindField: case kKeyLanguage:
      return field_exit_code(key);
    case kKeyMouse:
      if (field_hit(field) == 0) return kRunClick;
      break;
    case kKeyLookup: break;
    default: return kStay;
  }
  int result = open_list(field, marks);
  if (!panels_state().frame.read_only) show_text(field, marks, kColourCurrent);
  if (!opens_at_once) return kStay;
  if (result > 0) return kRunAccept;
  bool first_of_form = panels_state().frame.form_mode && panels_state().frame.first_input == field;
  return first_of_form ? kRunCancel : kRunPrev;
}

int popup_list_field(int field, bool by_mouse) {
  bool at_once = has_modifier(def_of(field), 'F');
  std::vector<int16_t> marks = choice_marks(field, -1);
  show_text(field, marks, kColourCurrent);
  if (!at_once) form_status(kMsgWaiting);
  int code = kStay;
  {
    OpenWindow hint(kind_hint_open(kMsgFieldHint));
    int key = by_mouse ? kKeyMouse : at_once ? kKeyLookup : panel_key(0);
    for (;;) {
      code = popup_key(field, key, marks, at_once);
      if (code != kStay) break;
      key = panel_key(0);
    }
  }
  if (!panels_state().frame.read_only) record_set_value(field, marked_codes(field, marks, 1));
  show_text(field, choice_marks(field, -1), kColourField);
  form_status(kMsgNormal);
  return code;
}

void draw_popup(int field) {
  if (!has_modifier(record_directive(field), 'V')) record_set_value(field, var_text(record_var(field)));
  place_items(field);
  if (record_is_definition(field)) return;
  show_text(field, choice_marks(field, -1), 0);
  panel_record(field).flags |= kFieldInput;
}

void store_popup(PanelStore& s) { var_store_text(s.var, record_value(s.field)); }

}  // namespace

const FieldKind kKindPopup{.var = VarKind::Text, .draw = draw_popup, .first_item_only = true,
                           .run = popup_list_field, .clickable = true, .store = store_popup};

}  // namespace zq
