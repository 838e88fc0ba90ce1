// Placing the items of a field: one position entry each, at the cursor,
// drawn with a blank before and after unless the definition has "| ".
#include <algorithm>
#include <string>

#include "runtime/core/errors.h"
#include "shell/panels/directive.h"
#include "shell/panels/draw.h"
#include "shell/panels/field_kind.h"
#include "shell/panels/kinds.h"
#include "shell/screen/window.h"

namespace zq {

namespace {

PanelsState& S() { return panels_state(); }
PanelFrame& F() { return panels_state().frame; }

// A mask gives the width as its vec_length less one, otherwise the label does, or the record's
// value when the label is empty. For kinds that show only their first item an L modifier overrides
// all of these.
int item_width(int field, std::string_view label, bool first_only, std::string_view d) {
  const FieldRecord& r = panel_record(field);
  int width = vec_length(r.mask) > 0 ? vec_length(r.mask) - 1 : display_length(label);
  if (width == 0) width = display_length(record_value(field));
  if (first_only) width = modifier_number(d, 'L', width);
  return std::max(width, 1);
}

// One more position entry; error 186 when the panels have used them up.
int new_position(int row, int col, int width) {
  PanelFrame& f = F();
  // Both limits are tested before pos_count grows. Entries are handed out in sequence, which
  // item_position relies on when it adds the item number to the record's first.
  if (f.base + f.pos_count >= kPanelLastRecord || f.pos_base + f.pos_count >= kPanelPositions)
    fatal_error(kErrOpenFormFields);  // the position entries are used up
  int i = f.pos_base + f.pos_count++;
  S().row[i] = static_cast<int16_t>(row);
  S().col[i] = static_cast<int16_t>(col);
  S().width[i] = static_cast<int16_t>(width);
  return i;
}

}  // namespace

// Adds to count and placed without resetting them, so it can carry on from a later item;
// place_items is the one that starts from zero.
void place_item_range(int field, int from) {
  FieldRecord& r = panel_record(field);
  const FieldKind* kind = record_field_kind(field);
  int def = record_definition(field);
  bool is_def = record_is_definition(field);
  // A copy, because the labels are views into it and the loop may rewrite the definition's
  // directive.
  std::string d(definition_directive(field));
  bool blanks = !has_modifier(d, ' ') && !F().form_mode;
  bool first_only = kind && kind->first_item_only && !is_def;
  int n = first_only ? std::min(item_count(d), 1) : item_count(d);
  bool noted = has_modifier(d, 'L');
  int window_cols = window_width(windows_state().current);
  for (int k = from; k < n; ++k) {
    std::string_view label = item_label(item_text(d, k));
    int width = item_width(field, label, first_only, d);
    int col = window_col_rel() + (blanks ? 1 : 0);
    // Definitions draw nothing and so never start a new line.
    if (window_cols - col < 2 && !is_def) {
      panel_screen("\n");
      col = window_col_rel() + (blanks ? 1 : 0);
    }
    // An entry field keeps the blank after it, so that it never runs into
    // the window's frame: one that would scrolls inside one column less.
    bool entry = blanks && kind && kind->run == text_field;
    int room = std::max(window_cols - col - (entry ? 1 : 0), 1);
    if (width > room) {
      // Keeps the full width in the definition before it is cut, once per call. An entry field 20
      // wide at column 30 of a 40 column window adds "|L20" and gets 40 - 30 - 1 = 9 columns.
      if (!noted && def >= 0) {
        record_set_directive(def, std::string(record_directive(def)) + "|L" + std::to_string(width));
        noted = true;
      }
      width = room;
    }
    // Recorded before the drawing below moves the cursor.
    new_position(window_cursor_row(), col, width);
    ++r.count;
    ++r.placed;
    if (is_def) continue;
    std::string shown = kind && kind->shown ? kind->shown(field, k, label) : std::string(label);
    std::string out = blanks ? " " : "";
    out += fit_to_width(shown, width);
    if (blanks && col + width < window_cols) out += ' ';
    panel_screen(out);
  }
}

void place_items(int field) {
  FieldRecord& r = panel_record(field);
  r.count = 0;
  r.placed = 0;
  r.first = static_cast<uint16_t>(F().pos_base + F().pos_count);
  place_item_range(field, 0);
  int def = record_definition(field);
  // A definition's count is stored negative. A field that uses another's definition negates that
  // again: for a definition of 5 items, -5 becomes 5, while placed still tells how many the field
  // itself drew. The definition must therefore have been placed first.
  if (record_is_definition(field)) r.count = static_cast<int16_t>(-r.count);
  else if (def >= 0 && def != field) r.count = static_cast<int16_t>(-panel_record(def).count);
}

void place_box(int field, int row, int col, int width) {
  FieldRecord& r = panel_record(field);
  r.first = static_cast<uint16_t>(F().pos_base + F().pos_count);
  new_position(row, col, width);
  r.count = 1;
  r.placed = 1;
}

bool item_position(int field, int item, ItemPos* out) {
  const FieldRecord& r = panel_record(field);
  // Tests placed, not count, since count may be negative or larger than the number of entries.
  if (item < 0 || item >= r.placed) return false;
  int i = r.first + item;
  if (i >= kPanelPositions) return false;
  *out = ItemPos{S().row[i], S().col[i], S().width[i]};
  return true;
}

}  // namespace zq
