// The directives that show something, move the cursor, bind constants or
// shape the panel, but are no input fields.
#include <algorithm>
#include <string>

#include "shell/input/eventloop.h"
#include "shell/input/keycodes.h"
#include "shell/panels/directive.h"
#include "shell/panels/draw.h"
#include "shell/panels/kinds.h"
#include "shell/screen/window.h"

namespace zq {

namespace {

PanelFrame& F() { return panels_state().frame; }
const PanelChars& chars() { return panels_state().chars; }

// Channel 2 and negative channels count as the screen; on other channels hot_spot registers
// nothing while the text is still printed.
bool on_screen() { return F().channel == 2 || F().channel < 0; }

// A hot spot at the cursor that sends the key when clicked.
void hot_spot(int code, int length) {
  if (!on_screen()) return;
  // The key code goes in low byte first: 13 becomes the bytes 13 and 0. They are copied for
  // registering because this array ends with the call.
  char bytes[2] = {static_cast<char>(code & 0xFF), static_cast<char>((code >> 8) & 0xFF)};
  screen_text_register(vec_copy({bytes, 2}), length);
}

void draw_key_name(int field) {
  int code = key_code_of(record_directive(field).substr(1));
  // A name that gives code 0 prints nothing and leaves no hot spot.
  if (code == 0) return;
  std::string name = key_display_text(code);
  // Registered before printing, while the cursor still stands on the name's first cell. The length
  // is one less than the name's, just as a one-cell symbol passes 0.
  hot_spot(code, static_cast<int>(name.size()) - 1);
  panel_print(name);
}

void draw_reverse(int field) {
  panel_reverse(true);
  panel_print(record_directive(field).substr(1));
  panel_reverse(false);
}

// "/": the items go to the record before, placed here; nothing when that
// record's positions do not end where the new ones begin.
void draw_more_items(int field) {
  int prev = field - 1;
  if (prev < 0 || record_definition(prev) != prev || record_is_definition(prev)) return;
  FieldRecord& p = panel_record(prev);
  const PanelFrame& f = F();
  // The positions of one record must form a single run: with first 10 and 3 placed, the next free
  // position has to be 13, or the new items would not join the old ones.
  if (p.count < 0 || p.first + p.placed != f.pos_base + f.pos_count) return;
  // Counted before the directive grows, so it is also the index of the first new item: after 3 old
  // items, placing starts at 3.
  int old_items = item_count(record_directive(prev));
  record_set_directive(prev, std::string(record_directive(prev)) + std::string(items_part(record_directive(field))));
  place_item_range(prev, old_items);
  // A choice field uses this hook to look again for an item whose code matches its value.
  const FieldKind* kind = record_field_kind(prev);
  if (kind && kind->more_items) kind->more_items(prev, old_items);
}

void draw_column_back(int field) {
  locate(window_cursor_row(), leading_number(record_directive(field).substr(1)));
}

void draw_column(int field) {
  int n = leading_number(record_directive(field).substr(1));
  // A cursor already past column n goes to a new line first: for n = 10, column 12 breaks the line
  // and column 10 does not.
  if (window_col_rel() > n) panel_line_break();
  locate(window_cursor_row(), n);
}

void draw_label(int field) {
  std::string_view name = record_directive(field).substr(1);
  std::string shown(1, static_cast<char>(chars().left_arrow));
  shown += name;
  shown += static_cast<char>(chars().right_arrow);
  panel_print(shown);
  // The frame keeps its own copy of the name, without the arrows shown around it.
  F().label = std::string(name);
}

void draw_symbols(int field) {
  panel_record(field).count = 1;
  for (char c : record_directive(field).substr(1)) {
    uint8_t shown = static_cast<uint8_t>(c);
    int code = 0;
    switch (c) {
      case 'D': shown = chars().down_arrow; code = kKeyDown; break;
      case 'L': shown = chars().left_arrow; code = kKeyLeft; break;
      case 'R': shown = chars().right_arrow; code = kKeyRight; break;
      case 'U': shown = chars().up_arrow; code = kKeyUp; break;
      // The only symbol of two cells. Its hot spot is registered here, and code stays 0 so that
      // the common path below adds no second one.
      case 'r': {
        char arrow = static_cast<char>(chars().left_arrow);
        panel_screen({&arrow, 1});
        shown = box_chars(kWinSingle)[4];
        hot_spot(13, 1);
        break;
      }
      // Other characters print as they stand, without a hot spot.
      default: break;
    }
    if (code) hot_spot(code, 0);
    char out = static_cast<char>(shown);
    panel_screen({&out, 1});
  }
}

// Shows nothing: the text from the third character on becomes the value, which the store step
// later writes to the variable. The min gives a one-character directive an empty value, where
// substr would throw.
void draw_constant(int field) { record_set_value(field, record_directive(field).substr(std::min<size_t>(2, record_directive(field).size()))); }

void store_constant_text(PanelStore& s) { var_store_text(s.var, record_value(s.field)); }
void store_number(PanelStore& s) { var_store_number(s.var, record_value(s.field)); }

void store_fixed_result(PanelStore& s) {
  std::string_view d = record_directive(s.field);
  s.result = leading_number(d.substr(std::min<size_t>(2, d.size())));
  s.fixed = true;
}

// The variable's text is itself run as a directive.
void draw_from_variable(int field) {
  std::string directive = var_text(record_var(field));
  panel_directive(directive);
}

}  // namespace

const FieldKind kKindEmpty{.plain = true};
const FieldKind kKindKeyName{.discarded = true, .draw = draw_key_name, .plain = true};
const FieldKind kKindReverse{.draw = draw_reverse, .plain = true};
const FieldKind kKindMoreItems{.discarded = true, .draw = draw_more_items, .plain = true};
const FieldKind kKindColumnBack{.discarded = true, .draw = draw_column_back, .plain = true};
const FieldKind kKindColumn{.discarded = true, .draw = draw_column, .plain = true};
const FieldKind kKindLabel{.discarded = true, .draw = draw_label, .plain = true};
const FieldKind kKindSymbols{.draw = draw_symbols, .plain = true};
const FieldKind kKindFixedResult{.plain = true, .store = store_fixed_result};
const FieldKind kKindConstText{.var = VarKind::Text, .draw = draw_constant, .plain = true, .store = store_constant_text};
const FieldKind kKindConstLong{.var = VarKind::Int32, .draw = draw_constant, .plain = true, .store = store_number};
const FieldKind kKindConstInt{.var = VarKind::Int16, .draw = draw_constant, .plain = true, .store = store_number};
const FieldKind kKindFromVariable{.var = VarKind::Text, .draw = draw_from_variable, .plain = true};

}  // namespace zq
