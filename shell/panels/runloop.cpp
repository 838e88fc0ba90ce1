// The run loop: from input field to input field, each handled by its kind,
// until a code ends the panel.
#include <string>

#include "runtime/strings/vstr.h"
#include "shell/input/keys.h"
#include "shell/panels/directive.h"
#include "shell/panels/field_kind.h"
#include "shell/panels/runloop.h"
#include "shell/screen/window.h"

namespace zq {

namespace {

PanelsState& S() { return panels_state(); }
PanelFrame& F() { return panels_state().frame; }

int row_of(int field) {
  ItemPos p;
  return item_position(field, 0, &p) ? p.row : -1;
}
int col_of(int field) {
  ItemPos p;
  return item_position(field, 0, &p) ? p.col : -1;
}

// Cursor down: the first field of the next row at or right of the current
// column, else the last field of that row. False when a wrap ends a raw run.
bool field_down(int* field) {
  int cur = *field, g = cur;
  bool wrapped = false;
  for (;;) {
    int n = field_next(g);
    if (n == cur) return true;  // no input field on another row
    wrapped |= n <= g;
    g = n;
    if (row_of(g) != row_of(cur)) break;
  }
  if (wrapped && F().raw) return false;
  for (int n = field_next(g); col_of(g) < col_of(cur) && n > g && row_of(n) == row_of(g); n = field_next(g)) g = n;
  *field = g;
  return true;
}

// Cursor up, the mirror: the last field of the row above at or left of the
// current column, else the first field of that row.
bool field_up(int* field) {
  int cur = *field, g = cur;
  bool wrapped = false;
  for (;;) {
    int n = field_prev(g);
    if (n == cur) return true;
    wrapped |= n >= g;
    g = n;
    if (row_of(g) != row_of(cur)) break;
  }
  if (wrapped && F().raw) return false;
  for (int n = field_prev(g); col_of(g) > col_of(cur) && n < g && row_of(n) == row_of(g); n = field_prev(g)) g = n;
  *field = g;
  return true;
}

// A click: the first record (not a definition) under the mouse, when its
// kind takes clicks.
void field_click(int* field) {
  for (int i = 0; i < panel_record_count(); ++i) {
    if (record_is_definition(i)) continue;
    const FieldKind* kind = record_field_kind(i);
    int hit = kind && kind->hit ? kind->hit(i) : field_hit(i);
    if (hit == 0) continue;
    if (kind && kind->clickable) {
      *field = i;
      S().by_mouse = true;
    }
    return;
  }
}

void set_help(int field, std::string_view entry) {
  std::string help(entry);
  std::string_view h = modifier_text(record_directive(field), 'H');
  help += h;
  cat_assign(&S().help_context, {vec_copy(help)});
}

void paint_fields() {
  for (int i = 0; i < panel_record_count(); ++i) {
    if (panel_record(i).count < 0) continue;
    const FieldKind* kind = record_field_kind(i);
    if (kind && kind->plain) continue;
    if (kind && kind->paint) kind->paint(i);
    else if (panel_record(i).count > 0) field_colour(i, 2, 0);
  }
}

// The field's handler; the code stays as it was for a record without one.
int enter_field(int field, int code) {
  if (panel_record(field).count < 0) return code;
  const FieldKind* kind = record_field_kind(field);
  if (!kind || !kind->run) return code;
  S().entry_code = code;
  return kind->run(field, S().by_mouse);
}

}  // namespace

int panel_run(int start) {
  PanelsState& s = S();
  PanelFrame& f = F();
  int saved_current = s.current_field;
  std::string entry_help(vec_view(s.help_context));
  int code = kRunNext, field = start;
  if (f.raw) {
    field = s.kept_field;
    if (field < 0) {
      code = -field;
      field = f.count - 1;
    }
  }
  if (field < 0 || field >= f.count) field = 0;
  paint_fields();
  bool end = false, language = false;
  while (!end) {
    s.current_field = field;
    if (!f.form_mode) set_help(field, entry_help);
    code = enter_field(field, code);
    if (f.work_end >= 0) work_string_set(f.work_end, std::to_string(field));
    if (record_group(field)) computed_fields_update();
    if (windows_state().replay_hold == kKeyHoldFields) {
      popup_close(kKeyHoldFields);
      code = field_exit_code(panel_key(0));
    }
    s.by_mouse = false;
    if (f.raw) s.kept_field = field;
    switch (code) {
      case kRunStop: case kRunFinish: end = true; break;
      case kRunCancel: end = true; break;
      case kRunNext: field = field_next(field); break;
      case kRunPrev: field = field_prev(field); break;
      case kRunAccept: {
        int n = field_next(field);
        if (n <= field) {
          code = f.raw ? kRunDown : kRunFinish;
          end = true;
        } else {
          field = n;
        }
        break;
      }
      case kRunFirst: field = 0; code = kRunNext; break;
      case kRunLast: field = f.count - 1; code = kRunPrev; break;
      case kRunDown: end = !field_down(&field); break;
      case kRunUp: end = !field_up(&field); break;
      case kRunClick: field_click(&field); break;
      case kRunFind: find_field(&field); code = kRunAccept; break;
      case kRunLanguage: end = language = true; break;
      default:
        if (code >= kKeyLogicalFirst) {
          code = -code;
          end = true;
        } else if (code < 0) {
          field = ~code;
          if (field >= f.count) end = true;
          else if (!record_is_input(field)) code = kRunNext;  // no handler there to answer
        }
        break;
    }
    if (end && (code == kRunStop || code == kRunCancel || code == kRunFinish)) exit_button_feedback(field, code);
  }
  computed_fields_update();
  popup_close(kKeyHoldFields);
  s.current_field = saved_current;
  cat_assign(&s.help_context, {vec_copy(entry_help)});
  if (language) return kLanguageSwitch;
  if (f.raw) return code;
  return code != 0 ? -code : field;
}

}  // namespace zq
