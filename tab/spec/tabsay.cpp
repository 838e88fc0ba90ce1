// The table modules' messages and dialogs.
#include "tab/spec/tabsay.h"

#include <deque>

#include "runtime/strings/vstore.h"
#include "shell/core/forms.h"
#include "shell/panels/panel_calls.h"
#include "shell/screen/open_window.h"

namespace zq {

namespace {

// Shows the table modules' messages, questions, progress and dialogs on the screen, or without one
// through reports and standard input. An installed hook takes a call over before any of that.
// Message values pass through Values, which converts them to the kinds the panel declares. The
// progress window and the note switch are shared state that lasts between calls until it is reset.
TabHooks g_hooks;
int g_progress = -1;  // the progress window, -1 none
bool g_note_printing = false;

constexpr int kMsgProgressWindow = 5640;
constexpr int kMsgLimitNames = 117;

// The values of a message as the variables of its panel, in the kinds the
// declaration gives.
class Values {
 public:
  // The panel's vars string gives the kind of each value by place; past its end the argument's own
  // kind decides. With "si", a first argument of 12 is passed as the text "12" and a second as a
  // 16-bit number.
  Values(const PanelCall& call, std::initializer_list<TabArg> args) {
    const char* kinds = call.vars ? call.vars : "";
    size_t k = 0;
    for (const TabArg& a : args) {
      char kind = kinds[k] ? kinds[k] : (a.kind == TabArg::kText ? 's' : a.kind == TabArg::kReal ? 'f' : 'l');
      ++k;
      if (kind == 's') {
        texts_.emplace_back(CatSource(vec_copy(a.kind == TabArg::kText ? a.text : std::to_string(a.number))));
        vars_.emplace_back(texts_.back());
      } else if (kind == 'i') {
        shorts_.push_back(static_cast<int16_t>(a.number));
        vars_.emplace_back(shorts_.back());
      } else if (kind == 'f') {
        reals_.push_back(a.kind == TabArg::kReal ? a.real : static_cast<double>(a.number));
        vars_.emplace_back(reals_.back());
      } else {
        longs_.push_back(static_cast<int32_t>(a.number));
        vars_.emplace_back(longs_.back());
      }
    }
  }
  template <class F>
  int run(F show) const {
    // PanelVars is built from a braced list, whose length is fixed in the source, hence one case
    // per count.
    const std::vector<PanelVar>& v = vars_;
    switch (v.size()) {
      case 0: return show(PanelVars{});
      case 1: return show(PanelVars{v[0]});
      case 2: return show(PanelVars{v[0], v[1]});
      case 3: return show(PanelVars{v[0], v[1], v[2]});
      case 4: return show(PanelVars{v[0], v[1], v[2], v[3]});
      case 5: return show(PanelVars{v[0], v[1], v[2], v[3], v[4]});
      default: return show(PanelVars{v[0], v[1], v[2], v[3], v[4], v[5]});
    }
  }

 private:
  // Deques, because appending to one does not move the elements already there, so a PanelVar made
  // from an earlier value keeps a valid source.
  std::deque<StrVar> texts_;
  std::deque<int16_t> shorts_;
  std::deque<int32_t> longs_;
  std::deque<double> reals_;
  std::vector<PanelVar> vars_;
};

}  // namespace

TabHooks& tab_hooks() { return g_hooks; }
void tab_hooks_reset() {
  g_hooks = {};
  g_progress = -1;
  g_note_printing = false;
}

int tab_say(const PanelCall& call, std::initializer_list<TabArg> args) {
  if (g_hooks.answer) return g_hooks.answer(call.msg, std::vector<TabArg>(args));
  Values values(call, args);
  return values.run([&](PanelVars v) { return ui_screen() ? form_window(call, v) : form_report(call, v); });
}

// Any result but a cancel counts as yes. Without a screen nobody can answer, so the message is
// reported and otherwise is returned.
bool tab_ask(const PanelCall& call, std::initializer_list<TabArg> args, bool otherwise) {
  if (g_hooks.answer) return g_hooks.answer(call.msg, std::vector<TabArg>(args)) != kPanelCancelled;
  Values values(call, args);
  if (!ui_screen()) {
    values.run([&](PanelVars v) { return form_report(call, v); });
    return otherwise;
  }
  return values.run([&](PanelVars v) { return form_window(call, v); }) != kPanelCancelled;
}

void tab_note(const PanelCall& call, std::initializer_list<TabArg> args) {
  if (g_hooks.answer) {
    g_hooks.answer(call.msg, std::vector<TabArg>(args));
    return;
  }
  // The hook above gets every note; without a hook, notes are dropped unless printing was switched
  // on.
  if (!g_note_printing) return;
  Values values(call, args);
  values.run([&](PanelVars v) { return prompt(1, call, v); });
}

void tab_note_printing(bool on) { g_note_printing = on; }

void tab_limit_box(int setting) { tab_say(kPanelTabLimit, {msg_line(kMsgLimitNames, setting - 260), setting}); }

void tab_progress(const PanelCall& call, std::initializer_list<TabArg> args) {
  if (g_hooks.answer) {
    g_hooks.answer(call.msg, std::vector<TabArg>(args));
    return;
  }
  if (!ui_screen()) return;
  // The window is opened at the first progress message and used again by later ones; if it cannot
  // be opened, the message is dropped.
  if (g_progress < 1) g_progress = form_window_open(kMsgProgressWindow);
  if (g_progress < 1) return;
  // Another window may have become current since the last message, so this one is selected before
  // it is cleared and written.
  windows_state().current = g_progress;
  window_cls();
  Values values(call, args);
  values.run([&](PanelVars v) { return prompt(kPanelScreen | kPanelNonInteractive, call, v); });
}

// Forgetting the number lets the next tab_progress open a new window.
void tab_progress_end() {
  OpenWindow w(g_progress);
  g_progress = -1;
}

// Ended input (-1) also counts as true here, so the caller goes on with the values it offered;
// only a cancel gives false.
bool tab_dialog(const PanelCall& call, std::vector<std::string>& values) { return tab_dialog_ended(call, values) != 0; }

// Returns 1 when the dialog is completed, 0 when it is cancelled and -1 when standard input has
// ended.
int tab_dialog_ended(const PanelCall& call, std::vector<std::string>& values) {
  if (g_hooks.dialog) return g_hooks.dialog(call.msg, values) ? 1 : 0;
  std::deque<StrVar> vars;
  for (const std::string& s : values) vars.emplace_back(CatSource(vec_copy(s)));
  std::vector<PanelVar> v;
  // Made in a second pass, once vars is complete; the entered texts are read back from vars
  // afterwards.
  for (StrVar& s : vars) v.emplace_back(s);
  // With a screen the dialog is a form; without one its fields are lines of
  // the standard input, and when that has ended the offered values stand.
  auto show = [&](PanelVars pv) { return ui_screen() ? form_window(call, pv) : form_or_input_end(call, pv); };
  int r = 0;
  switch (v.size()) {
    case 1: r = show({v[0]}); break;
    case 2: r = show({v[0], v[1]}); break;
    case 3: r = show({v[0], v[1], v[2]}); break;
    case 4: r = show({v[0], v[1], v[2], v[3]}); break;
    case 5: r = show({v[0], v[1], v[2], v[3], v[4]}); break;
    case 6: r = show({v[0], v[1], v[2], v[3], v[4], v[5]}); break;
    case 7: r = show({v[0], v[1], v[2], v[3], v[4], v[5], v[6]}); break;
    case 8: r = show({v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]}); break;
    case 9: r = show({v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]}); break;
    case 10: r = show({v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]}); break;
    case 11: r = show({v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10]}); break;
    default: r = show({v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11]}); break;
  }
  if (r == kFormInputEnded) return -1;
  if (r == kPanelCancelled) return 0;
  // Reached only when the dialog was completed, so a cancel or ended input leaves the caller's
  // values untouched.
  for (size_t i = 0; i < values.size() && i < vars.size(); ++i) values[i] = std::string(vars[i].view());
  return 1;
}

}  // namespace zq
