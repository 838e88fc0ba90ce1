// Dates and times in the system's two forms.
//
// The time value is the local date and time as seconds since 1970-01-01
// 00:00, stored in 32 bits. It is read unsigned, so stored times stay right
// until 2106; 0 means that no time is set. The minute count is minutes since
// 1 January of year 0 in the proleptic Gregorian calendar (1970-01-01 00:00 is
// minute 1,036,120,320); it is signed 32-bit and spans years 0 to 4084; 0
// means that no date is set. All arithmetic is done in 64 bits.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/strings/vstore.h"

namespace zq {

constexpr int32_t kMinutesAt1970 = 1036120320;
constexpr int64_t kSecondsYear0To1970 = 62167219200;

// A minute count taken apart.
struct CalendarRec {
  uint8_t weekday = 0;  // 0 = Sunday
  uint8_t hour = 0;
  uint16_t yday = 0;    // day of the year, 0-based
  uint16_t year = 0;
  uint16_t month = 0;   // 1..12
  uint16_t day = 0;     // 1..31
  uint16_t minute = 0;
};

// Names and formats. The names are the message file's lists (long and short
// month names, January first; long and short day names, Sunday first); the
// message layer fills them at start-up, English until then.
struct DatesState {
  char separator = '/';          // the separator of date_format's full date
  int century_base = 1900;       // a two-digit year in a text is base + year
  unsigned char special_code = 0xDE;  // a date text may start with it (dropped)
  std::string month_long[12] = {"January", "February", "March", "April", "May", "June", "July",
                                "August", "September", "October", "November", "December"};
  std::string month_short[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::string day_long[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday",
                             "Saturday"};
  std::string day_short[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
};

DatesState& dates_state();
void dates_reset();

bool is_leap_year(int year);

// The installation's century: the century that a two-digit year of a stored
// date belongs to where the date is read back (date fields, the filter
// language's date terms), so that a date written with two digits comes back
// as the same date. It is the century of the station's date (2000 from
// 2000 to 2099). The run-time layer's own texts keep their base of 1900
// (century_base above), as stored files expect.
int installation_century();

// Minutes and time values. minutes_to_time gives 0 for 0 and for minutes
// outside the time value's range (before 1970 or after 2106).
int32_t time_to_minutes(uint32_t time);
uint32_t minutes_to_time(int32_t minutes);

// Minutes of a date and time; all five 0 gives 0. A month outside 1..12
// counts on into the years before or after. 0 when the result is beyond the
// minute count's range.
int32_t date_to_minutes(int year, int month, int day, int hour, int minute);
void minutes_to_date(int32_t minutes, CalendarRec* rec);

// The same texts as the string-vector routines below, for C++ callers.
std::string time_text(uint32_t time);
// The C library's standard 24-character form of a time value, English names
// whatever the message file says: "Wed Jun 30 21:49:08 1993".
std::string ctime_text(uint32_t time);
uint32_t parse_time_text(std::string_view text);
int32_t parse_date_text(std::string_view text, int base);
// date: null means today.
std::string format_date(std::string_view format, const std::string_view* date);

// ---- The system's routines over string vectors (arguments consumed) ----
// "hh:mm:ss " + the date in the date order with two-digit year + " "; time 0
// gives the empty string.
StringVector time_to_text(uint32_t time);
// A time and/or date text as a time value; 0 for a text that does not parse
// or names a date or time that does not exist.
uint32_t text_to_time(StringVector text);
// The minutes of a date text at 00:00, or -1.
int32_t date_text(StringVector text, int base);
// A date formatted by a format of D, F, M or Y with L or S after it; date 0
// (the empty text) means today.
StringVector date_format(StringVector format, StringVector date);
// Today's full numeric date (date_format "F").
StringVector date_text_full();

// The era of a date in the era form of date order 2: its letter and base
// (the year before the era's first year), the boundaries falling on the
// days the eras began: 'R' from 1 May 2019, 'H' from 8 January 1989, 'S'
// from 25 December 1926, 'T' from 30 July 1912, 'M' before.
void era_of_date(int year, int month, int day, char* letter, int* base);
// The base an era letter sets; 0 for a letter that names no era.
int era_base(char letter);

// A text's value as a signed 32-bit number: blanks and tabs skipped, an
// optional sign, the decimal digits up to the first other character; no
// digits give 0. Too many digits wrap around in 32 bits.
int32_t parse_long(std::string_view text);
int32_t vstr_to_long(StringVector s);

}  // namespace zq
