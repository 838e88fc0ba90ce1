// The installation's default key map (data/keys/DEFAULT.KBD), compiled and
// loaded as the program loads DEFAULT.KMP, for tests of screens that take
// their logical keys from it (Esc cancels, F10 accepts, Tab moves on ...).
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "shell/input/kbd.h"
#include "shell/input/keycodes.h"
#include "shell/input/keymap.h"

namespace zq::test {

inline std::string default_kbd_source() {
  std::ifstream in(std::filesystem::path(ZQ_SOURCE_DIR) / "data" / "keys" / "DEFAULT.KBD", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Names the logical keys as the catalogue does and makes the default map
// the current one in the key reader; false when it does not compile.
inline bool load_default_keymap() {
  key_names_from_catalogue();
  KbdResult r = kbd_compile(default_kbd_source());
  keymap_install();
  return r.errors.empty() && keymap_load_bytes(r.kmp, "DEFAULT").empty();
}

}  // namespace zq::test
