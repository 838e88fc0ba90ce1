// SUPER's station list: the stations of the station table (neither free,
// a console nor a server), one line each with the occupant's name, the
// flag, the station, its job, its status word and how long its question
// has been shown, followed by its live statistics. Enter watches the
// station (one supervisor a station: a second gets message 2627) or, on a
// flagged station, clears its flag; Delete releases a station that has
// gone.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "comms/monitor/monitor.h"
#include "comms/monitor/screen_share.h"
#include "comms/station/station_stats.h"
#include "comms/super/super.h"
#include "comms/super/super_internal.h"
#include "runtime/core/bytes.h"
#include "runtime/core/rtconfig.h"
#include "runtime/strings/nocase.h"
#include "runtime/files/paths.h"
#include "runtime/net/locks.h"
#include "runtime/net/semaphores.h"
#include "runtime/platform/clock.h"
#include "sample/comms/activejobs.h"
#include "sample/comms/commsfile.h"
#include "sample/files/smsjournal.h"
#include "sample/files/subsample.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/core/jobsem.h"
#include "shell/core/setting_names.h"
#include "shell/core/settings.h"
#include "shell/input/keys.h"
#include "shell/journal/journal.h"
#include "shell/panels/panel_calls.h"
#include "shell/screen/video.h"
#include "shell/screen/window.h"
#include "shell/users/bnd.h"
#include "runtime/core/output.h"

namespace zq {

namespace {

constexpr uint16_t kOccupantServerLow = 0xFFFD;
constexpr int kFixedColumns = 41, kStatsWidth = 8;
constexpr char kFlagMark = '*';

// One station of the list, as the station table has it.
struct Listed {
  int station = 0;
  uint16_t occupant = 0, slot = 0, status = 0;
  uint32_t since = 0;
};

// Station n's number in a list of numbers and ranges a/b, or all when empty.
bool in_ranges(const std::string& ranges, int station) {
  std::string t = ranges;
  t.erase(std::remove(t.begin(), t.end(), ' '), t.end());
  if (t.empty()) return true;
  size_t at = 0;
  while (at <= t.size()) {
    size_t end = t.find(',', at);
    std::string part = t.substr(at, end == std::string::npos ? std::string::npos : end - at);
    size_t slash = part.find('/');
    int from = std::atoi(part.c_str()), to = slash == std::string::npos ? from : std::atoi(part.c_str() + slash + 1);
    if (!part.empty() && station >= from && station <= to) return true;
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return false;
}

std::vector<Listed> stations_of(int mode) {
  SuperState& s = super_state();
  std::vector<Listed> out;
  if (!s.comms_open) return out;
  SMSDesc& q = s.comms;
  SMSRawShare(q, 0);
  SMSLoadBlocks(q);
  SMSRawUnlock(q, 0);
  std::string ranges(setting_text_view(kSettingStationRanges));
  const auto& b = q.blocks;
  for (int n = 1; n < kCommsStations; ++n) {
    size_t at = static_cast<size_t>(4 * n);
    Listed l{n, le_u16(b[0].data(), at), le_u16(b[0].data(), at + 2), le_u16(b[1].data(), at), le_u32(b[3].data(), at)};
    if (super_station_listed(mode, l.occupant, l.slot, l.status, n, ranges)) out.push_back(l);
  }
  return out;
}

std::string two(unsigned v) {
  char t[8];
  std::snprintf(t, sizeof t, "%02u", v % 100);
  return t;
}

std::string line_of(const Listed& l, int shift) {
  SuperState& s = super_state();
  std::string line(kFixedColumns, ' ');
  auto at = [&](size_t col, const std::string& text, size_t width) { std::string t = text.substr(0, width);
    line.replace(col - 1, t.size(), t);
  };
  at(1, bnd_user_name(l.occupant), 15);
  if (l.status & kStatusStationFlag) line[15] = kFlagMark;
  char number[8];
  std::snprintf(number, sizeof number, "%3d", l.station);
  at(17, number, 3);
  at(21, l.slot >= 1 && l.slot < kSuperSlots ? s.slots[l.slot].name : std::string(), 8);
  // The question being asked: word 1 of the station's entry in record 4
  // (word 0 holds the flag).
  uint16_t question = le_u16(s.comms.blocks[1].data(), static_cast<size_t>(4 * l.station) + 2);
  at(30, question ? std::to_string(question) : msg_line(kPanelSuperStationIdle.msg, 0), 4);
  uint32_t elapsed = l.since && time_now() > l.since ? time_now() - l.since : 0;
  char minutes[8];
  std::snprintf(minutes, sizeof minutes, "%3u", std::min<uint32_t>(elapsed / 60, 999));
  at(35, minutes, 3);
  line[37] = ':';
  at(39, two(elapsed % 60), 2);
  std::string stats;
  station_stats_text(l.station, stats, kStationStatsValues);
  size_t from = static_cast<size_t>(shift) * kStatsWidth;
  return line + (from < stats.size() ? stats.substr(from) : std::string());
}

std::string heading_of(int mode, int shift) {
  int line = mode == 4 ? 0 : mode == 5 ? 1 : 2;
  std::string head = super_fill(msg_line(kPanelSuperStationsHeading.msg, 0), msg_line(kPanelSuperStationModes.msg, line));
  std::string stats;
  station_stats_text(0, stats, kStationStatsHeadings);
  size_t from = static_cast<size_t>(shift) * kStatsWidth;
  return head + "\n" + std::string(kFixedColumns, ' ') + (from < stats.size() ? stats.substr(from) : std::string());
}

struct ListData {
  int mode = 1, shift = 0;
  std::vector<Listed> stations;
  std::vector<std::string>* lines = nullptr;
};

void fill(ListData& d) {
  d.stations = stations_of(d.mode);
  d.lines->clear();
  for (const Listed& l : d.stations) d.lines->push_back(line_of(l, d.shift));
}

void refresh(void* data) { fill(*static_cast<ListData*>(data)); }

// The station system directory's name for the watching claim.
std::string watch_name(int station) {
  std::string dir = rt_config().config_dir.empty() ? std::string(".") : rt_config().config_dir;
  std::string name = upper_name(installation_relative(full_path_text(dir)));
  if (!name.empty() && name.back() != '/') name += '/';
  return name + msg_line(kPanelSuperWatchName.msg, 0) + std::to_string(station);
}

void watch(int station) {
  int16_t number = static_cast<int16_t>(station);
  if (!rt_config().network) {
    form_window(kPanelMonitorNoNetwork);
    return;
  }
  uint32_t claim = 0;
  if (super_watch_claim(station, claim) == 0) {
    form_window(kPanelSuperWatchedElsewhere, {number});
    return;
  }
  monitor_watch(station);
  super_watch_release(claim);
}

void enter_on(const Listed& l) {
  SuperState& s = super_state();
  int16_t number = static_cast<int16_t>(l.station);
  if (!(l.status & kStatusStationFlag)) return watch(l.station);
  if (form_window(kPanelSuperFlagClearAsk, {number}) == 1) comms_slot_flag(s.comms, l.station, false);
}

void delete_on(const Listed& l) {
  int16_t number = static_cast<int16_t>(l.station);
  if (form_window(kPanelSuperReleaseAsk, {number}) != 1) return;
  if (!super_release_station(l.station)) form_window(kPanelSuperReleaseRefused, {number});
}

}  // namespace

bool super_station_listed(int mode, uint16_t occupant, uint16_t slot, uint16_t status, int station,
                          const std::string& ranges) {
  const SuperState& s = super_state();
  if (occupant == 0 || occupant > kOccupantServerLow) return false;
  if (mode == 4) return true;
  if (mode == 5) return status != 0;
  if (!in_ranges(ranges, station)) return false;
  bool known = slot >= 1 && slot < kSuperSlots;
  const JobState& j = job_state();
  std::string current = j.data_name.empty() ? j.job_name : j.data_name;
  if (mode == 2) return known && slot == s.display;
  if (mode == 3) return known && s.slots[slot].watched;
  return known && equal_nocase(s.slots[slot].name, current);
}

std::vector<std::string> super_station_lines(int mode, int shift) {
  std::vector<std::string> lines;
  for (const Listed& l : stations_of(mode)) lines.push_back(line_of(l, shift));
  return lines;
}

void super_stations(int mode) {
  if (mode < 1 || mode > 5) mode = 1;
  std::vector<std::string> lines;
  ListData d{mode, 0, {}, &lines};
  int start = mode;
  int selected = 0;
  for (;;) {
    fill(d);
    std::string head = heading_of(d.mode, d.shift);
    std::string second = head.substr(head.find('\n') + 1).substr(0, 80);
    head.resize(std::min<size_t>(head.find('\n'), 80));
    int window = ui_screen() ? window_open(0, 0, 24, 79, kWinPlain, 0, 0) : -1;
    if (window > 0) {
      window_cls();
      locate(0, 0);
      window_write(head.data(), static_cast<int>(head.size()));
      locate(1, 0);
      window_write(second.data(), static_cast<int>(second.size()));
      // The keys are written here, not by the list: a panel shown on the
      // list's window would clear the heading.
      std::string keys = msg_line(kPanelSuperStationKeys.msg, 0);
      locate(23, 0);
      window_write(keys.data(), static_cast<int>(keys.size()));
    } else {
      out_printf("%s\n%s\n", head.c_str(), second.c_str());
    }
    FormListPlace place{.first_row = 2, .first_col = 0, .rows_below = 2, .right = 1, .keys = nullptr,
                        .refresh = refresh, .refresh_data = &d, .refresh_seconds = 2};
    int key = form_list(place, lines, &selected, {kKeyTab, kKeyLeft, kKeyRight, kKeyDel});
    if (window > 0) window_close(window, true);
    if (key == 0 || key == kFormInputEnded || key == kKeyEsc || key == kKeyCancel) return;
    if (key == kKeyTab) d.mode = d.mode == 4 ? 5 : d.mode == 5 ? start : 4;
    else if (key == kKeyLeft) d.shift = std::max(0, d.shift - 1);
    else if (key == kKeyRight) d.shift += 1;
    else if (selected >= 0 && selected < static_cast<int>(d.stations.size())) {
      if (key == kKeyDel) delete_on(d.stations[static_cast<size_t>(selected)]);
      else enter_on(d.stations[static_cast<size_t>(selected)]);
    }
  }
}

bool super_release_station(int station) {
  SuperState& s = super_state();
  if (!s.comms_open) return false;
  ReleasedStation r;
  if (!comms_release_station(s.comms, station, &r)) return false;
  if (r.slot >= 1 && r.slot < kSuperSlots && super_select_job(r.slot))
    sms_event(s.sample, kTraLeave, 1, {r.occupant, 0, 0, r.service});
  return true;
}

int super_watch_claim(int station, uint32_t& handle) {
  handle = 0;
  if (!rt_config().network) return 1;
  std::string dir = rt_config().config_dir.empty() ? std::string(".") : rt_config().config_dir;
  std::string full = full_path_text(dir);
  std::string lock = msg_line(kPanelSuperWatchLock.msg, 0);
  lock_name_at(full, lock);
  handle = open_semaphore(watch_name(station), kPathSystem);
  bool alone = open_count(handle, kPathSystem) <= 1;
  if (!alone) {
    close_semaphore(handle, kPathSystem);
    handle = 0;
  }
  unlock_name_at(full, lock);
  return alone ? 1 : 0;
}

void super_watch_release(uint32_t& handle) {
  if (handle) close_semaphore(handle, kPathSystem);
  handle = 0;
}

}  // namespace zq
