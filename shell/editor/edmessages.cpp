// Messages and questions of the edit-buffer layer, through the shell's forms.
#include "shell/editor/edmessages.h"

#include <deque>

#include "shell/core/forms.h"
#include "shell/panels/panel_calls.h"

namespace zq {

namespace {

// Shared by the functions below: a set answer or progress hook is tried before the screen, and
// gets the message number and values in place of a panel.
EditMessagesState g_messages;

constexpr int kMsgWorking = 273;

// The panel with the caller's values in a message window.
int show(const PanelCall& call, const std::vector<EditMsgArg>& args) {
  return MessageValues(call, args).run([&](PanelVars v) { return form_window(call, v); });
}

}  // namespace

// Turns at most four arguments into panel variables; later ones are ignored. Each value is stored
// in a member first, and its variable is built from that stored element.
MessageValues::MessageValues(const PanelCall& call, const std::vector<EditMsgArg>& args) {
  for (size_t k = 0; k < args.size() && k < 4; ++k) {
    // A position with no kind counts as text, so the number 12 is passed as "12".
    char kind = call.vars[k] ? call.vars[k] : 's';
    const EditMsgArg& a = args[k];
    if (kind == 's') {
      texts_.emplace_back(vec_copy(a.is_text ? a.text : std::to_string(a.number)));
      vars_.emplace_back(texts_.back());
    } else if (kind == 'i') {
      // Numeric kinds read the number even if the argument is text, and an 'i' value must fit 16
      // bits.
      shorts_.push_back(static_cast<int16_t>(a.number));
      vars_.emplace_back(shorts_.back());
    } else {
      longs_.push_back(static_cast<int32_t>(a.number));
      vars_.emplace_back(longs_.back());
    }
  }
}

EditMessagesState& edit_messages_state() { return g_messages; }
void edit_messages_reset() { g_messages = EditMessagesState{}; }

void edit_tell(const PanelCall& call, std::initializer_list<EditMsgArg> args) {
  std::vector<EditMsgArg> v(args);
  if (g_messages.answer) {
    g_messages.answer(call.msg, v);
    return;
  }
  show(call, v);
}

// The hook decides first. With no screen the panel call is still made, but its result is dropped
// and safe_answer returned; otherwise anything but a cancel means yes.
bool edit_ask(const PanelCall& call, std::initializer_list<EditMsgArg> args, bool safe_answer) {
  std::vector<EditMsgArg> v(args);
  if (g_messages.answer) return g_messages.answer(call.msg, v) != kPanelCancelled;
  if (!ui_screen()) {
    show(call, v);
    return safe_answer;
  }
  return show(call, v) != kPanelCancelled;
}

// Returns -1 when no window was opened, which edit_working_close accepts and ignores.
int edit_working_open() {
  if (g_messages.progress || !ui_screen()) return -1;
  return form_window_open(kMsgWorking);
}

void edit_working_close(int window) {
  if (window >= 0) form_window_close(window);
}

void edit_progress(const PanelCall& call, long value) {
  if (g_messages.progress) {
    g_messages.progress(call.msg, value);
    return;
  }
  if (!ui_screen()) return;
  int32_t v = static_cast<int32_t>(value);
  form(call, {v});
}

// share counts filled cells and must lie in 0 to 25, each worth 4 percent: 10 gives 10 filled, 15
// empty and 40 percent.
void edit_copy_progress(int share) {
  if (g_messages.progress) {
    g_messages.progress(kPanelCopyProgress.msg, share * 4);
    return;
  }
  if (!ui_screen()) return;
  // The filled and the empty cells of the code page's bar characters.
  StrVar bar(vec_copy(std::string(static_cast<size_t>(share), '\xDB') + std::string(static_cast<size_t>(25 - share), '\xB0')));
  int16_t percent = static_cast<int16_t>(share * 4);
  form(kPanelCopyProgress, {bar, percent});
}

}  // namespace zq
