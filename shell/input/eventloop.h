// The one layered read of all keyboard and mouse input. get_key applies the
// key map, recording and the hot keys; read_raw_key takes the next physical
// key from the first source that has one (hot-spot keys, keystroke replay,
// the interview's replay, a watching station, then keyboard and mouse) and
// does the idle work (time displays, timers, screen sharing) while it waits.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "shell/screen/mouse.h"

namespace zq {

// The interview's keystroke replay as the key reader reads it. The interview
// engine owns the replay (its channel and these flags) and sets and clears
// the flags itself.
struct ReplayFlags {
  int replay = 0;     // positive while the interview channel is replayed
  bool step = false;  // each replayed key waits for a go-ahead
  char mode = 0;      // 'M', 'R' or 'S', in either case
};

// The interview's replay service, filled by the interview at start-up; while
// it is not filled nothing is replayed or recorded.
struct InterviewReplayHooks {
  ReplayFlags (*flags)() = nullptr;
  int (*next_key)() = nullptr;        // the channel's next key; -1 at its end
  void (*stop)() = nullptr;           // clears the replay and the step flags
  // Each key read from the keyboard, and a watching station's key while
  // nothing is replayed: the interview records it while its channel is open
  // and not replayed.
  void (*record)(int key) = nullptr;
};

struct EventLoopState {
  uint16_t key_counter = 0;       // get_key calls; the chooser resets it
  uint32_t key_wait_seconds = 0;  // seconds in keyboard waits longer than 10 s
  std::deque<uint16_t> pending_keys;  // the rest of a clicked hot spot's key text
  bool direct_read = false;       // kSettingDirectRead: no idle work while waiting
  MouseEvent menu_event;          // the event get_key_menu took for its caller
  bool cursor_shown = false;      // this layer showed the cursor since the last read
  // Set while something unseen is typed (a personal code): no recording
  // takes those keys.
  bool unseen = false;
  uint32_t last_slot_second = 0;  // the second the time displays were last drawn

  // Menu keys: the disabled key, and the six codes from the restricted base
  // that pass only when their low byte is in the allowed keys.
  int disabled_key = 0;
  int restricted_base = 0;
  std::string allowed_keys;

  // Where the layers above plug in; a null hook is a source that has nothing
  // (or, for the filters, one that lets every key pass).
  int (*keymap_get_key)(int show_cursor) = nullptr;  // null: read_raw_key
  int (*menu_macro_key)() = nullptr;                 // -1: none (at its end it closes)
  int (*hotkey_replay_key)() = nullptr;
  bool (*hotkey_recording)() = nullptr;              // the hot-key recording channel is open
  void (*hotkey_record)(int key) = nullptr;
  int (*hotkey_dispatch)(int* key) = nullptr;        // 0: the hot key took the key
  int (*record_command)(int key) = nullptr;          // 0: a recording command took it
  int (*screen_share_update)(int station, int mode) = nullptr;  // a watcher's key, 0 or 1 none
  int (*timers_run)() = nullptr;                     // 1 when a timer fired; null: no timers
  InterviewReplayHooks interview;                    // the interview's replay channel

  // The remote-key indicator: the window of message 269 and the text of
  // message 60 (the message file fills them; these stand until then).
  std::string remote_window_text = "0 60 0 79 0 ";
  std::string remote_text = "Remote";
  int remote_window = -1;
  bool remote_drawn = false;
};

// Sets the unseen flag for its life.
class UnseenKeys {
 public:
  UnseenKeys();
  ~UnseenKeys();
  UnseenKeys(const UnseenKeys&) = delete;
  UnseenKeys& operator=(const UnseenKeys&) = delete;

 private:
  bool before_;
};

EventLoopState& event_loop_state();
void event_loop_reset();

int get_key(int show_cursor);
int get_key_nomouse(int show_cursor);
int get_key_menu(int show_cursor);
int menu_key_filter(int key);
int read_raw_key(int show_cursor);
int wait_key_timed(int t);
// The interview's replay flags, the mode letter in upper case; all clear
// while nothing is replayed.
ReplayFlags interview_replay();
// Ends the interview's replay: clears its replay and step flags.
void interview_replay_stop();
int replay_pause(int t);
void replay_pacing();
int time_slot_add(int32_t value, int width);
uint32_t time_slots_update(int show_cursor, uint32_t last);
int hot_spot_hit(const MouseEvent& event);
void clear_row_tail();
bool cursor_shown();
int idle_cursor_share(int show_cursor, int mode);
// The alarm of refused input everywhere (fields, lists, panels): two tones.
void alarm_beep();

}  // namespace zq
