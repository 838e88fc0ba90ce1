/*
 * Looks for a keyword among the arguments and, when it is there, starts the screen, fills it with
 * numbered rows and opens a framed window over them. A loop then reads one raw key at a time and
 * writes a line about it, taking the details of a mouse key from the mouse driver's event queue.
 * The screen is ended before the closing line goes to standard output.
 */
#include "shell/input/screentest.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/strings/vstore.h"
#include "shell/input/eventloop.h"
#include "shell/input/keycodes.h"
#include "shell/input/keys.h"
#include "shell/input/session.h"
#include "shell/screen/mouse.h"
#include "shell/screen/video.h"
#include "shell/screen/window.h"

namespace zq {

namespace {

void write(const std::string& s) { window_write(s.data(), static_cast<int>(s.size())); }

// A mouse event in words: which button did what.
std::string mouse_text(uint16_t bits) {
  switch (bits) {
    case kMouseLeftPress: return "left button pressed";
    case kMouseLeftRelease: return "left button released";
    case kMouseRightPress: return "right button pressed";
    case kMouseRightRelease: return "right button released";
    case kMouseLeftDouble: return "left button double click";
    case kMouseRightDouble: return "right button double click";
    case kMouseMiddlePress: return "middle button pressed";
    default: return "event " + std::to_string(bits);
  }
}

void show_key(int key) {
  std::string line;
  if (key == kKeyMouse) {
    MouseEvent e;
    // The key code says only that the mouse did something; with no event to fetch, nothing is
    // written.
    if (!mousedrv_next_event(true, &e)) return;
    line = "Mouse " + mouse_text(e.bits) + " at row " + std::to_string(e.row) + ", column " + std::to_string(e.col);
  } else {
    line = "Key " + key_name_text(key) + " = " + std::to_string(key);
  }
  // The line break comes first, so the cursor rests behind the newest report and the first one
  // starts below the prompt.
  write("\r\n" + line);
}

}  // namespace

int screen_test_main(int argc, char** argv) {
  bool wanted = false;
  for (int i = 1; i < argc; ++i)
    if (strcasecmp(argv[i], ":SCREENTEST") == 0) wanted = true;
  // Returns before the screen is started, so the terminal is still untouched.
  if (!wanted) return -1;
  if (!screen_start()) return 1;
  color(7, 1);
  window_cls();
  // Rows count from 0: a screen of 25 rows gets the texts 0 to 24.
  for (int r = 0; r < video_state().rows; ++r) {
    locate(r, 0);
    write("Background text of row " + std::to_string(r));
  }
  window_open(4, 10, 18, 69, kWinDouble, 1, vec_copy("Screen test"));
  write("Type keys; their names show here. Esc ends the test.");
  for (;;) {
    // The keys as typed: no hot key acts here (they need the message file,
    // which the test does not read), and Ctrl-C ends the test as Esc does.
    int key = read_raw_key(1);
    if (key == kKeyEsc || key == kKeyLeave) break;
    show_key(key);
  }
  windows_reset();
  screen_end();
  std::puts("Screen test ended.");
  return 0;
}

}  // namespace zq
