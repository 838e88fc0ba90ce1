// Choice fields: items shown in place, picked with the cursor keys, the
// mouse or by typing. "C" and "c" choose one item by position (the value is
// its index); "S" chooses one item and "M" several, and their value is the
// codes of the chosen items.
#include <algorithm>
#include <string>

#include "runtime/strings/vstr.h"
#include "shell/input/eventloop.h"
#include "shell/panels/choice.h"
#include "shell/panels/directive.h"
#include "shell/panels/form_hooks.h"
#include "shell/input/keys.h"
#include "shell/panels/kinds.h"
#include "shell/screen/open_window.h"

namespace zq {

namespace {

constexpr int kColourNormal = 0, kColourField = 2, kColourCurrent = 4, kColourCurrentMarked = 5;
constexpr uint8_t kConverted = 1;
constexpr int kMsgSeveralHint = 7660, kMsgOneHint = 7661;  // kind_state: the code of the value became an index

// The items of the field's definition (a pop-up list places only its first).
int item_total(int field) {
  return panel_record(field).count < 0 ? 0 : item_count(definition_directive(field));
}

std::string_view item_of(int field, int k) { return item_text(definition_directive(field), k); }

bool several(char kind) { return kind == 'M'; }
bool by_code(char kind) { return kind == 'M' || kind == 'S'; }

struct Choice {
  int field = 0;
  char kind = 'C';
  int count = 0;
  int cursor = 0;
  bool no_wrap = false;  // modifier D: leave instead of wrapping
  bool read_only = false;
  bool moved = false;
  bool named = true;  // "C", "c": the value named an item when the field was entered
  std::vector<int16_t> marks;
};

ItemPos pos_of(int field, int k) {
  ItemPos p;
  item_position(field, k, &p);
  return p;
}

bool is_marked(const Choice& c, int k) { return k >= 0 && k < static_cast<int>(c.marks.size()) && c.marks[static_cast<size_t>(k)]; }

void show_resting(const Choice& c, int k) {
  field_colour(c.field, several(c.kind) && is_marked(c, k) ? kColourField : kColourNormal, k);
}

void move_to(Choice& c, int k) {
  if (k == c.cursor) return;
  show_resting(c, c.cursor);
  c.cursor = k;
  c.moved = true;
}

// Backspace and cursor left: the item before, wrapping to the last; with
// modifier D the field is left instead.
int step_back(Choice& c, int key) {
  if (c.cursor > 0) {
    move_to(c, c.cursor - 1);
    return -1;
  }
  if (c.no_wrap) return key == kKeyBs ? kRunFirst : kRunPrev;
  move_to(c, c.count - 1);
  return -1;
}

int step_on(Choice& c, int key) {
  if (c.cursor + 1 < c.count) {
    move_to(c, c.cursor + 1);
    return -1;
  }
  if (c.no_wrap) return field_exit_code(key);
  move_to(c, 0);
  return -1;
}

// Cursor up: the first item back on another row that is not right of the
// cursor item; the field's first row leaves upwards.
int step_up(Choice& c) {
  ItemPos cur = pos_of(c.field, c.cursor);
  if (cur.row == pos_of(c.field, 0).row) return kRunUp;
  for (int k = c.cursor - 1; k >= 0; --k) {
    ItemPos p = pos_of(c.field, k);
    if (p.row != cur.row && p.col <= cur.col) {
      move_to(c, k);
      return -1;
    }
  }
  return kRunUp;
}

int step_down(Choice& c) {
  ItemPos cur = pos_of(c.field, c.cursor);
  if (cur.row == pos_of(c.field, c.count - 1).row) return kRunDown;
  for (int k = c.cursor + 1; k < c.count; ++k) {
    ItemPos p = pos_of(c.field, k);
    if (p.row != cur.row && p.col >= cur.col) {
      move_to(c, k);
      return -1;
    }
  }
  return kRunDown;
}

// Type-ahead: after the cursor item and round once, the first item whose
// label begins with the character (ignoring case and the blanks before it),
// else the first whose code begins with it.
void type_ahead(Choice& c, int key) {
  unsigned char want = cp437_upper(static_cast<unsigned char>(key));
  for (int k = 1; k <= c.count; ++k) {
    int j = (c.cursor + k) % c.count;
    char initial = label_initial(item_label(item_of(c.field, j)));
    if (initial && cp437_upper(static_cast<unsigned char>(initial)) == want) {
      move_to(c, j);
      return;
    }
  }
  std::string code = "|R" + std::string(1, static_cast<char>(key));
  for (int k = 1; k <= c.count; ++k) {
    int j = (c.cursor + k) % c.count;
    if (item_of(c.field, j).find(code) != std::string_view::npos) {
      move_to(c, j);
      return;
    }
  }
  alarm_beep();
}

// Insert on an "M" field marks the cursor item; in form mode an exclusive
// code is never marked together with another.
void mark_cursor(Choice& c) {
  c.marks[static_cast<size_t>(c.cursor)] = 1;
  auto exclusive = form_hooks().code_exclusive;
  if (!panels_state().frame.form_mode || !exclusive) return;
  int others = 0;
  bool any_exclusive = false;
  for (int k = 0; k < c.count; ++k) {
    if (!is_marked(c, k)) continue;
    ++others;
    int32_t code;
    if (item_code(item_of(c.field, k), &code) && exclusive(code)) any_exclusive = true;
  }
  if (any_exclusive && others > 1) {
    c.marks[static_cast<size_t>(c.cursor)] = 0;
    alarm_beep();
  }
}

int choice_key(Choice& c, int key) {
  switch (key) {
    case kKeyBs: case kKeyLeft: return step_back(c, key);
    case kKeySpace:
      // Space ticks or clears a multiple choice's cursor item, as a check
      // box does; elsewhere it moves on as Right does.
      if (!several(c.kind)) return step_on(c, key);
      if (c.read_only) return -1;
      if (is_marked(c, c.cursor)) c.marks[static_cast<size_t>(c.cursor)] = 0;
      else mark_cursor(c);
      return -1;
    case kKeyRight: return step_on(c, key);
    case kKeyLineStart: move_to(c, 0); return -1;
    case kKeyLineEnd: move_to(c, c.count - 1); return -1;
    case kKeyUp: return step_up(c);
    case kKeyDown: return step_down(c);
    case kKeyEnter:
      if (!several(c.kind)) c.marks[static_cast<size_t>(c.cursor)] = 1;
      else if (panels_state().frame.form_mode && form_hooks().comment_edit) form_hooks().comment_edit(c.field, c.cursor);
      return kRunAccept;
    case kKeyIns:
      if (several(c.kind) && !c.read_only) mark_cursor(c);
      return -1;
    case kKeyDel:
      if (several(c.kind) && !c.read_only) c.marks[static_cast<size_t>(c.cursor)] = 0;
      return -1;
    case kKeyMouse: {
      int hit = field_hit(c.field);
      if (hit == 0) return kRunClick;
      move_to(c, hit - 1);
      return -1;
    }
    case kKeyAccept: case kKeyCancel: case kKeyFirst: case kKeyLast: case kKeyPrevious: case kKeyNext:
    case kKeyFindField: case kKeyLanguage:
      return field_exit_code(key);
    case kKeyComment:
      if (panels_state().frame.form_mode && form_hooks().comment_edit) form_hooks().comment_edit(c.field, c.cursor);
      return -1;
    default:
      if (key > 32 && key <= 255) type_ahead(c, key);
      return -1;
  }
}

void leave(Choice& c) {
  if (c.kind == 'S') {
    std::fill(c.marks.begin(), c.marks.end(), 0);
    c.marks[static_cast<size_t>(c.cursor)] = 1;
  }
  bool plain = several(c.kind) && !is_marked(c, c.cursor);
  field_colour(c.field, plain ? kColourNormal : kColourField, c.cursor);
  if (by_code(c.kind)) {
    record_set_value(c.field, marked_codes(c.field, c.marks));
    choice_marks(c.field, 2);
  } else if (c.named || c.moved) {
    // A code that named no item stays as it came unless the user moved.
    record_set_value(c.field, std::to_string(c.cursor));
  }
}

bool chosen_item(int field, int* index);

// Fields without items cannot be chosen in: they never become input fields.
int choice_field(int field, bool by_mouse) {
  Choice c;
  c.field = field;
  c.kind = record_kind(field);
  c.count = item_total(field);
  if (c.count == 0) return kRunNext;
  c.no_wrap = has_modifier(definition_directive(field), 'D');
  c.read_only = panels_state().frame.read_only;
  if (by_code(c.kind)) {
    c.marks = choice_marks(field, 2);
    auto first = std::find(c.marks.begin(), c.marks.end(), 1);
    c.cursor = first == c.marks.end() ? 0 : static_cast<int>(first - c.marks.begin());
    if (c.kind == 'S') std::fill(c.marks.begin(), c.marks.end(), 0);
  } else {
    c.marks.assign(static_cast<size_t>(c.count), 0);
    int chosen = 0;
    c.named = chosen_item(field, &chosen);
    c.cursor = chosen;
  }
  OpenWindow hint(kind_hint_open(several(c.kind) ? kMsgSeveralHint : kMsgOneHint));
  int code = -1;
  int key = by_mouse ? kKeyMouse : -1;
  while (code < 0) {
    field_colour(field, several(c.kind) && is_marked(c, c.cursor) ? kColourCurrentMarked : kColourCurrent, c.cursor);
    if (key < 0) key = panel_key(0);
    code = choice_key(c, key);
    key = -1;
  }
  leave(c);
  return code;
}

// ---- Drawing, painting and storing ----

bool takes_dollar(int field) { return has_modifier(definition_directive(field), '$'); }

void draw_choice(int field) {
  char kind = record_kind(field);
  bool initial = by_code(kind) || takes_dollar(field);
  if (initial && !has_modifier(record_directive(field), 'V')) record_set_value(field, var_text(record_var(field)));
  if (!by_code(kind) && choice_code_to_index(field)) panel_record(field).kind_state |= kConverted;
  place_items(field);
  FieldRecord& r = panel_record(field);
  if (!record_is_definition(field) && r.count > 0) r.flags |= kFieldInput;
}

// Items appended by "/": a code that named none of the first items may name
// one of the new ones; it is turned into an index once.
void more_choice_items(int field, int) {
  FieldRecord& r = panel_record(field);
  if (by_code(record_kind(field)) || (r.kind_state & kConverted)) return;
  if (choice_code_to_index(field)) r.kind_state |= kConverted;
  if (r.count > 0) r.flags |= kFieldInput;
}

void paint_choice(int field) {
  if (by_code(record_kind(field))) {
    choice_marks(field, 2);
    return;
  }
  field_colour(field, kColourField, std::max(leading_number(record_value(field)), 0));
}

// The index of the chosen item; false when the value names none (a code
// that matched no item is stored as it came).
bool chosen_item(int field, int* index) {
  std::string_view v = record_value(field);
  int k = leading_number(v);
  if (v.empty()) k = 0;
  if (k < 0 || k >= item_total(field) || (!v.empty() && (v[0] < '0' || v[0] > '9'))) return false;
  *index = k;
  return true;
}

void store_choice_text(PanelStore& s) {
  int k;
  if (!chosen_item(s.field, &k)) {
    var_store_text(s.var, record_value(s.field));
    return;
  }
  std::string_view item = item_of(s.field, k);
  size_t r = modifier_at(item, 'R');
  var_store_text(s.var, r == std::string_view::npos ? item_label(item) : modifier_text(item, 'R'));
}

void store_choice_number(PanelStore& s) {
  int k;
  if (!chosen_item(s.field, &k)) {
    var_store_number(s.var, record_value(s.field));
    return;
  }
  int32_t code;
  var_store_number(s.var, std::to_string(item_code(item_of(s.field, k), &code) ? code : k));
}

void store_codes(PanelStore& s) { var_store_text(s.var, record_value(s.field)); }

}  // namespace

bool item_code(std::string_view item, int32_t* code) {
  size_t at = modifier_at(item, 'R');
  if (at == std::string_view::npos) return false;
  std::string_view rest = item.substr(at);
  if (rest.empty() || !((rest[0] >= '0' && rest[0] <= '9') || rest[0] == '-')) return false;
  *code = leading_number(rest);
  return true;
}

std::vector<int32_t> value_numbers(std::string_view value) {
  std::vector<int32_t> out;
  for (size_t i = 0; i < value.size();) {
    if (value[i] < '0' || value[i] > '9') {
      ++i;
      continue;
    }
    size_t end = value.find_first_not_of("0123456789", i);
    out.push_back(leading_number(value.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i)));
    i = end == std::string_view::npos ? value.size() : end;
  }
  return out;
}

std::vector<int16_t> choice_marks(int field, int layout) {
  int count = item_total(field);
  std::vector<int16_t> marks(static_cast<size_t>(count + (layout < 0 ? 1 : 0)), 0);
  for (int32_t n : value_numbers(record_value(field))) {
    for (int k = 0; k < count; ++k) {
      int32_t code;
      if (!item_code(item_of(field, k), &code) || code != n) continue;
      marks[static_cast<size_t>(k)] = 1;
      if (layout == 2) field_colour(field, kColourField, k);
      break;
    }
  }
  return marks;
}

std::string marked_codes(int field, const std::vector<int16_t>& marks, int first) {
  std::string out;
  for (size_t k = static_cast<size_t>(std::max(first, 0)); k < marks.size(); ++k) {
    int32_t code;
    if (!marks[k] || !item_code(item_of(field, static_cast<int>(k)), &code)) continue;
    if (!out.empty()) out += ',';
    out += std::to_string(code);
  }
  return out;
}

bool choice_code_to_index(int field) {
  std::string_view v = record_value(field);
  if (v.empty()) return false;
  std::vector<int32_t> numbers = value_numbers(v.substr(0, v.find(',')));
  if (numbers.empty()) return false;
  for (int k = 0; k < item_count(definition_directive(field)); ++k) {
    int32_t code;
    if (item_code(item_of(field, k), &code) && code == numbers[0]) {
      record_set_value(field, std::to_string(k));
      return true;
    }
  }
  return false;
}

const FieldKind kKindChoiceText{.var = VarKind::Text, .draw = draw_choice, .paint = paint_choice,
                                .run = choice_field, .clickable = true, .more_items = more_choice_items,
                                .store = store_choice_text};
const FieldKind kKindChoiceNumber{.var = VarKind::Int16, .draw = draw_choice, .paint = paint_choice,
                                  .run = choice_field, .clickable = true, .more_items = more_choice_items,
                                  .store = store_choice_number};
const FieldKind kKindChoiceCodes{.var = VarKind::Text, .draw = draw_choice, .paint = paint_choice,
                                 .run = choice_field, .clickable = true, .store = store_codes};

}  // namespace zq
