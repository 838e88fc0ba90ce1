#include "shell/input/eventloop.h"

#include <cctype>

#include "runtime/core/bytes.h"
#include "runtime/core/rtconfig.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/faults.h"
#include "runtime/strings/vstore.h"
#include "shell/input/keyboard.h"
#include "shell/input/keycodes.h"
#include "shell/screen/video.h"
#include "shell/screen/window.h"

namespace zq {

namespace {

EventLoopState g_loop;

int next_of(int (*source)()) { return source ? source() : -1; }

// A hot spot's key text as codes (two bytes each, low byte first).
std::deque<uint16_t> key_text_codes(StringVector text) {
  std::string_view s = vec_view(text);
  std::deque<uint16_t> codes;
  for (size_t i = 0; i + 1 < s.size(); i += 2)
    codes.push_back(le_u16(s.data(), i));
  return codes;
}

// The notice that a watching station types on this one: open while the
// screen-sharing link says typing is on (1) or brings a watcher's key,
// closed when it is off.
void remote_notice(bool on) {
  EventLoopState& l = g_loop;
  bool open = l.remote_window >= 0 && windows_state().win[l.remote_window].open;
  if (on && !open) {
    int before = windows_state().current;
    int row = cursor_row(), col = cursor_col();
    l.remote_window = message_window(vec_copy(l.remote_window_text), 0);
    locate_abs(1, 62);
    window_write(l.remote_text.data(), static_cast<int>(l.remote_text.size()));
    windows_state().current = before;
    locate_abs(row, col);
  } else if (!on && open) {
    window_close(l.remote_window, true);
    l.remote_window = -1;
  }
}

// A watching station's key (step 5 of the read); 0 when none came.
int remote_key(int s) {
  EventLoopState& l = g_loop;
  if (!l.screen_share_update) return 0;
  int station = rt_config().station;
  ReplayFlags r = interview_replay();
  bool stepping = r.replay > 0 && r.step;
  int answer = 0;
  if (s == 0 || stepping) answer = l.screen_share_update(station, 0);
  else l.screen_share_update(station, 1);
  if (stepping) {
    if (answer == kKeyEsc) {
      interview_replay_stop();
    } else if (answer > 1) {
      answer = s;
    }
  }
  remote_notice(answer >= 1);
  if (answer > 1) wait_key_timed(1);
  l.remote_drawn = answer > 1;
  return answer > 1 ? answer : 0;
}

void record_interview(int key) {
  if (g_loop.interview.record && !g_loop.unseen) g_loop.interview.record(key);
}

bool mouse_waiting(MouseEvent* e) { return mousedrv_next_event(false, e); }

// Step 6: the idle loop while nothing is there to read. The screen is drawn
// at the start and again only when a time display or a timer may have
// changed it (the terminal redraws a resized screen by itself). A key that
// a watching station typed ends the wait as the key read (else 0).
int idle_wait(int show_cursor) {
  MouseEvent e;
  for (bool changed = true;;) {
    int remote = idle_cursor_share(show_cursor, 0);
    bool noticed = g_loop.remote_window >= 0 && windows_state().win[g_loop.remote_window].open;
    remote_notice(remote >= 1);
    if (remote > 1) return remote;
    changed |= noticed != (remote >= 1);
    if (mouse_waiting(&e) || kbd_key_ready()) return 0;
    uint32_t second = g_loop.last_slot_second;
    g_loop.last_slot_second = time_slots_update(show_cursor, second);
    changed |= g_loop.last_slot_second != second;
    if (g_loop.timers_run && g_loop.timers_run()) {
      changed = true;
      if (g_loop.screen_share_update) g_loop.screen_share_update(rt_config().station, 1);
    }
    if (changed) vid_refresh();
    changed = false;
    input_pump(50);
  }
}

int keyboard_or_mouse(int show_cursor) {
  uint32_t t0 = time_now();
  int key = g_loop.direct_read ? 0 : idle_wait(show_cursor);
  MouseEvent e;
  if (key > 1) {
    record_interview(key);
  } else if (!break_flag_pending() && mouse_waiting(&e)) {
    key = kKeyMouse;
    int spot = hot_spot_hit(e);
    if (spot >= 0) {
      g_loop.pending_keys = key_text_codes(windows_state().texts[spot].text);
      key = g_loop.pending_keys.empty() ? kKeyMouse : g_loop.pending_keys.front();
      if (!g_loop.pending_keys.empty()) g_loop.pending_keys.pop_front();
      mousedrv_next_event(true, nullptr);
    }
  } else {
    key = kbd_wait_key();
    record_interview(key);
  }
  uint32_t waited = time_now() - t0;
  if (waited > 10 && waited < 0x80000000u) g_loop.key_wait_seconds += waited;
  return key;
}

}  // namespace

EventLoopState& event_loop_state() { return g_loop; }

UnseenKeys::UnseenKeys() : before_(g_loop.unseen) { g_loop.unseen = true; }
UnseenKeys::~UnseenKeys() { g_loop.unseen = before_; }
void event_loop_reset() { g_loop = EventLoopState{}; }

int read_raw_key(int show_cursor) {
  EventLoopState& l = g_loop;
  if (!l.pending_keys.empty()) {
    int k = l.pending_keys.front();
    l.pending_keys.pop_front();
    return k;
  }
  int k = next_of(l.menu_macro_key);
  if (k < 0) k = next_of(l.hotkey_replay_key);
  if (k < 0 && interview_replay().replay > 0) {
    k = next_of(l.interview.next_key);
    if (k < 0) interview_replay_stop();
  }
  int r = remote_key(k < 0 ? 0 : k);
  if (r > 1 && !(interview_replay().replay > 0)) {
    record_interview(r);
    k = r;
  }
  if (k < 0) k = keyboard_or_mouse(show_cursor);
  if (show_cursor) {
    cursor_hide();
    l.cursor_shown = false;
  }
  return k;
}

int get_key(int show_cursor) {
  EventLoopState& l = g_loop;
  ++l.key_counter;
  for (;;) {
    int k = l.keymap_get_key ? l.keymap_get_key(show_cursor) : read_raw_key(show_cursor);
    if (k == kKeyMouse) return k;
    if (l.hotkey_recording && l.hotkey_recording() && !l.unseen && k != kKeyRecord && k != kKeyRecordNamed) {
      if (l.hotkey_record) l.hotkey_record(k);
      beep(4000, 1);
    }
    if (interview_replay().replay > 0) {
      replay_pause(1);
      replay_pacing();
    }
    if (interview_replay().replay != 0 && k >= kKeyReplayDroppedFirst && k <= kKeyReplayDroppedLast) continue;
    if (l.hotkey_dispatch && l.hotkey_dispatch(&k) == 0) continue;
    if (l.record_command && l.record_command(k) == 0) continue;
    return k;
  }
}

int get_key_nomouse(int show_cursor) {
  for (;;) {
    int k = get_key(show_cursor);
    if (k != kKeyMouse) return k;
    mousedrv_next_event(true, nullptr);
  }
}

int get_key_menu(int show_cursor) {
  for (;;) {
    int k = get_key(show_cursor);
    if (k == kKeyMouse) {
      if (!mousedrv_next_event(true, &g_loop.menu_event)) continue;
      switch (g_loop.menu_event.bits) {
        case kMouseLeftPress: return kKeyMouse;
        case kMouseRightPress: return kKeyCancel;
        case kMouseLeftDouble: return 13;
        default: continue;
      }
    }
    k = menu_key_filter(k);
    if (k != 0) return k;
  }
}

int menu_key_filter(int key) {
  const EventLoopState& l = g_loop;
  bool refused = l.disabled_key != 0 && key == l.disabled_key;
  if (!refused && l.restricted_base != 0 && key >= l.restricted_base && key < l.restricted_base + 6)
    refused = l.allowed_keys.find(static_cast<char>(key & 0xFF)) == std::string::npos;
  if (!refused) return key;
  alarm_beep();
  return 0;
}

ReplayFlags interview_replay() {
  if (!g_loop.interview.flags) return {};
  ReplayFlags r = g_loop.interview.flags();
  r.mode = static_cast<char>(std::toupper(static_cast<unsigned char>(r.mode)));
  return r;
}

void interview_replay_stop() {
  if (g_loop.interview.stop) g_loop.interview.stop();
}

void replay_pacing() {
  ReplayFlags r = interview_replay();
  if (r.mode == 'M' || r.step) {
    if (!g_loop.remote_drawn) replay_pause(-3000);
  } else if (r.mode == 'R') {
    replay_pause(0);
  }
}

int replay_pause(int t) {
  ReplayFlags r = interview_replay();
  if (r.mode == 'S' && !r.step) return 0;
  return wait_key_timed(t);
}

void alarm_beep() {
  beep(2000, 5);
  beep(3000, 10);
}

}  // namespace zq
