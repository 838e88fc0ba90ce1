// The shell's forms without a screen: panel texts printed as lines with the
// values of their variables, entry fields answered by lines of the standard
// input, lists chosen from by number. Only the forms layer calls these.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "shell/core/forms.h"
#include "shell/panels/panel.h"

namespace zq {

// What a form printed without a screen may ask.
enum PlainAsk {
  kPlainAskAll,      // its entries, and its buttons when it has no entry; its text must be there
  kPlainAskButtons,  // a message: a text the file lacks is reported; its buttons are asked
  kPlainPrintOnly,   // printed; the caller answers its buttons itself
};

// Prints the panel text of message msg: literal text, the values of "D"
// directives and "." texts, line by line; blocks about keys ("I" a key's
// name to "IE") are left out. At each entry field the line so
// far and the field's value (in brackets, when it has one) are printed and
// a line is read: a line that is not empty becomes the value. The answer is
// printed after the question with a line break, so that the output reads as
// a transcript (unless the terminal shows what is typed; a masked field,
// modifier "*", is never shown). A form of two buttons or more and no entry
// is a question (Yes or No): unless ask is kPlainPrintOnly the labels are
// printed and lines are read until one begins a label (ignoring case), and
// that button's result is the form's. -1, or kFormInputEnded with the
// question in asked when the standard input ended at an entry or a
// question. With kPlainAskAll a text the message file lacks cannot be
// shown and ends the run (run-time error 274); otherwise it is a report:
// its number and values are printed instead.
int plain_form(int msg, PanelVars vars, PlainAsk ask, std::string* asked);
// Prints the title of a window text (the text after its geometry).
void plain_window_title(int msg);
// Prints the lines numbered from 1 and reads a number: 13 and the line
// chosen (from 0), 0 when the answer is no line's number, kFormInputEnded
// when the standard input ended. An answer that begins with the name of one
// of the pass keys ("Ins", "Del 2") gives that key, and the line of the
// number after it (when there is one) is chosen.
int plain_list(const std::vector<std::string>& lines, int* selected, std::initializer_list<int> pass = {});
// A byte of the standard input; -1 at its end.
int plain_key();

}  // namespace zq
