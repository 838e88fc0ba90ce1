// The keyboard: words (scan code high, character low) from the backend into
// a type-ahead buffer, the break request (the run time's break flag,
// runtime/platform/faults.h, which Ctrl-C and Ctrl-Break set), and the
// translation of a word into the key code the system reads.
#pragma once

#include <cstdint>
#include <deque>

namespace zq {

struct KeyboardState {
  std::deque<uint16_t> buffer;   // words typed and not yet read
};

KeyboardState& keyboard_state();
void keyboard_reset();

// Takes in what the backend has (waiting up to timeout_ms for it): keys into
// the buffer, mouse reports to the mouse handler, break requests. False when
// no more input can come.
bool input_pump(int timeout_ms);

int kbd_key_ready();        // 1 when a word or a break request waits
uint16_t kbd_key_read();    // the next word, waiting for it
int kbd_input_mode(int bits);  // double-byte input mode: no such keyboard here, 0

// The key code of a keyboard word; a lead byte of the double-byte code page
// reads its trail byte with a second word.
int key_from_word(uint16_t word);

// Waits for a key and gives its code; a break request comes first, as kKeyLeave,
// and is cleared.
int kbd_wait_key();

}  // namespace zq
