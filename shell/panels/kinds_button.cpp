// Exit buttons ("E"): pressing one ends the panel with the button's number
// ("|R" + n in item 0), or its ordinal among the panel's buttons.
#include <cctype>
#include <string>

#include "runtime/strings/vstr.h"
#include "shell/input/eventloop.h"
#include "shell/input/keycodes.h"
#include "shell/panels/directive.h"
#include "shell/panels/kinds.h"

namespace zq {

namespace {

std::string_view button_label(int field) { return item_label(item_text(definition_directive(field), 0)); }

bool is_button(int i) { return record_kind(i) == 'E' && panel_record(i).count >= 0; }

// The next button, after this one and wrapping once, whose label begins with
// the character (ignoring case), else whose item 0 holds "|R" and the
// character; -1 when none.
int button_by_letter(int field, int key) {
  int n = panel_record_count();
  unsigned char want = cp437_upper(static_cast<unsigned char>(key));
  for (int k = 1; k <= n; ++k) {
    int j = (field + k) % n;
    std::string_view label = button_label(j);
    char initial = label_initial(label);
    if (is_button(j) && initial && cp437_upper(static_cast<unsigned char>(initial)) == want) return j;
  }
  std::string code = "|R" + std::string(1, static_cast<char>(key));
  for (int k = 1; k <= n; ++k) {
    int j = (field + k) % n;
    if (is_button(j) && item_text(definition_directive(j), 0).find(code) != std::string_view::npos) return j;
  }
  return -1;
}

constexpr int kStay = -0x40000000;  // no code yet: read the next key

int button_key(int field, int key) {
  switch (key) {
    case kKeyEnter: case kKeyAccept: return kRunStop;
    case kKeyMouse: return field_hit(field) ? kRunStop : kRunClick;
    case kKeySpace: case kKeyUp: case kKeyLeft: case kKeyRight: case kKeyDown: case kKeyCancel: case kKeyFirst: case kKeyLast: case kKeyPrevious:
    case kKeyNext: case kKeyFindField: case kKeyLanguage:
      return field_exit_code(key);
    default: break;
  }
  if (key > kKeySpace && key <= 255) {
    int to = button_by_letter(field, key);
    if (to >= 0) return ~to;
    alarm_beep();
  }
  return kStay;
}

int button_field(int field, bool by_mouse) {
  field_colour(field, 4, 0);
  int code = button_key(field, by_mouse ? kKeyMouse : panel_key(0));
  while (code == kStay) code = button_key(field, panel_key(0));
  field_colour(field, 2, 0);
  return code;
}

void draw_button(int field) {
  std::string label(button_label(field));
  while (!label.empty() && label.back() == ' ') label.pop_back();
  record_set_directive(field, std::string(record_directive(field)) + "|?" + label);
  place_items(field);
  if (!record_is_definition(field)) panel_record(field).flags |= kFieldInput;
}

// The button the panel stopped on gives the result: its "|R" number, or its
// ordinal; only the first match counts, and none after a fixed result.
void store_button(PanelStore& s) {
  if (s.fixed || s.stopped != s.field) return;
  int ordinal = 0;
  for (int i = 0; i < s.field; ++i) ordinal += is_button(i);
  s.result = modifier_number(item_text(definition_directive(s.field), 0), 'R', ordinal);
  s.fixed = true;
}

}  // namespace

const FieldKind kKindButton{.var = VarKind::None, .draw = draw_button, .run = button_field, .clickable = true,
                            .store = store_button};

}  // namespace zq
