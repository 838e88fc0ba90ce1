// The messages of the edit-buffer layer: what it tells the user (broken
// links, a file open elsewhere, a work file left behind) and the questions
// it asks, each a panel of the panel catalogue shown in a message window.
//
// Without a screen the panels are printed and every question is answered
// with its safe answer (no retry, nothing rebuilt, nothing replaced), so a
// run without a terminal never waits or loops. Tests answer through the
// hook instead.
#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "shell/panels/panel.h"

namespace zq {

// One value a message shows: a text or a number.
struct EditMsgArg {
  bool is_text = false;
  std::string text;
  long number = 0;
  EditMsgArg(std::string_view s) : is_text(true), text(s) {}
  EditMsgArg(const char* s) : is_text(true), text(s) {}
  EditMsgArg(const std::string& s) : is_text(true), text(s) {}
  EditMsgArg(long n) : number(n) {}
  EditMsgArg(int n) : number(n) {}
  EditMsgArg(unsigned n) : number(static_cast<long>(n)) {}
};

// The values of a message as the panel's variables, in the kinds its
// declaration gives (a text, a 16-bit or a 32-bit number; at most four).
class MessageValues {
 public:
  MessageValues(const PanelCall& call, const std::vector<EditMsgArg>& args);
  // The panel through a show routine that takes the variables.
  template <class F>
  int run(F show) const {
    switch (vars_.size()) {
      case 0: return show(PanelVars{});
      case 1: return show(PanelVars{vars_[0]});
      case 2: return show(PanelVars{vars_[0], vars_[1]});
      case 3: return show(PanelVars{vars_[0], vars_[1], vars_[2]});
      default: return show(PanelVars{vars_[0], vars_[1], vars_[2], vars_[3]});
    }
  }

 private:
  std::deque<StrVar> texts_;
  std::deque<int16_t> shorts_;
  std::deque<int32_t> longs_;
  std::vector<PanelVar> vars_;
};

struct EditMessagesState {
  // Replaces the panel (tests, tools): the message number and its values;
  // the answer as a panel's (-1 yes or OK, 0 no or cancelled).
  int (*answer)(int msg, const std::vector<EditMsgArg>& args) = nullptr;
  // Progress is shown only with a screen (or through this hook).
  void (*progress)(int msg, long value) = nullptr;
};
EditMessagesState& edit_messages_state();
void edit_messages_reset();

// Shows a message with its OK button.
void edit_tell(const PanelCall& call, std::initializer_list<EditMsgArg> args = {});
// Asks a yes-or-no question: true for yes. Without a screen (and no hook)
// the answer is safe_answer.
bool edit_ask(const PanelCall& call, std::initializer_list<EditMsgArg> args, bool safe_answer);

// The "working" window of long steps and the progress shown in it; both do
// nothing without a screen.
int edit_working_open();
void edit_working_close(int window);
void edit_progress(const PanelCall& call, long value);
// The progress of a copy: a bar of 25 cells (done cells filled) and the
// share done in per cent.
void edit_copy_progress(int share_of_25);

}  // namespace zq
