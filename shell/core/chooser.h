// The module chooser: turns command lines into module numbers, and keeps the
// module argument string that modules take their words from.
#pragma once

#include <cstdio>
#include <string>

#include "runtime/strings/vstore.h"

namespace zq {

struct ChooserState {
  std::string command_file_name;  // the start-up command file (:MENU), empty for none
  std::FILE* command_file = nullptr;
  bool command_file_done = false;
  StringVector argument = 0;      // the module argument string
};
ChooserState& chooser_state();
void chooser_reset();

// The next module number (1..62), or 0 to end the program.
int module_choose();

// The next blank-delimited word of the module argument string, removed from
// it; 0 when the string is empty.
StringVector arg_next_word();
// Puts a word back in front of the argument string, with one blank.
void arg_prepend(StringVector word);

}  // namespace zq
