// The SERVER module's screen, 80 x 25:
//   rows 0-1   the heading (message 3149) and the time
//   row 2      the menu of the display modes (the lines of message 3157):
//              Leave (its highlight shows the log), Stations, Jobs, Timings
//   row 3      the heading of the list (3109 stations, 3110 jobs, 3105
//              timings, 3108 the log)
//   rows 4-19  the list
//   rows 20-23 the last notices
//   row 24     the help line of the mode (3160 + mode, 3161 the log; 3170 +
//              mode while the list is selected)
#include <algorithm>
#include <cstdio>

#include "comms/server/server_internal.h"
#include "comms/server/server_module.h"
#include "runtime/core/bytes.h"
#include "runtime/core/rtconfig.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/dates.h"
#include "sample/comms/commsfile.h"
#include "sample/files/subsample.h"
#include "shell/core/forms.h"
#include "shell/core/settings.h"
#include "shell/input/eventloop.h"
#include "shell/input/keys.h"
#include "shell/panels/panel_calls.h"
#include "shell/screen/video.h"
#include "shell/screen/window.h"
#include "shell/users/bnd.h"

namespace zq {

namespace {

// Draws the sample server's operator screen and turns keys into changes of the module's state.
// Each draw rebuilds the whole screen from that state, taking the list of the current mode from
// server_lines. The station list reads the comms file afresh, while jobs, timings and log come
// from memory. The key handler draws nothing itself: it moves the mode, menu item and list line
// and raises the redraw flag, and the next draw brings the line back into range. Its true result
// ends the serving loop.
constexpr int kMenuItems = 4, kListTop = 4, kListRows = 16, kNoticeTop = 20, kNoticeRows = 4, kHelpRow = 24;
// The same numbers stand in server_module.cpp, whose loop tests for the log mode, so both sets
// must change together.
constexpr int kModeStations = 2, kModeJobs = 3, kModeTimings = 4, kModeLog = 101;

// Pads short text and cuts long text to exactly n columns, so that a shorter text written later
// blanks out the tail of a longer one.
std::string fit(std::string s, size_t n = 80) {
  s.resize(n, ' ');
  return s;
}

// The colours are put back after a highlighted text, as the next plain write sets none of its own.
void put(int row, int col, const std::string& text, bool highlight = false) {
  if (highlight) color(0, 7);
  locate(row, col);
  window_write(text.data(), static_cast<int>(text.size()));
  if (highlight) color(7, 0);
}

// Only the first marker is replaced, and a line without one comes back unchanged.
std::string with(int msg, int line, const std::string& value) {
  std::string t = msg_line(msg, line);
  size_t at = t.find("{DS}");
  if (at != std::string::npos) t.replace(at, 4, value);
  return t;
}

std::string heading_of(int mode) {
  int msg = mode == kModeJobs ? kPanelServerJobsHeading.msg
            : mode == kModeTimings ? kPanelServerTimingsHeading.msg
            : mode == kModeLog ? kPanelServerLogHeading.msg
                               : kPanelServerStationsHeading.msg;
  return with(msg, 0, std::to_string(rt_config().station));
}

std::string help_of(const ServerModuleState& m) {
  if (!m.menu) return msg_line(kPanelServerHelp.msg, 4);
  return msg_line(kPanelServerHelp.msg, m.mode == kModeLog ? 0 : m.mode - 1);
}

std::vector<std::string> station_lines(ServerContext& c) {
  std::vector<std::string> lines;
  SMSDesc& q = c.comms;
  {
    // The look lasts only while the blocks are loaded. The lines are then built from the copies in
    // memory, so user names and formatting don't prolong it.
    CommsLook look(q);
    SMSLoadBlocks(q);
  }
  auto& b = q.blocks;
  for (int n = 1; n < kCommsStations; ++n) {
    // Entries are four bytes per station, occupant first and job slot after it: station 3 has its
    // occupant at 12 and its slot at 14.
    uint16_t occupant = le_u16(b[0].data(), static_cast<size_t>(4 * n));
    uint16_t slot = le_u16(b[0].data(), static_cast<size_t>(4 * n + 2));
    if (occupant == 0) continue;
    uint32_t pending = le_u32(b[4].data(), static_cast<size_t>(4 * n));
    std::string who = occupant == 0xFFFE ? "(server)" : occupant == 0xFFFF ? "(supervisor)" : bnd_user_name(occupant);
    // A slot outside 1 to kActiveJobs leaves the job column blank and never indexes the jobs.
    std::string job = slot >= 1 && slot <= kActiveJobs ? c.jobs[slot].name : std::string();
    const ServerStats& st = c.stats;
    char line[96];
    // The station number must stay first, because station_of_line reads it back from the text.
    // Times are kept in hundredths and shown in seconds.
    std::snprintf(line, sizeof line, "%3d %-16.16s %-8.8s %-12.12s %6u %8.2f %s", n, who.c_str(), job.c_str(),
                  msg_line(kPanelStationTaskNames.msg, st.task_now[static_cast<size_t>(n)]).c_str(),
                  st.client_count[static_cast<size_t>(n)], st.client_time[static_cast<size_t>(n)] / 100.0,
                  pending ? "waiting" : "");
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> job_lines(ServerContext& c) {
  std::vector<std::string> lines;
  for (int slot = 1; slot <= kActiveJobs; ++slot) {
    const ServedJob& j = c.jobs[static_cast<size_t>(slot)];
    if (j.name.empty()) continue;
    // Open means that at least one cache entry belongs to the slot, which is told apart from the
    // job being marked as served.
    bool open = std::any_of(c.cache.begin(), c.cache.end(), [&](const CacheEntry& e) { return e.slot == slot; });
    char line[96];
    std::snprintf(line, sizeof line, "%2d %-8.8s %-10s %-6s %3zu groups %3zu rules %3zu filters", slot, j.name.c_str(),
                  j.served ? "served" : "not served", open ? "open" : "", j.schedule.spec.groups.size(),
                  j.schedule.spec.rules.size(), j.filters.size());
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> timing_lines(ServerContext& c) {
  std::vector<std::string> lines;
  const ServerStats& st = c.stats;
  for (int t = 1; t <= 32; ++t) {
    // Skipping tasks without requests also keeps the average below from dividing by zero. Two
    // requests taking 250 hundredths show 2.50 in total and 1.250 each.
    if (!st.task_count[static_cast<size_t>(t)]) continue;
    double total = st.task_time[static_cast<size_t>(t)] / 100.0;
    char line[96];
    std::snprintf(line, sizeof line, "%2d %-16.16s %6u %10.2f %8.3f", t, msg_line(kPanelStationTaskNames.msg, t).c_str(),
                  st.task_count[static_cast<size_t>(t)], total, total / st.task_count[static_cast<size_t>(t)]);
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

std::vector<std::string> server_lines(ServerContext& c, int mode) {
  switch (mode) {
    case kModeJobs: return job_lines(c);
    case kModeTimings: return timing_lines(c);
    case kModeLog: return {server_module_state().log.begin(), server_module_state().log.end()};
    default: return station_lines(c);
  }
}

void server_screen_open() {
  ServerModuleState& m = server_module_state();
  m.window = window_open(0, 0, 24, 79, kWinPlain, 0, 0);
  m.redraw = true;
}

void server_screen_close() {
  ServerModuleState& m = server_module_state();
  if (m.window > 0) window_close(m.window, true);
  m.window = -1;
}

void server_screen_time() {
  std::string t = time_text(time_now());
  // Starts where the 62 columns of the heading end. The idle wait calls this alone at each step,
  // so the clock moves without a full draw.
  put(0, 62, fit(t, 18));
  vid_refresh();
}

void server_screen_draw() {
  ServerModuleState& m = server_module_state();
  ServerContext& c = m.context;
  m.redraw = false;
  window_cls();
  put(0, 0, fit(with(kPanelServerHeading.msg, 0, std::to_string(rt_config().station)), 62));
  put(1, 0, fit(with(kPanelServerHeading.msg, 1, std::to_string(c.cache.size()))));
  int col = 1;
  for (int i = 0; i < kMenuItems; ++i) {
    std::string item = " " + msg_line(kPanelServerMenu.msg, i) + " ";
    put(2, col, item, m.menu && i == m.item);
    col += static_cast<int>(item.size()) + 2;
  }
  put(3, 0, fit(heading_of(m.mode)));
  std::vector<std::string> lines = server_lines(c, m.mode);
  if (m.mode == kModeLog) m.first = std::max(0, static_cast<int>(lines.size()) - kListRows);
  // Keys move the line without limits, so it is bounded here: with 20 lines, 25 becomes 19, and an
  // empty list gives 0.
  m.line = std::clamp(m.line, 0, std::max(0, static_cast<int>(lines.size()) - 1));
  if (m.line < m.first) m.first = m.line;
  if (m.line >= m.first + kListRows) m.first = m.line - kListRows + 1;
  for (int r = 0; r < kListRows; ++r) {
    size_t i = static_cast<size_t>(m.first + r);
    std::string text = i < lines.size() ? lines[i] : std::string();
    put(kListTop + r, 0, fit(text), !m.menu && static_cast<int>(i) == m.line && m.mode != kModeLog);
  }
  for (int r = 0; r < kNoticeRows; ++r) {
    // Negative while there are fewer than four notices: with two, the upper two rows stay blank
    // and the newest is at the bottom.
    int from = static_cast<int>(m.log.size()) - kNoticeRows + r;
    put(kNoticeTop + r, 0, fit(from >= 0 ? m.log[static_cast<size_t>(from)] : std::string()));
  }
  put(kHelpRow, 0, fit(help_of(m), 79));
  server_screen_time();
}

namespace {

// Delete on a station: another station's entries are cleared once its
// number is given again, and only when it is gone.
void remove_station(ServerContext& c, int station) {
  if (station == c.station) return alarm_beep();
  StrVar again;
  int32_t shown = station;
  if (form_window(kPanelServerRemoveAsk, {shown, again}) == kPanelCancelled) return;
  // Text that is no number reads as 0, which no listed station has, so it ends here without a
  // message.
  if (std::atoi(std::string(again.view()).c_str()) != station) return;
  ReleasedStation r;
  if (comms_release_station(c.comms, station, &r)) {
    // Filed only after the release, which fills in the occupant and service recorded here.
    server_event(c, kTraLeave, 3, {r.occupant, 0, 0, r.service});
    ServerNotice(c, kPanelServerRemoved.msg, std::to_string(station));
  } else {
    alarm_beep();
    ServerNotice(c, kPanelServerStillThere.msg, std::to_string(station));
  }
}

int station_of_line(ServerContext& c, int line) {
  std::vector<std::string> lines = station_lines(c);
  if (line < 0 || line >= static_cast<int>(lines.size())) return 0;
  return std::atoi(lines[static_cast<size_t>(line)].c_str());
}

}  // namespace

bool server_screen_key(int key, ServerContext& c) {
  ServerModuleState& m = server_module_state();
  m.redraw = true;
  if (!m.menu) {
    // Enter and Esc alike only hand the keys back to the menu; the mode stays, and leaving takes a
    // further key there.
    if (key == kKeyEnter || key == kKeyAccept || key == kKeyCancel || key == kKeyEsc) m.menu = true;
    else if (key == kKeyUp) --m.line;
    else if (key == kKeyDown) ++m.line;
    else if (key == kKeyPgUp) m.line -= kListRows;
    else if (key == kKeyPgDn) m.line += kListRows;
    else if ((key == kKeyDel || key == kKeyDelete) && m.mode == kModeStations) remove_station(c, station_of_line(c, m.line));
    return false;
  }
  // Adding one less than the item count steps back without going negative: from item 0, (0 + 3) %
  // 4 gives 3.
  if (key == kKeyLeft || key == kKeyShiftTab) m.item = (m.item + kMenuItems - 1) % kMenuItems;
  else if (key == kKeyRight || key == kKeyTab) m.item = (m.item + 1) % kMenuItems;
  else if (key == kKeyEnter || key == kKeyAccept) {
    if (m.item == 0) return server_confirm_leave(c);
    m.menu = false;
    m.line = 0;
    return false;
  } else if (key == kKeyEsc || key == kKeyCancel) {
    return server_confirm_leave(c);
  }
  // The display follows the highlight without Enter: items 1, 2 and 3 give modes 2, 3 and 4, and
  // item 0 gives the log.
  m.mode = m.item == 0 ? kModeLog : m.item + 1;
  return false;
}

}  // namespace zq
