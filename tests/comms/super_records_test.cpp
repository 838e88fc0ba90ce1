// The supervisor's record operations on a real job (JOB1 in slot 1 of a
// temporary installation, the clock at Monday 15 July 2024 10:00): the
// typed times and the filters as tables of cases, then listing, changing,
// finding, the day profile and the appointments of a day.
#include <gtest/gtest.h>

#include "comms/super/super.h"
#include "tests/comms/server_fixture.h"
#include "sample/index/textindex.h"
#include "sample/modules/spfind.h"
#include "shell/core/forms.h"
#include "tests/support/sms_dump.h"

namespace zq::test {
namespace {

class SuperRecords : public ServerCases {
 protected:
  void SetUp() override {
    ServerCases::SetUp();
    ASSERT_NO_FATAL_FAILURE(open_job());
    subsample(1, 1);
    subsample(2, 1);
    super_reset();
  }
  void TearDown() override {
    super_reset();
    ServerCases::TearDown();
  }
  uint32_t now() const { return static_cast<uint32_t>(clock_->at.seconds); }
  uint32_t midnight() const { return now() / 86400 * 86400; }
  // A record with its result code and operator.
  uint32_t made(uint16_t sub, int list, uint32_t key, int result = 0, uint16_t op = 0) {
    uint32_t r = record(sub, list, key, "0" + std::to_string(600 + next_++), op);
    SMSDesc& d = sample();
    SMSLockExcl(d, r);
    SMSGetRec(d, r);
    d.rec[kRecSubStatus] = static_cast<char>(result);
    put_dat(d, r);
    SMSUnlock(d, r);
    return r;
  }
  uint32_t field32(uint32_t r, int at) {
    SMSGetRec(sample(), r);
    return rec_u32(sample(), at);
  }
  uint16_t field16(uint32_t r, int at) {
    SMSGetRec(sample(), r);
    return rec_u16(sample(), at);
  }
  // The records of a list of a sub-sample, in their order.
  std::vector<uint32_t> members(uint16_t sub, int list) {
    std::vector<uint32_t> out;
    SMSSubsample(sample(), sub, kSubMayBeMissing);
    SkipWalker w;
    for (uint32_t r = SkipWalkFirst(sample(), list, w); r != 0; r = SkipWalkNext(sample(), w)) out.push_back(r);
    SkipWalkEnd(sample(), w);
    return out;
  }
  std::vector<std::string> check() { return sms_check(path(std::string(kJob) + ".SMS")); }
  int next_ = 0;
};

TEST_F(SuperRecords, TypedTimesReadAsTheConsoleReadsThem) {
  uint32_t day = midnight() - 14 * 86400;  // 1 July 2024
  struct Case {
    const char *date, *time;
    uint32_t fallback, addend;
    int64_t want;
  } cases[] = {
      {"", "", 0, 0, 0},
      {"01/07/24", "", 0, 0, day},
      {"01/07/24", "", 0, 86399, day + 86399},         // a date alone: the end of the day
      {"01/07/24", "14:30", 0, 0, day + 52200},
      {"01/07/24", "14:30", 0, 86399, day + 52200},    // a time keeps its own second
      {"01/07/24", "7", 0, 0, day + 7 * 3600},
      {"/", "", day, 86399, day + 86399},              // the lower bound's day
      {"/", "18:00", day, 86399, day + 18 * 3600},
      {"", "9:15", 0, 0, midnight() + 9 * 3600 + 900}, // a time alone: today
      {"32/07/24", "", 0, 0, -1},
      {"01/07/24", "24:00", 0, 0, -1},
      {"01/07/24", "9:60", 0, 0, -1},
      {"", "nine", 0, 0, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(super_parse_when(c.date, c.time, c.fallback, c.addend), c.want) << '"' << c.date << "\" \"" << c.time << '"';
}

TEST_F(SuperRecords, TheFiltersPassWhatTheyName) {
  SuperFilter f;
  f.result = 3;
  f.operators = "4, 12";
  f.from = 1000;
  f.to = 2000;
  struct Case {
    int result;
    uint16_t op;
    uint32_t time;
    bool passes;
  } cases[] = {{3, 4, 1500, true},   {3, 12, 1000, true}, {3, 12, 2000, true}, {2, 4, 1500, false},
               {3, 1, 1500, false},  {3, 2, 1500, false},  // "12" holds a 2 but not the number 2
               {3, 4, 999, false},   {3, 4, 2001, false}};
  for (const Case& c : cases)
    EXPECT_EQ(super_record_passes(f, c.result, c.op, c.time), c.passes) << c.result << " " << c.op << " " << c.time;
  EXPECT_TRUE(super_record_passes(SuperFilter{}, 9, 9, 0));

  struct Set {
    const char* text;
    bool reads;
    std::vector<uint16_t> ids;
  } sets[] = {{"", true, {}}, {"1", true, {1}}, {" 1, 3 ,7", true, {1, 3, 7}}, {"1,,3", false, {}},
              {"1,x", false, {}}, {"70000", false, {}}, {"-1", false, {}}, {"2,", false, {}}};
  for (const Set& s : sets) {
    std::vector<uint16_t> ids;
    EXPECT_EQ(super_subsample_set(s.text, ids), s.reads) << s.text;
    if (s.reads) {
      EXPECT_EQ(ids, s.ids) << s.text;
    }
  }
  std::string wrong;
  EXPECT_FALSE(super_filter_read(f, "1", "", "", {"01/07/24", "", "31/02/24", ""}, wrong));
  EXPECT_EQ(wrong, "31/02/24");
  ASSERT_TRUE(super_filter_read(f, "2", "5", "7", {"01/07/24", "", "/", ""}, wrong));
  EXPECT_EQ(f.to - f.from, 86399u);
  EXPECT_EQ(f.result, 5);
}

TEST_F(SuperRecords, TheListingHeadsEachSubsampleAndPausesEveryTenLines) {
  std::vector<uint32_t> shown;
  for (int i = 0; i < 4; ++i) shown.push_back(made(1, 5, 0, 2, 4));
  made(1, 5, 0, 3, 4);      // another result
  made(1, 5, 0, 2, 6);      // another operator
  made(1, 6, 0, 2, 4);      // another list
  shown.push_back(made(2, 5, 0, 2, 4));
  SuperFilter f;
  f.result = 2;
  f.operators = "4";
  SuperListing l = super_listing(sample(), kJob, 5, f);
  ASSERT_EQ(l.lines.size(), 2 + 3 * shown.size());
  // In the list's order, each record's line, its COMM_ and its CATI_.
  std::vector<uint32_t> order;
  for (uint32_t r : members(1, 5))
    if (std::count(shown.begin(), shown.end(), r)) order.push_back(r);
  ASSERT_EQ(order.size(), 4u);
  EXPECT_EQ(l.lines[0], " Sub-sample 1");
  for (size_t k = 0; k < order.size(); ++k) EXPECT_EQ(l.lines[1 + 3 * k], "JOB1      Record " + std::to_string(order[k]));
  SMSGetRec(sample(), order[0]);
  std::string cati;
  SMSFileRec(sample(), kSecCati, cati);
  EXPECT_EQ(l.lines[3], "  " + cati);
  EXPECT_EQ(l.lines[13], " Sub-sample 2");
  // The counter starts at 1 and grows by 3 a record: 10 before the fourth.
  EXPECT_EQ(l.pauses, std::vector<size_t>{10});
  f.subsamples = {2};
  EXPECT_EQ(super_listing(sample(), kJob, 5, f).lines.size(), 4u);
}

TEST_F(SuperRecords, ChangingTimesMovesEachRecordOnceAndKeepsTheListInOrder) {
  std::vector<uint32_t> r;
  for (int i = 0; i < 6; ++i) r.push_back(made(1, 16, now() + 600 * static_cast<uint32_t>(i), i % 2, 0));
  SuperFilter f;
  f.result = 1;  // records 1, 3 and 5
  struct Case {
    SuperChange change;
    int changed;
  } cases[] = {
      {{.action = kChangeShiftTime, .shift = 0}, 3},
      {{.action = kChangeShiftTime, .shift = 7200}, 3},
      {{.action = kChangeSetTime, .when = midnight() + 86400, .keep_clock = true}, 3},
      {{.action = kChangeSetTime, .when = midnight() + 86400 + 3600}, 3},
  };
  uint32_t expect[6];
  for (int i = 0; i < 6; ++i) expect[i] = field32(r[static_cast<size_t>(i)], kRecTimeKey);
  for (const Case& c : cases) {
    SuperChanged done = super_change_list(sample(), 16, f, c.change);
    EXPECT_EQ(done.walked, 6);
    EXPECT_EQ(done.changed, c.changed);
    for (int i = 1; i < 6; i += 2) {
      uint32_t& e = expect[i];
      if (c.change.action == kChangeShiftTime) e += static_cast<uint32_t>(c.change.shift);
      else e = c.change.keep_clock ? c.change.when + e % 86400 : c.change.when;
    }
    for (int i = 0; i < 6; ++i) EXPECT_EQ(field32(r[static_cast<size_t>(i)], kRecTimeKey), expect[i]) << i;
    EXPECT_EQ(members(1, 16).size(), 6u);
    EXPECT_EQ(check(), std::vector<std::string>{});
  }
  // The word at 134: set where the record stands.
  SuperChange word{.action = kChangeSetWord, .word = 77};
  EXPECT_EQ(super_change_list(sample(), 16, f, word).changed, 3);
  EXPECT_EQ(field16(r[1], kRecOperator), 77);
  EXPECT_EQ(field16(r[0], kRecOperator), 0);
  EXPECT_EQ(check(), std::vector<std::string>{});
}

TEST_F(SuperRecords, FindingStopsWhenFullAndGoesOnFromTheRecordThatDidNotFit) {
  // The console stops at 498 records; the same walk with room for 5.
  constexpr size_t kMost = 5;
  EXPECT_EQ(kViewMostFound, 498u);
  std::vector<uint32_t> all;
  for (int i = 0; i < 7; ++i) all.push_back(made(1, 4, 0));
  SuperFind f;
  f.way = kFindByList;
  f.list = 4;
  SuperFound first = super_find(sample(), f, 0, kMost);
  ASSERT_EQ(first.records.size(), kMost);
  EXPECT_TRUE(first.more);
  EXPECT_EQ(first.lines[0].size(), 73u);
  SuperFound rest = super_find(sample(), f, first.records.size(), kMost);
  ASSERT_EQ(rest.records.size(), 2u);
  EXPECT_FALSE(rest.more);
  std::vector<uint32_t> seen = first.records;
  seen.insert(seen.end(), rest.records.begin(), rest.records.end());
  EXPECT_EQ(seen, members(1, 4));
  // By number, and due appointments only.
  f.way = kFindByNumber;
  f.record = all[3];
  EXPECT_EQ(super_find(sample(), f, 0).records, std::vector<uint32_t>{all[3]});
  uint32_t due = made(2, 22, now() - 60), later = made(2, 23, now() + 3600);
  f.way = kFindDue;
  EXPECT_EQ(super_find(sample(), f, 0).records, std::vector<uint32_t>{due});
  f.way = kFindAppointments;
  EXPECT_EQ(super_find(sample(), f, 0).records, (std::vector<uint32_t>{due, later}));
}

TEST_F(SuperRecords, FindingByIndexTakesEveryRecordUnderTheKeyWhereverItStands) {
  uint32_t a = made(1, 4, 0), b = made(2, 22, now() + 60), c = made(1, 16, now());
  // Second keys as numbers are entered, with their blanks and brackets.
  ASSERT_EQ(index_add(sample(), 0, "01632960001", b), 1);
  ASSERT_EQ(index_add(sample(), 0, "(020) 7946 0000", c), 1);
  struct Case {
    const char* typed;
    std::vector<uint32_t> found;
  } cases[] = {
      {"0600", {a}},
      {"0601", {b}},
      {"(01632) 960-001  ", {b}},  // blanks, brackets and dashes left out
      {"020 7946-0000", {c}},      // stored with its blanks: found all the same
      {"0609", {}},
      {"060", {}},                 // a key is found whole, not by its start
  };
  SuperFind f;
  f.way = kFindByIndex;
  f.index = 0;
  f.filter.result = 9;  // the filters are for walks: an index finds what it names
  for (const Case& k : cases) {
    f.key = spfind_key(k.typed);
    SuperFound got = super_find(sample(), f, 0);
    EXPECT_EQ(got.records, k.found) << k.typed;
    EXPECT_FALSE(got.more) << k.typed;
    ASSERT_EQ(got.lines.size(), got.records.size()) << k.typed;
    for (size_t i = 0; i < got.records.size(); ++i)
      EXPECT_NE(got.lines[i].find(std::to_string(got.records[i])), std::string::npos) << got.lines[i];
  }
}

TEST_F(SuperRecords, CollectingTellsTheCountEveryTwentyFiveRecords) {
  for (int i = 0; i < 60; ++i) made(1, 4, 0);
  SuperFind f;
  f.way = kFindByList;
  f.list = 4;
  std::vector<size_t> told;
  SuperFound got = super_find(sample(), f, 0, kViewMostFound, [&](size_t n) { told.push_back(n); });
  EXPECT_EQ(got.records.size(), 60u);
  EXPECT_EQ(told, (std::vector<size_t>{25, 50}));
  // From the tenth on, with room for 30: the count is of this collection.
  told.clear();
  got = super_find(sample(), f, 10, 30, [&](size_t n) { told.push_back(n); });
  EXPECT_EQ(got.records.size(), 30u);
  EXPECT_TRUE(got.more);
  EXPECT_EQ(told, std::vector<size_t>{25});
}

TEST_F(SuperRecords, TheDialogsOfferTheListsTheSubsamplesAndTheOperators) {
  std::vector<std::string> lists = super_list_choices();
  std::vector<int> offered;
  for (const std::string& e : lists) offered.push_back(std::atoi(e.substr(e.rfind(';') + 1).c_str()));
  for (int hidden : {1, 2, 3, 10, 15, 21, 26, 27, 31, 32}) EXPECT_EQ(std::count(offered.begin(), offered.end(), hidden), 0) << hidden;
  EXPECT_EQ(offered.size(), 24u);
  EXPECT_EQ(lists.front(), msg_line(5801, 0) + ";0");
  EXPECT_EQ(lists.back(), msg_line(5801, 33) + ";33");
  // The sub-samples in their directory's order; one without a name by its
  // number.
  std::vector<std::string> subs = super_subsample_choices(sample());
  auto one = std::find(subs.begin(), subs.end(), "Sub-sample 1;1"), two = std::find(subs.begin(), subs.end(), "Sub-sample 2;2");
  ASSERT_NE(one, subs.end());
  ASSERT_NE(two, subs.end());
  EXPECT_LT(one, two);
  EXPECT_EQ(subs.size(), sample().dir.size());
  // Without a user register only "nobody".
  EXPECT_EQ(super_operator_choices(), std::vector<std::string>{msg_line(2735, 0) + ";0"});
}

TEST_F(SuperRecords, TheDayProfileCountsQuarterHoursAfterTheDaysStart) {
  uint32_t day = midnight();
  made(1, 17, day);                 // the day's start: no slot
  made(1, 17, day + 899);           // 00:14:59: slot 0
  made(1, 17, day + 900);
  made(1, 16, day + 10 * 3600 + 1);
  made(1, 21, day + 10 * 3600 + 5);
  made(1, 21, day + 86400);         // the next day: ends the walk
  SMSSubsample(sample(), 1, kSubMayBeMissing);
  DayProfile p{};
  for (size_t k = 0; k < p.size(); ++k) day_profile_count(sample(), kDayLists[k], day, p[k]);
  EXPECT_EQ(p[0][0], 1);
  EXPECT_EQ(p[0][1], 1);
  EXPECT_EQ(p[1][40], 1);
  EXPECT_EQ(p[4][40], 1);
  int total = 0;
  for (const auto& row : p)
    for (int c : row) total += c;
  EXPECT_EQ(total, 4);
  std::vector<std::string> lines = day_profile_lines(p);
  ASSERT_EQ(lines.size(), 41u);
  EXPECT_EQ(lines[0], " 0:00       1");
  EXPECT_EQ(lines[1], " 0:15       1");
  EXPECT_EQ(lines[2], " 0:30");
  EXPECT_EQ(lines[40], "10:00               1                       1");
  EXPECT_TRUE(day_profile_lines(DayProfile{}).empty());
}

TEST_F(SuperRecords, TheAppointmentsOfADayComeInTimeOrderWithTheirOwners) {
  uint32_t day = midnight();
  uint32_t a = made(1, 22, day + 14 * 3600, 0, 3), b = made(2, 21, day + 9 * 3600 + 1800), c = made(1, 23, day + 11 * 3600);
  made(1, 21, day + 86400 + 60);  // tomorrow
  made(1, 16, day + 12 * 3600);   // not an appointment
  std::vector<std::string> lines = super_appointment_lines(sample(), day);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], " 09:30    21 " + std::to_string(b));
  EXPECT_EQ(lines[1], " 11:00    23 " + std::to_string(c));
  EXPECT_EQ(lines[2].substr(0, 13 + std::to_string(a).size()), " 14:00    22 " + std::to_string(a));
  EXPECT_GT(lines[2].size(), 13 + std::to_string(a).size());  // the owner's name or number
}

}  // namespace
}  // namespace zq::test
