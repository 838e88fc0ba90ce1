// Outcomes reported by stations: the outcome rules with their occurrence
// counts, the chains of server filters and their conditions, the reports
// without contact, the end of an interview with an appointment, and the
// records no station holds.
#include <gtest/gtest.h>

#include "comms/server/outcome.h"
#include "tests/comms/server_fixture.h"

namespace zq::test {
namespace {

class Outcomes : public ServerCases {
 protected:
  // A record handed out to the client, as the next-record request leaves it.
  uint32_t handed(const std::string& phone, int list = 0) {
    uint32_t r = record(0, list, minutes(-1), phone, kOperator);
    EXPECT_EQ(next_record(), kAnswerDone);
    EXPECT_EQ(answered_record(), r);
    return r;
  }
  // The station reports the outcome of the record with its sections as it
  // got them.
  int report(int task, int value, uint32_t r, int code = 0, const std::string& appt = "") {
    SMSGetRec(sample(), r);
    std::vector<std::pair<int, std::string>> s;
    for (int n = 1; n <= 7; ++n) s.emplace_back(n, sample_section(c_, n));
    if (!appt.empty()) s[2].second = appt;
    SMSDesc& q = c_.comms;
    acess_q(q, 0, 2, kClient, task, 0, 0);
    uint32_t number = rec_u32(q, kReqNumber);
    SMSBlankRec(q);
    rec_put_u32(q, kReqNumber, number + 1);
    rec_put_u32(q, kReqRecord, r);
    q.rec[kReqCode] = static_cast<char>(code);
    for (auto& [n, text] : s) sms_section_put(q, n, text);
    acess_q(q, 0, 1, kClient, task, 0, value);
    return serve(task);
  }
  uint32_t key_of(uint32_t r) {
    SMSGetRec(sample(), r);
    return rec_u32(sample(), kRecTimeKey);
  }
};

TEST_F(Outcomes, ReportsWithoutContactGoToTheirLists) {
  open_job();
  struct Case {
    int task;
    int list;
    int32_t delay;  // seconds after now
  } cases[] = {{kTaskNoAnswer, 16, 3600}, {kTaskBusy, 17, 600}, {14, 14, 0}, {kTaskComplete, 19, 0}, {12, 12, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.task);
    uint32_t r = handed("0800 " + std::to_string(k.task));
    EXPECT_EQ(report(k.task, k.task, r), kAnswerDone);
    EXPECT_EQ(list_of(r), k.list);
    EXPECT_FALSE(flags_of(r) & kRecHandedOut);
    EXPECT_EQ(key_of(r), minutes(0) + static_cast<uint32_t>(k.delay));
    SMSGetRec(sample(), r);
    EXPECT_EQ(rec_u16(sample(), kRecCount), 1);
  }
}

TEST_F(Outcomes, AnAppointmentGoesSoftOrHardAndCloseOnesAreMarked) {
  open_job();
  struct Case {
    const char* appt;
    int list;
    uint32_t key;
    bool close;
  } cases[] = {
      {"3;+30", 22, 30 * 60, false},
      {"3;+30|H", 23, 30 * 60, false},
      {"3;+5", 22, 5 * 60, true},  // within the tolerance of 15 minutes
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.appt);
    uint32_t r = handed(std::string("0900 ") + k.appt);
    EXPECT_EQ(report(kTaskAppointmentSet, 22, r, 22, k.appt), kAnswerDone);
    EXPECT_EQ(list_of(r), k.list);
    EXPECT_EQ(key_of(r), minutes(0) + k.key);
    EXPECT_EQ((flags_of(r) & kRecCloseAppt) != 0, k.close);
  }
}

TEST_F(Outcomes, ARecordNotHandedOutTakesNoOutcome) {
  open_job();
  uint32_t r = record(0, 0, minutes(0), "1000 1");
  EXPECT_EQ(report(kTaskNoAnswer, 16, r), kAnswerRefused);
  EXPECT_EQ(list_of(r), 0);
  // An outcome applied once is not applied again when it comes twice.
  uint32_t h = handed("1000 2");
  EXPECT_EQ(report(kTaskBusy, 17, h), kAnswerDone);
  EXPECT_EQ(report(kTaskBusy, 17, h), kAnswerRefused);
  SMSGetRec(sample(), h);
  EXPECT_EQ(rec_u16(sample(), kRecCount), 1);
  // The journal tells each refusal from an outcome filed: the record it
  // named, with the outcome raised by 100.
  std::vector<TraEvent> no_answer = events(kTaskNoAnswer), busy = events(kTaskBusy);
  ASSERT_EQ(no_answer.size(), 1u);
  EXPECT_EQ(no_answer[0].subtype, 116);
  EXPECT_EQ(static_cast<uint32_t>(no_answer[0].value[0]), r);
  ASSERT_EQ(busy.size(), 2u);
  EXPECT_EQ(busy[0].subtype, 17);
  EXPECT_EQ(busy[1].subtype, 117);
  EXPECT_EQ(static_cast<uint32_t>(busy[1].value[0]), h);
}

TEST_F(Outcomes, OutcomeRulesCountTheirOccurrences) {
  std::string schedule = std::string(kSchedule) +
                         "rule outcome 24 list 24 status 3 count 3 consecutive 1 action \"Third\n"
                         "rule outcome 24 list 21 status 1 count 0 action D2\n";
  open_job(schedule);
  uint32_t r = handed("1100 1");
  std::vector<int> lists;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(report(kTaskFilters, 24, r), kAnswerDone);
    lists.push_back(list_of(r));
    // Handed out again for the next report.
    SMSDesc& d = sample();
    SMSSubsample(d, 0, kSubMustExist);
    SkipPreds p;
    ASSERT_TRUE(SkipLockLocate(d, r, p));
    ASSERT_TRUE(SkipUnlink(d, r, p));
    SMSLockExcl(d, r);
    SMSGetRec(d, r);
    rec_put_u16(d, kRecFlags, static_cast<uint16_t>(rec_u16(d, kRecFlags) | kRecHandedOut));
    put_dat(d, r);
    SMSUnlock(d, r);
  }
  EXPECT_EQ(lists, (std::vector<int>{21, 21, 24}));
}

TEST_F(Outcomes, FilterConditionsReadTheHistory) {
  open_job();
  uint32_t r = record(0, 0, minutes(0), "1200 1;17;abc");
  SMSGetRec(sample(), r);
  OutcomeWork w = outcome_work(c_, r, 7);
  w.old_list = 15;
  w.sections[kSecCati] = "1200 1;17;abc";
  // Events: code 2 twice, then code 15 (outcome 7) on Sunday 14 July 2024.
  uint32_t sunday = static_cast<uint32_t>(local_seconds(2024, 7, 14, 12, 0));
  w.history = history_event(2, 0, sunday) + history_event(2, 1, sunday + 60) + history_event(15, 7, sunday + 120);
  w.variables = std::string("\x05\x09", 2);
  struct Case {
    const char* condition;
    int result;
  } cases[] = {
      {"2(1/3)", 1},          // two events of code 2
      {"2(3/5)", 0},
      {"2/1(1)", 1},          // one of them with sub-code 1
      {"1CdayOfWeek(1.7)", 1},  // Sunday or Saturday
      {"1CdayOfWeek(2/6)", 0},
      {"0Cstatus(15)", 1},    // came from list 15
      {"3Cresult(15)+3CsubCode(7)", 1},
      {"3Cresult(15)+3CsubCode(8)", 0},
      {"2D(17)", 1},          // field 2 of CATI_
      {"3L(3)", 1},           // its length
      {"5V(9)", 1},           // variable 5
      {"6V(0)", 1},           // absent: 0
      {"2(N2)", 0},
      {"2(9).2(2)", 1},       // either
      {"1Cnonsense(1)", 0},   // a bad field: false, and said
  };
  for (const Case& k : cases) EXPECT_EQ(ServerFilterEvaluate(c_, w, k.condition), k.result) << k.condition;
}

TEST_F(Outcomes, AFilterChainPlacesTheRecord) {
  open_job();
  std::vector<FilterFault> faults;
  current_job(c_).filters = ServerFilterParse(
      "15:15(1/99)\nB256\nF33/5\n256:2(1)\nD2,F21/^\nD24,A-x,AVIP,F22/4\n", "JOB1.FNS", faults);
  ASSERT_TRUE(faults.empty());
  ASSERT_TRUE(ServerFilterCheck(current_job(c_).filters, faults));
  uint32_t r = handed("1300 1");
  EXPECT_EQ(report(kTaskFilters, 15, r), kAnswerDone);
  EXPECT_EQ(list_of(r), 21);  // no event 15 yet, no event 2: false, then false
  EXPECT_EQ(key_of(r), minutes(0) + 2 * 3600);
}

TEST_F(Outcomes, AnOutcomeThatNothingPlacesGoesToList15) {
  open_job();
  uint32_t r = handed("1400 1");
  EXPECT_EQ(report(kTaskFilters, 77, r), kAnswerRefused);
  EXPECT_EQ(list_of(r), 15);
  std::vector<TraEvent> e = events(kTaskFilters);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].subtype, 177);
  EXPECT_EQ(static_cast<uint32_t>(e[0].value[0]), r);
}

TEST(FilterRules, TheFileIsCheckedLineByLineAndAsAWhole) {
  struct Case {
    const char* text;
    int message;
  } cases[] = {
      {"x:\nF1\nF2\n", kMsgFilterNoRule},
      {"1:\nF99\nF2\n", kMsgFilterBadLine},
      {"1:\nJ18\nF2\n", kMsgFilterBadLine},
      {"1:\nV300+1\nF2\n", kMsgFilterBadLine},
      {"1:\nB7\nF2\n", kMsgFilterMissing},
      {"1:\nB256\nF2\n256:\nB256\nF1\n", kMsgFilterLoop},
      {"1:\nD2\nF2\n", kMsgFilterFalseEnds},
      {"1:\nF1\nD2\n", kMsgFilterTrueEnds},
      {"1:\nF1\nF2\n300:\nF1\nF1\n", kMsgFilterUnnamed},
  };
  for (const Case& k : cases) {
    std::vector<FilterFault> faults;
    std::vector<FilterRule> rules = ServerFilterParse(k.text, "T.FNS", faults);
    ServerFilterCheck(rules, faults);
    ASSERT_FALSE(faults.empty()) << k.text;
    EXPECT_EQ(faults.front().message, k.message) << k.text << faults.front().text;
    if (k.message >= 3127) {
      for (const FilterRule& r : rules) EXPECT_FALSE(r.enabled) << k.text;
    }
  }
  std::vector<FilterFault> faults;
  std::vector<FilterRule> ok = ServerFilterParse("* a comment\n\n15:1(1)\nB256\nF21/^\n256:\nF33\nF1/2\n", "T.FNS", faults);
  EXPECT_TRUE(ServerFilterCheck(ok, faults));
  EXPECT_EQ(ok.size(), 2u);
  // The marker stands under the item that fails.
  std::vector<FilterFault> bad;
  ServerFilterParse("1:\nF1,J99\nF2\n", "T.FNS", bad);
  ASSERT_FALSE(bad.empty());
  EXPECT_NE(bad[0].text.find("F1,J99\n   ^"), std::string::npos) << bad[0].text;
}

}  // namespace
}  // namespace zq::test
