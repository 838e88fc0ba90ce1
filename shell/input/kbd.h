// The key-map source (.KBD) and its compiler to the compiled map (.KMP,
// keymap.h), and the key sequences that key maps, keystroke macros and menu
// macro blocks write.
//
// Source, one statement a line (trailing blanks ignored):
//   (empty)        ignored
//   * ...          a comment
//   :n             the following definitions belong to context n (0 to 47;
//                  another number: the line is ignored); a context named
//                  again goes on with its definitions
//   FROM TO        a definition: the keys of FROM produce the keys of TO
// A sequence is a run of tokens without blanks between them:
//   "..."          each character a key; \c inside stands for c
//   [K_QUESTION n] key 658 and the number n as one more word
//   [K_QTIME t]    key 674 and the bytes of t, a 0 byte, and a 0 pad byte
//   [K_QLOOP t]    when needed to make the length even (675 for K_QLOOP)
//   [name]         the key of that name (key_code)
//   [#n]           the key of code n (1 to 65535), named or not
//   \c             the key c (a backslash at the end is dropped)
//   ^c             the control key c - 64, for c from @ to _ (^ and any
//                  other character: both dropped)
//   c              any other character is its own key; in double-byte mode
//                  a lead byte and the byte after it are two keys, that
//                  byte taken as it stands
// A FROM that begins with a control letter takes every later control letter
// as its letter and every lower-case letter in upper case, so ^Kx is Ctrl+K
// followed by x, X or Ctrl+X. A TO of one key (or none: the keys then give
// 0) is a binding to that key; a longer one a key string.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zq {

// The compiler's working tables: at most this many keys and key strings.
constexpr int kKbdMaxNodes = 300;
constexpr int kKbdMaxStrings = 300;

// ---- Key sequences ----
struct KeySequence {
  std::vector<uint16_t> keys;  // without the end word
  std::string error;           // "" when the tokens were good
  std::string name;            // the key name an "Invalid key" error is about
};
// The sequence that starts at pos (leading blanks skipped unless blanks are
// keys). Without blanks_are_keys a blank ends it; questions allows the three
// forms for the interview ([K_QUESTION n], [K_QTIME t], [K_QLOOP t]). pos
// ends after the sequence.
KeySequence key_sequence_parse(std::string_view text, size_t& pos, bool blanks_are_keys, bool questions);

// ---- The compiler ----
struct KbdError {
  int line = 0;
  std::string text;  // what is wrong
  std::string name;  // the key name of an "Invalid key"
};
struct KbdResult {
  std::string kmp;              // the compiled map; empty when there were errors
  std::vector<KbdError> errors;
};
// progress, when given, is told the line being read at the first line and
// every fifth.
KbdResult kbd_compile(std::string_view source, void (*progress)(int line) = nullptr);

}  // namespace zq
