// The idle side of the event loop: timed waits, live time displays, hot
// spots and the cursor shown while a key is awaited.
#include <chrono>
#include <string>
#include <thread>

#include "runtime/core/rtconfig.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/dates.h"
#include "shell/input/eventloop.h"
#include "shell/input/keyboard.h"
#include "shell/input/keys.h"
#include "shell/screen/video.h"
#include "shell/screen/window.h"

namespace zq {

namespace {

constexpr int kHundredthsPerDay = 8640000;

// The station clock's time of day (the file server's where it keeps the offset).
int hundredths_now() { return static_cast<int>(time_hundredths()); }

// The pump runs first so that keys still waiting at the backend reach the buffer and are cleared
// with the rest.
void discard_keys() {
  input_pump(0);
  keyboard_state().buffer.clear();
}

}  // namespace

// The sign of t chooses the kind of wait, in hundredths of a second. With -300 a key ends the wait
// early with 1 and normally stays queued for the caller; with 300 the full three seconds pass,
// keys typed meanwhile are thrown away and the result is 0.
int wait_key_timed(int t) {
  int start = hundredths_now();
  int limit = t < 0 ? -t : t;
  vid_refresh();
  for (;;) {
    if (t < 0 && kbd_key_ready()) {
      // While a replay is being stepped the key is used up here, and Esc stops the replay.
      if (interview_replay().step && kbd_wait_key() == kKeyEsc) interview_replay_stop();
      return 1;
    }
    // Adding a day before the remainder carries the wait over midnight: from 8639900 to 100 gives
    // 200. The result stays below a full day, so the limit must too if the wait is to run out.
    int elapsed = (hundredths_now() - start + kHundredthsPerDay) % kHundredthsPerDay;
    if (elapsed >= limit) break;
    input_pump(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (t >= 0) discard_keys();
  return 0;
}

// Takes the first slot with count 0 and records the cursor's place and colour for later updates.
// When none is free it prints nothing and returns kTimeSlots, which is no valid index.
int time_slot_add(int32_t value, int width) {
  WindowsState& w = windows_state();
  for (int i = 0; i < kTimeSlots; ++i) {
    TimeSlot& s = w.slots[i];
    if (s.count != 0) continue;
    const WindowRec& cur = current_window();
    s = TimeSlot{value, w.current, cur.cursor_row, cur.cursor_col, 1, width, cur.attribute};
    put_cells(width, ' ');
    return i;
  }
  return kTimeSlots;
}

// The caller passes the last result back in, so the slots are rewritten only when the clock value
// has changed.
uint32_t time_slots_update(int show_cursor, uint32_t last) {
  uint32_t now = time_now();
  if (now == last) return last;
  EventLoopState& l = event_loop_state();
  WindowsState& w = windows_state();
  // The cells are written where the slot stands, in its window's colour;
  // no window's cursor moves.
  for (const TimeSlot& s : w.slots) {
    if (s.count != 1 || !w.win[s.window].open) continue;
    // A negative value works through unsigned wraparound: -60 gives now - 60.
    std::string text = time_text(now + static_cast<uint32_t>(s.value));
    if (static_cast<int>(text.size()) > s.width) text.resize(static_cast<size_t>(s.width));
    for (size_t i = 0; i < text.size(); ++i)
      vid_put(s.row, s.col + static_cast<int>(i), static_cast<uint8_t>(text[i]), s.attribute);
    if (l.screen_share_update) l.screen_share_update(rt_config().station, 2);
  }
  (void)show_cursor;
  return now;
}

// Returns the index of the text that was hit, or -1; where several match, the lowest index wins.
int hot_spot_hit(const MouseEvent& event) {
  if (event.bits != kMouseLeftPress) return -1;
  const WindowsState& w = windows_state();
  for (int i = 0; i < kScreenTexts; ++i) {
    const ScreenText& t = w.texts[i];
    if (t.count == 1 && t.row == event.row && event.col >= t.col && event.col <= t.col + t.length)
      return i;
  }
  return -1;
}

// Writes the cells directly, from the cursor through the window's right column, so the cursor
// stays where it is.
void clear_row_tail() {
  WindowsState& w = windows_state();
  const WindowRec& cur = current_window();
  int row = cur.cursor_row, from = cur.cursor_col, to = cur.right;
  for (int c = from; c <= to; ++c) vid_put(row, c, ' ', cur.attribute);
  screen_texts_free_span(w.current, row, from, to);
}

bool cursor_shown() { return event_loop_state().cursor_shown; }

// cursor_show is called only on the change from hidden to shown. Hiding just clears the flag, so
// the next showing calls it again. Without a sharing hook the result is 0.
int idle_cursor_share(int show_cursor, int mode) {
  EventLoopState& l = event_loop_state();
  if (show_cursor) {
    if (!l.cursor_shown) cursor_show();
    l.cursor_shown = true;
  } else {
    l.cursor_shown = false;
  }
  return l.screen_share_update ? l.screen_share_update(rt_config().station, mode) : 0;
}

}  // namespace zq
