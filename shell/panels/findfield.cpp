// The find-field command: the user types a field's label (and, after ":",
// a value for it); the first field whose search name matches becomes current.
#include <string>

#include "runtime/strings/vstr.h"
#include "shell/input/eventloop.h"
#include "shell/panels/engine.h"
#include "shell/panels/field_kind.h"
#include "shell/panels/panel_calls.h"
#include "shell/panels/runloop.h"
#include "shell/screen/open_window.h"
#include "shell/screen/window.h"

namespace zq {

namespace {

constexpr int kMsgFindWindow = 261;

int find_record(std::string_view needle) {
  // The needle may stand anywhere in the directive, so the start of a label is enough: "|?na"
  // finds "|?Name". The lowest index wins.
  for (int i = 0; i < panel_record_count(); ++i)
    if (vstr_instr_nocase(1, vec_borrow(record_directive(i)), vec_borrow(needle)) > 0) return i;
  return -1;
}

}  // namespace

void find_field(int* field) {
  PanelsState& s = panels_state();
  // The prompt below runs a panel of its own, and this flag keeps the command from starting again
  // inside it.
  if (s.find_active) return;
  s.find_active = true;
  StrVar typed;
  OpenWindow w(panel_message_window(kMsgFindWindow));
  int r = prompt(kPanelScreen, kPanelFindField, {typed});
  w.close();
  s.find_active = false;
  std::string text(typed.view());
  if (r == kPanelCancelled || text.empty()) return;
  size_t colon = text.find(':');
  std::string name = text.substr(0, colon);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  // "Name :x" is cut at the colon and loses its trailing blanks, so the search is for "|?Name".
  int found = find_record("|?" + name);
  if (found < 0) {
    alarm_beep();
    return;
  }
  *field = found;
  if (colon == std::string::npos) return;
  // Blanks after the colon stay: "Age: 5" gives " 5".
  std::string value = text.substr(colon + 1);
  const FieldKind* kind = record_field_kind(found);
  if (kind && kind->find_set) kind->find_set(found, value);
  else record_set_value(found, value);
}

}  // namespace zq
