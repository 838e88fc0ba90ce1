// What the table modules tell the user: each message a panel of the panel
// catalogue, shown in a message window with a screen, printed without one
// (a question is then answered as nobody there would: go on), or handed to
// the tests' hook.
#pragma once

#include <initializer_list>
#include <vector>

#include "shell/editor/edmessages.h"

namespace zq {

using TabArg = EditMsgArg;

struct TabHooks {
  // Takes every message instead of the screen: its number and values; the
  // answer as a panel's (-1 go on or yes, 0 stop or no).
  int (*answer)(int msg, const std::vector<TabArg>& args) = nullptr;
  // The dialogs of the drivers: the values the user typed, filled in order
  // (the tests' stand-in for a person at the screen); false cancels.
  bool (*dialog)(int msg, std::vector<std::string>& values) = nullptr;
  // Called once per case read, with the case number (the break key's test
  // hook: true stops the run as a key press would).
  bool (*break_key)(long case_number) = nullptr;
};
TabHooks& tab_hooks();
void tab_hooks_reset();

// Shows a message; the answer as a panel's.
int tab_say(const PanelCall& call, std::initializer_list<TabArg> args = {});
// Asks a question: true for yes; without a person, `otherwise`.
bool tab_ask(const PanelCall& call, std::initializer_list<TabArg> args, bool otherwise);
// A dialog of text fields: the values are shown as offered and come back
// as typed; false when cancelled. Without a person the offered values are
// taken as they stand.
bool tab_dialog(const PanelCall& call, std::vector<std::string>& values);

}  // namespace zq
