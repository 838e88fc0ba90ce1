// Timed codes: the definitions, the station's counts and their report.
#include "interview/qlog/timed_codes.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>

#include "runtime/core/bytes.h"
#include "runtime/core/rtconfig.h"
#include "runtime/files/channels.h"
#include "runtime/net/locks.h"
#include "runtime/platform/clock.h"
#include "shell/core/jobs.h"
#include "shell/core/textlines.h"

namespace zq {

namespace {

// Holds the definitions and the counts channel together. Definition d, counted from 1, is defs[d -
// 1] and owns entry d of a station's record; entry 0 is the time the station loaded. Channel 0
// means no counts file, and counting and reading then do nothing.
TimedCodesState g_timed;

std::string trimmed(std::string_view s) {
  size_t a = s.find_first_not_of(' ');
  if (a == std::string_view::npos) return {};
  return std::string(trim_end(s.substr(a)));
}

// "-k/c" or "k": false when it is no item.
bool item_word(std::string_view text, uint16_t& word) {
  std::string t = trimmed(text);
  bool down = !t.empty() && t[0] == '-';
  if (down) t.erase(0, 1);
  size_t slash = t.find('/');
  std::string key = t.substr(0, slash);
  // At most two digits for the key and three for the code, so stoi cannot overflow before the
  // range tests.
  if (key.empty() || key.find_first_not_of("0123456789") != std::string::npos || key.size() > 2) return false;
  int k = std::stoi(key);
  if (k < 1 || k > 63) return false;
  // The key sits in bits 8 to 13 and the code in the low byte: "-12/5" gives 12 * 256 + 5 = 3077
  // with the count-down flag added. A key without a slash carries the any-code flag instead of a
  // code.
  word = static_cast<uint16_t>(k << 8);
  if (slash == std::string::npos) {
    word |= kTimedAnyCode;
  } else {
    std::string code = t.substr(slash + 1);
    if (code.empty() || code.size() > 3 || code.find_first_not_of("0123456789") != std::string::npos) return false;
    int c = std::stoi(code);
    if (c > 255) return false;
    word = static_cast<uint16_t>(word | c);
  }
  if (down) word |= kTimedCountDown;
  return true;
}

// Moves at past the number and gives 0 when no digit is there. Digits are taken only while the
// value is below 10000, so it stays at 99999 or less.
int number_after(std::string_view s, size_t& at) {
  int n = 0;
  while (at < s.size() && s[at] == ' ') ++at;
  while (at < s.size() && s[at] >= '0' && s[at] <= '9' && n < 10000) n = n * 10 + (s[at++] - '0');
  return n;
}

// The flag letters behind the '|'.
void take_flags(std::string_view f, TimedCodeDef& d) {
  for (size_t i = 0; i < f.size(); ++i) {
    switch (f[i]) {
      case '@': {
        d.flags |= kTimedDerived;
        size_t at = i + 1;
        // "@5,3" makes the row entry 5 less entry 3; timed_codes_finish does the subtraction.
        d.from = number_after(f, at);
        if (at < f.size() && f[at] == ',') ++at;
        d.less = number_after(f, at);
        // One short of the next unread character, since the loop's own step adds one.
        i = at - 1;
        break;
      }
      case 'S': d.flags |= kTimedHidden; break;
      case '%': d.flags |= kTimedBase; break;
      case 'D': {
        size_t at = i + 1;
        d.decimals = std::min(number_after(f, at), 6);
        i = at - 1;
        break;
      }
      case '$':
        if (i + 1 < f.size()) {
          // Case matters here: C shows the count, c its share of the base row. An unlisted letter
          // is consumed too and gives the total time.
          switch (f[++i]) {
            case 't': d.kind = kTimedTimeShare; break;
            case 'C': d.kind = kTimedCount; break;
            case 'c': d.kind = kTimedCountShare; break;
            case 'M': d.kind = kTimedMean; break;
            default: d.kind = kTimedTotal; break;
          }
        }
        break;
      default: break;
    }
  }
}

std::string stats_path() { return job_host_path(job_state().kind_dir[kKindQDT], "ZQ$STATS.SYS"); }

// Station 5 has record 7; a negative station shares record 2 with station 0.
int32_t station_record(int station) { return std::max(station, 0) + 2; }

void entries_put(std::string& rec, const std::vector<TimedEntry>& e) {
  // Zero filled first, so entries missing from a short vector are stored as 0. Entry 3 has its
  // time at byte 24 and its count at byte 28, the layout timed_entries_read expects.
  rec.assign(kTimedRecord, '\0');
  for (size_t i = 0; i < e.size() && i < kTimedCodes; ++i) {
    le_put_u32(rec.data(), 8 * i, e[i].time);
    le_put_u32(rec.data(), 8 * i + 4, e[i].count);
  }
}

bool record_write(const std::vector<TimedEntry>& e) {
  int ch = g_timed.channel;
  if (ch == 0) return false;
  int32_t r = station_record(rt_config().station);
  RecordLock lock = RecordLock::exclusive(ch, static_cast<uint32_t>(r));
  std::string rec;
  entries_put(rec, e);
  // The record goes through the channel's own buffer, so it has to be copied there before the put.
  std::copy(rec.begin(), rec.end(), GetFCB(ch).buffer);
  return rec_access_long(kPut, ch, r) == 1;
}

}  // namespace

TimedCodesState& timed_codes_state() { return g_timed; }
void timed_codes_reset() {
  // Closed while the channel number is still known; the next line forgets it.
  if (g_timed.channel) CLOSE(g_timed.channel);
  g_timed = TimedCodesState{};
}

bool timed_code_parse(std::string_view line, TimedCodeDef& out) {
  // The bar is looked for after the equals sign, so one inside the label does no harm. In a line
  // such as "Calls=12/5,-13|$C the label is Calls, the items are 12/5 and -13, and $C is the
  // flags.
  size_t eq = line.find('='), bar = line.find('|', eq == std::string_view::npos ? 0 : eq);
  if (eq == std::string_view::npos || bar == std::string_view::npos) return false;
  TimedCodeDef d;
  std::string_view head = line.substr(0, eq);
  size_t quote = head.find('"');
  d.label = trimmed(quote == std::string_view::npos ? head : head.substr(quote + 1));
  // A control character (a damaged file) is never shown as it stands.
  for (char& ch : d.label)
    if (static_cast<unsigned char>(ch) < 32 || ch == 127) ch = '?';
  std::string_view items = line.substr(eq + 1, bar - eq - 1);
  for (size_t at = 0; at <= items.size();) {
    size_t comma = items.find(',', at);
    if (comma == std::string_view::npos) comma = items.size();
    uint16_t w = 0;
    // An item that does not parse is dropped and the definition kept. An empty list is valid too,
    // as a derived row needs no items.
    if (item_word(items.substr(at, comma - at), w)) d.items.push_back(w);
    at = comma + 1;
  }
  take_flags(line.substr(bar + 1), d);
  out = std::move(d);
  return true;
}

void timed_codes_take(const std::vector<std::string>& lines) {
  g_timed.defs.clear();
  g_timed.skipped = 0;
  for (const std::string& raw : lines) {
    std::string line(trim_end(raw, " \r\t"));
    if (line.empty() || line[0] == '*') continue;
    // A line that fails to parse takes no number, so the numbers after @ count accepted
    // definitions only, not lines of the file.
    if (static_cast<int>(g_timed.defs.size()) >= kTimedCodes) break;
    TimedCodeDef d;
    if (timed_code_parse(line, d))
      g_timed.defs.push_back(std::move(d));
    else
      ++g_timed.skipped;
  }
}

namespace {

// The definitions read afresh and the counts file opened: false when the
// job's data directory cannot take it.
bool definitions_and_counts() {
  // Drops the old definitions and closes the old channel, so this may be called again for another
  // job.
  timed_codes_reset();
  std::vector<std::string> lines;
  std::ifstream in(job_host_path(rt_config().config_dir, "DEFAULT.ISS"), std::ios::binary);
  for (std::string line; in && std::getline(in, line);) lines.push_back(line);
  timed_codes_take(lines);
  // Set before the directory test: the definitions stay usable for labels even when false is
  // returned for the counts.
  g_timed.loaded = true;
  std::string dir = job_state().kind_dir[kKindQDT];
  if (dir.empty() || ::access(dir.c_str(), W_OK) != 0) return false;
  g_timed.channel = OPEN(vec_copy(stats_path()), 'R', kTimedRecord);
  return true;
}

// A text right-aligned in 8 characters (cut to its last 8).
std::string column(const std::string& text) {
  return text.size() >= 8 ? text.substr(text.size() - 8) : std::string(8 - text.size(), ' ') + text;
}

}  // namespace

bool timed_codes_load() {
  if (!definitions_and_counts()) return false;
  // Every count of this station starts again from zero, with the start time in entry 0 for
  // timed_codes_finish to measure from.
  std::vector<TimedEntry> e(kTimedCodes);
  e[0].time = time_now();
  return record_write(e);
}

// Unlike timed_codes_load it writes no record, so a station that only looks on leaves the stored
// counts alone.
bool timed_codes_watch() { return definitions_and_counts(); }

int timed_codes_row_texts(int station, std::string& destination, int form) {
  std::vector<std::string> values;
  int rows = timed_codes_report(station, values, 2);
  if (form == 2) {
    for (const std::string& v : values) destination += column(v);
    return rows;
  }
  for (const TimedCodeDef& def : g_timed.defs)
    if (!(def.flags & kTimedHidden)) destination += column(def.label.substr(0, 7));
  return rows;
}

void timed_codes_free() { timed_codes_reset(); }

void timed_code_count(int key, int code, int32_t delta) {
  if (g_timed.channel == 0) return;
  std::vector<TimedEntry> e;
  int32_t r = station_record(rt_config().station);
  RecordLock lock = RecordLock::exclusive(g_timed.channel, static_cast<uint32_t>(r));
  if (!timed_entries_read(rt_config().station, e)) return;
  bool changed = false;
  // Starts at 1 because entry 0 holds a time of day, not a count.
  for (int d = 1; d < kTimedCodes && d <= static_cast<int>(g_timed.defs.size()); ++d) {
    for (uint16_t w : g_timed.defs[static_cast<size_t>(d - 1)].items) {
      if (((w >> 8) & 0x3F) != key) continue;
      // An item without a code matches whatever code is passed. With items "12,12/5", key 12 and
      // code 5 match both, and the definition is counted twice.
      if (!(w & kTimedAnyCode) && (w & 0xFF) != code) continue;
      int sign = (w & kTimedCountDown) ? -1 : 1;
      // A count-down item takes back time and count together: a delta of 30 under "-12" subtracts
      // 30 seconds and 1. The unsigned sum wraps, so a subtraction that comes before its addition
      // still ends at the right total.
      e[static_cast<size_t>(d)].time += static_cast<uint32_t>(sign * delta);
      e[static_cast<size_t>(d)].count += static_cast<uint32_t>(sign);
      changed = true;
    }
  }
  if (changed) record_write(e);
}

bool timed_entries_read(int station, std::vector<TimedEntry>& out) {
  // Sized and zeroed before anything can fail, so callers may index all entries even after false.
  out.assign(kTimedCodes, TimedEntry{});
  int ch = g_timed.channel;
  if (ch == 0) return false;
  int32_t r = station_record(station);
  RecordLock lock = RecordLock::shareable(ch, static_cast<uint32_t>(r));
  if (rec_access_long(kGet, ch, r) != 1) return false;
  const char* b = GetFCB(ch).buffer;
  for (size_t i = 0; i < kTimedCodes; ++i) out[i] = {le_u32(b, 8 * i), le_u32(b, 8 * i + 4)};
  return true;
}

int timed_codes_finish(std::vector<TimedEntry>& e) {
  e.resize(kTimedCodes);
  uint32_t now = time_now();
  // Turns the stored start time into seconds elapsed, so this must run just once on entries
  // freshly read. A clock set back gives 0.
  e[0].time = now >= e[0].time ? now - e[0].time : 0;
  int base = 0;
  for (size_t d = 1; d <= g_timed.defs.size() && d < kTimedCodes; ++d) {
    const TimedCodeDef& def = g_timed.defs[d - 1];
    // The last definition flagged as base wins; with none, base stays 0 and time shares are of the
    // elapsed time.
    if (def.flags & kTimedBase) base = static_cast<int>(d);
    if (!(def.flags & kTimedDerived)) continue;
    auto at = [&](int n) { return n >= 0 && n < kTimedCodes ? e[static_cast<size_t>(n)] : TimedEntry{}; };
    TimedEntry a = at(def.from), b = at(def.less);
    // Worked out in definition order, so a row may build on derived rows before it, but sees only
    // the stored value of a later one. Differences stop at zero: 500 less 120 is 380, 100 less 120
    // is 0.
    e[d] = {a.time > b.time ? a.time - b.time : 0, a.count > b.count ? a.count - b.count : 0};
  }
  return base;
}

std::string time_text(int64_t seconds, int width) {
  if (seconds < 0) seconds = 0;
  char buf[40];
  int64_t h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
  // Hours appear only when there are some: 3725 seconds is "1:02:05" and 65 is "01:05". The text
  // is padded to the width but never cut.
  if (h)
    std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", static_cast<long long>(h), static_cast<long long>(m),
                  static_cast<long long>(s));
  else
    std::snprintf(buf, sizeof buf, "%02lld:%02lld", static_cast<long long>(m), static_cast<long long>(s));
  std::string t = buf;
  return t.size() < static_cast<size_t>(width) ? std::string(static_cast<size_t>(width) - t.size(), ' ') + t : t;
}

std::string number_text(double value, int width, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%*.*f", width, std::clamp(decimals, 0, 6), value);
  return buf;
}

std::vector<std::string> timed_report_lines(const std::vector<TimedEntry>& e, int base, int form) {
  std::vector<std::string> out;
  TimedEntry b = base >= 0 && base < static_cast<int>(e.size()) ? e[static_cast<size_t>(base)] : TimedEntry{};
  for (size_t d = 1; d <= g_timed.defs.size(); ++d) {
    const TimedCodeDef& def = g_timed.defs[d - 1];
    if (def.flags & kTimedHidden) continue;
    TimedEntry x = d < e.size() ? e[d] : TimedEntry{};
    std::string v;
    switch (def.kind) {
      // With a zero base the value stays empty and is shown as blanks, which avoids the division.
      // 30 of 120 seconds gives 25.0%, padded to 8 characters with its sign.
      case kTimedTimeShare: if (b.time) v = number_text(100.0 * x.time / b.time, 7, 1) + "%"; break;
      case kTimedCount: v = number_text(static_cast<double>(x.count), 8, def.decimals); break;
      case kTimedCountShare: if (b.count) v = number_text(100.0 * x.count / b.count, 7, 1) + "%"; break;
      // A whole-number division: 301 seconds over 4 counts shows as 01:15.
      case kTimedMean: if (x.count) v = time_text(x.time / x.count, 8); break;
      default: v = time_text(x.time, 8); break;
    }
    if (v.empty()) v = std::string(8, ' ');
    if (form == 1) {
      std::string l = def.label.substr(0, 30);
      l.resize(30, ' ');
      out.push_back(l + " " + v);
    } else if (form == 3) {
      // Keeps the right end of the value, so a percent sign or the seconds survive the cut to 7.
      out.push_back(v.size() > 7 ? v.substr(v.size() - 7) : std::string(7 - v.size(), ' ') + v);
    } else {
      out.push_back(v);
    }
  }
  return out;
}

int timed_codes_report(int station, std::vector<std::string>& lines, int form) {
  std::vector<TimedEntry> e;
  // A station whose record cannot be read is reported with zero counts, so the number of rows
  // depends only on the definitions.
  if (!timed_entries_read(station, e)) e.assign(kTimedCodes, TimedEntry{});
  int base = timed_codes_finish(e);
  lines = timed_report_lines(e, base, form);
  return static_cast<int>(lines.size());
}

}  // namespace zq
