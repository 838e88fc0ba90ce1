// Check boxes ("b": 0 or a number of their own) and rating scales ("G": a
// marker slid along a bar).
#include <algorithm>
#include <cstdlib>
#include <string>

#include "shell/input/eventloop.h"
#include "shell/panels/directive.h"
#include "shell/panels/engine.h"
#include "shell/input/keys.h"
#include "shell/panels/kinds.h"
#include "shell/screen/open_window.h"
#include "shell/screen/video.h"
#include "shell/screen/window.h"

namespace zq {

namespace {

constexpr int kColourField = 2, kColourCurrent = 4;
constexpr int kMsgCheckHint = 104, kMsgScaleHint = 7662;
constexpr int kStay = -0x40000000;  // no code yet: read the next key

const PanelChars& chars() { return panels_state().chars; }

// ---- Check boxes ----

bool box_set(int field) { return leading_number(record_value(field)) != 0; }

void box_mark(int field, bool set, int colour_index) {
  ItemPos p;
  if (!item_position(field, 0, &p)) return;
  panel_cell(p.row, p.col + 1, set ? chars().check_mark : ' ', panel_colour_attr(colour_index));
}

// The value of a set box: item 0 when it is a number other than 0, else 1.
std::string set_value(int field) {
  std::string_view item = item_label(item_text(definition_directive(field), 0));
  int32_t n = leading_number(item);
  return n != 0 ? std::to_string(n) : std::string("1");
}

void box_store_state(int field, bool set) { record_set_value(field, set ? set_value(field) : std::string("0")); }

// The box "[" mark "]": three columns from one left of the cursor.
void check_box_draw(int field) {
  if (!has_modifier(record_directive(field), 'V')) record_set_value(field, var_text(record_var(field)));
  int row = window_cursor_row(), col = std::max(window_col_rel() - 1, 0);
  place_box(field, row, col, 3);
  locate(row, col);
  std::string box = {'[', static_cast<char>(box_set(field) ? chars().check_mark : ' '), ']'};
  panel_screen(box);
  if (!record_is_definition(field)) panel_record(field).flags |= kFieldInput;
}

int box_key(int field, int key) {
  switch (key) {
    case kKeySpace:
      box_store_state(field, !box_set(field));
      return kStay;
    case kKeyMouse:
      if (field_hit(field) == 0) return kRunClick;
      box_store_state(field, !box_set(field));
      return kStay;
    case kKeyAccept: return kRunStop;
    case kKeyEnter: case kKeyUp: case kKeyLeft: case kKeyRight: case kKeyDown: case kKeyCancel: case kKeyFirst:
    case kKeyLast: case kKeyPrevious: case kKeyNext: case kKeyFindField: case kKeyLanguage:
      return field_exit_code(key);
    default: return kStay;
  }
}

int check_box_field(int field, bool by_mouse) {
  OpenWindow hint(kind_hint_open(kMsgCheckHint, {}, true));
  field_colour(field, kColourCurrent, 0);
  int key = by_mouse ? kKeyMouse : panel_key(0);
  int code = kStay;
  for (;;) {
    code = box_key(field, key);
    box_mark(field, box_set(field), kColourCurrent);
    if (code != kStay) break;
    key = panel_key(0);
  }
  box_store_state(field, box_set(field));
  field_colour(field, kColourField, 0);
  return code;
}

// The find-field command's value: the box is set from its number.
void check_box_find_set(int field, std::string_view value) {
  box_store_state(field, leading_number(value) != 0);
  box_mark(field, box_set(field), kColourField);
}

void store_check_box(PanelStore& s) { var_store_number(s.var, record_value(s.field)); }

// ---- Rating scales ----
//
// While the panel runs the value is the marker cell (0 .. width - 1). The
// variable's point v (1 .. points, the items of the definition less one)
// is drawn in the middle of the v-th of `points` equal parts of the bar, and
// a cell is stored as the point drawn nearest to it, so a point drawn and
// stored unchanged comes back as itself; a scale the user left alone keeps
// its variable's value as it was.

constexpr uint8_t kScaleMoved = 1;  // kind_state: the user moved the marker

int scale_points(int field) { return std::max(std::abs(static_cast<int>(panel_record(field).count)) - 1, 1); }

int scale_width(int field) {
  ItemPos p;
  return item_position(field, 0, &p) ? std::max(p.width, 1) : 1;
}

int point_cell(int point, int points, int width) {
  int cell = ((2 * point - 1) * width) / (2 * points);
  return std::clamp(cell, 0, width - 1);
}

int cell_point(int cell, int points, int width) {
  int best = 1;
  for (int p = 2; p <= points; ++p)
    if (std::abs(point_cell(p, points, width) - cell) < std::abs(point_cell(best, points, width) - cell)) best = p;
  return best;
}

std::string bar_text(int width, int cell) {
  std::string bar(static_cast<size_t>(width), static_cast<char>(chars().bar_fill));
  bar.front() = static_cast<char>(chars().left_arrow);
  if (width > 1) bar.back() = static_cast<char>(chars().right_arrow);
  if (cell >= 0 && cell < width) bar[static_cast<size_t>(cell)] = static_cast<char>(chars().scale_marker);
  return bar;
}

void scale_draw(int field, int cell, int colour_index) {
  ItemPos p;
  if (!item_position(field, 0, &p)) return;
  std::string bar = bar_text(p.width, cell);
  uint8_t a = panel_colour_attr(colour_index);
  for (int i = 0; i < p.width; ++i) panel_cell(p.row, p.col + i, static_cast<uint8_t>(bar[static_cast<size_t>(i)]), a);
}

// Placed as the first item only, as wide as modifier L; the value becomes
// the marker cell.
void draw_scale(int field) {
  if (!has_modifier(record_directive(field), 'V')) record_set_value(field, var_text(record_var(field)));
  std::string point(record_value(field));
  record_set_value(field, "");
  place_items(field);
  FieldRecord& r = panel_record(field);
  if (record_is_definition(field)) return;
  int width = scale_width(field);
  int cell = point_cell(leading_number(point), scale_points(field), width);
  record_set_value(field, std::to_string(cell));
  scale_draw(field, cell, 0);
  r.flags |= kFieldInput;
}

int scale_key(int field, int key, int* cell) {
  int width = scale_width(field);
  switch (key) {
    case kKeyLeft: *cell = std::max(*cell - 1, 0); return kStay;
    case kKeyRight: *cell = std::min(*cell + 1, width - 1); return kStay;
    case kKeyLineStart: *cell = 0; return kStay;
    case kKeyLineEnd: *cell = width - 1; return kStay;
    case kKeyMouse: {
      if (field_hit(field) == 0) return kRunClick;
      ItemPos p;
      item_position(field, 0, &p);
      *cell = std::clamp(panels_state().click.col - current_window().left - p.col, 0, width - 1);
      return kStay;
    }
    case kKeyAccept: return kRunStop;
    case kKeyEnter: case kKeyUp: case kKeyDown: case kKeyCancel: case kKeyFirst: case kKeyLast:
    case kKeyPrevious: case kKeyNext: case kKeyFindField: case kKeyLanguage:
      return field_exit_code(key);
    default: return kStay;
  }
}

int scale_field(int field, bool by_mouse) {
  int cell = leading_number(record_value(field));
  int key = by_mouse ? kKeyMouse : -1;
  int code = kStay;
  OpenWindow hint;
  while (code == kStay) {
    scale_draw(field, cell, kColourCurrent);
    // The hint names the point the marker stands on, as it will be stored.
    hint.close();
    int points = scale_points(field);
    hint = OpenWindow(kind_hint_open(kMsgScaleHint, std::to_string(cell_point(cell, points, scale_width(field))) + " of " +
                                                       std::to_string(points) + " "));
    if (key < 0) key = panel_key(0);
    int before = cell;
    code = scale_key(field, key, &cell);
    if (cell != before) panel_record(field).kind_state |= kScaleMoved;
    key = -1;
  }
  record_set_value(field, std::to_string(cell));
  scale_draw(field, cell, kColourField);
  return code;
}

void store_scale(PanelStore& s) {
  if (!(panel_record(s.field).kind_state & kScaleMoved)) return;
  int cell = leading_number(record_value(s.field));
  var_store_text(s.var, std::to_string(cell_point(cell, scale_points(s.field), scale_width(s.field))));
}

}  // namespace

const FieldKind kKindCheckBox{.var = VarKind::Int16, .draw = check_box_draw, .run = check_box_field,
                              .clickable = true, .find_set = check_box_find_set, .store = store_check_box};
const FieldKind kKindScale{.var = VarKind::Text, .draw = draw_scale, .first_item_only = true,
                           .run = scale_field, .clickable = true, .store = store_scale};

}  // namespace zq
