// "D": values of the caller's variables and a few panel actions, one letter
// each, read from left to right.
#include <cstdio>
#include <ctime>
#include <string>

#include "runtime/core/rtconfig.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/dates.h"
#include "runtime/strings/convert.h"
#include "runtime/strings/vstr.h"
#include "shell/input/eventloop.h"
#include "shell/panels/directive.h"
#include "shell/panels/kinds.h"
#include "shell/screen/window.h"

namespace zq {

namespace {

PanelFrame& F() { return panels_state().frame; }

std::string decimal(long long v) { return std::to_string(v); }

// A number as PRINT shows it (a blank or the sign in front), a blank after.
std::string printed(char letter, NumberArg v) {
  std::string text;
  number_display(letter, v, text);
  return text + " ";
}

// The station's date and time of day (with the file server's offset), as
// the dates layer writes them: "hh:mm:ss dd/mm/yy " in the date order.
std::string today() { return time_text(time_now()).substr(9, 8); }

std::string time_of_day() { return time_text(time_now()).substr(0, 8); }

std::string current_name(char which) {
  auto hook = panels_state().hooks.current_name;
  return hook ? vec_take(hook(which)) : std::string();
}

int16_t int16_of(const PanelVar* v) { return static_cast<int16_t>(var_real(v)); }

void screen_char(uint8_t c) {
  char ch = static_cast<char>(c);
  panel_screen({&ch, 1});
}

void colours(int pair) {
  const int16_t* c = F().colours;
  color(c[pair], c[pair + 1]);
}

// One letter of the directive at i: the value letters take the next
// variable of their kind, the others act on the panel.
void display_letter(int field, std::string_view d, size_t i) {
  char c = d[i];
  std::string_view rest = d.substr(i + 1);
  switch (c) {
    case 'S': {
      const PanelVar* v = panel_take_var(field, VarKind::Text);
      std::string text = var_text(v);
      if (!rest.empty() && rest[0] == '<') text = vec_take(vstr_left_display(vec_copy(text), leading_number(rest.substr(1))));
      panel_print(text);
      break;
    }
    case 'I': panel_print(printed('I', int16_of(panel_take_var(field, VarKind::Int16)))); break;
    case 'i': panel_print(decimal(int16_of(panel_take_var(field, VarKind::Int16)))); break;
    case 'U': panel_print(printed('U', static_cast<uint16_t>(int16_of(panel_take_var(field, VarKind::Int16))))); break;
    case 'u': panel_print(decimal(static_cast<uint16_t>(int16_of(panel_take_var(field, VarKind::Int16))))); break;
    case 'l': {
      const PanelVar* v = panel_take_var(field, VarKind::Int32);
      panel_print(decimal(static_cast<int32_t>(var_real(v))));
      break;
    }
    case 'F': {
      const PanelVar* v = panel_take_var(field, VarKind::Real);
      panel_print(printed('D', var_real(v)));
      break;
    }
    case 'T': {
      const PanelVar* v = panel_take_var(field, VarKind::Int32);
      int width = leading_number(rest);
      int slot = time_slot_add(static_cast<int32_t>(var_real(v)), width);
      var_store_number(v, std::to_string(slot));
      if (slot < kTimeSlots) locate(window_cursor_row(), window_col_rel() + width);
      break;
    }
    case 'b': panel_take_var(field, VarKind::None); break;
    case 'c': screen_char(int16_of(panel_take_var(field, VarKind::Int16)) ? panels_state().chars.check_mark : ' '); break;
    case 'B': alarm_beep(); break;
    case 'C': window_cls(); break;
    case 'G': case 'J': panel_print(current_name(c)); break;
    case 'H': colours(4); break;
    case 'h': colours(2); break;
    case 'L': clear_row_tail(); break;
    case 'N': case 'W':
      colours(0);
      window_get_colors(F().colours);
      break;
    case 'R': panel_reverse(!F().reverse); break;
    case 'd': panel_print(today()); break;
    case 't': panel_print(time_of_day()); break;
    case 'V': F().work_start = F().work_end = leading_number(rest); break;
    case 'v': F().work_end = leading_number(rest); break;
    default: break;
  }
}

void draw_display(int field) {
  std::string d(record_directive(field));
  for (size_t i = 1; i < d.size(); ++i) display_letter(field, d, i);
  FieldRecord& r = panel_record(field);
  r.count = r.args;
}

// The kinds of the values of a "D" directive: '*' takes any kind.
std::string display_vars(std::string_view d) {
  std::string kinds;
  for (size_t i = 1; i < d.size(); ++i) {
    switch (d[i]) {
      case 'S': kinds += 's'; break;
      case 'I': case 'U': case 'c': case 'i': case 'u': kinds += 'i'; break;
      case 'F': kinds += 'f'; break;
      case 'T': case 'l': kinds += 'l'; break;
      case 'b': kinds += '*'; break;
      default: break;
    }
  }
  return kinds;
}

}  // namespace

const FieldKind kKindDisplay{.vars = display_vars, .draw = draw_display, .plain = true};

}  // namespace zq
