// The world behind the video layer and the keyboard: a backend shows the cell
// image and delivers input. Two exist: the terminal (ncursesw) and headless
// (tests). Tests replace the world here and only here.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace zq {

struct VideoState;

// One thing that came in from the user.
struct InputEvent {
  enum class Kind : uint8_t { Key, Mouse, Break, Idle };
  Kind kind = Kind::Key;
  uint16_t word = 0;       // Key: the keyboard word, scan code high, character low
  uint16_t mask = 0;       // Mouse: the driver's event mask (see mouse.h)
  uint16_t buttons = 0;    // Mouse: bit 0 left, bit 1 right, bit 2 middle down
  int row = 0, col = 0;    // Mouse: text position
  int idle_rounds = 0;     // Idle (headless script): rounds that pass with no input
};

class ScreenBackend {
 public:
  virtual ~ScreenBackend() = default;
  // Shows the image and the cursor of the video state.
  virtual void draw(const VideoState& video) = 0;
  // Waits up to timeout_ms for input (0: only look) and appends what came.
  virtual void poll_input(int timeout_ms, std::vector<InputEvent>& out) = 0;
  virtual void beep(int divisor, int length) = 0;
  // False when no more input can come (the end of a script).
  virtual bool live() const { return true; }
  // True when the backend reports the mouse.
  virtual bool has_mouse() const { return false; }
  // Gives the terminal back (before an outside program, and at the end) and
  // takes it again.
  virtual void suspend() {}
  virtual void resume() {}
};

// Headless: draws nothing; input comes from a script. Asking it to wait when
// the script is empty is run-time error 260 with the screen as its text.
class HeadlessBackend : public ScreenBackend {
 public:
  void draw(const VideoState&) override { ++draws; }
  void poll_input(int timeout_ms, std::vector<InputEvent>& out) override;
  void beep(int divisor, int length) override;
  bool live() const override { return !script.empty(); }
  bool has_mouse() const override { return true; }

  void add_key(uint16_t word);              // a keyboard word
  void add_code(int key_code);              // a key code as the keyboard would send it
  void add_text(const std::string& text);   // characters
  void add_mouse(uint16_t mask, int row, int col, uint16_t buttons = 0);
  void add_break();
  void add_idle(int rounds);
  bool script_empty() const { return script.empty(); }

  std::deque<InputEvent> script;
  int draws = 0;
  int tones = 0;
};

// The screen as text: one line per row, code page 437 shown as UTF-8 with
// trailing blanks kept; attributes as two hex digits per cell.
std::vector<std::string> screen_lines();
std::string screen_text();
std::vector<std::string> screen_attr_lines();

// The keyboard word that produces a key code (the inverse of the keyboard
// translation), for scripts: 0 when no single key produces it.
uint16_t keyboard_word_for_code(int code);
// The word that follows it for a double-byte character (its trail byte); 0
// for any other code.
uint16_t keyboard_trail_word_for_code(int code);

}  // namespace zq
