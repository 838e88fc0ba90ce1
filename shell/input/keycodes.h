// Key names: the printed name of a key code and the code of a name. The
// codes and their numbering are the key catalogue's (keys.h).
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/strings/vstore.h"
#include "shell/input/keys.h"

namespace zq {

struct KeyNamesState {
  // The names of the logical keys (without "K_") and their codes; the
  // start-up fills them from the system variables file and empties them at
  // shutdown.
  std::vector<std::pair<std::string, int>> table;
  // The display text of the key that produces a code in the current key map
  // (the key maps set it); null: the key's own name.
  StringVector (*keymap_key_text)(int code) = nullptr;
};

KeyNamesState& key_names_state();
void key_names_reset();
// The names of the program's own catalogue (what the build writes into
// ZQ$SYS.VAR), for the tools and tests that have no installation to read.
void key_names_from_catalogue();

// key_code also takes "#" + a number from 1 to 65535 as that code, so that a
// code no name gives back (an unnamed key, a logical key the installation
// does not name) can still be written in a text.
StringVector key_name(int code);
StringVector key_name_scan(int scan);
int key_code(StringVector text);
// Replaces every "{^" + name + "}" in the variable by the display text of the
// key. mode 0 leaves a permanent value in the variable; otherwise the variable
// gets a new temporary (and its old value, a temporary, is released).
void expand_key_refs(StringVector* text, int mode);

// The same on C++ strings, for the code that works on them.
std::string key_name_text(int code);
int key_code_of(std::string_view text);
std::string expand_key_refs_text(std::string_view text);

}  // namespace zq
