// Hot keys: keys that act on every screen of every module. get_key hands
// each key to hotkey_dispatch before returning it; the dispatcher consumes
// it, passes it on, or passes another key on in its place.
//
// Built in (before the table): help for the current context and for the
// module (the help viewer), the outside shell, leaving the program after
// asking, the screen dump, and the message window (compose and show, close,
// close after a key from the keyboard itself). The table holds 10 keys that
// a module registers for its run (the interview: the key pop-up, the
// stopwatch); a callback answers 0 to consume its key or another key to pass
// on instead.
//
// Screen dump file (data path 8, "ZQ" + station + ".SDP"): each dump a form
// feed and then the screen's rows, trailing blanks dropped, one a line. The
// file holds interview screens: it is made readable and writable by the
// installation's users (owner and group) only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zq {

constexpr int kHotkeys = 10;

using HotkeyCallback = int (*)();

struct HotkeyEntry {
  int busy = 0;  // 1 while its callback runs
  int key = 0;
  HotkeyCallback callback = nullptr;  // null: a free entry
};

// What the key pop-up lists besides the bound keys of its message: the
// interview's allowed keys, each with its text, and whether the alternative
// key list is in use. The interview fills it.
struct KeyPopupExtra {
  bool alternative = false;
  std::string allowed;
  std::vector<std::string> texts;
};

struct InterviewTimer {
  int state = 1;  // 1 reset, 2 running, 3 stopped
  uint32_t start = 0, end = 0;  // wall-clock times
  int64_t start_ms = 0, end_ms = 0;  // the monotonic clock's: what the elapsed time is read from
};

struct HotkeysState {
  HotkeyEntry entries[kHotkeys];
  bool composing = false, leaving = false, popup_open = false;
  KeyPopupExtra popup;
  InterviewTimer timer;
  int handed_on = 0;  // keys a hot key handed back, being dispatched again
  // A module that keeps its work when the program is left (the interview
  // keeps what was answered) and ends by itself: told so once the leave is
  // confirmed, it gives the key for the key reader to hand back, which ends
  // what waits for a key. Null: the leave ends the program at once.
  int (*leave_kept)() = nullptr;
};

HotkeysState& hotkeys_state();
void hotkeys_reset();
// The dispatcher in the key reader.
void hotkeys_install();

void hotkey_register(int key, HotkeyCallback callback);
HotkeyEntry* hotkey_find(int key);
// 0 when the key was consumed, 1 when it goes on (perhaps replaced).
int hotkey_dispatch(int* key);

int hotkey_message();
void hotkey_message_close();
// The dump of the screen appended to the station's file: 0, or the errno of
// the failure.
int hotkey_screen_dump();
std::string screen_dump_path();
// The leave hot key: asks, and ends the program (status 3); with a module
// that keeps its work the program ends after it instead. The key to hand
// back (0: none).
int hotkey_exit();
// True when the outside shell may run here: the station's setting allows
// it and the user's rights grant every module (or there is no register).
bool outside_shell_allowed();
int key_popup();
int stopwatch_key();
int32_t interview_timer(int mode);

}  // namespace zq
