// The time-zone table (its file, its text, damaged files), the prefix
// search, the week and day arithmetic, the hour masks and the random
// sources.
#include <gtest/gtest.h>

#include <fstream>

#include "sample/zones/zones.h"
#include "tests/sample/sample_fixture.h"
#include "tests/support/fixed_clock.h"

namespace zq::test {
namespace {

// The three prefixes begin alike, so a number may match several and the choice between them can be
// seen. The default is zone 2, so that a fallback differs from a match on the short prefix, which
// gives zone 1.
constexpr const char* kTable =
    "## a table\n"
    "zone 1 11 +0:00 Home\n"
    "zone 2 22 -1:30 West\n"
    "prefix 0163 1\n"
    "prefix 01632963 2\n"
    "prefix 016329610 1 nocall\n"
    "default 2\n";

class Zones : public SampleFiles {
 protected:
  // Takes the text through the file's own bytes and back, so the tests search what tz_load read
  // and not the table as parsed. An ASSERT that fails in here ends only this helper, not the test
  // that called it.
  void load(const std::string& text) {
    TimeZoneTable t;
    ASSERT_EQ(tz_from_text(text, t), "");
    write_file(path(kTimeZoneFile), tz_bytes(t));
    ASSERT_TRUE(tz_load());
  }
  static void write_file(const std::string& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
  }
};

// "01632 96;3012" shows the cut at the ';': its digits are 0163296, which only 0163 matches, while
// reading on would give 01632963012 and zone 2. "(01632) 961-055" becomes 01632961055 and matches
// 016329610, the prefix marked nocall.
TEST_F(Zones, TheLongestPrefixFindsTheZone) {
  load(kTable);
  struct Case {
    const char* number;
    uint16_t flags;
    int found;
    uint16_t zone_id;
    bool callable;
  } cases[] = {
      {"01632 960000;Resident", 1, 1, 1, true},   // the short prefix
      {"01632 963012", 1, 1, 2, true},            // a longer one wins
      {"(01632) 961-055", 1, 1, 1, false},        // the longest, not callable
      {"0163 2963;x", 1, 1, 2, true},             // blanks are no digits
      {"0999 1234", 1, 1, 2, true},               // no prefix: the default
      {"01632 963012", 0, 0, 0, true},            // the job asks for no zones
      {"01632 96;3012", 1, 1, 1, true},           // digits up to the ';' only
  };
  for (const Case& c : cases) {
    const TimeZone* z = nullptr;
    const PrefixEntry* p = nullptr;
    EXPECT_EQ(PhonePrefixZone(c.number, c.flags, &z, &p), c.found) << c.number;
    if (!c.found) {
      EXPECT_EQ(z, nullptr);
      continue;
    }
    ASSERT_NE(z, nullptr) << c.number;
    EXPECT_EQ(z->id, c.zone_id) << c.number;
    // p is set for the default too, where no prefix matched, and that entry is callable.
    EXPECT_EQ(p->callable, c.callable) << c.number;
  }
}

TEST_F(Zones, WithoutADefaultAnUnknownNumberHasNoZone) {
  load("zone 1 0 +2:00 East\nprefix 044 1\n");
  const TimeZone* z = nullptr;
  const PrefixEntry* p = nullptr;
  EXPECT_EQ(PhonePrefixZone("0441 22", 1, &z, &p), 1);
  EXPECT_EQ(z->offset, 7200);
  // z and p still point to the result of the call before, so a search that finds nothing must
  // clear them itself.
  EXPECT_EQ(PhonePrefixZone("0551 22", 1, &z, &p), 0);
  EXPECT_EQ(p, nullptr);
}

// A missing file counts as a good, empty table; a damaged one makes tz_load return false, leaves
// the table empty and names the bad field in the log. The offsets follow the layout: 16 bytes of
// header, then 20 for each prefix entry. Entry 2 therefore starts at byte 36, its third digit is
// byte 38, and its zone index is byte 52, where 9 is out of range for two zones.
TEST_F(Zones, AMissingTableIsEmptyAndADamagedOneIsSaidAndNotUsed) {
  EXPECT_TRUE(tz_load());
  EXPECT_TRUE(zones_state().table.prefixes.empty());
  TimeZoneTable good;
  ASSERT_EQ(tz_from_text(kTable, good), "");
  std::string bytes = tz_bytes(good);
  struct Damage {
    const char* name;
    std::string bytes;
    const char* field;
  } damages[] = {
      {"empty", "", "its first bytes"},
      {"cut", bytes.substr(0, bytes.size() - 3), "its length"},
      {"random", std::string(64, '\x5a'), "its first bytes"},
      {"version", bytes.substr(0, 4) + '\x07' + bytes.substr(5), "its version"},
      {"letter in a prefix", bytes.substr(0, 16 + 20 + 2) + 'x' + bytes.substr(16 + 20 + 3), "the prefix of entry 2"},
      {"zone index", bytes.substr(0, 16 + 20 + 16) + '\x09' + bytes.substr(16 + 20 + 17), "the zone of the prefix of entry 2"},
  };
  for (const Damage& d : damages) {
    write_file(path(kTimeZoneFile), d.bytes);
    EXPECT_FALSE(tz_load()) << d.name;
    EXPECT_TRUE(zones_state().table.prefixes.empty()) << d.name;
    std::string log = read_file(path("ZQ$ERR.LOG"));
    EXPECT_NE(log.find(std::string(kTimeZoneFile) + " is damaged: " + d.field), std::string::npos) << d.name << ": " << log;
  }
}

TEST_F(Zones, TheTextSourceSaysWhichLineIsWrong) {
  struct Case {
    const char* text;
    const char* said;
  } cases[] = {
      {"prefix 01 1\n", "line 1: no zone 1"},
      {"zone 1 0 +0:00 A\nzone 1 0 +1:00 B\n", "line 2: zone 1 is there already"},
      {"zone 1 0 25:00 A\n", "line 1: zone <id>"},
      {"zone 1 0 0 A\nprefix 01x 1\n", "line 2: a prefix is 1 to 16 digits"},
      {"zone 1 0 0 A\nprefix 01 1 maybe\n", "line 2: only \"nocall\""},
      {"zone 1 0 0 A\nrubbish\n", "line 2: no line of this kind"},
  };
  for (const Case& c : cases) {
    TimeZoneTable t;
    EXPECT_EQ(tz_from_text(c.text, t).rfind(c.said, 0), 0u) << c.text << " -> " << tz_from_text(c.text, t);
  }
}

TEST(ZoneTimes, WeeksDaysAndMasks) {
  // 15 July 2024 was a Monday.
  uint32_t monday_1420 = static_cast<uint32_t>(local_seconds(2024, 7, 15, 14, 20, 33));
  EXPECT_EQ(week_day(monday_1420), 1);
  // The week starts on Sunday at midnight, so Monday 14:20:33 is one whole day and the time of
  // day: 138033 seconds.
  EXPECT_EQ(WeekSeconds(monday_1420), 86400 + 14 * 3600 + 20 * 60 + 33);
  EXPECT_EQ(week_day(static_cast<uint32_t>(local_seconds(2024, 7, 14))), 0);
  EXPECT_EQ(DayNumber(2024, 3, 1) - DayNumber(2024, 2, 28), 2);  // a leap year
  EXPECT_EQ(DayNumber(1900, 3, 1) - DayNumber(1900, 2, 28), 1);  // a century that is none
  EXPECT_EQ(DayNumber(2000, 3, 1) - DayNumber(2000, 2, 28), 2);  // one divisible by 400
  EXPECT_EQ(day_number_of(monday_1420), DayNumber(2024, 7, 15));
  EXPECT_EQ(parse_hhmm("2:05"), 2 * 3600 + 300);
  EXPECT_EQ(parse_hhmm("17"), 17 * 3600);
  EXPECT_EQ(parse_hhmm("1:60"), -1);
  EXPECT_EQ(parse_hhmm("x"), -1);
  // One byte for each hour of the day and in it one bit for each week day, Sunday being bit 0.
  std::string mask(24, '\0');
  EXPECT_TRUE(hour_mask_allows(mask, monday_1420));  // all zero allows all
  mask[14] = 1 << 2;                                 // 14:00 on Tuesdays only
  EXPECT_FALSE(hour_mask_allows(mask, monday_1420));
  mask[14] = 1 << 1;
  EXPECT_TRUE(hour_mask_allows(mask, monday_1420));
  // An hour later byte 15 applies. It is zero, and as the mask is no longer zero throughout, that
  // now forbids the hour.
  EXPECT_FALSE(hour_mask_allows(mask, monday_1420 + 3600));
}

TEST(ZoneRandom, AWeightedDrawOverALargeSumIsFair) {
  zones_reset();
  skip_srand(7);
  // Two weights of 30,000 and 60,000: a 15-bit draw would never pass the first.
  int second = 0;
  constexpr int kDraws = 3000;
  for (int i = 0; i < kDraws; ++i)
    if (skip_rand_below(90000) >= 30000) ++second;
  // Two thirds of the draws, about 2000 of 3000, should pass the first weight; the bounds are 1800
  // and 2190. The fixed seed makes the count the same on every run.
  EXPECT_GT(second, kDraws * 60 / 100);
  EXPECT_LT(second, kDraws * 73 / 100);
}

TEST(ZoneRandom, APinnedGeneratorDependsOnItsSeedAlone) {
  PinnedRandom a(12345), b(12345);
  int first = a.next();
  EXPECT_EQ(first, b.next());
  // A generator made after a and b have drawn still starts from the beginning, so the instances
  // share no state.
  EXPECT_EQ(PinnedRandom(12345).next(), first);
  // The same seed gives the same draws after other draws elsewhere.
  skip_srand(1);
  // These draws move the common generator, which a pinned one must not depend on.
  for (int i = 0; i < 10; ++i) skip_rand();
  PinnedRandom c(12345);
  EXPECT_EQ(c.next(), first);
}

}  // namespace
}  // namespace zq::test
