// The date picker: keys across month and year ends and 29 February, the
// page keys by calendar month, the installation's date order and century,
// texts that are no dates, clicks where the window stands, and a date field
// that opens it.
#include <optional>
#include <string>
#include <vector>

#include "panel_screens.h"
#include "runtime/core/rtconfig.h"
#include "shell/panels/date_picker.h"
#include "tests/support/fixed_clock.h"

namespace zq {
namespace {

class Dates : public KindScreen {
 protected:
  // The clock stands at Monday 15 July 2024, 14:20 (after the fixture's
  // resets, which put the clock back too).
  void SetUp() override {
    KindScreen::SetUp();
    rt_config().date_format = 0;
    clock.emplace(test::local_seconds(2024, 7, 15, 14, 20));
  }
  void TearDown() override {
    clock.reset();
    rt_config().date_format = 0;
    KindScreen::TearDown();
  }
  std::optional<test::FixedClock> clock;
};

struct PickCase {
  const char* in;
  std::vector<int> keys;
  const char* out;
};

TEST_F(Dates, KeysTable) {
  const PickCase cases[] = {
      {"", {kKeyEnter}, "15/07/24"},                          // empty: today
      {"15/07/24", {kKeyRight, kKeyEnter}, "16/07/24"},
      {"15/07/24", {kKeyDown, kKeyEnter}, "22/07/24"},
      {"15/07/24", {kKeyUp, kKeyEnter}, "08/07/24"},
      {"31/07/24", {kKeyRight, kKeyEnter}, "01/08/24"},       // across a month end
      {"31/12/24", {kKeyRight, kKeyEnter}, "01/01/25"},       // and a year end
      {"01/01/25", {kKeyLeft, kKeyEnter}, "31/12/24"},
      {"28/02/24", {kKeyRight, kKeyEnter}, "29/02/24"},       // a leap year
      {"28/02/23", {kKeyRight, kKeyEnter}, "01/03/23"},
      {"31/01/24", {kKeyPgDn, kKeyEnter}, "29/02/24"},        // by calendar month, the day kept within it
      {"31/03/24", {kKeyPgUp, kKeyEnter}, "29/02/24"},
      {"31/01/23", {kKeyPgDn, kKeyEnter}, "28/02/23"},
      {"15/01/24", {kKeyPgUp, kKeyEnter}, "15/12/23"},        // January back to December
      {"29/02/24", {kKeyPgDn, kKeyPgDn, kKeyPgUp, kKeyEnter}, "29/03/24"},
      {"15/07/24", {kKeyRight, kKeyRight, kKeyEsc}, "15/07/24"},  // cancelled: the text unchanged
      {"15/07/25", {kKeyEnter}, "15/07/25"},                  // 2025 stays 2025
      {"15/07/99", {kKeyRight, kKeyEnter}, "16/07/99"},
      {"31/12/99", {kKeyRight, kKeyEnter}, "31/12/99"},       // the century's end: no further
      {"01/01/00", {kKeyLeft, kKeyEnter}, "01/01/00"},
      {"15/07/2031", {kKeyEnter}, "15/07/2031"},              // a full year gets its answer in full
      {"31/12/1999", {kKeyRight, kKeyEnter}, "01/01/2000"},   // and any year
      {"15/07/1931", {kKeyEnter}, "15/07/1931"},
  };
  for (const PickCase& c : cases) {
    for (int k : c.keys) backend.add_code(k);
    EXPECT_EQ(date_picker(c.in), c.out) << c.in;
  }
}

TEST_F(Dates, TextsThatAreNoDatesStartOnToday) {
  for (const char* text : {"31/02/24", "00/00/00", "32/01/24", "13/13/13", "abc", "1/2"}) {
    keys({kKeyEnter});
    int tones = backend.tones;
    EXPECT_EQ(date_picker(text), "15/07/24") << text;
    EXPECT_EQ(backend.tones, tones + 2) << text;  // the alarm says so
    EXPECT_EQ(date_picker_day(text), -1) << text;
  }
  keys({kKeyEsc});
  EXPECT_EQ(date_picker("31/02/24"), "31/02/24");  // cancelled: as it was
}

TEST_F(Dates, TheInstallationsDateOrder) {
  rt_config().date_format = 1;  // month first
  keys({kKeyRight, kKeyEnter});
  EXPECT_EQ(date_picker("07/31/24"), "08/01/24");
  rt_config().date_format = 2;  // year first
  keys({kKeyPgDn, kKeyEnter});
  EXPECT_EQ(date_picker("24/01/31"), "24/02/29");
}

TEST_F(Dates, MonthSteps) {
  auto day = [](int y, int m, int d) { return date_to_minutes(y, m, d, 0, 0) / 1440; };
  struct Case {
    int from[3], months, to[3];
  };
  const Case cases[] = {
      {{2024, 1, 31}, 1, {2024, 2, 29}}, {{2023, 1, 31}, 1, {2023, 2, 28}}, {{2024, 3, 31}, -1, {2024, 2, 29}},
      {{2024, 12, 15}, 1, {2025, 1, 15}}, {{1998, 1, 10}, -1, {1997, 12, 10}}, {{2024, 5, 31}, 1, {2024, 6, 30}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(month_step(day(c.from[0], c.from[1], c.from[2]), c.months), day(c.to[0], c.to[1], c.to[2]))
        << c.from[0] << "-" << c.from[1] << "-" << c.from[2] << " " << c.months;
  int32_t d = day(2024, 2, 17);
  int first = 0, days = 0;
  month_page(&d, &first, &days);
  EXPECT_EQ(d, day(2024, 2, 1));
  EXPECT_EQ(first, 4);  // a Thursday
  EXPECT_EQ(days, 29);
}

// The window stands at the right of the screen (inner area from row 1,
// column 51); clicks are taken where it is. July 2024 begins on a Monday.
TEST_F(Dates, ClicksWhereTheWindowStands) {
  struct Case {
    int row, col;
    const char* out;
  };
  const Case cases[] = {
      {1 + 4, 51 + 26, "20/07/24"},   // the fourth week's Saturday
      {1 + 2, 51 + 6, "01/07/24"},    // the first Monday
      {1 + 2, 51 + 2, "01/07/24"},    // before the first day: the first day
      {1 + 6, 51 + 26, "31/07/24"},   // after the last: the last day
      {1 + 1, 51 + 10, "15/06/24"},   // the row above the grid: a month back
      {1 + 8, 51 + 10, "15/08/24"},   // the row below it: a month on
      {1 + 4, 10, "15/07/24"},        // outside the window: nothing
  };
  for (const Case& c : cases) {
    click(c.row, c.col);
    keys({kKeyEnter});
    EXPECT_EQ(date_picker("15/07/24"), c.out) << c.row << "," << c.col;
  }
}

TEST_F(Dates, HowThePickerLooks) {
  keys({kSnap, kKeyPgDn, kKeyRight, kSnap, kKeyEnter});
  EXPECT_EQ(date_picker("31/01/24"), "01/03/24");
  expect_screens("date_picker");
}

TEST_F(Dates, ADateFieldOpensThePicker) {
  window_open(5, 2, 12, 40, kWinPlain, 0, 0);
  StrVar v(vec_copy("31/12/24"));
  logical_keys({kKeyLookup});
  keys({kKeyRight, kKeyEnter, kKeyEnter});
  EXPECT_EQ(prompt_text(kPanelScreen, "\x0B" "Closing date {U|D;________}", {v}), kPanelAccepted);
  EXPECT_EQ(v.view(), "01/01/25");
}

}  // namespace
}  // namespace zq
