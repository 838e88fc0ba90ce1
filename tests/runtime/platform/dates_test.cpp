/*
 * Checks the conversions between calendar dates, an unsigned 32-bit count of seconds since 1970
 * and a count of minutes that starts at year 0, together with the texts parsed into them and
 * printed from them. The fixture pins the clock to 15 July 2024, 14:20:33.42, so whatever an input
 * leaves out, such as the date or the year, has a known answer. Table rows that carry a date order
 * (0 day first, 1 month first, 2 year first) need it set in the shared configuration before the
 * call.
 */
#include "runtime/platform/dates.h"

#include <gtest/gtest.h>

#include "runtime/core/rtconfig.h"
#include "runtime/platform/clock.h"
#include "tests/support/fixed_clock.h"

namespace zq {
namespace {

using test::FixedClock;
using test::local_seconds;

class Dates : public ::testing::Test {
 protected:
  FixedClock clock{local_seconds(2024, 7, 15, 14, 20, 33), 42};
  // CtimeText overwrites a day name and many tests change the date order, so both are put back
  // before a test starts. TearDown restores the configuration only.
  void SetUp() override {
    rt_config_reset();
    dates_reset();
  }
  void TearDown() override { rt_config_reset(); }
  static uint32_t at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return static_cast<uint32_t>(local_seconds(y, mo, d, h, mi, s));
  }
};

// Zero stands for no date in both counts: second 0 maps to 0 and not to kMinutesAt1970, although
// second 60 already gives kMinutesAt1970 + 1.
TEST_F(Dates, FixedPointsOfTheMinuteCount) {
  EXPECT_EQ(date_to_minutes(1970, 1, 1, 0, 0), kMinutesAt1970);
  EXPECT_EQ(date_to_minutes(0, 1, 1, 0, 1), 1);
  EXPECT_EQ(date_to_minutes(0, 0, 0, 0, 0), 0);
  EXPECT_EQ(time_to_minutes(0), 0);
  EXPECT_EQ(minutes_to_time(0), 0u);
  EXPECT_EQ(time_to_minutes(60), kMinutesAt1970 + 1);
  CalendarRec r;
  minutes_to_date(kMinutesAt1970, &r);
  EXPECT_EQ(r.weekday, 4);  // Thursday
  EXPECT_EQ(r.year, 1970);
  EXPECT_EQ(r.yday, 0);
}

// expected_day goes up by one per calendar day, without using the arithmetic of date_to_minutes,
// through about 1.1 million days. ASSERT stops at the first wrong date, since one slip would make
// the later ones fail too.
TEST_F(Dates, MinuteFormInvertsExactlyOverYearsZeroTo3000) {
  int64_t expected_day = 0;
  for (int y = 0; y <= 3000; ++y) {
    for (int m = 1; m <= 12; ++m) {
      static const int len[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
      int days = len[m - 1] + (m == 2 && is_leap_year(y));
      for (int d = 1; d <= days; ++d, ++expected_day) {
        // 23:59 is the last minute of a day, so a division that is off by one lands on the next
        // date.
        int32_t mins = date_to_minutes(y, m, d, 23, 59);
        ASSERT_EQ(mins, expected_day * 1440 + 23 * 60 + 59) << y << "-" << m << "-" << d;
        CalendarRec r;
        minutes_to_date(mins, &r);
        ASSERT_TRUE(r.year == y && r.month == m && r.day == d && r.hour == 23 && r.minute == 59)
            << y << "-" << m << "-" << d << " came back as " << r.year << "-" << r.month << "-" << r.day;
        // Day 0 is a Saturday, 6 when Sunday is 0. 1 January 1970 is day 719528, and (719528 + 6)
        // % 7 is 4, the Thursday of the test above.
        ASSERT_EQ(r.weekday, (expected_day + 6) % 7);
      }
    }
  }
}

// Month 15 of 2000 is 15 - 12 = 3, March of 2001, and month 0 is the December before.
TEST_F(Dates, MonthsBeyondTheYearCountOn) {
  EXPECT_EQ(date_to_minutes(2000, 15, 1, 0, 0), date_to_minutes(2001, 3, 1, 0, 0));
  EXPECT_EQ(date_to_minutes(2000, 0, 1, 0, 0), date_to_minutes(1999, 12, 1, 0, 0));
}

TEST_F(Dates, TimesPast2038StayRight) {
  uint32_t t = at(2040, 6, 1, 12, 0, 7);
  EXPECT_GT(t, 0x80000000u);
  // The minute form drops the seconds, so the 7 is added back before comparing.
  EXPECT_EQ(minutes_to_time(time_to_minutes(t)) + 7, t);
  EXPECT_EQ(time_text(t), "12:00:07 01/06/40 ");
  // This is the last second the field can hold. 06:29 comes 45 seconds later and must give 0
  // instead of wrapping round to a time in 1970.
  EXPECT_EQ(at(2106, 2, 7, 6, 28, 15), UINT32_MAX);
  EXPECT_EQ(minutes_to_time(date_to_minutes(2106, 2, 7, 6, 29)), 0u);  // beyond the field
  EXPECT_EQ(minutes_to_time(date_to_minutes(1969, 12, 31, 23, 59)), 0u);
}

// The text ends in a blank. Second 0 prints as nothing because it means no time, which leaves
// second 1 as the earliest that prints.
TEST_F(Dates, TimeToTextInEachDateOrder) {
  struct Case {
    int order;
    uint32_t time;
    const char* text;
  } cases[] = {
      {0, at(1993, 12, 31, 9, 5), "09:05:00 31/12/93 "},
      {1, at(1993, 12, 31, 9, 5), "09:05:00 12/31/93 "},
      {2, at(1993, 12, 31, 9, 5), "09:05:00 93/12/31 "},
      {0, 1, "00:00:01 01/01/70 "},
      {0, 0, ""},
  };
  for (const Case& c : cases) {
    rt_config().date_format = c.order;
    EXPECT_EQ(time_text(c.time), c.text);
  }
}

// The C library's form of the error log's station line, whatever the date
// order and the message file's names.
TEST_F(Dates, CtimeText) {
  // Neither setting may show in the results: the names stay English, and a one-digit day is padded
  // with a blank.
  rt_config().date_format = 1;
  dates_state().day_short[4] = "Do";
  EXPECT_EQ(ctime_text(1), "Thu Jan  1 00:00:01 1970");
  EXPECT_EQ(ctime_text(at(1993, 6, 30, 21, 49) + 8), "Wed Jun 30 21:49:08 1993");
  EXPECT_EQ(ctime_text(2240611199u), "Mon Dec 31 23:59:59 2040");
}

// A missing date means today, a missing year this year and a missing time midnight, so "5/3" in
// order 0 is 5 March 2024, 00:00. Failure gives 0, also for dates before 1970. An era letter adds
// its own base: H5 is 1988 + 5 = 1993. S64/10/10 is taken as October 1989 although that era ended
// in January, so the reading does not check an era's last day.
TEST_F(Dates, TextToTime) {
  struct Case {
    int order;
    const char* text;
    uint32_t time;
  } cases[] = {
      {0, "10:30", at(2024, 7, 15, 10, 30)},
      {0, "10:30:15", at(2024, 7, 15, 10, 30, 15)},
      {0, "", at(2024, 7, 15)},
      {0, "   ", at(2024, 7, 15)},
      {0, "5/3/93", at(1993, 3, 5)},
      {1, "5/3/93", at(1993, 5, 3)},
      {2, "93/3/5", at(1993, 3, 5)},
      {0, "5/3", at(2024, 3, 5)},
      {0, "10:30 5/3/93  ", at(1993, 3, 5, 10, 30)},
      {0, "29/2/2000", at(2000, 2, 29)},
      {0, "1/1/2040", at(2040, 1, 1)},
      {2, "H5/3/1", at(1993, 3, 1)},
      {2, "10:30 S64/10/10", at(1989, 10, 10, 10, 30)},
      {0, "10:30 x", 0},
      {0, "10:30 5/3/93 9", 0},
      {0, "garbage", 0},
      {0, "10::30", 0},
      {0, "10:30/5", 0},
      {0, "31/02/93", 0},
      {0, "29/2/1900", 0},
      {0, "25:00", 0},
      {0, "10:61", 0},
      {0, "1/1/1960", 0},
      {0, "1/1/99999999999", 0},
      {0, "H5/3/1", 0},  // era letters only in date order 2
  };
  for (const Case& c : cases) {
    rt_config().date_format = c.order;
    EXPECT_EQ(parse_time_text(c.text), c.time) << '"' << c.text << "\" in order " << c.order;
  }
}

// Failure is -1 here. A two-digit year is added to the base (93 with 2000 gives 2093), while a
// four-digit one ignores it. Unlike parse_time_text, this parser insists on a year. A quote ends
// the date. The "\xDE" literal is split because the hex escape would otherwise swallow the 5 that
// follows.
TEST_F(Dates, DateText) {
  struct Case {
    int order;
    std::string text;
    int base;
    int32_t minutes;
  } cases[] = {
      {0, "31/12/1999", 1900, date_to_minutes(1999, 12, 31, 0, 0)},
      {0, "29/02/2000", 1900, date_to_minutes(2000, 2, 29, 0, 0)},
      {0, "29/02/2100", 1900, -1},
      {0, "31/02/93", 1900, -1},
      {0, "31/04/93", 1900, -1},
      {0, "0/1/93", 1900, -1},
      {0, "1/13/93", 1900, -1},
      {0, "5/3/93", 2000, date_to_minutes(2093, 3, 5, 0, 0)},
      {0, "5:3:93\"comment", 1900, date_to_minutes(1993, 3, 5, 0, 0)},
      {0, "\xDE" "5/3/93", 1900, date_to_minutes(1993, 3, 5, 0, 0)},
      {1, "3/5/93", 1900, date_to_minutes(1993, 3, 5, 0, 0)},
      {2, "H5/3/1", 1900, date_to_minutes(1993, 3, 1, 0, 0)},
      {0, "", 1900, date_to_minutes(2024, 7, 15, 0, 0)},
      {0, "5/3", 1900, -1},
      {0, "5/3/93/1", 1900, -1},
      {0, "5-3-93", 1900, -1},
      {0, "noise", 1900, -1},
  };
  for (const Case& c : cases) {
    rt_config().date_format = c.order;
    EXPECT_EQ(parse_date_text(c.text, c.base), c.minutes) << '"' << c.text << '"';
  }
}

// In order 2, YL counts from the era's first year, so 2024 is R6, 2018 + 6. A year in which eras
// change has two names: 7 January 1989 is S64 and the next day H1. A bad date and an unknown
// format both give an empty text.
TEST_F(Dates, DateFormat) {
  struct Case {
    int order;
    const char* format;
    const char* date;  // null: today (15 July 2024, a Monday)
    const char* text;
  } cases[] = {
      {0, "F", "5/3/93", "05/03/1993"},
      {1, "F", "3/5/93", "03/05/1993"},
      {2, "F", "93/3/5", "1993/03/05"},
      {0, "FS", "5/3/93", "5 Mar 93"},
      {1, "FS", "3/5/93", "Mar 5, 93"},
      {2, "FS", "93/3/5", "93Mar5"},
      {0, "FL", "5/3/93", "5 March 1993"},
      {1, "FL", "3/5/93", "March 5, 1993"},
      {2, "FL", "93/3/5", "1993March5"},
      {0, "D", "5/3/93", "5"},
      {0, "DL", "5/3/93", "Friday"},
      {0, "DS", "5/3/93", "Fri"},
      {0, "M", "5/3/93", "3"},
      {0, "ML", "5/3/93", "March"},
      {0, "MS", "5/3/93", "Mar"},
      {0, "Y", "5/3/93", "1993"},
      {0, "YS", "5/3/2005", "05"},
      {0, "YL", "5/3/93", "1993"},
      {2, "YL", "93/3/5", "H5"},
      // Eras begin on their days, and the era from 1 May 2019 on is 'R'.
      {2, "YL", "1926/1/1", "T15"},
      {2, "YL", "1926/12/24", "T15"},
      {2, "YL", "1926/12/25", "S1"},
      {2, "YL", "1989/1/7", "S64"},
      {2, "YL", "1989/1/8", "H1"},
      {2, "YL", "2019/4/30", "H31"},
      {2, "YL", "2019/5/1", "R1"},
      {2, "YL", "2024/7/15", "R6"},
      {2, "YL", "1912/7/29", "M45"},
      {2, "YL", "1912/7/30", "T1"},
      {2, "YL", "1911/1/1", "M44"},
      {2, "F", "R6/7/15", "2024/07/15"},
      {2, "F", "H5/3/1", "1993/03/01"},
      {0, "F", nullptr, "15/07/2024"},
      {0, "DL", nullptr, "Monday"},
      {0, "F", "31/2/93", ""},
      {0, "F", "garbage", ""},
      {0, "Q", "5/3/93", ""},
  };
  for (const Case& c : cases) {
    rt_config().date_format = c.order;
    std::string_view d = c.date ? c.date : "";
    // A null pointer asks for today; the empty d then serves only the failure message.
    EXPECT_EQ(format_date(c.format, c.date ? &d : nullptr), c.text) << c.format << " " << d;
  }
}

TEST_F(Dates, HundredthsOfTheDay) {
  // 14:20:33 is 51633 seconds after midnight, so the result is 5163342.
  EXPECT_EQ(time_hundredths(), ((14u * 60 + 20) * 60 + 33) * 100 + 42);
}

// server_answers is a plain function without captures, so the test hands it the reply through this
// global.
ServerDateTime g_server;
bool server_answers(ServerDateTime* out) {
  *out = g_server;
  return true;
}

TEST_F(Dates, SyncClockKeepsAnOffsetAndRefusesImpossibleTimes) {
  rt_config().network = true;
  clock_state().server_time = server_answers;
  g_server = ServerDateTime{24, 7, 15, 14, 25, 33};  // five minutes ahead
  EXPECT_TRUE(sync_clock());
  EXPECT_EQ(clock_state().server_offset, 300);
  EXPECT_EQ(time_now(), at(2024, 7, 15, 14, 25, 33));

  // 30 February is refused, and the offset of 300 from the sync before must survive it.
  g_server = ServerDateTime{93, 2, 30, 10, 0, 0};
  EXPECT_FALSE(sync_clock());
  EXPECT_EQ(clock_state().server_offset, 300);

  g_server = ServerDateTime{99, 12, 31, 23, 59, 59};  // two-digit years 80..99: 1900s
  EXPECT_TRUE(sync_clock());
  EXPECT_EQ(time_now(), at(1999, 12, 31, 23, 59, 59));

  rt_config().noclock = true;
  // Applying this reply would bring the time back to 2024. The call still returns true, so a sync
  // skipped by this setting does not count as a failure.
  g_server = ServerDateTime{24, 7, 15, 14, 20, 33};
  EXPECT_TRUE(sync_clock());
  EXPECT_EQ(time_now(), at(1999, 12, 31, 23, 59, 59));  // NOCLOCK: left alone
}

}  // namespace
}  // namespace zq
