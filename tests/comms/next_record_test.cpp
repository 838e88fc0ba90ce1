// The next record a station gets: the order of the lists, the appointment
// timing and the owner's reservation, the sub-sample choice, the quota
// tests, fresh records and the no-record answer with its reasons.
#include <gtest/gtest.h>

#include "tests/comms/server_fixture.h"

namespace zq::test {
namespace {

using NextRecord = ServerCases;

// The seven records are made in a different order from the one expected, so the order of creation
// cannot pass for the order of the search. Each hand-out also has to take its record out of reach,
// or the next request would answer the same one again.
TEST_F(NextRecord, TheListsAreSearchedInTheirOrder) {
  open_job();
  // One due record in each list the search walks, and a fresh one.
  struct Member {
    int list;
    uint32_t record = 0;
  } members[] = {{0}, {17}, {16}, {12}, {21}, {22}, {23}};
  for (Member& m : members)
    m.record = record(0, m.list, minutes(m.list == 0 ? 0 : -5), "0100 " + std::to_string(m.list), kOperator);
  for (int expected : {23, 22, 21, 12, 16, 17, 0}) {
    ASSERT_EQ(next_record(), kAnswerDone) << expected;
    uint32_t r = answered_record();
    // The record number is traced back to the list the record was made in, which the table
    // remembers whatever list the record stands in now.
    auto it = std::find_if(std::begin(members), std::end(members), [&](const Member& m) { return m.record == r; });
    ASSERT_NE(it, std::end(members));
    EXPECT_EQ(it->list, expected);
    EXPECT_TRUE(flags_of(r) & kRecHandedOut);
  }
  // With all seven handed out the eighth request is refused, and the answer carries 10 where a
  // record number would stand.
  EXPECT_EQ(next_record(), kAnswerRefused);
  EXPECT_EQ(answered_record(), 10u);
  // Each hand-out is in the journal.
  EXPECT_EQ(events(kTraHandOver).size(), 7u);
}

// The cases fall on both sides of each limit: an appointment 10 minutes ahead is early enough and
// one 30 minutes ahead is not, while another owner's is still held 10 minutes after its time but
// free after 40.
TEST_F(NextRecord, AppointmentsAreHandedOutByTheirTimes) {
  open_job();
  struct Case {
    const char* what;
    int list;
    int due;          // minutes from now
    uint16_t owner;
    uint16_t flags;
    bool handed;
  } cases[] = {
      {"due within the early time", 22, 10, kOperator, 0, true},
      {"later than now + early", 22, 30, kOperator, 0, false},
      {"at a fixed time, not yet", 22, 10, kOperator, kRecFixedTime, false},
      {"at a fixed time, due", 22, -1, kOperator, kRecFixedTime, true},
      {"another's, still reserved", 23, -10, 9, 0, false},
      {"another's, reservation over", 23, -40, 9, 0, true},
      {"too late: retired", 21, -180, kOperator, 0, false},
  };
  // The cases share one open job, so a record left in a searched list could be answered in a later
  // case.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    uint32_t r = record(0, k.list, minutes(k.due), "0200 " + std::string(k.what), k.owner, k.flags);
    int got = next_record();
    EXPECT_EQ(got == kAnswerDone && answered_record() == r, k.handed);
    // Without this, a leftover record answered in a case that expects no hand-out would go
    // unnoticed, since the comparison above is then false as expected.
    if (got == kAnswerDone && answered_record() != r) ADD_FAILURE() << "another record: " << answered_record();
    if (!k.handed) {
      // Three hours late, the record is moved to list 33 by the request itself; the other refused
      // records stay where they were.
      if (k.due == -180) EXPECT_EQ(list_of(r), 33);
      else EXPECT_EQ(list_of(r), k.list);
      // Taken out of the way for the next case.
      SMSDesc& d = sample();
      SMSSubsample(d, 0, kSubMustExist);
      SkipPreds p;
      // The locate fills in the predecessors that the unlink works from, so the unlink runs only
      // when the record was found.
      EXPECT_TRUE(SkipLockLocate(d, r, p) && SkipUnlink(d, r, p));
    }
  }
}

TEST_F(NextRecord, AnOwnersAppointmentReservedForeverIsNeverAnothers) {
  std::string schedule = std::string(kSchedule);
  // The 12 is the length of the text replaced. Under the usual half hour, a record 90 minutes past
  // its time would be open to others; the negative time keeps it reserved.
  schedule.replace(schedule.find("reserve 0:30"), 12, "reserve -0:01");
  open_job(schedule);
  uint32_t r = record(0, 23, minutes(-90), "0300 1", 9);
  EXPECT_EQ(next_record(), kAnswerRefused);
  EXPECT_EQ(list_of(r), 23);
}

TEST_F(NextRecord, TheWaitingListShowsTheOwnersComingAppointments) {
  open_job();
  // Forty minutes ahead is beyond the early time, so the request is refused and the appointment
  // can only be shown.
  uint32_t soon = record(0, 22, minutes(40), "0400 1", kOperator);
  record(0, 22, minutes(45), "0400 2", 9);  // another's: not shown
  EXPECT_EQ(next_record(), kAnswerRefused);
  std::string six = answer_section(kSecTime);
  size_t zero = six.find('\0');
  ASSERT_NE(zero, std::string::npos);
  EXPECT_EQ(zero, 50u);  // one line
  EXPECT_NE(six.find("0400 1"), std::string::npos);
  // A byte of 1 marks the start of the record numbers, stored low byte first, which tie the lines
  // shown to their records.
  size_t one = six.find('\1');
  ASSERT_NE(one, std::string::npos);
  EXPECT_EQ(le_u32(six.data(), one + 1), soon);
}

// Weights -2, -1 and 5 give the order 2, 1, 3, and each sub-sample is emptied before the next is
// touched.
TEST_F(NextRecord, NegativeWeightsComeFirstNearestZeroFirst) {
  open_job(kSchedule, kJobFlagFixedWeights);
  subsample(1, -2);
  subsample(2, -1);
  subsample(3, 5);
  for (uint16_t sub : {1, 2, 3})
    for (int i = 0; i < 3; ++i) record(sub, 0, minutes(0), "05" + std::to_string(sub) + "0 " + std::to_string(i));
  std::vector<int> order;
  for (int i = 0; i < 9; ++i) {
    ASSERT_EQ(next_record(), kAnswerDone);
    SMSGetRec(sample(), answered_record());
    order.push_back(rec_u16(sample(), kRecSubsample));
  }
  EXPECT_EQ(order, (std::vector<int>{2, 2, 2, 1, 1, 1, 3, 3, 3}));
}

// Each sub-sample holds as many records as are asked for, so neither can run out and distort the
// shares.
TEST_F(NextRecord, PositiveWeightsShareTheRecordsInProportion) {
  open_job(kSchedule, kJobFlagFixedWeights);
  subsample(1, 1);
  subsample(2, 3);
  constexpr int kEach = 80, kAsked = 80;
  for (uint16_t sub : {1, 2})
    for (int i = 0; i < kEach; ++i) record(sub, 0, minutes(0), "06" + std::to_string(sub) + " " + std::to_string(i));
  int second = 0;
  for (int i = 0; i < kAsked; ++i) {
    ASSERT_EQ(next_record(), kAnswerDone);
    SMSGetRec(sample(), answered_record());
    second += rec_u16(sample(), kRecSubsample) == 2;
  }
  // Weights 1 and 3 make the expected share three quarters, 60 of 80; the bounds accept 49 to 71.
  EXPECT_GT(second, kAsked * 60 / 100);
  EXPECT_LT(second, kAsked * 90 / 100);
}

TEST_F(NextRecord, AFullSubsampleQuotaGivesNoRecordAndSearchesNothing) {
  open_job();
  subsample(1, 1);
  uint32_t r = record(1, 0, minutes(0), "0700 1");
  quota_cell_add(*c_.qdt, kQuotaSample, "L1=", 0);  // a target of 0: full
  EXPECT_EQ(next_record(1), kAnswerRefused);
  // The record keeps its list, as the full quota stops the request before any record is tried.
  EXPECT_EQ(list_of(r), 0);
  std::vector<TraEvent> e = events(kTraFileEvent);
  ASSERT_FALSE(e.empty());
  EXPECT_EQ(e.back().subtype, 3);
  EXPECT_EQ(e.back().value[1], 3);  // the reason
}

TEST_F(NextRecord, ARecordTheQuotaRefusesIsParkedInTheQuotaClosedTwin) {
  open_job();
  quota_cell_add(*c_.qdt, kQuotaSample, "1(1)", 0);
  // This record is due a minute before the other and its first field meets the full cell's
  // condition, so the request has to pass over it to reach the second. Only its sub-sample
  // changes; the list stays 12.
  uint32_t refused = record(0, 12, minutes(-5), "1^first^");
  uint32_t taken = record(0, 12, minutes(-4), "2^second^");
  ASSERT_EQ(next_record(), kAnswerDone);
  EXPECT_EQ(answered_record(), taken);
  SMSGetRec(sample(), refused);
  EXPECT_EQ(rec_u16(sample(), kRecSubsample), kQuotaClosed);
  EXPECT_EQ(list_of(refused), 12);
}

TEST_F(NextRecord, NoRecordSaysWhyInTheJournal) {
  std::string nocall = "zone 1 0 +0:00 Home\nprefix 0999 1 nocall\n";
  TimeZoneTable t;
  ASSERT_EQ(tz_from_text(nocall, t), "");
  write_file(path(kTimeZoneFile), tz_bytes(t));
  struct Case {
    const char* what;
    std::string phone;
    uint16_t flags;
    int64_t clock_shift;  // seconds
    int reason;
  } cases[] = {
      {"a prefix that may not be called", "0999 123", kJobFlagZones, 0, 10},
      {"no slot open now", "0100 123", 0, 9 * 3600, 13},  // 19:00 + ... past 21:00
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // The jobs are closed while the context still exists; it is then destroyed and built again in
    // the same place, so that nothing of the previous case remains in memory.
    ServerCloseJobs(c_, false);
    c_.~ServerContext();
    new (&c_) ServerContext();
    // The old sample and journal go too, so the record and the last event read below belong to
    // this case.
    std::remove(path("JOB1.SMS").c_str());
    std::remove(path("JOB1.TRA").c_str());
    // The time is set from a fixed start, not added to the clock, so one case's shift does not
    // carry into the next.
    clock_->at.seconds = local_seconds(2024, 7, 15, 10, 0) + k.clock_shift + 3 * 3600;
    open_job(kSchedule, k.flags);
    record(0, 0, minutes(0), k.phone);
    EXPECT_EQ(next_record(), kAnswerRefused);
    std::vector<TraEvent> e = events(kTraFileEvent);
    ASSERT_FALSE(e.empty());
    EXPECT_EQ(e.back().subtype, 3);
    EXPECT_EQ(e.back().value[1], k.reason);
  }
}

}  // namespace
}  // namespace zq::test
