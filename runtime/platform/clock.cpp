#include "runtime/platform/clock.h"

#include <time.h>

#include "runtime/core/rtconfig.h"
#include "runtime/platform/dates.h"

namespace zq {

namespace {
ClockState g_clock;

LocalNow system_now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  // tm_gmtoff turns the UTC count into the local calendar count, so that the
  // time value's date is the local date.
  return LocalNow{static_cast<int64_t>(ts.tv_sec) + local.tm_gmtoff,
                  static_cast<int>(ts.tv_nsec / 10000000)};
}

// The two-digit server year: 80..99 are the 1900s, the rest the 2000s.
int server_full_year(int two_digits) {
  int year = 1900 + two_digits;
  return year < 1980 ? year + 100 : year;
}

// The server's reading as local seconds, or -1 when it names no real moment.
int64_t server_seconds(const ServerDateTime& s) {
  if (s.hour > 23 || s.minute > 59 || s.second > 59 || s.year > 99) return -1;
  int year = server_full_year(s.year);
  int32_t minutes = date_to_minutes(year, s.month, s.day, s.hour, s.minute);
  CalendarRec back;
  minutes_to_date(minutes, &back);
  if (s.month < 1 || s.month > 12 || back.year != year || back.month != s.month ||
      back.day != s.day)
    return -1;
  return static_cast<int64_t>(minutes) * 60 - kSecondsYear0To1970 + s.second;
}
}  // namespace

ClockState& clock_state() { return g_clock; }
void clock_reset() { g_clock = ClockState{}; }

LocalNow local_now() {
  LocalNow n = g_clock.clock ? g_clock.clock->now() : system_now();
  n.seconds += g_clock.server_offset;
  return n;
}

uint32_t time_now() { return static_cast<uint32_t>(local_now().seconds); }

int64_t monotonic_ms() {
  if (g_clock.clock) {
    LocalNow n = g_clock.clock->now();
    return n.seconds * 1000 + n.hundredths * 10;
  }
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

uint32_t time_hundredths() {
  LocalNow n = local_now();
  int64_t of_day = n.seconds % 86400;
  if (of_day < 0) of_day += 86400;
  return static_cast<uint32_t>(of_day * 100 + n.hundredths);
}

bool sync_clock() {
  const RuntimeConfig& cfg = rt_config();
  if (!cfg.network || cfg.noclock) return true;
  if (!g_clock.server_time) {
    g_clock.server_offset = 0;  // the server's clock is this machine's
    return true;
  }
  ServerDateTime s;
  if (!g_clock.server_time(&s)) return false;
  int64_t server = server_seconds(s);
  if (server < 0) return false;
  int64_t own = g_clock.clock ? g_clock.clock->now().seconds : system_now().seconds;
  g_clock.server_offset = server - own;
  return true;
}

}  // namespace zq
