// SUPER's start and end, its screen and its key loop.
//
// The screen, 80 x 25:
//   row 0      the status line: the job being scanned, then the count of
//              each kind of alert after its label
//   rows 1-2   the heading of the display job's quota cells and its
//              column titles
//   rows 3-22  the cells, one a line (the page); row 23 says whether more
//              lines follow or precede the page
//   row 24     the keys
// Without a screen the console reads one key a line (a letter, "+", "-",
// "PgDn" or "PgUp"; the end of the input ends it) and prints the status
// line and the page after each scan of the watched jobs.
#include <algorithm>
#include <cstdio>
#include <new>

#include "comms/monitor/screen_share.h"
#include "comms/station/station_stats.h"
#include "comms/super/super.h"
#include "comms/super/super_internal.h"
#include "runtime/core/bytes.h"
#include "runtime/core/output.h"
#include "runtime/platform/clock.h"
#include "runtime/strings/nocase.h"
#include "runtime/core/rtconfig.h"
#include "runtime/net/semaphores.h"
#include "sample/comms/activejobs.h"
#include "sample/comms/commsfile.h"
#include "sample/zones/zones.h"
#include "sample/files/subsample.h"
#include "shell/core/chooser.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/core/jobsem.h"
#include "shell/core/setting_names.h"
#include "shell/core/settings.h"
#include "shell/input/eventloop.h"
#include "shell/input/keyboard.h"
#include "shell/input/keys.h"
#include "shell/panels/panel_calls.h"
#include "shell/screen/video.h"
#include "shell/screen/window.h"
#include "shell/users/bnd.h"
#include "runtime/strings/vstore.h"

namespace zq {

namespace {

SuperState g_super;

constexpr int kStatusRow = 0, kHeadingRow = 1, kFirstCellRow = 3, kMoreRow = 23, kKeysRow = 24;
constexpr int kPageRows = kMoreRow - kFirstCellRow;
constexpr uint16_t kOccupantConsole = 0xFFFF;

std::string fit(std::string s, size_t n = 80) {
  s.resize(n, ' ');
  return s;
}

void put(int row, const std::string& text) {
  locate(row, 0);
  std::string line = fit(text);
  window_write(line.data(), static_cast<int>(line.size()));
}

// This station's entry in the station table: the console's occupant, or 0.
void mark_station(uint16_t occupant) {
  SuperState& s = g_super;
  int station = rt_config().station;
  if (!s.comms_open || station <= 0 || station >= kCommsStations) return;
  size_t at = 4 * static_cast<size_t>(station);
  SMSRawLock(s.comms, 0);
  if (sms_raw_read(s.comms, kCommsStationTable)) {
    le_put_u16(s.comms.buffer(), at, occupant);
    le_put_u16(s.comms.buffer(), at + 2, 0);
    sms_raw_write(s.comms, kCommsStationTable);
  }
  SMSRawUnlock(s.comms, 0);
}

bool super_open() {
  SuperState& s = g_super;
  super_reset();
  s.scans[kAlertFullCell] = !setting_flag(kSettingNoCategory1);
  s.scans[kAlertFewFresh] = !setting_flag(kSettingNoCategory2);
  s.scans[kAlertDue] = !setting_flag(kSettingNoCategory3);
  s.scans[kAlertList7] = !setting_flag(kSettingNoCategory5);
  s.page = kPageRows;
  s.cell_limit = static_cast<size_t>(std::max<int32_t>(setting_number(kSettingQuotaCellLimit) - 1, 0));
  // The user register and the time-zone table are let go at the end only
  // when the console opened them.
  s.own_register = !bnd_is_open();
  bnd_open();
  tz_env_check();
  s.own_zones = !zones_state().loaded;
  if (s.own_zones) tz_load();
  s.comms_open = comms_open(s.comms, kCommsStations) == 1;
  if (!s.comms_open) return false;
  ActiveJobTable table;
  ActiveJobLoad(s.comms, table);
  const JobState& j = job_state();
  std::string current = j.data_name.empty() ? j.job_name : j.data_name;
  for (int slot = 1; slot < kSuperSlots; ++slot) {
    s.slots[static_cast<size_t>(slot)].name = table[static_cast<size_t>(slot)].name;
    s.slots[static_cast<size_t>(slot)].path = table[static_cast<size_t>(slot)].path;
  }
  for (int slot = 1; slot < kSuperSlots; ++slot)
    if (!s.slots[static_cast<size_t>(slot)].name.empty() && equal_nocase(s.slots[static_cast<size_t>(slot)].name, current) &&
        super_watch(slot, true))
      s.display = slot;
  for (int slot = 1; slot < kSuperSlots; ++slot)
    if (s.slots[static_cast<size_t>(slot)].watched) s.schedule.push_back(super_schedule_of(slot));
  mark_station(kOccupantConsole);
  station_stats_load();
  return true;
}

void super_close() {
  SuperState& s = g_super;
  station_stats_free();
  if (s.own_zones) tz_free();
  for (int slot = 1; slot < kSuperSlots; ++slot) super_watch(slot, false);
  mark_station(0);
  super_select_job(-1);
  if (s.own_register) bnd_close();
  super_reset();
}

void status_line() {
  SuperState& s = g_super;
  const PanelCall* labels[] = {nullptr, &kPanelSuperCategory1, &kPanelSuperCategory2, &kPanelSuperCategory3,
                               &kPanelSuperCategory4, &kPanelSuperCategory5};
  std::string line;
  for (int c = 1; c <= 5; ++c) {
    if (!s.counts[c]) continue;
    if (!line.empty()) line += "  ";
    line += msg_line(labels[c]->msg, 0) + " " + std::to_string(s.counts[c]);
  }
  if (s.overflow) {
    if (!line.empty()) line += "  ";
    line += msg_line(kPanelSuperOverflow.msg, 0);
    s.overflow = false;
  }
  s.status = line;
}

void draw() {
  SuperState& s = g_super;
  if (!ui_screen()) return;
  put(kStatusRow, s.status);
  std::string job = s.display ? s.slots[static_cast<size_t>(s.display)].name : std::string();
  put(kHeadingRow, s.display ? super_fill(msg_line(kPanelSuperHeading.msg, 0), job) : std::string());
  put(kHeadingRow + 1, s.display ? msg_line(kPanelSuperHeading.msg, 1) : std::string());
  for (int r = 0; r < kPageRows; ++r) put(kFirstCellRow + r, r < static_cast<int>(s.shown.size()) ? s.shown[static_cast<size_t>(r)] : "");
  std::string more;
  if (s.first_line + s.page <= s.lines) more = msg_line(kPanelSuperMoreBelow.msg, 0);
  if (s.first_line > 1) more += msg_line(kPanelSuperMoreAbove.msg, 0);
  put(kMoreRow, more);
  put(kKeysRow, msg_line(kPanelSuperKeys.msg, 0));
  vid_refresh();
}

// Without a screen: the status line and the page.
void print_page() {
  SuperState& s = g_super;
  out_printf("%s\n", s.status.c_str());
  if (!s.display) return;
  out_printf("%s\n%s\n", super_fill(msg_line(kPanelSuperHeading.msg, 0), s.slots[static_cast<size_t>(s.display)].name).c_str(),
             msg_line(kPanelSuperHeading.msg, 1).c_str());
  for (const std::string& l : s.shown) out_printf("%s\n", l.c_str());
  if (s.first_line + s.page <= s.lines) out_printf("%s\n", msg_line(kPanelSuperMoreBelow.msg, 0).c_str());
  if (s.first_line > 1) out_printf("%s\n", msg_line(kPanelSuperMoreAbove.msg, 0).c_str());
}

bool key_waiting() {
  if (!ui_screen()) return false;
  input_pump(0);
  return kbd_key_ready();
}

// One job scanned: the next watched slot after the scan slot.
bool scan_next() {
  SuperState& s = g_super;
  for (int tries = 0; tries < kSuperSlots - 1; ++tries) {
    s.scan = s.scan >= 1 && s.scan < kSuperSlots - 1 ? s.scan + 1 : 1;
    if (!s.slots[static_cast<size_t>(s.scan)].watched) continue;
    s.status = super_fill(msg_line(kPanelSuperScanning.msg, 0), s.slots[static_cast<size_t>(s.scan)].name);
    draw();
    super_select_job(s.scan);
    alert_drop_job();
    super_scan_job();
    status_line();
    draw();
    return true;
  }
  return false;
}

// Waits the refresh interval for a key (with a screen): the key, or 0.
int wait_key() {
  SuperState& s = g_super;
  int64_t until = monotonic_ms() + 10 * static_cast<int64_t>(s.interval);
  while (monotonic_ms() < until) {
    input_pump(50);
    if (kbd_key_ready()) return get_key(0);
  }
  return 0;
}

// Without a screen: the next key line; -1 at the end of the input.
int plain_next_key() {
  std::string line;
  for (;;) {
    int c = ui_key();
    if (c < 0) {
      if (line.empty()) return -1;
      break;
    }
    if (c == '\n') break;
    if (c != '\r') line += static_cast<char>(c);
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  if (equal_nocase(line, "pgdn")) return kKeyPgDn;
  if (equal_nocase(line, "pgup")) return kKeyPgUp;
  if (equal_nocase(line, "esc")) return kKeyEsc;
  return line.empty() ? 0 : static_cast<unsigned char>(line[0]);
}

// super_refresh: scans until a key waits, and returns it.
int super_refresh() {
  SuperState& s = g_super;
  if (!ui_screen()) {
    // Every watched job once, in slot order, then the page and a key.
    s.scan = 0;
    while (scan_next() &&
           std::any_of(s.slots.begin() + s.scan + 1, s.slots.end(), [](const SuperSlot& x) { return x.watched; })) {
    }
    print_page();
    return plain_next_key();
  }
  for (;;) {
    if (key_waiting()) return get_key(0);
    scan_next();
    if (key_waiting()) return get_key(0);
    if (int key = wait_key()) return key;
  }
}

// Without a screen the line "E" ends the console at once.
bool confirm_end() { return !ui_screen() || form_window(kPanelSuperEndAsk) == 1; }

// A key's action: false when the console ends.
bool super_key(int key) {
  SuperState& s = g_super;
  if (key >= 'a' && key <= 'z') key -= 'a' - 'A';
  switch (key) {
    case 'E':
    case kKeyEsc:
    case kKeyCancel: return !confirm_end();
    case '+':
    case '-': s.interval = super_interval_after(s.interval, key); break;
    case kKeyPgDn:
    case kKeyPgUp:
      s.first_line = super_page_after(s.first_line, s.page, s.lines, key == kKeyPgDn);
      if (s.display) s.scan = s.display - 1;
      break;
    case 'H': super_stations(5); break;
    case 'L':
    case 'U': super_stations(static_cast<int>(setting_number(kSettingStationListMode))); break;
    case 'J': super_choose_jobs(); break;
    case 'S': super_spread(); break;
    case 'P': super_list_records(); break;
    case 'C': super_change_records(); break;
    case 'M': super_view_record(); break;
    case 'D': super_day_profile(); break;
    case 'A': super_appointments(); break;
    case 'Z': super_quota(); break;
    case 'N': super_show_fresh(); break;
    case 'Q': super_show_quota(); break;
    default: break;
  }
  return true;
}

}  // namespace

SuperState& super_state() { return g_super; }

void super_reset() {
  SuperState& s = g_super;
  if (s.sample_open) SMSClose(s.sample);
  if (s.data_open) qdt_close(s.data);
  if (s.comms_open) comms_close(s.comms);
  for (SuperSlot& slot : s.slots)
    if (slot.claim) sem_close_if(slot.claim);
  s.~SuperState();
  new (&s) SuperState();
}

std::string super_fill(std::string text, const std::string& value) {
  size_t at = text.find("{DS}");
  if (at != std::string::npos) text.replace(at, 4, value);
  return text;
}

int super_interval_after(int interval, int key) {
  if (key == '+' && interval > kSuperFastest) return interval - kSuperIntervalStep;
  if (key == '-' && interval < kSuperSlowest) return interval + kSuperIntervalStep;
  return interval;
}

int super_page_after(int first, int page, int lines, bool down) {
  if (down) return first + page > lines ? first : first + page;
  if (first > lines) return first;
  return std::max(1, first - page);
}

int SUPER(ModuleCall& call) {
  std::string word = vec_take(arg_next_word(call.argument));
  if (!super_open()) {
    super_close();
    return 0;
  }
  if (!word.empty() && msg_choice_index(word, kPanelSuperWords.msg) == 1) {
    super_stations(1);
    super_close();
    return 0;
  }
  int window = ui_screen() ? window_open(0, 0, 24, 79, kWinPlain, 0, 0) : -1;
  if (window > 0) window_cls();
  if (!g_super.display) form_window(kPanelSuperNoDisplayJob);
  for (;;) {
    int key = super_refresh();
    if (key < 0 || !super_key(key)) break;
  }
  if (window > 0) window_close(window, true);
  super_close();
  return 0;
}

}  // namespace zq
