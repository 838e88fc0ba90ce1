// The shell's forms, prompts, message windows and lists. Every one of them
// is a panel of the panel engine (its text a message text with field
// directives, declared in shell/panels/panel_calls.h), a window opened from
// a message text, or a list box; the functions here only add what the shell
// needs around them.
//
// Without a screen (standard input or output is no terminal) nothing is
// drawn: the same texts are printed as lines, each entry field is answered
// by a line of the standard input and a list is chosen from by its number.
// That path is this layer's alone (forms_plain.cpp).
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "shell/panels/panel.h"

namespace zq {

// Line k (from 0) of a message ("" past its end).
std::string msg_line(int n, int k);
// The 1-based index of the first line of message msg that equals word
// (ignoring case); 0 when none does.
int msg_choice_index(std::string_view word, int msg);

// True while the screen is shown.
bool ui_screen();
// One key from the user (the screen's key read, or a byte of the standard
// input); -1 when no more input can come.
int ui_key();

// The panel in the current window: 0 cancelled, -1 accepted, or a button's
// number. Without a screen: printed, its entry fields read; -1. An answer
// that the standard input can no longer give (it has ended) ends the run
// with run-time error 292, which names the question.
int form(const PanelCall& call, PanelVars vars = {});
// The same, but when the standard input has ended the result is
// kFormInputEnded, for the caller to end the run itself.
constexpr int kFormInputEnded = -2;
int form_or_input_end(const PanelCall& call, PanelVars vars = {});
// The panel in a message window headed "Message", closed (the screen put
// back) at the end. Without a screen: printed; -1, or, for a question
// (buttons and no entry), the answer read (as form reads it).
int form_window(const PanelCall& call, PanelVars vars = {});
// As form, but without a screen a question is only printed and the result
// is -1: for a caller that goes on by itself when nobody is there to
// choose (the compiler lists every message of a run from a command file).
int form_report(const PanelCall& call, PanelVars vars = {});

// The panel in the current window and then a key (without a screen the
// panel is only printed).
void form_then_key(const PanelCall& call, PanelVars vars = {});

// Opens the window a message text gives (its geometry and title) and makes
// it current; without a screen the title is printed and the result is -1.
int form_window_open(int msg);
// The message window that form_window shows a panel in (headed "Message"),
// left open for the caller; -1 without a screen.
int form_message_open(int msg);
// A window of the shell's dialogs (rows 10 to 15, columns 5 to 75), titled
// by the text of message title when it is not 0; -1 without a screen.
int form_dialog_open(int title = 0);
// Closes a window of the two above (the screen put back); -1 is none.
void form_window_close(int window);

// Where a list box stands in the current window (as list_window_init takes
// it): its first row and column, the rows left free below it and the
// columns kept at its right for the scroll bar; and a panel of the keys
// (none: null), shown on the screen in the second row below the list.
struct FormListPlace {
  int first_row = 0, first_col = 0, rows_below = 0, right = 0;
  const PanelCall* keys = nullptr;
  // A list that shows something that changes by itself: while no key is
  // typed, refresh is called every refresh_seconds to fill the lines
  // anew (the same vector form_list was given), which are then drawn again.
  void (*refresh)(void* data) = nullptr;
  void* refresh_data = nullptr;
  int refresh_seconds = 0;
};

// The lines in a list box, until one is chosen (13: Enter or accept), the
// list is left (0: Esc or cancel) or a key of pass is pressed (that key).
// selected is the chosen line, in and out. Without a screen the lines are
// printed with their numbers and a number is read: 13, or 0 for no number
// (the end of the standard input ends the run, as for form).
int form_list(const FormListPlace& place, const std::vector<std::string>& lines, int* selected,
              std::initializer_list<int> pass);

// The lines in the pick list, which fills the current window below its
// fourth row and searches as the user types; flags are the pick list's
// (kPickSearchLine, kPickDelete, ...). 13 when a line is chosen, 0 when
// none is, the delete key (kKeyDel) when a line is deleted with
// kPickDelete; selected is the line, in and out. Without a screen as
// form_list (the delete key typed by its name before the line's number).
int form_pick(const std::vector<std::string>& lines, int* selected, int flags);

}  // namespace zq
