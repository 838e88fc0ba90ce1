// The module chooser: between modules the station sits here. It takes
// command lines from the interactive menu or from a command file, runs the
// lines that are the chooser's own ("!" parameters, "*" comments, "^"
// command files, "~" loops, "{" macro blocks, "$" outside commands), and
// stops at the first line whose first word names a module that may run. The
// rest of that line is the module argument string.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/strings/vstore.h"

namespace zq {

constexpr int kParameters = 10;
constexpr int kCaretChainMax = 16;  // "^" switches in a row without a module

// A number range such as "1/10(3),20,30/50/10/2": numbers, and ranges
// "a/b" with a step after "(" or "/" (and after a "/" step a count that
// repeats each value), read one value at a time.
struct NumberRange {
  std::string text;
  size_t position = 0;       // where the next item begins
  bool in_range = false;
  int32_t value = 0, end = 0, step = 1;
  int repeat = 1, repeated = 0;
};
// The next value; false when the range is used up. An uneven range (its
// step does not reach its end) is shown and skipped.
bool range_next(NumberRange& r, int32_t* value);

enum LoopMode : int { kLoopNone = 0, kLoopList = 1, kLoopRange = 2 };

struct ChooserState {
  std::string pending;            // the lines of the chosen entry not yet run
  bool pending_typed = false;     // those lines were typed at the module prompt
  std::string command_file_name;  // the start-up command file, or a "^" file
  std::FILE* command_file = nullptr;
  std::string command_file_path;  // the file as opened
  bool via_caret = false;         // the command file was reached through "^"
  std::string line;               // the line being handled
  StrVar argument;                // the module argument string
  std::string params[kParameters + 1];  // 1 .. 10
  int param_count = 0;
  bool last_was_param = false;
  // The "~" loop.
  int loop_mode = kLoopNone;
  std::vector<std::string> loop_items;
  size_t loop_next = 0;
  NumberRange range;
  std::string loop_value;         // the "~" token
  bool loop_saved_file = false;
  std::string loop_file_name;
  long loop_file_position = 0;
  bool loop_via_caret = false;
  std::string loop_pending;
  bool loop_pending_typed = false;
  // A keystroke-macro block.
  bool macro_block = false;
  bool macro_brace = false;       // opened by "{": "}" closes it
  bool macro_warned = false;
  int caret_chain = 0;
  uint16_t import_word = 0;       // read by IMPORT; cleared before every module
};
ChooserState& chooser_state();
void chooser_reset();

// The next module number (1..62), or 0 to end the program.
int module_choose();

// The next blank-delimited word of the module argument string, removed from
// it; 0 when the string is empty.
StringVector arg_next_word();
// The same over a module's argument string (ModuleCall::argument).
StringVector arg_next_word(StrVar& argument);
// Puts a word back in front of the argument string, with one blank.
void arg_prepend(StringVector word);

// The value of a token character ("!" followed by it in a command line).
std::string menu_token(char c);
// Every "!c" of a line replaced by its token; with quote, each value is
// quoted for the command interpreter (lines that run outside commands).
std::string replace_tokens(std::string_view line, bool quote);
// A text quoted for the command interpreter: it stays one word, as written.
std::string shell_quote(std::string_view text);

// Runs an outside command ("*" first: at once, without a window).
void run_command(std::string_view text);
// True when the user may run outside commands of their own: '$' lines typed
// at the module prompt or read from a command file need the right to every
// module, as the outside-shell hot key does (a menu file's '$' lines are the
// installation's own and run for everyone its entries are open to).
bool outside_command_right();


}  // namespace zq
