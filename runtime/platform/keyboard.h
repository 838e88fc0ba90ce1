// Keyboard reads, the double-byte input mode and the speaker.
//
// These stand for the BIOS keyboard service and the PC speaker. The screen
// layer owns the terminal and fills the hooks while it runs; without it a key
// is one byte of the standard input and a tone is the terminal bell.
#pragma once

#include <cstdint>

namespace zq {

struct KeyboardHooks {
  bool (*key_ready)() = nullptr;                        // a key is waiting
  uint16_t (*key_read)() = nullptr;                     // scan code high, character low
  void (*tone)(unsigned hertz, unsigned millis) = nullptr;
};

struct KeyboardState {
  KeyboardHooks hooks;
  int tones = 0;  // tones sounded (counted whoever sounds them)
};

KeyboardState& keyboard_state();
void keyboard_reset();

int kbd_key_ready();
uint16_t kbd_key_read();
// No double-byte keyboard exists here: returns 0 and changes nothing.
int kbd_input_mode(int bits);

// A tone of the timer's input clock (1,193,182 Hz) divided by the divisor,
// `length` units of 8 ms long; a length of 0 does nothing.
void beep(uint16_t divisor, uint16_t length);

}  // namespace zq
