// MONITOR, the watcher's side of screen sharing: it joins a station's
// watchers, copies what the station posts onto this screen and, when the
// station allows it, sends it this station's keys. Without a screen the
// watched station's screen is printed once as lines.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "comms/monitor/monitor.h"
#include "comms/monitor/screen_share.h"
#include "comms/server/server.h"
#include "runtime/core/bytes.h"
#include "runtime/core/output.h"
#include "runtime/core/rtconfig.h"
#include "runtime/files/msgfile.h"
#include "runtime/strings/cp437.h"
#include "sample/comms/commsfile.h"
#include "shell/core/forms.h"
#include "shell/core/modules.h"
#include "shell/input/keyboard.h"
#include "shell/input/keys.h"
#include "shell/panels/panel_calls.h"
#include "shell/screen/video.h"

namespace zq {

namespace {

constexpr int kMsgRemoteTyping = 118;
constexpr int kKeyRemoteStart = kKeyCtrlF1, kKeyRemoteEnd = kKeyCtrlF1 + 9;  // Ctrl F1, Ctrl F10
constexpr int kPollMs = 50;
constexpr int kSendWaitMs = 5000;   // a key not taken by then is dropped
constexpr int kFirstPostMs = 5000;  // without a screen: the first post waited for so long

int own_station() { return rt_config().station; }

ShareIndex index_of(int station) {
  ShareIndex rec;
  share_index_lock(station);
  share_index_read(station, rec);
  share_index_unlock(station);
  return rec;
}

// The changed blocks posted to this station since it last looked: their
// bits (cleared), or 0 when its counter has not moved.
uint16_t take_changes(int& last_counter, uint16_t& cursor) {
  int me = own_station();
  ShareIndex rec;
  share_index_lock(me);
  share_index_read(me, rec);
  uint16_t bits = 0;
  if (rec.counter != last_counter) {
    last_counter = rec.counter;
    bits = rec.bits;
    rec.bits = 0;
    share_index_write(me, rec);
  }
  share_index_unlock(me);
  cursor = rec.cursor;
  return bits;
}

// The watched station's blocks onto this screen, and its cursor.
void show_blocks(int station, uint16_t bits, uint16_t cursor) {
  uint8_t block[kShareBlock];
  for (int b = 0; b < kShareBlocks; ++b) {
    if (!(bits & (1u << b)) || !share_block_read(station, b, block)) continue;
    int n = b == kShareBlocks - 1 ? kShareScreen - b * kShareBlock : kShareBlock;
    for (int i = 0; i + 1 < n; i += 2) {
      int at = b * kShareBlock + i;
      vid_put(at / 160, at % 160 / 2, block[i], block[i + 1]);
    }
  }
  vid_set_cursor(cursor >> 8 & 0x7F, cursor & 0xFF);
  if (cursor & 0x8000) cursor_shape(kCursorOffLine, 0);
  else cursor_shape(6, 7);
}

void show_typing_mark() {
  std::string text(vec_view(msg_text(kMsgRemoteTyping)));
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  for (size_t i = 0; i < text.size() && 59 + i < kScreenCols; ++i)
    vid_put(0, 59 + static_cast<int>(i), static_cast<uint8_t>(text[i]), 0x70);
}

// Writes a value into the watched station's channel when it holds one of
// the values accepted (or any, when from is null).
bool channel_set(int station, int16_t value, bool (*from)(int16_t)) {
  ShareIndex rec;
  share_index_lock(station);
  share_index_read(station, rec);
  bool ok = !from || from(rec.channel);
  if (ok) {
    rec.channel = value;
    share_index_write(station, rec);
  }
  share_index_unlock(station);
  return ok;
}

// Sends one key: waits until the station is ready for it. False when
// remote typing ended meanwhile (the station turned it off or went).
bool send_key(int station, int key) {
  for (int waited = 0; waited < kSendWaitMs; waited += 10) {
    int16_t c = index_of(station).channel;
    if (c == kChannelEnded || c == kChannelOff || !share_station_present(station)) return false;
    if (c == kChannelReady && channel_set(station, static_cast<int16_t>(key), [](int16_t v) { return v == kChannelReady; }))
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;  // the station is busy: the key is dropped, typing goes on
}

// A key while only watching: false when watching ends.
bool watch_key(int station, int key, bool& typing) {
  if (key == kKeyEsc) return false;
  if (key != kKeyRemoteStart) {
    form_window(kPanelMonitorHelp);
    return true;
  }
  int16_t number = static_cast<int16_t>(station);
  if (!share_station_consents(station)) form_window(kPanelMonitorNoConsent, {number});
  else if (!channel_set(station, kChannelReady, [](int16_t v) { return v == kChannelOff; }))
    form_window(kPanelMonitorOtherTyping);
  else typing = true;
  return true;
}

// The whole screen wanted on the next look.
void want_full_copy() {
  int me = own_station();
  ShareIndex rec;
  share_index_lock(me);
  share_index_read(me, rec);
  rec.bits = 0xFFFF;
  share_index_write(me, rec);
  share_index_unlock(me);
}

// Watches until Escape, or until the station stops or goes.
void view_loop(int station) {
  int last = -1;
  bool typing = false;
  for (;;) {
    if (index_of(station).channel == kChannelEnded || !share_station_present(station)) break;
    uint16_t cursor = 0;
    uint16_t bits = take_changes(last, cursor);
    if (bits) show_blocks(station, bits, cursor);
    if (typing) show_typing_mark();
    vid_refresh();
    input_pump(kPollMs);
    if (!kbd_key_ready()) continue;
    int key = key_from_word(kbd_key_read());
    if (!typing) {
      if (!watch_key(station, key, typing)) break;
      // A window may have covered the screen: all of it again.
      want_full_copy();
      last = -1;
    } else if (key == kKeyRemoteEnd) {
      channel_set(station, kChannelOff, [](int16_t v) { return v != kChannelEnded; });
      typing = false;
    } else if (!send_key(station, key)) {
      typing = false;
    }
  }
  if (typing) channel_set(station, kChannelOff, [](int16_t v) { return v != kChannelEnded; });
}

void view_on_screen(int station) {
  const VideoState& v = video_state();
  std::vector<uint8_t> saved(static_cast<size_t>(v.rows * v.cols) * 2);
  int row = v.cur_row, col = v.cur_col, start = v.cursor_start, end = v.cursor_end;
  vid_save_rect(0, 0, v.rows - 1, v.cols - 1, saved.data());
  vid_clear_rect(0, 0, v.rows - 1, v.cols - 1, 0x07);
  view_loop(station);
  vid_restore_rect(0, 0, v.rows - 1, v.cols - 1, saved.data());
  vid_set_cursor(row, col);
  cursor_shape(start, end);
  vid_refresh();
}

// Without a screen: the watched screen once, as lines without their
// trailing blanks, when the station posts it in time.
void print_once(int station) {
  int last = index_of(own_station()).counter;
  uint16_t cursor = 0;
  uint16_t bits = 0;
  for (int waited = 0; waited < kFirstPostMs && !bits; waited += kPollMs) {
    bits = take_changes(last, cursor);
    if (!bits) std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
  }
  uint8_t screen[kShareScreen] = {};
  for (int b = 0; b < kShareBlocks; ++b) share_block_read(station, b, screen + b * kShareBlock);
  out_printf("Screen of station %d:\n", station);
  for (int r = 0; r < kScreenRows; ++r) {
    std::string line;
    int end = kScreenCols;
    while (end > 0 && (screen[r * 160 + (end - 1) * 2] == ' ' || screen[r * 160 + (end - 1) * 2] == 0)) --end;
    for (int c = 0; c < end; ++c) append_utf8(line, cp437_to_unicode(screen[r * 160 + c * 2]));
    out_printf("%s\n", line.c_str());
  }
}

std::string trimmed(const StrVar& v) {
  std::string s(v.view());
  s.erase(0, s.find_first_not_of(' '));
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// Asks for the station and the watch flag: the station (0 ends).
int ask_station(bool& watch) {
  StrVar number, flag(vec_copy("Y"));
  int got = ui_screen() ? form_window(kPanelMonitorAsk, {number, flag}) : form_or_input_end(kPanelMonitorAsk, {number, flag});
  if (got == kPanelCancelled || got == kFormInputEnded) return 0;
  std::string n = trimmed(number), f = trimmed(flag);
  watch = f.empty() || f[0] == 'Y' || f[0] == 'y';
  char* end = nullptr;
  long s = std::strtol(n.c_str(), &end, 10);
  if (n.empty() || *end != 0) return -1;
  return static_cast<int>(std::clamp(s, -1L, 100000L));
}

// While it watches, this station is marked as a supervisor's console in
// the station table (word 0 of its entry in record 2 of ZQ$COMMS.SYS): the
// watched station takes keys only from such a watcher. The entry's word is
// put back as it was afterwards.
class SupervisorMark {
 public:
  SupervisorMark() {
    if (comms_open(q_, kCommsStations) != 1) return;
    open_ = true;
    before_ = exchange(kOccupantSupervisor);
  }
  ~SupervisorMark() {
    if (!open_) return;
    exchange(before_);
    comms_close(q_);
  }
  SupervisorMark(const SupervisorMark&) = delete;
  SupervisorMark& operator=(const SupervisorMark&) = delete;

 private:
  uint16_t exchange(uint16_t occupant) {
    size_t at = 4 * static_cast<size_t>(own_station());
    SMSRawLock(q_, 0);
    uint16_t old = 0;
    if (sms_raw_read(q_, kCommsStationTable)) {
      old = le_u16(q_.buffer(), at);
      le_put_u16(q_.buffer(), at, occupant);
      sms_raw_write(q_, kCommsStationTable);
    }
    SMSRawUnlock(q_, 0);
    return old;
  }
  SMSDesc q_;
  bool open_ = false;
  uint16_t before_ = 0;
};

void watch_station(int station) {
  int16_t number = static_cast<int16_t>(station);
  if (!share_station_present(station)) {
    form_window(kPanelMonitorNotRunning, {number});
    return;
  }
  int attached = monitor_attach(station);
  if (attached == 0) form_window(kPanelMonitorFull, {number});
  if (attached != 1) return;
  SupervisorMark mark;
  if (ui_screen()) view_on_screen(station);
  else print_once(station);
}

}  // namespace

int monitor_attach(int station) {
  int me = own_station();
  if (me <= 0 || me >= kShareStations || station <= 0 || station >= kShareStations) return -1;
  if (!share_station_present(me)) return -1;  // the file cannot be used
  ShareIndex rec;
  share_index_lock(station);
  share_index_read(station, rec);
  uint16_t mine = static_cast<uint16_t>(me + 1);
  bool listed = std::find(rec.watchers, rec.watchers + rec.count, mine) != rec.watchers + rec.count;
  bool added = false;
  if (!listed && rec.count < kShareMostWatchers) {
    rec.watchers[rec.count++] = mine;
    if (rec.count == 1 || station == me) rec.channel = kChannelOff;
    share_index_write(station, rec);
    added = true;
  }
  share_index_unlock(station);
  if (!listed && !added) return 0;
  want_full_copy();
  return 1;
}

void monitor_detach(int station) {
  int me = own_station();
  if (screen_share_state().fd < 0 || station <= 0 || station >= kShareStations) return;
  ShareIndex rec;
  share_index_lock(station);
  share_index_read(station, rec);
  uint16_t mine = static_cast<uint16_t>(me + 1);
  uint16_t* end = std::remove(rec.watchers, rec.watchers + rec.count, mine);
  if (end != rec.watchers + rec.count) {
    std::fill(end, rec.watchers + kShareMostWatchers, uint16_t{0});
    rec.count = static_cast<uint16_t>(end - rec.watchers);
    share_index_write(station, rec);
  }
  share_index_unlock(station);
  share_index_lock(me);
  ShareIndex own;
  share_index_read(me, own);
  own.bits = 0;
  own.counter = 0;
  share_index_write(me, own);
  share_index_unlock(me);
}

void monitor_watch(int station) {
  watch_station(station);
  monitor_detach(station);
}

int MONITOR(ModuleCall& call) {
  (void)call;
  if (!rt_config().network || own_station() <= 0) {
    form_window(kPanelMonitorNoNetwork);
    return 0;
  }
  for (;;) {
    bool watch = true;
    int station = ask_station(watch);
    if (station == 0) return 0;
    int16_t number = static_cast<int16_t>(station);
    if (station < 0 || station >= kShareStations) {
      form_window(kPanelMonitorBadStation, {number});
      continue;
    }
    if (watch) monitor_watch(station);
    else monitor_detach(station);
  }
}

}  // namespace zq
