#include "shell/core/forms.h"

#include <algorithm>
#include <cstdlib>

#include "runtime/core/errors.h"
#include "runtime/platform/timers.h"
#include "runtime/strings/nocase.h"
#include "shell/core/forms_plain.h"
#include "shell/core/msg_fill.h"
#include "shell/core/textlines.h"
#include "shell/input/eventloop.h"
#include "shell/input/keycodes.h"
#include "shell/input/listbox.h"
#include "shell/input/session.h"
#include "shell/panels/engine.h"
#include "shell/panels/picklist.h"
#include "shell/screen/open_window.h"
#include "shell/screen/window.h"

namespace zq {

namespace {

constexpr int kShellColours = 3;  // the colour set of the shell's windows
constexpr int kMsgWindowHeading = 275;  // "Message", the heading of message windows

// Without a screen the declared kinds are held to as the engine holds them.
void check_declared(const PanelCall& call, PanelVars vars) {
  std::string passed;
  for (const PanelVar& v : vars) passed += var_kind_letter(v.kind);
  if (passed != call.vars) fatal_error(kErrPanelCallKinds, call.msg, call.caller, call.vars, passed);  // declared and passed differ
}

// An answer that the standard input can no longer give ends the run.
int answered(int result, const std::string& asked) {
  if (result == kFormInputEnded) fatal_error(kErrInputEnded, asked);
  return result;
}

StringVector line_of(int index, const void* items) {
  return vec_borrow((*static_cast<const std::vector<std::string>*>(items))[static_cast<size_t>(index)]);
}

}  // namespace

std::string msg_line(int n, int k) {
  std::vector<std::string> lines = split_lines(panel_message(n));
  size_t at = static_cast<size_t>(std::max(k, 0));
  return at < lines.size() ? lines[at] : std::string();
}

std::string msg_fill(int msg, std::initializer_list<std::string> args) {
  std::string t = msg_line(msg, 0), out;
  std::vector<std::string> a(args);
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '%' && i + 1 < t.size() && t[i + 1] >= '1' && t[i + 1] <= '9') {
      size_t k = static_cast<size_t>(t[i + 1] - '1');
      if (k < a.size()) out += a[k];
      ++i;
      continue;
    }
    out += t[i];
  }
  return out;
}

int msg_choice_index(std::string_view word, int msg) {
  std::vector<std::string> lines = split_lines(panel_message(msg));
  for (size_t i = 0; i < lines.size(); ++i)
    if (equal_nocase(lines[i], word)) return static_cast<int>(i) + 1;
  return 0;
}

bool ui_screen() { return screen_running(); }

int ui_key() { return ui_screen() ? get_key(1) : plain_key(); }

int form_or_input_end(const PanelCall& call, PanelVars vars) {
  if (ui_screen()) return prompt(kPanelScreen, call, vars);
  check_declared(call, vars);
  std::string asked;
  return plain_form(call.msg, vars, kPlainAskAll, &asked);
}

int form(const PanelCall& call, PanelVars vars) {
  if (ui_screen()) return prompt(kPanelScreen, call, vars);
  check_declared(call, vars);
  std::string asked;
  return answered(plain_form(call.msg, vars, kPlainAskAll, &asked), asked);
}

int form_window(const PanelCall& call, PanelVars vars) {
  if (ui_screen()) return prompt_window(call, vars);
  check_declared(call, vars);
  std::string asked;
  return answered(plain_form(call.msg, vars, kPlainAskButtons, &asked), asked);
}

int form_report(const PanelCall& call, PanelVars vars) {
  if (ui_screen()) return prompt(kPanelScreen, call, vars);
  check_declared(call, vars);
  std::string asked;
  return answered(plain_form(call.msg, vars, kPlainPrintOnly, &asked), asked);
}

void form_then_key(const PanelCall& call, PanelVars vars) {
  form(call, vars);
  if (ui_screen()) get_key(1);
}

int form_window_open(int msg) {
  if (ui_screen()) return panel_message_window(msg, {}, kShellColours);
  plain_window_title(msg);
  return -1;
}

int form_message_open(int) {
  if (!ui_screen()) return -1;
  return panel_message_window(kMsgWindowHeading);
}

int form_dialog_open(int title) {
  if (!ui_screen()) return -1;
  return window_open(10, 5, 15, 75, kWinSingle, kShellColours, title ? vec_copy(panel_message(title)) : 0);
}

void form_window_close(int window) { OpenWindow(window).close(); }

namespace {

// A list filled anew and drawn again by a timer, which the key reader
// fires while it waits for a key; set again after each refresh, removed
// when the list ends.
struct ListRefresh {
  const FormListPlace* place = nullptr;
  const std::vector<std::string>* lines = nullptr;
  ListWindow* l = nullptr;
  uint32_t timer = 0;
  ~ListRefresh() {
    if (timer) timer_remove(timer);
  }
};

void list_refresh_fired(void* data) {
  ListRefresh& r = *static_cast<ListRefresh*>(data);
  r.place->refresh(r.place->refresh_data);
  r.l->count = static_cast<int>(r.lines->size());
  r.l->current = std::clamp(r.l->current, 0, std::max(r.l->count - 1, 0));
  list_window_draw(*r.l);
  r.timer = timer_add(-std::max(r.place->refresh_seconds, 1), data, list_refresh_fired);
}

}  // namespace

int form_list(const FormListPlace& place, const std::vector<std::string>& lines, int* selected,
              std::initializer_list<int> pass) {
  if (!ui_screen()) return answered(plain_list(lines, selected, pass), "the number of a line of the list");
  ListWindow l;
  l.text = line_of;
  l.items = &lines;
  l.count = static_cast<int>(lines.size());
  l.current = std::clamp(*selected, 0, std::max(l.count - 1, 0));
  list_window_init(l, place.first_row, place.first_col, place.rows_below, place.right, 1);
  if (place.keys && l.last_row + 2 < window_height(l.window)) {
    locate(l.last_row + 2, 0);
    prompt(kPanelScreen, *place.keys);
  }
  list_window_keys(0, l);
  ListRefresh refresh{&place, &lines, &l, 0};
  if (place.refresh) refresh.timer = timer_add(-std::max(place.refresh_seconds, 1), &refresh, list_refresh_fired);
  int result = 0;
  for (;;) {
    int k = get_key_list(0, l);
    if (k < 0 || k == kKeyEsc || k == kKeyCancel) break;
    if ((k == kKeyEnter || k == kKeyAccept) && l.count > 0) {
      result = kKeyEnter;
      break;
    }
    if (std::find(pass.begin(), pass.end(), k) != pass.end()) {
      result = k;
      break;
    }
    list_window_keys(k, l);
  }
  *selected = l.current;
  if (refresh.timer) timer_remove(refresh.timer);
  refresh.timer = 0;
  list_window_free(l);
  return result;
}

int form_pick(const std::vector<std::string>& lines, int* selected, int flags) {
  if (!ui_screen()) {
    int r = (flags & kPickDelete) ? plain_list(lines, selected, {kKeyDel}) : plain_list(lines, selected, {});
    return answered(r, "the number of a line of the list");
  }
  PickList l;
  l.count = static_cast<int>(lines.size()) + 1;
  l.start = std::clamp(*selected, 0, std::max(l.count - 2, 0)) + 1;
  l.flags = flags;
  l.strings = &lines;
  int r = list_search(l);
  if (r == 0) return 0;
  *selected = std::abs(r) - 1;
  return r < 0 ? kKeyDel : kKeyEnter;
}

}  // namespace zq
