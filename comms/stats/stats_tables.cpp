// The journal's count tables (by call count and class, by class and
// subtype), the name lines of classes, the call records and their
// definition (.RPC), and the fixed lines of status events.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "comms/stats/stats.h"
#include "runtime/platform/dates.h"
#include "runtime/strings/nocase.h"
#include "sample/files/recordview.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/modules/winset.h"
#include "shell/users/bnd.h"
#include "spec/tools/report_out.h"

namespace zq {

namespace {

constexpr int kMsgCallsHeading = 2496;
constexpr int kMsgSubtypesHeading = 2497;
constexpr int kMsgCallsKeys = 2873;  // line 0 the listing's heading, lines 1 to 3 the definition's keys
constexpr int kMostRpcRows = 100;
constexpr int kSubtypes = 256;

bool named_list(int cls) {
  std::string name = sms_list_name(cls);
  return name.empty() || name[0] != '[';
}

std::string right(const std::string& text, size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return in ? std::string(std::istreambuf_iterator<char>(in), {}) : std::string();
}

// "c" or "c/s" at the start of a name line: false when it has no number.
bool class_of_line(const std::string& line, StatsClassName& out) {
  size_t i = 0;
  while (i < line.size() && line[i] == ' ') ++i;
  if (i >= line.size() || !std::isdigit(static_cast<unsigned char>(line[i]))) return false;
  size_t used = 0;
  out.cls = std::stoi(line.substr(i, 4), &used);
  i += used;
  out.subtype = -1;
  if (i + 1 < line.size() && line[i] == '/' && std::isdigit(static_cast<unsigned char>(line[i + 1]))) {
    out.subtype = std::stoi(line.substr(i + 1, 4), &used);
    i += used + 1;
  }
  out.text = stats_trim(line.substr(i));
  return true;
}

std::vector<std::string> calls_heading(int page, int width) {
  std::vector<std::string> out = stats_page_heading(page, width);
  std::string l = msg_line(kMsgCallsHeading, 0);
  for (int c = 1; c <= stats_state().calls_size; ++c) stats_at(l, 15 + 7 * c, std::to_string(c));
  out.push_back(l);
  return out;
}

std::vector<std::string> subtypes_heading(int page, int width) {
  std::vector<std::string> out = stats_page_heading(page, width);
  out.push_back(msg_line(kMsgSubtypesHeading, 0));
  return out;
}

// The zone of a number in the call records' table (0 when none).
int zone_of(const std::string& digits) {
  StatsState& s = stats_state();
  if (s.zones.zones.empty()) return 0;
  ZonesState& z = zones_state();
  std::swap(z.table, s.zones);
  const TimeZone* tz = nullptr;
  const PrefixEntry* prefix = nullptr;
  int zone = PhonePrefixZone(digits, kJobFlagZones, &tz, &prefix) && tz ? tz->id : 0;
  std::swap(z.table, s.zones);
  return zone;
}

}  // namespace

std::vector<std::string> stats_call_heading(int page, int width) {
  std::vector<std::string> out = stats_page_heading(page, width);
  out.push_back(msg_line(kMsgCallsKeys, 0));
  return out;
}

void stats_load_class_names() {
  std::vector<StatsClassName>& names = stats_state().class_names;
  names.clear();
  std::string text = file_text(iws_job_path(job_state().job_name));
  if (text.empty()) text = file_text(iws_default_path());
  int boundaries = 0;
  size_t from = 0;
  while (from < text.size() && boundaries < 4) {
    size_t end = text.find('\n', from);
    std::string line = text.substr(from, end == std::string::npos ? std::string::npos : end - from);
    from = end == std::string::npos ? text.size() : end + 1;
    std::string t = stats_trim(line);
    if (!t.empty() && t.back() == '/') {
      ++boundaries;
      continue;
    }
    StatsClassName n;
    if (boundaries >= 1 && class_of_line(t, n)) names.push_back(n);
  }
}

std::string stats_item_name(int cls, int subtype, bool any) {
  for (const StatsClassName& n : stats_state().class_names)
    if (n.cls == cls && (any ? n.subtype < 0 : n.subtype == subtype)) return n.text;
  return any ? sms_list_name(cls) : sms_list_name(cls) + " (" + std::to_string(subtype) + ")";
}

void stats_count_tables(const TraEvent& e, int cls) {
  StatsState& s = stats_state();
  if (cls < 1 || cls > 33) return;
  int c = stats_word(e, 24);
  if (s.calls_size > 0 && c >= 1 && c <= s.calls_size) ++s.calls_table[static_cast<size_t>(c)][static_cast<size_t>(cls)];
  if (!s.subtype_counts.empty()) ++s.subtype_counts[static_cast<size_t>(cls * kSubtypes + e.subtype)];
}

void stats_print_tables(ReportOut& out) {
  StatsState& s = stats_state();
  if (s.calls_size > 0) {
    StatsPager pager{out, calls_heading};
    for (int cls = 8; cls <= 29; ++cls) {
      if ((cls > 25 && cls < 28) || !named_list(cls)) continue;
      uint64_t total = 0;
      for (int c = 1; c <= s.calls_size; ++c) total += s.calls_table[static_cast<size_t>(c)][static_cast<size_t>(cls)];
      if (total == 0) continue;
      std::string l = sms_list_name(cls).substr(0, 20);
      for (int c = 1; c <= s.calls_size; ++c)
        if (uint32_t n = s.calls_table[static_cast<size_t>(c)][static_cast<size_t>(cls)]) stats_at(l, 15 + 7 * c, std::to_string(n));
      pager.line(l);
    }
    if (pager.page == 0)
      for (const std::string& l : calls_heading(1, out.width())) out.line(l);
    pager.break_page();
  }
  if (s.subtype_counts.empty()) return;
  StatsPager pager{out, subtypes_heading};
  for (int cls = 1; cls <= 33; ++cls) {
    if (!named_list(cls)) continue;
    bool any = false;
    for (int sub = 0; sub < kSubtypes; ++sub) {
      uint32_t n = s.subtype_counts[static_cast<size_t>(cls * kSubtypes + sub)];
      if (n == 0) continue;
      pager.line(right(std::to_string(n), 8) + " " + stats_item_name(cls, sub, false));
      any = true;
    }
    if (any) pager.line("");
  }
  if (pager.page == 0)
    for (const std::string& l : subtypes_heading(1, out.width())) out.line(l);
  out.pause();
}

std::string stats_call_digits(uint32_t v) {
  std::string d;
  for (int shift = 28; shift >= 0; shift -= 4) d += static_cast<char>('0' + ((v >> shift) & 0xF));
  return d;
}

bool rpc_load(const std::string& path) {
  StatsState& s = stats_state();
  s.zones = TimeZoneTable{};
  std::vector<std::string> lines;
  if (!read_text_lines(path, lines)) return false;
  int rows[2] = {0, 0};
  for (size_t n = 0; n < lines.size(); ++n) {
    std::string line = lines[n].substr(0, 128);
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = stats_trim(line.substr(0, eq)), value = stats_trim(line.substr(eq + 1));
    int k = 0;
    for (int i = 1; i <= 3 && !k; ++i)
      if (equal_nocase(key, msg_line(kMsgCallsKeys, i))) k = i;
    if (k == 1 || k == 2) {
      if (rows[k - 1] < kMostRpcRows) ++rows[k - 1];
      continue;
    }
    if (k != 3) continue;
    std::string zone_path = job_host_path(job_state().data_path[kTraDataPath], value);
    std::string bytes = file_text(zone_path);
    std::string bad = bytes.empty() ? "cannot be read" : tz_parse(bytes, s.zones);
    if (!bad.empty()) {
      s.rpt.problems.push_back(path + ", line " + std::to_string(n + 1) + ": " + value + ": " + bad);
      s.zones = TimeZoneTable{};
    }
  }
  return true;
}

std::string rpc_line(const TraEvent& e) {
  std::string l = sms_list_name(e.bytes[28]) + " " + std::to_string(e.bytes[29]);
  l = l.substr(0, 12);
  stats_at(l, 14, time_text(e.time).substr(0, 17));
  std::string digits = stats_call_digits(static_cast<uint32_t>(e.value[0]));
  stats_at(l, 32, digits);
  stats_at(l, 40, std::to_string(zone_of(digits)));
  stats_at(l, 47, std::to_string(stats_word(e, 28)));
  stats_at(l, 60, operator_name(stats_word(e, 26)));
  return l;
}

std::string event_fixed_line(const TraEvent& e, const std::string& telephone) {
  char t[128];
  std::string when = time_text(e.time);
  std::string phone = telephone.substr(0, 10);
  phone.resize(10, ' ');
  std::snprintf(t, sizeof t, "%8ld%8s%s%3s%3s%2d%3d%3u%4u%5u", static_cast<long>(static_cast<uint32_t>(e.value[0])),
                when.substr(9, 8).c_str(), phone.c_str(), when.substr(0, 2).c_str(), when.substr(3, 2).c_str(),
                stats_class(e), e.subtype, static_cast<unsigned>(stats_word(e, 30)),
                static_cast<unsigned>(stats_word(e, 26)), static_cast<unsigned>(stats_word(e, 28)));
  return t;
}

}  // namespace zq
