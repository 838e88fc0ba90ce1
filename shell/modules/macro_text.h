// The text form of a keystroke file, which a person reads and edits: one
// line for each run of keys up to an Enter (the Enter itself is the line's
// end), each key written as a key-map source writes it (a character as it
// stands, "[F1]", "[K_HELP]", "^A", "\[" ...), the interview's question, time
// and loop records as "[K_QUESTION n]", "[K_QTIME text]" and "[K_QLOOP
// text]", and a code that no name gives back as "[#n]". Every line after the
// first stands for one Enter before its keys, an empty line too, so that a
// file comes back from its text record for record (records -1, which no key
// has, are left out). In double-byte mode a lead byte and the byte of the
// next record are one character of the text, as typed, and the compile
// splits it into its two records again.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shell/input/kbd.h"

namespace zq {

// Told the number of each line as it is written or read (from 1).
using MacroLineShown = void (*)(int line);

// The text form of the keys: its lines, each ended by "\n".
std::string macro_text_form(const std::vector<uint16_t>& keys, MacroLineShown shown = nullptr);

struct MacroCompiled {
  std::vector<uint16_t> keys;
  std::vector<KbdError> errors;  // each with its line (from 1)
};
// The keys of a text form ("\r\n" line ends read too). A line with a bad
// token (an unknown key name, a "[" or quote that does not end) or with a
// control character in it (not a text a person wrote) is an error; the
// other lines are still read, so that every error is found at once.
MacroCompiled macro_text_compile(std::string_view text, MacroLineShown shown = nullptr);

// The bytes of a keystroke file holding the keys.
std::string keystroke_file_bytes(const std::vector<uint16_t>& keys);

}  // namespace zq
