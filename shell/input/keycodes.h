// Key codes and key names. Every key the system reads is one 16-bit code:
// characters 1-255, 256 + scan code for extended keys, 426-441 the keypad,
// 513-2047 logical keys from the key map, 2048 and above double-byte
// characters (lead byte low, trail byte high).
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/strings/vstore.h"

namespace zq {

// Logical keys the shell acts on.
constexpr int kKeyAccept = 513, kKeyCancel = 514, kKeyMouse = 594, kKeyLeave = 624;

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
