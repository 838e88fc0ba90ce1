/*
 * Key and tone calls go to the hooks in one shared state when these are set, and otherwise fall
 * back to plain input and the terminal bell.
 */
#include "runtime/platform/keyboard.h"

#include <unistd.h>

#include "runtime/core/output.h"

namespace zq {

namespace {
KeyboardState g_keyboard;
constexpr unsigned kTimerClock = 1193182;
constexpr unsigned kBeepUnitMillis = 8;
}  // namespace

KeyboardState& keyboard_state() { return g_keyboard; }
void keyboard_reset() { g_keyboard = KeyboardState{}; }

int kbd_key_ready() { return g_keyboard.hooks.key_ready ? g_keyboard.hooks.key_ready() : 0; }

uint16_t kbd_key_read() {
  if (g_keyboard.hooks.key_read) return g_keyboard.hooks.key_read();
  int c = out_read_key();
  return c < 0 ? 0 : static_cast<uint16_t>(c & 0xFF);
}

int kbd_input_mode(int) { return 0; }

void beep(uint16_t divisor, uint16_t length) {
  if (length == 0) return;
  ++g_keyboard.tones;
  // Divisor 0 counts as 65536, the lowest tone: 1193182 / 65536 gives 18 Hz.
  unsigned hertz = kTimerClock / (divisor ? divisor : 65536u);
  if (g_keyboard.hooks.tone) return g_keyboard.hooks.tone(hertz, length * kBeepUnitMillis);
  if (isatty(STDERR_FILENO)) (void)!write(STDERR_FILENO, "\a", 1);
}

}  // namespace zq
