// The headless backend: nothing is drawn; the screen is read back as text,
// and the keys come from a script that a test writes.
#include <cstdio>

#include "runtime/core/errors.h"
#include "runtime/strings/cp437.h"
#include "shell/screen/backend.h"
#include "shell/screen/video.h"

namespace zq {


void HeadlessBackend::poll_input(int timeout_ms, std::vector<InputEvent>& out) {
  if (script.empty()) {
    if (timeout_ms <= 0) return;
    // A test that waits for a key it never scripted: show where it stopped.
    fatal_error(kErrScriptExhausted, screen_text());
  }
  InputEvent& e = script.front();
  if (e.kind == InputEvent::Kind::Idle) {
    // Only a wait lets an idle round pass; a look at the keyboard does not.
    if (timeout_ms > 0 && --e.idle_rounds <= 0) script.pop_front();
    return;
  }
  out.push_back(e);
  script.pop_front();
}

void HeadlessBackend::beep(int, int) { ++tones; }

void HeadlessBackend::add_key(uint16_t word) {
  InputEvent e;
  e.word = word;
  script.push_back(e);
}

void HeadlessBackend::add_code(int key_code) {
  add_key(keyboard_word_for_code(key_code));
  if (uint16_t trail = keyboard_trail_word_for_code(key_code)) add_key(trail);
}

void HeadlessBackend::add_text(const std::string& text) {
  for (unsigned char c : text) add_code(c);
}

void HeadlessBackend::add_mouse(uint16_t mask, int row, int col, uint16_t buttons) {
  InputEvent e;
  e.kind = InputEvent::Kind::Mouse;
  e.mask = mask;
  e.row = row;
  e.col = col;
  e.buttons = buttons;
  script.push_back(e);
}

void HeadlessBackend::add_break() {
  InputEvent e;
  e.kind = InputEvent::Kind::Break;
  e.word = 0x2E03;  // Ctrl-C as the keyboard sends it
  script.push_back(e);
}

void HeadlessBackend::add_idle(int rounds) {
  InputEvent e;
  e.kind = InputEvent::Kind::Idle;
  e.idle_rounds = rounds;
  script.push_back(e);
}

std::vector<std::string> screen_lines() {
  const VideoState& v = video_state();
  std::vector<std::string> lines;
  for (int r = 0; r < v.rows; ++r) {
    std::string line;
    for (int c = 0; c < v.cols; ++c) append_utf8(line, cp437_to_unicode(vid_char(r, c)));
    lines.push_back(line);
  }
  return lines;
}

std::string screen_text() {
  std::string out;
  for (const std::string& line : screen_lines()) out += line + "\n";
  return out;
}

std::vector<std::string> screen_attr_lines() {
  const VideoState& v = video_state();
  std::vector<std::string> lines;
  for (int r = 0; r < v.rows; ++r) {
    std::string line;
    char hex[3];
    for (int c = 0; c < v.cols; ++c) {
      std::snprintf(hex, sizeof hex, "%02X", vid_attr(r, c));
      line += hex;
    }
    lines.push_back(line);
  }
  return lines;
}

}  // namespace zq
