/*
 * Converts between time values, minute counts and calendar fields. Both directions of the calendar
 * work go through a day number counted from 0000-01-01 and the same two month tables, so a change
 * to one direction must be matched in the other. Zero passes through the conversions between
 * minutes and time values as "not set", and results out of range become 0 as well.
 */
#include "runtime/platform/dates.h"

#include <cstdio>

#include "runtime/platform/clock.h"

namespace zq {

namespace {
DatesState g_dates;

// Days before each month minus 1; entry 12 closes the year.
constexpr int kMonthCommon[13] = {-1, 30, 58, 89, 119, 150, 180, 211, 242, 272, 303, 333, 365};
constexpr int kMonthLeap[13] = {-1, 30, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 366};

const int* month_table(int64_t year) { return is_leap_year(static_cast<int>(year)) ? kMonthLeap : kMonthCommon; }

// Rounds down where C++ division rounds toward zero: floor_div(-1, 12) is -1, which puts month 0
// in December of the year before.
int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Days from 0000-01-01 to 1 January of year y (y >= 0).
int64_t days_before_year(int64_t y) {
  if (y == 0) return 0;
  int64_t p = y - 1;
  // The 1 is the leap day of year 0; p is the last full year, so year 1 starts at day 366.
  return 365 * y + 1 + p / 4 - p / 100 + p / 400;
}
}  // namespace

DatesState& dates_state() { return g_dates; }
void dates_reset() { g_dates = DatesState{}; }

bool is_leap_year(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int32_t time_to_minutes(uint32_t time) {
  if (time == 0) return 0;
  return static_cast<int32_t>(time / 60 + static_cast<int64_t>(kMinutesAt1970));
}

uint32_t minutes_to_time(int32_t minutes) {
  if (minutes == 0) return 0;
  int64_t s = static_cast<int64_t>(minutes) * 60 - kSecondsYear0To1970;
  // Exactly 1970-01-01 00:00 also gives 0, the value for no time.
  if (s <= 0 || s > static_cast<int64_t>(UINT32_MAX)) return 0;
  return static_cast<uint32_t>(s);
}

int32_t date_to_minutes(int year, int month, int day, int hour, int minute) {
  if (!year && !month && !day && !hour && !minute) return 0;
  // The month counts on into the following or earlier years; the month table
  // is the one of the year the month falls in.
  int64_t y = year + floor_div(month - 1, 12);
  // Month 14 of 2023 gives y = 2024 and m0 = 1, February.
  int64_t m0 = month - 1 - floor_div(month - 1, 12) * 12;
  if (y < 0) return 0;
  int64_t days = day + month_table(y)[m0] + days_before_year(y);
  int64_t minutes = days * 1440 + static_cast<int64_t>(hour) * 60 + minute;
  if (minutes < 0 || minutes > INT32_MAX) return 0;
  return static_cast<int32_t>(minutes);
}

void minutes_to_date(int32_t minutes, CalendarRec* rec) {
  int64_t total = minutes < 0 ? 0 : minutes;
  *rec = CalendarRec{};
  rec->minute = static_cast<uint16_t>(total % 60);
  int64_t hours = total / 60;
  rec->hour = static_cast<uint8_t>(hours % 24);
  int64_t n = hours / 24;
  // Day 0 is a Saturday, hence the 6.
  rec->weekday = static_cast<uint8_t>((n + 6) % 7);
  int64_t year = 0, yday = n;
  if (n >= 366) {
    int64_t n1 = n - 1;
    // Takes the leap days out so that dividing by 365 estimates the year; a negative yday below
    // means it came out one too high.
    int64_t c = n1 - n1 / 1461 + n1 / 36524 - n1 / 146097;
    int64_t y = c / 365 - 1;
    yday = n1 - (365 * y + y / 4 - y / 100 + y / 400 + 365);
    year = y + 1;
    if (yday < 0) {
      --year;
      yday += is_leap_year(static_cast<int>(year)) ? 366 : 365;
    }
  }
  const int* table = month_table(year);
  // In a leap year yday 59 stops at month 2, and 59 - 30 gives 29 February.
  int m = 1;
  while (m < 12 && table[m] < yday) ++m;
  rec->year = static_cast<uint16_t>(year);
  rec->yday = static_cast<uint16_t>(yday);
  rec->month = static_cast<uint16_t>(m);
  rec->day = static_cast<uint16_t>(yday - table[m - 1]);
}

int installation_century() {
  CalendarRec r;
  minutes_to_date(time_to_minutes(time_now()), &r);
  return r.year / 100 * 100;
}

}  // namespace zq
