// Drawing a panel's text: lines, literal text and directives, the records
// they leave and the placement of field items.
#include <string>

#include "runtime/core/errors.h"
#include "shell/input/eventloop.h"
#include "shell/input/keycodes.h"
#include "shell/panels/directive.h"
#include "shell/panels/draw.h"
#include "shell/panels/field_kind.h"
#include "shell/screen/window.h"

namespace zq {

namespace {

PanelsState& S() { return panels_state(); }
PanelFrame& F() { return panels_state().frame; }

// The strings are freed before the reset, which would otherwise lose the only handles to them.
void clear_record(FieldRecord& r) {
  strfree({&r.directive, &r.value, &r.mask, &r.mask_rest});
  r = FieldRecord{};
}

// Nested panels share one record array, so the limit applies to base plus count. The index
// returned counts from this panel's base.
int new_record(std::string_view text) {
  PanelFrame& f = F();
  if (f.base + f.count > kPanelLastRecord) fatal_error(kErrOpenFormFields);  // more than 151 records
  FieldRecord& r = S().records[f.base + f.count];
  clear_record(r);
  cat_assign(&r.directive, {vec_copy(text)});
  r.first = static_cast<uint16_t>(f.pos_base + f.pos_count);
  return f.count++;
}

// Only the last record can go (the kinds that are dropped never add records).
void drop_last_record() {
  PanelFrame& f = F();
  if (f.count == 0) return;
  clear_record(S().records[f.base + --f.count]);
}

// "I" + key name opens a skipped block unless the key is bound to a real key.
void conditional(std::string_view d) {
  // An end met here closes a block that was drawn, so there is nothing to undo.
  if (d.size() >= 2 && d[1] == 'E') return;
  int code = key_code_of(d.substr(1));
  if (code == 0 || key_display_text(code).rfind("[K_", 0) == 0) F().skip_depth = 1;
}

// "=" + n becomes "=" + the index of the n-th definition, followed by the
// reference's items; "," after the number sets the tie-check flag.
void rewrite_reference(int field) {
  // With definitions at records 0 and 3, "=2;A;B" becomes "=3;A;B". Anything between the number
  // and the first ";" is dropped, and a number without an earlier definition gives "=?". The
  // directive is copied first because the record's own text is replaced at the end.
  std::string d(record_directive(field));
  int n = leading_number(std::string_view(d).substr(1));
  size_t digits = d.find_first_not_of("0123456789", 1);
  if (digits != std::string::npos && d[digits] == ',') F().tie_check = true;
  int target = -1;
  for (int i = 0, seen = 0; i < field && target < 0; ++i)
    if (has_modifier(record_directive(i), '=') && ++seen == n) target = i;
  std::string rewritten = target < 0 ? "=?" : "=" + std::to_string(target);
  rewritten += items_part(d);
  record_set_directive(field, rewritten);
}

void common_steps(int field) {
  FieldRecord& r = panel_record(field);
  std::string_view d = record_directive(field);
  int group = modifier_number(d, ':', 0);
  // The group, cut to 0 to 127, sits above bit 0: "|:3" gives flags 6. This overwrites all flags,
  // so it has to come before the kind's draw.
  r.flags = static_cast<uint8_t>((group & 0x7F) << 1);
  if (has_modifier(d, 'V')) record_set_value(field, work_string(modifier_number(d, 'V')));
  PanelFrame& f = F();
  if (!f.label.empty()) {
    // A waiting label goes to one record only, as it is cleared at once.
    record_set_directive(field, std::string(record_directive(field)) + "|?" + f.label);
    f.label.clear();
  }
}

}  // namespace

std::string key_display_text(int code) {
  auto text = key_names_state().keymap_key_text;
  return text ? vec_take(text(code)) : key_name_text(code);
}

int panel_directive(std::string_view d) {
  PanelFrame& f = F();
  char kind_letter = directive_kind(d);
  if (f.skip_depth > 0) {
    // While skipping, only conditionals count: a nested block takes the depth from 1 to 2, its end
    // back to 1, and the outer end to 0, where drawing resumes.
    if (kind_letter == 'I') f.skip_depth += d.size() >= 2 && d[1] == 'E' ? -1 : 1;
    return -1;
  }
  if (kind_letter == 'I') {
    conditional(d);
    return -1;
  }
  int field = new_record(d);
  // Rewriting keeps only the items, so it must precede common_steps, whose appended label would be
  // lost from a reference without items.
  if (kind_letter == '=' && d.size() > 1 && d[1] >= '0' && d[1] <= '9') rewrite_reference(field);
  common_steps(field);
  const FieldKind* kind = record_field_kind(field);
  if (!kind) return field;
  bool definition = record_is_definition(field);
  // The variable is taken before the kind draws. A definition takes none, which panel_check counts
  // the same way.
  if (kind->var != VarKind::None && !definition) panel_take_var(field, kind->var);
  if (kind->draw) kind->draw(field);
  // Clearing the flag after drawing keeps a definition from becoming the first input field.
  if (definition) panel_record(field).flags &= static_cast<uint8_t>(~kFieldInput);
  if (panel_record(field).flags & kFieldInput && f.first_input < 0) f.first_input = field;
  if (kind->discarded) {
    drop_last_record();
    return -1;
  }
  return field;
}

bool panel_redisplay() { return F().redisplay; }

void draw_line(std::string_view line) {
  PanelFrame& f = F();
  // A leading character 11 carries on at the cursor without a line break.
  if (!line.empty() && line[0] == 11) {
    line.remove_prefix(1);
  } else if (f.skip_depth == 0) {
    if (f.redisplay) clear_row_tail();
    panel_line_break();
  }
  size_t at = 0;
  while (at < line.size()) {
    size_t open = line.find('{', at);
    if (open == std::string_view::npos) break;
    if (f.skip_depth == 0) panel_print_words(line.substr(at, open - at));
    size_t close = line.find('}', open + 1);
    size_t length = close == std::string_view::npos ? std::string_view::npos : close - open - 1;
    at = close == std::string_view::npos ? line.size() : close + 1;
    // The kind's draw can see the rest of the line here; when rest_taken comes back set, that rest
    // is not drawn again.
    f.line_rest = line.substr(at);
    panel_directive(line.substr(open + 1, length));
    if (f.rest_taken) {
      f.rest_taken = false;
      return;
    }
  }
  if (f.skip_depth == 0 && at < line.size()) panel_print_words(line.substr(at));
}

void draw_text(std::string_view text) {
  PanelFrame& f = F();
  for (int i = 0; i < f.count; ++i) clear_record(S().records[f.base + i]);  // a drawing before
  // Starting again at the first variable lets a redraw hand out the same variables in the same
  // order.
  f.arg = 0;
  f.count = 0;
  f.pos_count = 0;
  f.first_input = -1;
  f.label.clear();
  f.skip_depth = 0;
  f.problem = VarProblem{};
  size_t at = 0;
  for (;;) {
    size_t end = text.find('\n', at);
    f.lines_after = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    f.lines_taken = 0;
    draw_line(text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
    // A directive may use up following lines. With lines_taken 2, end moves over two more line
    // feeds and drawing goes on with the third line after this one.
    for (; end != std::string_view::npos && f.lines_taken > 0; --f.lines_taken) end = text.find('\n', end + 1);
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  // The end position is noted before the computed fields are updated; store_results puts the
  // cursor back here.
  f.end_row = window_cursor_row();
  f.end_col = window_col_rel();
  computed_fields_update();
}

}  // namespace zq
