// Terminal input to keyboard words: the bytes that terminals send for keys
// and mouse reports (xterm, the Linux console, tmux and screen, rxvt) turned
// into the keyboard words (scan code high, character low) that the key layer
// expects, in one table.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shell/screen/backend.h"

namespace zq {

// How long to wait for the rest of an escape sequence (Alt+letter comes as
// ESC and the letter, so a lone ESC is the Esc key only after this time).
constexpr int kEscTimeoutMs = 60;

struct TermDecoder {
  bool utf8 = true;        // characters above 127 come as UTF-8 (else as bytes)
  std::string pending;     // the start of a sequence still incomplete
  uint16_t buttons = 0;    // mouse buttons down: bit 0 left, 1 right, 2 middle

  void feed(std::string_view bytes, std::vector<InputEvent>& out);
  // True while a sequence waits for more bytes.
  bool waiting() const { return !pending.empty(); }
  // No more bytes came in time: a lone ESC is Esc, ESC + '[' or 'O' is that
  // Alt key, and any other half sequence is dropped.
  void timeout(std::vector<InputEvent>& out);
};

// The keyboard word of a character typed on a US keyboard (scan code and
// character); 0 for a character no single key gives.
uint16_t keyboard_word_for_char(uint8_t c);

}  // namespace zq
