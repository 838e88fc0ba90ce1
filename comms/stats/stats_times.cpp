// Module times: the time each user spent in groups of modules, from the
// module start and end events of the journal.
#include <algorithm>
#include <cstdio>

#include "comms/stats/stats.h"
#include "runtime/strings/nocase.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/core/modules.h"
#include "shell/input/keyboard.h"
#include "shell/users/bnd.h"
#include "spec/tools/report_out.h"

namespace zq {

namespace {

constexpr int kMsgModes = 2778;
constexpr int kMsgIdle = 2811;
constexpr int kMsgTotals = 2812;
constexpr int kMostRows = 99;
constexpr int kUsersAPage = 6;

// The number a definition's item selects: a module's, or 100 + an ENTRY
// mode; -1 for none.
int item_number(const std::string& item) {
  size_t colon = item.find(':');
  if (colon != std::string::npos) {
    std::string mode = stats_trim(item.substr(colon + 1));
    for (int i = 0; i <= 5; ++i)
      if (equal_nocase(mode, msg_line(kMsgModes, i))) return kRpmModes + i;
    return -1;
  }
  for (int m = 1; m < kModuleCount; ++m)
    if (module_descriptor(m).name && equal_nocase(item, module_name(m))) return m;
  return -1;
}

RpmBlock& block(int key) {
  RpmBlock& b = stats_state().rpm_users[key];
  size_t rows = stats_state().rpm_rows.size();
  if (b.seconds.size() < rows) {
    b.seconds.resize(rows, 0);
    b.counts.resize(rows, 0);
  }
  return b;
}

void add_interval(RpmBlock& b, int selected, int64_t elapsed) {
  const std::vector<RpmRow>& rows = stats_state().rpm_rows;
  for (size_t r = 1; r < rows.size(); ++r)
    if (rows[r].selects[static_cast<size_t>(selected)]) {
      b.seconds[r] += elapsed;
      ++b.counts[r];
    }
}

// The value right-justified in the row's column.
void in_column(std::string& line, size_t row, int width, const std::string& text) {
  size_t end = 20 + static_cast<size_t>(width) * (row + 1);
  std::string t = text.substr(0, static_cast<size_t>(width - 1));
  if (line.size() < end - t.size()) line.resize(end - t.size(), ' ');
  line += t;
}

bool has_values(const RpmBlock& b) {
  for (size_t r = 0; r < b.seconds.size(); ++r)
    if (b.seconds[r] != 0 || b.counts[r] != 0) return true;
  return false;
}

}  // namespace

std::string stats_hours(int64_t seconds) {
  int64_t hundredths = (seconds < 0 ? -seconds : seconds) * 100 / 3600;
  char t[40];
  std::snprintf(t, sizeof t, "%s%lld.%02lld", seconds < 0 ? "-" : "", static_cast<long long>(hundredths / 100),
                static_cast<long long>(hundredths % 100));
  return t;
}

bool rpm_load(const std::string& path) {
  std::vector<RpmRow>& rows = stats_state().rpm_rows;
  rows.assign(1, RpmRow{});
  rows[0].label = msg_line(kMsgIdle, 0);
  std::vector<std::string> lines;
  if (!read_text_lines(path, lines)) return false;
  for (const std::string& raw : lines) {
    if (static_cast<int>(rows.size()) > kMostRows) break;
    std::string line = raw.substr(0, 128);
    size_t eq = line.find('=');
    if (stats_trim(line).empty() || eq == std::string::npos) continue;
    RpmRow row;
    row.label = stats_trim(line.substr(0, eq));
    if (!row.label.empty() && row.label[0] == '%') row.label.erase(0, 1);
    std::string items = line.substr(eq + 1);
    for (size_t from = 0; from <= items.size();) {
      size_t comma = items.find(',', from);
      int n = item_number(stats_trim(items.substr(from, comma == std::string::npos ? std::string::npos : comma - from)));
      if (n >= 0) row.selects[static_cast<size_t>(n)] = true;
      if (comma == std::string::npos) break;
      from = comma + 1;
    }
    rows.push_back(std::move(row));
  }
  return true;
}

void rpm_count(const TraEvent& e) {
  RpmBlock& b = block(e.client + 1);
  uint32_t idle = static_cast<uint32_t>(e.value[2]);
  if (idle != 0) {
    b.seconds[0] += idle;
    ++b.counts[0];
  }
  if (e.module == kModuleJob) b.start = 0;
  if (e.subtype == 1) {
    b.start = e.time;
    return;
  }
  if (e.subtype != 2 || b.start == 0) return;
  int64_t elapsed = static_cast<int64_t>(e.time) - static_cast<int64_t>(b.start);
  b.start = 0;
  add_interval(b, e.module, elapsed);
  int mode = stats_word(e, 28);
  if (e.module == kModuleEntry && mode >= 0 && mode <= 5) add_interval(b, kRpmModes + mode, elapsed);
}

void rpm_report(ReportOut& out) {
  StatsState& s = stats_state();
  int rows = static_cast<int>(s.rpm_rows.size());
  int width = 57 / rows;
  if (width < 7) width = std::max(1, (out.width() - 23) / rows);
  std::string heading;
  for (int r = 0; r < rows; ++r) in_column(heading, static_cast<size_t>(r), width, s.rpm_rows[static_cast<size_t>(r)].label);
  RpmBlock total = block(1);
  for (auto& [key, b] : s.rpm_users) {
    if (key == 1) continue;
    for (int r = 0; r < rows; ++r) {
      total.seconds[static_cast<size_t>(r)] += b.seconds[static_cast<size_t>(r)];
      total.counts[static_cast<size_t>(r)] += b.counts[static_cast<size_t>(r)];
    }
  }
  s.rpm_users[1] = total;
  out.line(heading);
  int shown = 0;
  for (auto& [key, b] : s.rpm_users) {
    if (key != 1 && !has_values(b)) continue;
    if (out.stopped()) break;
    std::string hours = key == 1 ? msg_line(kMsgTotals, 0) : bnd_user_field(key - 1), counts;
    hours = hours.substr(0, 19);
    for (int r = 0; r < rows; ++r) {
      in_column(hours, static_cast<size_t>(r), width, stats_hours(b.seconds[static_cast<size_t>(r)]));
      in_column(counts, static_cast<size_t>(r), width, std::to_string(b.counts[static_cast<size_t>(r)]));
    }
    out.line(hours);
    out.line(counts);
    if (++shown % kUsersAPage == 0 && out.on_screen()) {
      out.pause();
      out.line(heading);
    }
  }
}

void stats_module_times(TraFile& journal, ReportOut& out) {
  StatsState& s = stats_state();
  uint32_t next = tra_next_record(journal);
  TraBlocks blocks;
  tra_blocks_open(blocks, job_state().job_name);
  TraEvent e;
  for (uint32_t n = 2; n + 1 <= next; ++n) {
    if (stats_hooks().break_key ? stats_hooks().break_key(n) : ui_screen() && kbd_key_ready()) {
      s.stopped = true;
      break;
    }
    if (!tra_blocks_read(blocks, n, e) || e.event_class != kTraModule) continue;
    if (!s.users.pass(e.client) || e.time < s.from || e.time > s.to || !s.modules.pass(e.module)) continue;
    rpm_count(e);
  }
  rpm_report(out);
  out.pause();
}

}  // namespace zq
