// The shell's forms and prompts: message texts drawn in windows with the
// values their callers pass, and the few questions the shell asks (a line of
// text, a key). Each form the shell shows goes through one function here.
//
// The texts are message texts with field directives in braces; until the
// panel engine runs them, this layer draws them plainly: literal text line by
// line, the display letters of "D" directives (S a text, I i u l numbers, J
// the data name, G the table-specification name, d the date, t the time)
// filled from the values in order, every other directive left out, and one
// text entry line where an entry directive stands.
//
// Without a screen (the standard output is no terminal) the texts are
// printed as lines and answers are read as lines from the standard input.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace zq {

// A value handed to a form: a text or a number.
struct FormValue {
  bool is_text = true;
  std::string text;
  int32_t number = 0;
  FormValue(std::string_view t) : text(t) {}
  FormValue(const char* t) : text(t ? t : "") {}
  FormValue(const std::string& t) : text(t) {}
  FormValue(int n) : is_text(false), number(n) {}
  FormValue(long n) : is_text(false), number(static_cast<int32_t>(n)) {}
};
using FormValues = std::initializer_list<FormValue>;

// The text of a message as a C++ string ("" when the file has none).
std::string msg_string(int n);
// Line k (from 0) of a message.
std::string msg_line(int n, int k);
// The 1-based index of the first line of message msg that equals word
// (ignoring case); 0 when none does.
int msg_choice_index(std::string_view word, int msg);
// The reference of a message as the user sees it (group letter and number).
std::string form_ref(int n);
// The message text drawn plainly with its values, one string per line.
std::vector<std::string> form_lines(int msg, FormValues values);

// True while the screen is shown.
bool ui_screen();

// Opens a window from a message text that begins with its geometry (top,
// left, bottom, right, frame type) followed by its title; a text without
// geometry opens a framed window in the middle of the screen. -1 without a
// screen (the title is printed instead).
int message_window_open(int msg);
void message_window_close(int window);

// Draws a message with its values into the current window.
void form_show(int msg, FormValues values);
// A message in a window of its own headed "Message" and its reference; waits
// for a key when someone can press one. Returns the panel result (0 when
// cancelled, -1 when accepted).
int form_window(int msg, FormValues values);
// The same inside the current window.
int form_prompt(int msg, FormValues values);
// Asks a line of text: a window headed by message heading (0: inside the
// current window) shows message msg with its values and an entry line that
// starts with value. 1 accepted (value changed), 0 cancelled.
int ask_text(int heading, int msg, std::string& value, FormValues values, int width = 40);
// One key from the user (the screen's key read, or a byte of the standard
// input); -1 when no more input can come.
int ui_key();

// Several entry lines of one form, edited in turn (Enter goes to the next,
// the last accepts; Esc cancels): 1 accepted, 0 cancelled.
int ask_fields(int heading, int msg, const std::vector<std::string*>& values, FormValues shown);

// A list of lines to choose from, in a window of the title: Up, Down, PgUp,
// PgDn, Home and End move; Enter (or accept) gives 13, Esc (or cancel) 0,
// and the keys of pass are handed back as they are. selected is in and out.
int list_choose(const std::string& title, const std::vector<std::string>& lines, int* selected,
                std::initializer_list<int> pass, int prompt = 0);

}  // namespace zq
