// Dates and times as texts: reading them in the date order and writing them.
#include <cstdio>

#include "runtime/core/rtconfig.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/dates.h"

namespace zq {

namespace {

// Nine digits reach at most 999999999, so the value number() builds cannot overflow a 32-bit int.
constexpr int kMaxDigits = 9;  // more digits cannot be a date or time field

struct Scanner {
  std::string_view s;
  size_t i = 0;
  bool at_end() const { return i >= s.size(); }
  char peek() const { return at_end() ? '\0' : s[i]; }
  // A decimal number; false when there is no digit or too many.
  bool number(int* out) {
    // A tenth digit returns before *out is written, so the caller's value stays; a text with no
    // digit sets it to 0 and still gives false.
    int v = 0, digits = 0;
    while (!at_end() && s[i] >= '0' && s[i] <= '9') {
      if (++digits > kMaxDigits) return false;
      v = v * 10 + (s[i++] - '0');
    }
    *out = v;
    return digits > 0;
  }
  // In date order 2 a year may be preceded by an era letter, which sets the base.
  void era(int* base) {
    if (rt_config().date_format != 2) return;
    // At the end of the text peek() gives '\0', for which era_base returns 0, so neither the base
    // nor the position changes.
    int b = era_base(peek());
    if (b == 0) return;
    *base = b;
    ++i;
  }
};

std::string_view trim_right(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

struct Ymd {
  int year = 0, month = 0, day = 0;
};

// Three date numbers as the date order places them.
Ymd place_in_order(const int d[3]) {
  // d holds the numbers as they stand in the text: in order 1, 12/25/2020 is {12, 25, 2020} and
  // becomes year 2020, month 12, day 25.
  switch (rt_config().date_format) {
    case 1: return {d[2], d[0], d[1]};
    case 2: return {d[0], d[1], d[2]};
    default: return {d[2], d[1], d[0]};
  }
}

// The inverse: a date's three numbers in text order.
void text_order(const Ymd& y, int d[3]) {
  switch (rt_config().date_format) {
    case 1: d[0] = y.month, d[1] = y.day, d[2] = y.year; return;
    case 2: d[0] = y.year, d[1] = y.month, d[2] = y.day; return;
    default: d[0] = y.day, d[1] = y.month, d[2] = y.year; return;
  }
}

Ymd today() {
  CalendarRec r;
  minutes_to_date(time_to_minutes(time_now()), &r);
  return {r.year, r.month, r.day};
}

// The minutes of a date at 00:00 when the date exists, else -1.
int32_t real_date_minutes(const Ymd& d) {
  if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > 31 || d.year < 0) return -1;
  int32_t m = date_to_minutes(d.year, d.month, d.day, 0, 0);
  CalendarRec back;
  minutes_to_date(m, &back);
  // A day such as 31 April passes the range check above, so the date must also come back unchanged
  // from its minutes. Minute 0 is refused too, which leaves only positive results for real dates.
  if (m <= 0 || back.year != d.year || back.month != d.month || back.day != d.day) return -1;
  return m;
}

// The date of a text of three numbers in the date order, separated by "/"
// or ":", the year optionally after an era letter. False when it is not one.
bool read_date(std::string_view text, int base, Ymd* out) {
  Scanner sc{trim_right(text)};
  // base is this call's own copy, so an era letter replaces it for this text only. In order 2,
  // R1/5/1 sets it to 2018 and the year 1 becomes 2019 below.
  sc.era(&base);
  int d[3] = {};
  for (int k = 0; k < 3; ++k) {
    if (!sc.number(&d[k])) return false;
    if (k < 2 && sc.peek() != '/' && sc.peek() != ':') return false;
    if (k < 2) ++sc.i;
  }
  if (!sc.at_end()) return false;
  *out = place_in_order(d);
  if (out->year < 100) out->year += base;
  return true;
}

std::string two(int v) {
  char b[16];
  std::snprintf(b, sizeof b, "%02d", v % 100);
  return b;
}

}  // namespace

std::string time_text(uint32_t time) {
  if (time == 0) return {};
  CalendarRec r;
  minutes_to_date(time_to_minutes(time), &r);
  int f[3];
  text_order(Ymd{r.year, r.month, r.day}, f);
  // two() drops the century of the year; parse_time_text adds a base to such short years and trims
  // the final blank.
  return two(r.hour) + ":" + two(r.minute) + ":" + two(static_cast<int>(time % 60)) + " " +
         two(f[0]) + "/" + two(f[1]) + "/" + two(f[2]) + " ";
}

std::string ctime_text(uint32_t time) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  CalendarRec r;
  minutes_to_date(time_to_minutes(time), &r);
  char b[64];
  // (month + 11) % 12 turns 1..12 into 0..11 and keeps the index inside the table even for month
  // 0.
  std::snprintf(b, sizeof b, "%s %s%3d %02d:%02d:%02d %d", kDays[r.weekday % 7], kMonths[(r.month + 11) % 12],
                r.day, r.hour, r.minute, static_cast<int>(time % 60), r.year);
  return b;
}

uint32_t parse_time_text(std::string_view text) {
  // A blank left at the end would count as the start of a date, and the missing number after it
  // would make the text fail.
  text = trim_right(text);
  Ymd date = today();
  if (text.empty()) return minutes_to_time(real_date_minutes(date));
  int base = dates_state().century_base;
  int t[3] = {}, d[3];
  text_order(date, d);  // date numbers the text does not give stay today's
  Scanner sc{text};
  // The state names the field the next number fills: 1 to 3 are hours, minutes and seconds, 4 to 6
  // the date numbers in text order. With the day first, "14:30 5/3" passes through 1, 2, 4 and 5
  // and keeps today's year, while "5/3" jumps from 1 to 5.
  int state = 1;
  for (;;) {
    // A date can begin in either of these states, since a text may open with its date.
    if (state == 1 || state == 4) sc.era(&base);
    int v = 0;
    if (!sc.number(&v)) return 0;
    char c = sc.peek();
    if (state == 1 && c == '/') {
      d[0] = v;  // the text starts with a date; the time is 00:00:00
      state = 5;
      ++sc.i;
      continue;
    }
    (state <= 3 ? t[state - 1] : d[state - 4]) = v;
    // The end is tested before a separator is consumed, so "14:" goes round again, finds no number
    // and gives 0.
    if (sc.at_end()) break;
    ++sc.i;
    if (c == ' ' && state <= 3) state = 4;
    else if (c == ':' && state < 3) ++state;
    else if (c == '/' && state >= 4 && state < 6) ++state;
    else return 0;
  }
  Ymd when = place_in_order(d);
  if (when.year < 100) when.year += base;
  // number() reads no sign, so only the upper limits need a test.
  if (t[0] > 23 || t[1] > 59 || t[2] > 59) return 0;
  int32_t day = real_date_minutes(when);
  if (day < 0) return 0;
  uint32_t at = minutes_to_time(day + t[0] * 60 + t[1]);
  // The seconds are added in 64 bits for the test, because the 32-bit sum could wrap round to a
  // small time.
  if (at == 0 || static_cast<uint64_t>(at) + t[2] > UINT32_MAX) return 0;
  return at + static_cast<uint32_t>(t[2]);
}

int32_t parse_date_text(std::string_view text, int base) {
  // The date ends at the first double quote; without one, find gives npos and substr keeps the
  // whole text.
  text = text.substr(0, text.find('"'));
  // The cast keeps bytes of 128 and above from comparing as negative numbers where char is signed.
  if (!text.empty() && static_cast<unsigned char>(text[0]) == dates_state().special_code)
    text.remove_prefix(1);
  if (trim_right(text).empty()) return real_date_minutes(today());
  Ymd d;
  if (!read_date(text, base, &d)) return -1;
  return real_date_minutes(d);
}

namespace {

std::string full_date(const Ymd& d, char size) {
  const DatesState& st = dates_state();
  int order = rt_config().date_format;
  if (size == 0) {
    int f[3];
    text_order(d, f);
    char b[48];
    if (order == 2)
      std::snprintf(b, sizeof b, "%d%c%02d%c%02d", f[0], st.separator, f[1], st.separator, f[2]);
    else
      std::snprintf(b, sizeof b, "%02d%c%02d%c%d", f[0], st.separator, f[1], st.separator, f[2]);
    return b;
  }
  // The index relies on format_date having refused dates that do not exist, so month is 1 to 12.
  const std::string& month = size == 'L' ? st.month_long[d.month - 1] : st.month_short[d.month - 1];
  std::string year = size == 'L' ? std::to_string(d.year) : two(d.year);
  std::string day = std::to_string(d.day);
  if (order == 1) return month + " " + day + ", " + year;
  if (order == 2) return year + month + day;
  return day + " " + month + " " + year;
}

std::string year_text(const Ymd& d, char size) {
  if (size == 'S') return two(d.year);
  if (size == 'L' && rt_config().date_format == 2) {
    char letter;
    int base;
    // The base depends on the day, not just the year: 30 April 2019 gives H and 1988, written H31,
    // and the next day gives R1.
    era_of_date(d.year, d.month, d.day, &letter, &base);
    return letter + std::to_string(d.year - base);
  }
  return std::to_string(d.year);
}

}  // namespace

namespace {

// The first day of each era, the newest first: its letter and base (the
// year before its first year).
struct Era {
  int year, month, day;
  char letter;
  int base;
};
constexpr Era kEras[] = {
    {2019, 5, 1, 'R', 2018},   // 1 May 2019
    {1989, 1, 8, 'H', 1988},   // 8 January 1989
    {1926, 12, 25, 'S', 1925}, // 25 December 1926
    {1912, 7, 30, 'T', 1911},  // 30 July 1912
};

}  // namespace

void era_of_date(int year, int month, int day, char* letter, int* base) {
  // The first match ends the search, so the table must stay newest first: a recent date is also on
  // or after every older entry. Dates before the last entry fall through to 'M'.
  for (const Era& e : kEras) {
    bool on_or_after = year != e.year ? year > e.year : month != e.month ? month > e.month : day >= e.day;
    if (on_or_after) {
      *letter = e.letter;
      *base = e.base;
      return;
    }
  }
  *letter = 'M';
  *base = 1867;
}

int era_base(char letter) {
  for (const Era& e : kEras)
    if (e.letter == letter) return e.base;
  // 0 means that the letter names no era; Scanner::era then leaves it unread.
  return letter == 'M' ? 1867 : 0;
}

std::string format_date(std::string_view format, const std::string_view* date) {
  Ymd d = today();
  if (date && !date->empty() && !read_date(*date, dates_state().century_base, &d)) return {};
  // Besides refusing dates that do not exist, this keeps the month lookups below within their
  // tables.
  if (real_date_minutes(d) < 0 || format.empty()) return {};
  // A second letter other than L or S is ignored, so "MX" gives the month number just as "M" does.
  char size = format.size() > 1 && (format[1] == 'L' || format[1] == 'S') ? format[1] : 0;
  const DatesState& st = dates_state();
  switch (format[0]) {
    case 'D': {
      CalendarRec r;
      minutes_to_date(real_date_minutes(d), &r);
      if (size == 'L') return st.day_long[r.weekday];
      if (size == 'S') return st.day_short[r.weekday];
      return std::to_string(d.day);
    }
    case 'M':
      if (size == 'L') return st.month_long[d.month - 1];
      if (size == 'S') return st.month_short[d.month - 1];
      return std::to_string(d.month);
    case 'Y': return year_text(d, size);
    case 'F': return full_date(d, size);
    default: return {};
  }
}

int32_t parse_long(std::string_view text) {
  size_t i = text.find_first_not_of(" \t");
  if (i == std::string_view::npos) return 0;
  bool negative = text[i] == '-';
  if (text[i] == '-' || text[i] == '+') ++i;
  // Unsigned arithmetic wraps where a signed value would overflow with undefined behaviour:
  // "4294967295" gives -1. Reading stops at the first character that is no digit, so "12ab" gives
  // 12 and a text without digits 0.
  uint32_t v = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) v = v * 10 + static_cast<uint32_t>(text[i] - '0');
  return static_cast<int32_t>(negative ? 0u - v : v);
}

}  // namespace zq
