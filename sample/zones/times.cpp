// Loading the time-zone table, the prefix search, and the week and day
// arithmetic of the schedules.
#include <algorithm>
#include <fstream>
#include <iterator>

#include "runtime/core/rtconfig.h"
#include "runtime/platform/clock.h"
#include "sample/files/smsfile.h"
#include "sample/zones/zones.h"
#include "shell/panels/panel_calls.h"

namespace zq {

// Fills the shared table in zones_state(), finds a telephone number's zone in it, and turns times
// and dates into the seconds, weekdays and day numbers that schedules compare. tz_load has to run
// before PhonePrefixZone can find anything. The zone and prefix pointers that function gives point
// into the shared table, so they must not be kept across another tz_load or a tz_free. The zone
// then goes to SubsampleTimeOffset and SubsampleNow, where null selects the sub-sample's own
// offset.
bool tz_load() {
  ZonesState& z = zones_state();
  z.table = TimeZoneTable{};
  // Set before the file is opened, so loaded also holds after a missing or damaged file; it does
  // not show that the table has entries.
  z.loaded = true;
  std::string path = rt_config().config_dir + kTimeZoneFile;
  std::ifstream in(path, std::ios::binary);
  if (!in) return true;
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  std::string bad = tz_parse(bytes, z.table);
  if (bad.empty()) return true;
  sms_notice("Time-zone table " + path + " is damaged: " + bad, kPanelTimeZoneDamaged, {path, bad});
  return false;
}

void tz_free() {
  zones_state().table = TimeZoneTable{};
  zones_state().loaded = false;
}

void tz_env_check() {}

int PhonePrefixZone(std::string_view number, uint16_t job_flags, const TimeZone** zone,
                    const PrefixEntry** prefix) {
  *zone = nullptr;
  *prefix = nullptr;
  const TimeZoneTable& t = zones_state().table;
  if (!(job_flags & kJobFlagZones) || t.prefixes.empty()) return 0;
  // "+49 (30) 12;5" becomes "493012".
  std::string digits;
  for (char c : number.substr(0, number.find(';')))
    if (c >= '0' && c <= '9') digits += c;
  const PrefixEntry* found = nullptr;
  // The longest prefix that begins the digits: each length from the longest
  // down, found by binary search in the sorted table.
  for (size_t len = std::min<size_t>(digits.size(), kTzPrefixDigits); len >= 1 && !found; --len) {
    std::string_view key(digits.data(), len);
    // Text order and the table's order are the same, so the first entry not below the key is the
    // match if there is one. An unsorted table would make this search miss entries.
    auto it = std::lower_bound(t.prefixes.begin(), t.prefixes.end(), key,
                               [](const PrefixEntry& e, std::string_view k) { return e.digits < k; });
    if (it != t.prefixes.end() && it->digits == key) found = &*it;
  }
  if (!found && t.default_prefix) found = &t.prefixes[static_cast<size_t>(t.default_prefix - 1)];
  // From here on a zone index of 1 to the number of zones is relied on, which tz_parse has checked
  // for each entry.
  if (!found) return 0;
  *prefix = found;
  *zone = &t.zones[found->zone - 1u];
  return 1;
}

int32_t SubsampleTimeOffset(const TimeZone* zone) {
  return zone ? zone->offset : static_cast<int32_t>(sample_state().subsample_value);
}

uint32_t SubsampleNow(const TimeZone* zone) {
  // Added in 64 bits so that a negative offset is subtracted properly before the result is
  // narrowed.
  return static_cast<uint32_t>(static_cast<int64_t>(time_now()) + SubsampleTimeOffset(zone));
}

// Day 0 was a Thursday, weekday 4, hence the 4. Day 3 gives (3 + 4) % 7 = 0, a Sunday.
int week_day(uint32_t time) { return static_cast<int>((time / kSecondsDay + 4) % 7); }

int32_t WeekSeconds(uint32_t time) {
  if (time == 0) time = time_now();
  return week_day(time) * kSecondsDay + static_cast<int32_t>(time % kSecondsDay);
}

int32_t DayNumber(int year, int month, int day) {
  // Days before the month in a common year, then the leap days up to the
  // year (divisible by 4, except centuries not divisible by 400).
  static const int kBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  if (month < 1 || month > 12) return 0;
  int32_t y = year;
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  // The final 1 counts year 0 as a leap year. For 1970-01-01: 1970 * 365 = 719050, leap days 492 -
  // 19 + 4 + 1 = 478, plus day 1, makes 719529.
  int32_t leaps_before = y > 0 ? (y - 1) / 4 - (y - 1) / 100 + (y - 1) / 400 + 1 : 0;
  return y * 365 + leaps_before + kBefore[month - 1] + (leap && month > 2 ? 1 : 0) + day;
}

int32_t day_number_of(uint32_t time) { return DayNumber(1970, 1, 1) + static_cast<int32_t>(time / kSecondsDay); }

int32_t parse_hhmm(std::string_view text) {
  size_t colon = text.find(':');
  std::string_view h = text.substr(0, colon), m = colon == std::string_view::npos ? "" : text.substr(colon + 1);
  auto number = [](std::string_view s, int32_t& out) {
    // Five digits at most keep hours * 3600 within 32 bits. Hours have no upper limit here, so a
    // caller that needs less than a day tests for it.
    if (s.empty() || s.size() > 5) return false;
    out = 0;
    for (char c : s) {
      if (c < '0' || c > '9') return false;
      out = out * 10 + (c - '0');
    }
    return true;
  };
  int32_t hours = 0, minutes = 0;
  // "9:30" gives 34200; "9:" is refused, because a colon must have minutes after it.
  if (!number(h, hours) || (colon != std::string_view::npos && (!number(m, minutes) || minutes > 59))) return -1;
  return hours * 3600 + minutes * 60;
}

bool hour_mask_allows(std::string_view mask, uint32_t time) {
  if (mask.size() < 24 || std::all_of(mask.begin(), mask.begin() + 24, [](char c) { return c == 0; })) return true;
  int hour = static_cast<int>(time % kSecondsDay / 3600);
  // The byte is the hour and the bit the weekday: Monday 13:00 tests bit 1 of byte 13.
  return (static_cast<unsigned char>(mask[static_cast<size_t>(hour)]) >> week_day(time)) & 1;
}

}  // namespace zq
