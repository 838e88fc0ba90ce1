/*
 * Queues the key words that the screen backend delivers and translates them to key codes and back.
 * All input enters through input_pump, which also raises the break flag and passes on mouse
 * events. Callers can test for a key, take a raw word, or wait for a complete code. A word holds
 * the character in its low byte and the scan code in its high byte.
 */
#include "shell/input/keyboard.h"

#include <vector>

#include "runtime/net/netshell.h"
#include "runtime/platform/faults.h"
#include "runtime/strings/vstr.h"
#include "shell/input/keys.h"
#include "shell/screen/backend.h"
#include "shell/screen/mouse.h"
#include "shell/screen/termkeys.h"
#include "shell/screen/video.h"

namespace zq {

namespace {

KeyboardState g_keyboard;

constexpr int kKeypadScanFirst = 0x47, kKeypadScanLast = 0x53;  // the keypad's cursor block
constexpr int kKeypadOffset = kKeyNumHome - kKeypadScanFirst;     // its keys' codes from the scan codes

}  // namespace

KeyboardState& keyboard_state() { return g_keyboard; }
void keyboard_reset() { g_keyboard = KeyboardState{}; }

bool input_pump(int timeout_ms) {
  ScreenBackend* b = video_state().backend;
  if (!b) return false;
  std::vector<InputEvent> events;
  // A station that waits for the user may hold records others wait for:
  // they can name it once it has said what it holds.
  if (timeout_ms > 0) net_station_waits();
  b->poll_input(timeout_ms, events);
  for (const InputEvent& e : events) {
    switch (e.kind) {
      case InputEvent::Kind::Key: g_keyboard.buffer.push_back(e.word); break;
      case InputEvent::Kind::Break: break_flag_set(); break;
      case InputEvent::Kind::Mouse:
        // Character cells are turned into mouse units of 8 to a cell: column 10 becomes 80.
        mousedrv_handler(e.mask, e.buttons, e.col * 8, e.row * 8);
        break;
      case InputEvent::Kind::Idle: break;
    }
  }
  return b->live();
}

int kbd_key_ready() {
  if (g_keyboard.buffer.empty()) input_pump(0);
  // A pending break counts as ready although no key is queued; kbd_wait_key then returns it as
  // kKeyLeave.
  return g_keyboard.buffer.empty() && !break_flag_pending() ? 0 : 1;
}

// Waits for a queued word only; a break that comes meanwhile stays pending and does not end the
// wait.
uint16_t kbd_key_read() {
  if (g_keyboard.buffer.empty()) vid_refresh();
  while (g_keyboard.buffer.empty()) input_pump(100);
  uint16_t w = g_keyboard.buffer.front();
  g_keyboard.buffer.pop_front();
  return w;
}

int kbd_input_mode(int) { return 0; }

// The order of the tests matters: the typed character 0xE0 must be picked out before 0xE0 is taken
// as the mark of an extended key. So 0x47E0 becomes kKeyExtended + 0x47, while 0x4737, the
// keypad's 7, becomes kKeyNumHome.
int key_from_word(uint16_t word) {
  int c = word & 0xFF, s = word >> 8;
  if (c == 0xE0 && s == 0) return c;  // the character 0xE0 typed (no key has scan code 0)
  if (c == 0 || c == 0xE0) return kKeyExtended + s;
  if (s >= kKeypadScanFirst && s <= kKeypadScanLast) return s + kKeypadOffset;
  if (s == 0x37) return kKeyNumStar;
  if (s == 0xE0 && c == kKeyEnter) return kKeyNumEnter;
  if (s == 0xE0 && c == '/') return kKeyNumSlash;
  // Waits for the trail byte as a word of its own and puts it in the high byte: 0x81 and then 0x42
  // give 0x4281.
  if (string_functions_state().lead_byte[c]) return c + 256 * (kbd_key_read() & 0xFF);
  return c;
}

int kbd_wait_key() {
  for (bool drawn = false;; drawn = true) {
    // The break is tested ahead of the queue, so it overtakes keys typed before it. Pumping in
    // slices of 100 ms brings the loop back to this test.
    if (break_flag_take()) return kKeyLeave;
    if (!g_keyboard.buffer.empty()) return key_from_word(kbd_key_read());
    if (!drawn) vid_refresh();
    input_pump(100);
  }
}

// The reverse of key_from_word; 0 means that the code has no word.
uint16_t keyboard_word_for_code(int code) {
  static constexpr uint8_t keypad_char[13] = {'7', '8', '9', '-', '4', '5', '6',
                                              '+', '1', '2', '3', '0', '.'};
  if (code >= 1 && code <= 255) {
    if (code == kKeyBs) return 0x0E08;
    if (code == kKeyTab) return 0x0F09;
    if (code == kKeyEnter) return 0x1C0D;
    if (code == kKeyEsc) return 0x011B;
    if (code == kKeyCtrlBs) return 0x0E7F;
    // Ctrl+C, code 3, takes the scan code of the letter c and 3 as its character. Backspace, Tab
    // and Enter also lie below 27, so they must be handled before this line.
    if (code < 27) return static_cast<uint16_t>((keyboard_word_for_char(static_cast<uint8_t>('a' + code - 1)) & 0xFF00) | code);
    return keyboard_word_for_char(static_cast<uint8_t>(code));
  }
  if (code >= kKeyNumHome && code <= kKeyNumDel)
    return static_cast<uint16_t>((code - kKeypadOffset) << 8 | keypad_char[code - kKeyNumHome]);
  if (code == kKeyNumStar) return 0x372A;
  if (code == kKeyNumSlash) return 0xE02F;
  if (code == kKeyNumEnter) return 0xE00D;
  if (code > kKeyExtended && code < kKeyExtended + 256) return static_cast<uint16_t>((code - kKeyExtended) << 8);
  if (code >= kKeyDoubleByte) return static_cast<uint16_t>(code & 0xFF);  // the lead byte; the trail follows
  return 0;
}

// The second word of a double-byte key, to be queued after the lead word: 0x42 for 0x4281. For
// other codes 0 says there is none.
uint16_t keyboard_trail_word_for_code(int code) {
  return code >= kKeyDoubleByte ? static_cast<uint16_t>((code >> 8) & 0xFF) : 0;
}

}  // namespace zq
