// What the table modules tell the user: each message a panel of the panel
// catalogue, shown in a message window with a screen, printed without one
// (a question is then answered as nobody there would: go on), or handed to
// the tests' hook.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "shell/panels/panel.h"

namespace zq {

// One value a message shows: a text, a number or a real (as the panel's
// declaration takes it: s, i or l, f).
struct TabArg {
  enum Kind { kText, kNumber, kReal } kind = kNumber;
  std::string text;
  long number = 0;
  double real = 0;
  TabArg(std::string_view s) : kind(kText), text(s) {}
  TabArg(const char* s) : kind(kText), text(s) {}
  TabArg(const std::string& s) : kind(kText), text(s) {}
  TabArg(long n) : number(n) {}
  TabArg(int n) : number(n) {}
  TabArg(unsigned n) : number(static_cast<long>(n)) {}
  TabArg(double v) : kind(kReal), real(v) {}
};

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
// A note that needs no answer: handed to the tests' hook, else printed on
// the listing's printer while it prints (nothing on the screen).
void tab_note(const PanelCall& call, std::initializer_list<TabArg> args);
void tab_note_printing(bool on);
// A limit of the catalogue reached: the box of the limit's setting, named
// by line (setting - 260) of message 117.
void tab_limit_box(int setting);
// Progress of a long run: the panel (a message of values only) in a
// working window that stays open until tab_progress_end, drawn without
// waiting; nothing without a screen (the tests' hook gets it as a message).
void tab_progress(const PanelCall& call, std::initializer_list<TabArg> args);
void tab_progress_end();

// A dialog of up to 12 text fields: the values are shown as offered and come back
// as typed; false when cancelled. Without a person the offered values are
// taken as they stand.
bool tab_dialog(const PanelCall& call, std::vector<std::string>& values);
// The same dialog, saying how it ended: 1 taken, 0 cancelled, -1 when the
// standard input ended without a screen (the values as offered).
int tab_dialog_ended(const PanelCall& call, std::vector<std::string>& values);

}  // namespace zq
