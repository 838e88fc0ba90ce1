// Computed answers with the clock standing at 15 July 2024, 14:20:33 (a
// Monday): each row is a questionnaire of an asked question 1 and the
// computed question 2, the answer given to question 1, and what question 2
// must hold.
#include <gtest/gtest.h>

#include "interview/engine/computed.h"
#include "runtime/core/rtconfig.h"
#include "tests/interview/engine_fixture.h"

namespace zq::test {
namespace {

// Runs each computation through a real scripted interview and compares the stored answer as text,
// while elapsed time and era dates are checked by calling their functions directly. The fixture's
// fixed clock makes the expected values constant, so moving it changes most rows.
class Computed : public EngineJob {};

struct ComputedCase {
  const char* name;
  std::string action;  // question 2's action line
  std::string answer;  // question 1's answer
  const char* stored;  // question 2's answer
  // 0 writes the day first, 2 the year first; rows that leave it out get 0.
  int date_order = 0;
};

TEST_F(Computed, EveryComputationNumberGivesItsValue) {
  // Operators have no precedence: with answer 3, 1+Q1*2 is (1+3)*2 = 8. Days since a date count
  // both ends, so 10 to 15 July is 6. The time in minutes is 14*60+20 = 860. No computation stores
  // one blank, not an empty answer.
  const ComputedCase cases[] = {
      {"the station", a(4), "1", "0"},
      {"the job title", a(5), "1", "Demonstration survey"},
      {"the year", a(7), "1", "2024"},
      {"the year modulo 100", a(8), "1", "24"},
      {"the month", a(9), "1", "7"},
      {"the day", a(10), "1", "15"},
      {"the weekday + 1", a(11), "1", "2"},
      {"the date in the date order", a(12), "1", "15/7/2024"},
      {"the date in year order", a(12), "1", "2024/7/15", 2},
      {"the time value in days", a(13), "1", "739447"},
      {"the expression value without one", a(14), "1", "0"},
      {"an expression over an answer", a(14, 0, 0, "Q1*2+1"), "3", "7"},
      {"an expression taken from left to right", a(14, 0, 0, "1+Q1*2"), "3", "8"},
      {"an expression with a fraction", a(14, 0, 0, "Q1/4"), "3", "0.75"},
      {"an expression dividing by nothing", a(14, 0, 0, "Q1/0"), "3", "0"},
      {"an expression below zero", a(14, 0, 0, "-Q1-2"), "3", "-5"},
      {"the date text's first two", a(15), "1", "15"},
      {"the date text's fourth and fifth", a(16), "1", "07"},
      {"the date text's first five by default", a(17), "1", "15/07"},
      {"the date text's first n", a(17, 2), "1", "15"},
      {"days since another question's date", a(26, 1), "10/07/2024", "6"},
      {"another question's answer", a(34, 1), "3", "3"},
      {"the time now in minutes", a(41), "1", "860"},
      {"the interviews before this one", a(46), "1", "0"},
      {"the era form", a(47), "1", "R6/7/15"},
      {"no computation", a(42), "1", " "},
  };
  for (const ComputedCase& t : cases) {
    SCOPED_TRACE(t.name);
    rt_config().date_format = t.date_order;
    // Question 2 takes nothing from the script, so the second scripted answer, "1", goes to
    // question 3.
    std::vector<std::string> lines = {q(1, "U"), q(2, "T"), t.action, c(1), q(3), c(1)};
    ScriptRun out = run(lines, {t.answer, "1"});
    ASSERT_TRUE(out.loaded);
    // Answers are indexed by question number, so question 2 needs at least three entries.
    ASSERT_GE(out.answers.size(), 3u);
    EXPECT_EQ(out.answers[2], t.stored);
  }
  rt_config().date_format = 0;
}

TEST_F(Computed, ElapsedTimeAcrossMidnightIsPositive) {
  load({q(1), c(1)});
  int now = 14 * 3600 + 20 * 60 + 33;
  EXPECT_EQ(elapsed_seconds(now - 60), 60);
  // A start later than now counts as yesterday's: 60 - 120 + 60 style differences wrap by a day,
  // here -60 + 86400 = 86340.
  EXPECT_EQ(elapsed_seconds(now + 60), 86400 - 60);
}

TEST_F(Computed, EraFormBeginsEachEraOnItsDay) {
  // Years count from 1 in the calendar year an era begins, so 1989 is both S64 and H1, split at 8
  // January.
  struct Row {
    int y, m, d;
    const char* text;
  } rows[] = {{1989, 1, 7, "S64/1/7"}, {1989, 1, 8, "H1/1/8"}, {2019, 4, 30, "H31/4/30"},
              {2019, 5, 1, "R1/5/1"},  {1926, 12, 25, "S1/12/25"}, {1912, 7, 29, "M45/7/29"}};
  for (const Row& r : rows) EXPECT_EQ(era_date(r.y, r.m, r.d), r.text) << r.y << "-" << r.m << "-" << r.d;
}

}  // namespace
}  // namespace zq::test
