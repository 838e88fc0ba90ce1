#include "shell/input/keyboard.h"

#include <vector>

#include "runtime/platform/faults.h"
#include "runtime/strings/vstr.h"
#include "shell/input/termkeys.h"
#include "shell/screen/backend.h"
#include "shell/screen/mouse.h"
#include "shell/screen/video.h"

namespace zq {

namespace {

KeyboardState g_keyboard;

constexpr int kKeyBreak = 624;

}  // namespace

KeyboardState& keyboard_state() { return g_keyboard; }
void keyboard_reset() { g_keyboard = KeyboardState{}; }

bool input_pump(int timeout_ms) {
  ScreenBackend* b = video_state().backend;
  if (!b) return false;
  std::vector<InputEvent> events;
  b->poll_input(timeout_ms, events);
  for (const InputEvent& e : events) {
    switch (e.kind) {
      case InputEvent::Kind::Key: g_keyboard.buffer.push_back(e.word); break;
      case InputEvent::Kind::Break: break_flag_set(); break;
      case InputEvent::Kind::Mouse:
        mousedrv_handler(e.mask, e.buttons, e.col * 8, e.row * 8);
        break;
      case InputEvent::Kind::Idle: break;
    }
  }
  return b->live();
}

int kbd_key_ready() {
  if (g_keyboard.buffer.empty()) input_pump(0);
  return g_keyboard.buffer.empty() && !break_flag_pending() ? 0 : 1;
}

uint16_t kbd_key_read() {
  if (g_keyboard.buffer.empty()) vid_refresh();
  while (g_keyboard.buffer.empty()) input_pump(100);
  uint16_t w = g_keyboard.buffer.front();
  g_keyboard.buffer.pop_front();
  return w;
}

int kbd_input_mode(int) { return 0; }

int key_from_word(uint16_t word) {
  int c = word & 0xFF, s = word >> 8;
  if (c == 0xE0 && s == 0) return c;  // the character 0xE0 typed (no key has scan code 0)
  if (c == 0 || c == 0xE0) return 256 + s;
  if (s >= 0x47 && s <= 0x53) return s + 355;
  if (s == 0x37) return 439;
  if (s == 0xE0 && c == 13) return 441;
  if (s == 0xE0 && c == '/') return 440;
  if (string_functions_state().lead_byte[c]) return c + 256 * (kbd_key_read() & 0xFF);
  return c;
}

int kbd_wait_key() {
  for (bool drawn = false;; drawn = true) {
    if (break_flag_take()) return kKeyBreak;
    if (!g_keyboard.buffer.empty()) return key_from_word(kbd_key_read());
    if (!drawn) vid_refresh();
    input_pump(100);
  }
}

uint16_t keyboard_word_for_code(int code) {
  static constexpr uint8_t keypad_char[13] = {'7', '8', '9', '-', '4', '5', '6',
                                              '+', '1', '2', '3', '0', '.'};
  if (code >= 1 && code <= 255) {
    if (code == 8) return 0x0E08;
    if (code == 9) return 0x0F09;
    if (code == 13) return 0x1C0D;
    if (code == 27) return 0x011B;
    if (code == 127) return 0x0E7F;
    if (code < 27) return static_cast<uint16_t>((keyboard_word_for_char(static_cast<uint8_t>('a' + code - 1)) & 0xFF00) | code);
    return keyboard_word_for_char(static_cast<uint8_t>(code));
  }
  if (code >= 426 && code <= 438) return static_cast<uint16_t>((code - 355) << 8 | keypad_char[code - 426]);
  if (code == 439) return 0x372A;
  if (code == 440) return 0xE02F;
  if (code == 441) return 0xE00D;
  if (code > 256 && code < 512) return static_cast<uint16_t>((code - 256) << 8);
  if (code >= 2048) return static_cast<uint16_t>(code & 0xFF);  // the lead byte; the trail follows
  return 0;
}

}  // namespace zq
