// The table modules' messages and dialogs.
#include "tab/spec/tabsay.h"

#include <deque>

#include "runtime/strings/vstore.h"
#include "shell/core/forms.h"

namespace zq {

namespace {

TabHooks g_hooks;

}  // namespace

TabHooks& tab_hooks() { return g_hooks; }
void tab_hooks_reset() { g_hooks = {}; }

int tab_say(const PanelCall& call, std::initializer_list<TabArg> args) {
  if (g_hooks.answer) return g_hooks.answer(call.msg, std::vector<TabArg>(args));
  MessageValues values(call, std::vector<TabArg>(args));
  return values.run([&](PanelVars v) { return ui_screen() ? form_window(call, v) : form_report(call, v); });
}

bool tab_ask(const PanelCall& call, std::initializer_list<TabArg> args, bool otherwise) {
  if (g_hooks.answer) return g_hooks.answer(call.msg, std::vector<TabArg>(args)) != kPanelCancelled;
  if (!ui_screen()) {
    MessageValues values(call, std::vector<TabArg>(args));
    values.run([&](PanelVars v) { return form_report(call, v); });
    return otherwise;
  }
  MessageValues values(call, std::vector<TabArg>(args));
  return values.run([&](PanelVars v) { return form_window(call, v); }) != kPanelCancelled;
}

bool tab_dialog(const PanelCall& call, std::vector<std::string>& values) {
  if (g_hooks.dialog) return g_hooks.dialog(call.msg, values);
  if (!ui_screen()) return true;
  std::deque<StrVar> vars;
  for (const std::string& s : values) vars.emplace_back(CatSource(vec_copy(s)));
  int r = 0;
  switch (vars.size()) {
    case 1: r = form_window(call, {vars[0]}); break;
    case 2: r = form_window(call, {vars[0], vars[1]}); break;
    case 3: r = form_window(call, {vars[0], vars[1], vars[2]}); break;
    case 4: r = form_window(call, {vars[0], vars[1], vars[2], vars[3]}); break;
    default: r = form_window(call, {vars[0], vars[1], vars[2], vars[3], vars[4]}); break;
  }
  if (r == kPanelCancelled) return false;
  for (size_t i = 0; i < values.size() && i < vars.size(); ++i) values[i] = std::string(vars[i].view());
  return true;
}

}  // namespace zq
