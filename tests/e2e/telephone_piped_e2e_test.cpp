// Telephone interviewing without a terminal: a server and a telephone
// station started from command files on a copy of the demo installation,
// the clock standing on a Monday morning. The station joins, chooses its
// sub-sample, interviews its first record, reports no answer, busy, a soft
// and a hard appointment and a refusal for the next ones, and stops at the
// last; the server files each where it belongs, and leaves when its input
// says so.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>

#include "comms/stats/stats.h"
#include "interview/cases/quota_counting.h"
#include "sample/files/recordview.h"
#include "shell/core/modules.h"
#include "shell/core/setting_names.h"
#include "shell/users/bnd.h"
#include "tests/shell/shell_fixture.h"
#include "tests/e2e/telephone_stations.h"

namespace zq {
namespace {

using namespace test;

TEST(TelephonePiped, AStationCallsInterviewsAndReportsThroughTheServer) {
  TempDir dir;
  using namespace test;
  telephone_demo(dir, {q(1, "", "Colour"), c(1), c(2), c(3), q(2, "U", "Name")});
  Server server(dir);
  ASSERT_TRUE(server.wait_for("Job DEMO: served.")) << read_file(server.output);
  ProcessResult station = run_in_child(
      [&] { return run_program_here(dir.path(), "S3", "PHONE.CMD"); },
      "1\n98\n2\nAnn\n16\n17\n22\n+30\n\n22\n+60\nH\n08\nstop\n");
  EXPECT_EQ(station.exit_code, 0) << station.output;
  EXPECT_EQ(server.leave(), 0) << read_file(server.output);
  EXPECT_NE(read_file(server.output).find("Station 3"), std::string::npos) << read_file(server.output);
  EXPECT_EQ(stored_case(dir.path() + "DEMO.QDT", 1, 2), "2 Ann") << station.output;
  std::vector<uint32_t> handed = handed_records(dir);
  ASSERT_EQ(handed.size(), 7u) << station.output << read_file(server.output);
  std::map<uint32_t, int> lists = lists_of(dir, handed);
  const int expected[] = {19, 16, 17, 22, 23, 8};  // complete, no answer, busy, soft, hard, refused
  for (size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(lists[handed[i]], expected[i]) << "hand-out " << i;
  for (int list : expected) EXPECT_NE(lists[handed[6]], list);  // given back
  // The timing setting at its default: no call records.
  EXPECT_TRUE(journal_events(dir, kTraCall).empty());
}

// The interviewer ends an interview with an end code and says on the call
// screen what became of the call: a refusal files the record as refused,
// and the record keeps the question the interview ended at. Leaving that
// screen goes back to the question, and the interview goes on to its end.
// With the timing setting at 4 every call leaves one call record in the
// journal, with its record, case and outcome, and the timed codes count the
// calls and their outcomes.
TEST(TelephonePiped, AnEndCodeTakesTheOutcomeChosenOnTheCallScreen) {
  TempDir dir;
  using namespace test;
  telephone_demo(dir, {q(1, "", "Colour"), c(1), c(2), c(3), q(2, "U", "Name")});
  installation_number(dir, kSettingTimingMode.n, 4);
  Server server(dir);
  ASSERT_TRUE(server.wait_for("Job DEMO: served.")) << read_file(server.output);
  ProcessResult station = run_in_child(
      [&] { return run_program_here(dir.path(), "S3", "PHONE.CMD"); },
      "1\n98\n2\n@end1\n24\n98\n3\n@end1\nstop\nBob\nstop\n");
  EXPECT_EQ(station.exit_code, 0) << station.output;
  EXPECT_EQ(server.leave(), 0) << read_file(server.output);
  std::vector<uint32_t> handed = handed_records(dir);
  ASSERT_EQ(handed.size(), 3u) << station.output << read_file(server.output);
  std::map<uint32_t, int> lists = lists_of(dir, handed);
  EXPECT_EQ(lists[handed[0]], 24) << station.output;
  EXPECT_EQ(lists[handed[1]], 19) << station.output;
  EXPECT_EQ(parm_item_of(dir, handed[0], 21), "Name");
  EXPECT_EQ(stored_case(dir.path() + "DEMO.QDT", 2, 2), "3 Bob") << station.output;
  std::vector<TraEvent> calls = journal_events(dir, kTraCall);
  ASSERT_EQ(calls.size(), 3u) << station.output;
  // Each with the record's telephone digits, the entry chosen on the call
  // screen (98 interviews, none when the interviewer stops), the user and
  // the outcome.
  const int outcomes[] = {24, 19, 27}, entries[] = {98, 98, 0};
  for (size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(static_cast<uint32_t>(calls[i].value[0]), call_digits(telephone_of(dir, handed[i]))) << "call " << i;
    EXPECT_EQ(calls[i].bytes[28], outcomes[i]) << "call " << i;
    EXPECT_EQ(le_u16(calls[i].bytes, 24), entries[i]) << "call " << i;
    EXPECT_EQ(le_u16(calls[i].bytes, 26), 1) << "call " << i;  // nobody signed on
    EXPECT_EQ(calls[i].subtype, 0);
    EXPECT_EQ(calls[i].station, 3);
  }
  // The station's counts (record station + 2 of ZQ$STATS.SYS): the demo's
  // definitions 3 "Calls", 4 "Interviews" (3/19) and 6 "Refusals" (3/8, 3/24).
  std::string stats = read_file(dir.path() + "ZQ$STATS.SYS");
  ASSERT_GE(stats.size(), 5u * 320u);
  auto count = [&](int d) { return le_u32(stats.data(), 4 * 320 + 8 * static_cast<size_t>(d) + 4); };
  EXPECT_EQ(count(3), 3u);
  EXPECT_EQ(count(4), 1u);
  EXPECT_EQ(count(6), 1u);
}

// A question of the interview adds the number the respondent gave as a
// record of its own (overlay number 57 with n = 2): the call in hand is
// given back, the server hands the new record to the station, whose call
// ends at once, given back too or with an appointment when the text's
// first item is 22. The interview goes on to its end without a second
// report, and the next record comes up on the call screen.
TEST(TelephonePiped, AnInterviewAddsARecordFromTheNumberGiven) {
  struct Row {
    const char* name;
    const char* argument;
    const char* appointment;  // the lines of the appointment's dialog
    int list;                 // the new record's list
  } rows[] = {
      {"given back", "0,0,^1", "", 0},
      {"with an appointment", "22,0,^1", "+30\n\n", 22},
  };
  for (const Row& t : rows) {
    SCOPED_TRACE(t.name);
    TempDir dir;
    telephone_demo(dir, {q(1, "U", "Phone"), q(2, "U"), a(57, 2, 0, t.argument), q(3, "U", "Name")});
    installation_number(dir, kSettingTimingMode.n, 4);
    Server server(dir);
    ASSERT_TRUE(server.wait_for("Job DEMO: served.")) << read_file(server.output);
    ProcessResult station = run_in_child([&] { return run_program_here(dir.path(), "S3", "PHONE.CMD"); },
                                         "1\n98\n01632 999001\n" + std::string(t.appointment) + "Bob\nstop\n");
    EXPECT_EQ(station.exit_code, 0) << station.output;
    EXPECT_EQ(server.leave(), 0) << read_file(server.output);
    EXPECT_EQ(stored_case(dir.path() + "DEMO.QDT", 1, 3), "01632 999001 1 Bob") << station.output;
    std::vector<uint32_t> handed = handed_records(dir);
    ASSERT_EQ(handed.size(), 3u) << station.output << read_file(server.output);
    std::map<uint32_t, int> lists = lists_of(dir, handed);
    EXPECT_EQ(lists[handed[1]], t.list);
    EXPECT_NE(lists[handed[0]], 19);  // given back, not interviewed to its end
    std::vector<TraEvent> calls = journal_events(dir, kTraCall);
    ASSERT_EQ(calls.size(), 3u) << station.output;
    const int outcomes[] = {27, t.list ? 22 : 27, 27};
    for (size_t i = 0; i < calls.size(); ++i) {
      EXPECT_EQ(static_cast<uint32_t>(calls[i].value[0]), call_digits(telephone_of(dir, handed[i]))) << "call " << i;
      EXPECT_EQ(calls[i].bytes[28], outcomes[i]) << "call " << i;
    }
    EXPECT_EQ(static_cast<uint32_t>(calls[1].value[0]), 0x01632999u);
    reset_all_state();
    rt_config().config_dir = dir.path();
    job_state().data_path[4] = dir.path();
    SMSDesc d;
    ASSERT_EQ(SMSOpen(d, "DEMO", false), 1);
    ASSERT_TRUE(SMSGetRec(d, handed[1]));
    std::string cati;
    SMSFileRec(d, kSecCati, cati);
    EXPECT_EQ(cati, "01632 999001");
    EXPECT_EQ(rec_u16(d, kRecFlags) & kRecHandedOut, 0);
    SMSClose(d);
    reset_all_state();
  }
}

// Two servers serve one ZQ$COMMS.SYS, and one of them is killed while a
// station works on a record it handed out: the server that is left clears
// the dead one's entries (its presence lock is free) and goes on serving the
// station, which reports its calls and leaves as if nothing had happened.
TEST(TelephonePiped, TheServerLeftClearsAKilledOneAndServesItsStations) {
  TempDir dir;
  using namespace test;
  telephone_demo(dir, {q(1, "", "Colour"), c(1), c(2), c(3)});
  Server first(dir, "S9");
  ASSERT_TRUE(first.wait_for("Job DEMO: served.")) << read_file(first.output);
  Server second(dir, "S8");
  ASSERT_TRUE(second.wait_for("Job DEMO: served.")) << read_file(second.output);
  Background station(dir, "S3", "PHONE.CMD", "1\n");
  ASSERT_TRUE(station.wait_for("What happened")) << read_file(station.output);
  EXPECT_EQ(comms_word(dir, kCommsStationTable, 9), kOccupantServer);
  first.kill_now();
  station.say("16\n17\n");
  // Each call screen asks once: the third question is the third record's.
  ASSERT_EQ(wait_for_count(station, "What happened", 3), 3u) << read_file(station.output);
  station.say("stop\n");
  EXPECT_EQ(station.finish(), 0) << read_file(station.output);
  // The server left looks for servers gone between its requests, every
  // twentieth idle step.
  for (int i = 0; i < 600 && comms_word(dir, kCommsStationTable, 9) != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(comms_word(dir, kCommsStationTable, 9), 0);
  EXPECT_EQ(second.leave(), 0) << read_file(second.output);
  EXPECT_EQ(comms_word(dir, kCommsInService, 3), 0);
  std::vector<uint32_t> handed = handed_records(dir);
  ASSERT_EQ(handed.size(), 3u) << read_file(station.output);
  std::map<uint32_t, int> lists = lists_of(dir, handed);
  EXPECT_EQ(lists[handed[0]], 16);
  EXPECT_EQ(lists[handed[1]], 17);
}

// A telephone station killed while its record is on the call screen takes
// the same record up again when it is started again, and gives it back
// when it stops: the record is handed out once, and is left in no
// station's hands.
// Station 3 started on the demo's telephone job and killed while its first
// record stands on the call screen: the records handed out (that one; none
// when the call screen never came).
std::vector<uint32_t> station_killed_at_call_screen(const TempDir& dir) {
  {
    Background station(dir, "S3", "PHONE.CMD", "1\n");
    if (!station.wait_for("What happened")) {
      ADD_FAILURE() << read_file(station.output);
      return {};
    }
    station.kill_now();
  }
  return handed_records(dir);
}

TEST(TelephonePiped, AStationKilledAtTheCallScreenTakesItsRecordUpAgain) {
  TempDir dir;
  using namespace test;
  telephone_demo(dir, {q(1, "", "Colour"), c(1), c(2), c(3)});
  Server server(dir);
  ASSERT_TRUE(server.wait_for("Job DEMO: served.")) << read_file(server.output);
  std::vector<uint32_t> handed = station_killed_at_call_screen(dir);
  ASSERT_EQ(handed.size(), 1u) << read_file(server.output);
  std::string record_line = "Record " + std::to_string(handed[0]);
  ProcessResult again = run_in_child([&] { return run_program_here(dir.path(), "S3", "PHONE.CMD"); }, "\nstop\n");
  EXPECT_EQ(again.exit_code, 0) << again.output;
  EXPECT_NE(again.output.find("taken up again"), std::string::npos) << again.output;
  EXPECT_NE(again.output.find(record_line), std::string::npos) << again.output;
  EXPECT_EQ(server.leave(), 0) << read_file(server.output);
  EXPECT_EQ(handed_records(dir).size(), 1u) << again.output << read_file(server.output);
  expect_given_back(dir, handed);
}

// A telephone station killed while its request for the next record is on
// its way (the server held still meanwhile) and started again: the server
// serves that request once the station is back, and the station started
// again waits for its answer and takes the record up, instead of asking
// for another and leaving that one handed out to nobody.
TEST(TelephonePiped, AStationKilledWhileItsNextRecordIsOnItsWayTakesThatRecordUp) {
  TempDir dir;
  using namespace test;
  telephone_demo(dir, {q(1, "", "Colour"), c(1), c(2), c(3)});
  Server server(dir);
  ASSERT_TRUE(server.wait_for("Job DEMO: served.")) << read_file(server.output);
  {
    Background station(dir, "S3", "PHONE.CMD", "1\n");
    ASSERT_TRUE(station.wait_for("What happened")) << read_file(station.output);
    kill(server.pid, SIGSTOP);
    station.say("16\n");
    for (int i = 0; i < 300 && !(comms_word(dir, kCommsPending, 3) & 1); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(comms_word(dir, kCommsPending, 3) & 1) << read_file(station.output);
    station.kill_now();
  }
  Background again(dir, "S3", "PHONE.CMD", "\nstop\n");
  kill(server.pid, SIGCONT);
  EXPECT_EQ(again.finish(), 0) << read_file(again.output);
  std::vector<uint32_t> handed = handed_records(dir);
  ASSERT_EQ(handed.size(), 2u) << read_file(again.output) << read_file(server.output);
  std::string out = read_file(again.output);
  EXPECT_NE(out.find("taken up again"), std::string::npos) << out;
  EXPECT_NE(out.find("Record " + std::to_string(handed[1])), std::string::npos) << out;
  EXPECT_EQ(server.leave(), 0) << read_file(server.output);
  EXPECT_EQ(handed_records(dir).size(), 2u) << out;
  expect_given_back(dir, handed);
}

// ZQ$COMMS.SYS opened in this process as a station of the number: station
// 3's presence held meanwhile, so that a server serves what a killed run
// of the station left on its way (station 0 holds no presence).
struct CommsAt {
  CommsAt(const TempDir& dir, int station) {
    reset_all_state();
    errors_state().throw_for_tests = true;
    rt_config().config_dir = dir.path();
    rt_config().network = true;
    rt_config().station = station;
    ok = comms_open(q, kCommsStationMode) == 1;
  }
  ~CommsAt() {
    if (ok) comms_close(q);
    reset_all_state();
  }
  SMSDesc q;
  bool ok = false;
};

bool waits_until(const std::function<bool()>& done) {
  for (int i = 0; i < 300 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return done();
}

// The outcome events of the demo job's journal (no answer, busy, refused,
// given back), of one record: its filed outcomes' classes, and those the
// server refused.
struct Outcomes {
  std::vector<int> filed, refused;
};
Outcomes outcomes_of(const TempDir& dir, uint32_t record) {
  Outcomes o;
  for (const TraEvent& e : journal_events(dir, 0)) {
    bool outcome = e.event_class == 16 || e.event_class == 17 || e.event_class == 8 || e.event_class == 27;
    if (!outcome || static_cast<uint32_t>(e.value[0]) != record) continue;
    (e.subtype >= 100 ? o.refused : o.filed).push_back(e.event_class);
  }
  return o;
}

// A station stops at the call screen, which gives its record back at once,
// and is killed after posting that report and before posting its leave
// (here the leave is taken back in this process); the server files the
// report (the station's presence held for it). Started again, the station
// does not take the given-back record up and report it a second time: its
// state said no record was in hand before the report went.
TEST(TelephonePiped, AStationKilledAfterGivingItsRecordBackDoesNotTakeItUpAgain) {
  TempDir dir;
  telephone_demo(dir, {q(1, "", "Colour"), c(1), c(2), c(3)});
  Server server(dir);
  ASSERT_TRUE(server.wait_for("Job DEMO: served.")) << read_file(server.output);
  const uint32_t leave_bit = 1u << (kTaskLeave - 1);
  {
    Background station(dir, "S3", "PHONE.CMD", "1\n");
    ASSERT_TRUE(station.wait_for("What happened")) << read_file(station.output);
    kill(server.pid, SIGSTOP);
    station.say("stop\n");
    ASSERT_TRUE(waits_until([&] { return (comms_long(dir, kCommsPending, 3) & leave_bit) != 0; }))
        << read_file(station.output);
    station.kill_now();
  }
  // Let go first: the server may have been stopped holding a lock this
  // process needs, and it skips the requests of an absent station.
  kill(server.pid, SIGCONT);
  {
    CommsAt q(dir, 0);
    ASSERT_TRUE(q.ok);
    SMSRawLock(q.q, 0);
    {
      SmsTransaction t(q.q);
      sms_raw_read(q.q, kCommsPending);
      le_put_u32(q.q.buffer(), 4 * 3, le_u32(q.q.buffer(), 4 * 3) & ~leave_bit);
      sms_raw_write(q.q, kCommsPending);
    }
    SMSRawUnlock(q.q, 0);
  }
  {
    CommsAt there(dir, 3);
    ASSERT_TRUE(there.ok);
    ASSERT_TRUE(waits_until([&] { return comms_long(dir, kCommsPending, 3) == 0; })) << read_file(server.output);
  }
  std::vector<uint32_t> handed = handed_records(dir);
  ASSERT_EQ(handed.size(), 1u) << read_file(server.output);
  ProcessResult again = run_in_child([&] { return run_program_here(dir.path(), "S3", "PHONE.CMD"); }, "1\nstop\n");
  EXPECT_EQ(again.exit_code, 0) << again.output;
  EXPECT_EQ(again.output.find("taken up again"), std::string::npos) << again.output;
  EXPECT_EQ(server.leave(), 0) << read_file(server.output);
  // A second hand-out (the given-back record may be the next one again),
  // each given back once, none reported twice.
  handed = handed_records(dir);
  ASSERT_EQ(handed.size(), 2u) << again.output;
  for (uint32_t r : handed) {
    Outcomes o = outcomes_of(dir, r);
    EXPECT_EQ(o.filed, std::vector<int>(static_cast<size_t>(std::count(handed.begin(), handed.end(), r)), 27));
    EXPECT_EQ(o.refused, std::vector<int>{}) << again.output;
  }
  expect_given_back(dir, handed);
}

// A station that holds no record (it gave its last one back, and its state
// says so) asks for the next one and is killed before the answer comes in;
// the server hands the record out afterwards (the station's presence held
// for it). Started again, the station takes that record up, instead of
// asking for another and leaving it handed out to nobody: its state named
// the request before it was posted.
TEST(TelephonePiped, AStationKilledWhileItsFirstRequestIsOnItsWayTakesTheRecordUp) {
  TempDir dir;
  telephone_demo(dir, {q(1, "", "Colour"), c(1), c(2), c(3)});
  Server server(dir);
  ASSERT_TRUE(server.wait_for("Job DEMO: served.")) << read_file(server.output);
  ProcessResult first = run_in_child([&] { return run_program_here(dir.path(), "S3", "PHONE.CMD"); }, "1\nstop\n");
  ASSERT_EQ(first.exit_code, 0) << first.output;
  const uint32_t next_bit = 1u << (kTaskNextRecord - 1);
  {
    Background station(dir, "S3", "PHONE.CMD");
    ASSERT_TRUE(station.wait_for("Choose the sub-sample")) << read_file(station.output);
    kill(server.pid, SIGSTOP);
    station.say("1\n");
    bool posted = waits_until([&] { return (comms_long(dir, kCommsPending, 3) & next_bit) != 0; });
    station.kill_now();
    kill(server.pid, SIGCONT);
    ASSERT_TRUE(posted) << read_file(station.output);
  }
  {
    CommsAt there(dir, 3);
    ASSERT_TRUE(there.ok);
    ASSERT_TRUE(waits_until([&] { return comms_long(dir, kCommsPending, 3) == 0; })) << read_file(server.output);
  }
  std::vector<uint32_t> handed = handed_records(dir);
  ASSERT_EQ(handed.size(), 2u) << read_file(server.output);
  ProcessResult again = run_in_child([&] { return run_program_here(dir.path(), "S3", "PHONE.CMD"); }, "\nstop\n");
  EXPECT_EQ(again.exit_code, 0) << again.output;
  EXPECT_NE(again.output.find("taken up again"), std::string::npos) << again.output;
  EXPECT_NE(again.output.find("Record " + std::to_string(handed[1])), std::string::npos) << again.output;
  EXPECT_EQ(server.leave(), 0) << read_file(server.output);
  EXPECT_EQ(handed_records(dir).size(), 2u) << again.output;
  expect_given_back(dir, handed);
}

// A station killed after writing the report of a call (no answer) and
// before posting it with its next request (here the report is written in
// this process as the station writes it): started again, the station posts
// the report once it has joined and does not take the reported record up;
// the server files the call, and the station goes on with another record.
TEST(TelephonePiped, AReportWrittenAndNeverPostedIsPostedWhenTheStationComesBack) {
  TempDir dir;
  telephone_demo(dir, {q(1, "", "Colour"), c(1), c(2), c(3)});
  Server server(dir);
  ASSERT_TRUE(server.wait_for("Job DEMO: served.")) << read_file(server.output);
  std::vector<uint32_t> handed = station_killed_at_call_screen(dir);
  ASSERT_EQ(handed.size(), 1u) << read_file(server.output);
  {
    CommsAt there(dir, 3);
    ASSERT_TRUE(there.ok);
    SMSDesc& q = there.q;
    acess_q(q, 0, 2, 3, kTaskNextRecord, 0, 0);
    ASSERT_EQ(rec_u32(q, kReqRecord), handed[0]);
    uint32_t hand_over = rec_u32(q, kReqHandOver);
    int value = static_cast<unsigned char>(q.rec[kReqValue]);
    std::string sections[8];
    for (int n = 1; n <= 7; ++n) SMSFileRec(q, n, sections[n]);
    acess_q(q, 0, 2, 3, kTaskNoAnswer, 0, 0);
    uint32_t number = rec_u32(q, kReqNumber);
    SMSBlankRec(q);
    rec_put_u32(q, kReqRecord, handed[0]);
    rec_put_u32(q, kReqHandOver, hand_over);
    for (int n = 1; n <= 7; ++n) sms_section_put(q, n, sections[n]);
    rec_put_u32(q, kReqNumber, number + 1);
    ASSERT_EQ(acess_q(q, 0, 1, 3, kTaskNoAnswer, 0, value), 1);
  }
  ProcessResult again = run_in_child([&] { return run_program_here(dir.path(), "S3", "PHONE.CMD"); }, "1\nstop\n");
  EXPECT_EQ(again.exit_code, 0) << again.output;
  EXPECT_EQ(again.output.find("taken up again"), std::string::npos) << again.output;
  EXPECT_EQ(server.leave(), 0) << read_file(server.output);
  handed = handed_records(dir);
  ASSERT_EQ(handed.size(), 2u) << again.output << read_file(server.output);
  Outcomes first = outcomes_of(dir, handed[0]);
  EXPECT_EQ(first.filed, std::vector<int>{16}) << again.output;
  EXPECT_EQ(first.refused, std::vector<int>{}) << again.output;
  EXPECT_EQ(lists_of(dir, {handed[0]})[handed[0]], 16);
  expect_given_back(dir, handed);
}

// A call made at a station whose timing setting asks for call records is
// listed by STATS CALLS, read from the job's journal: the outcome's list,
// the record's telephone digits and the interviewer who made it.
TEST(TelephonePiped, ACallMadeAtAStationShowsInTheCallRecords) {
  TempDir dir;
  telephone_demo(dir, {q(1, "", "Colour"), c(1), c(2), c(3)});
  installation_number(dir, kSettingTimingMode.n, 4);
  Server server(dir);
  ASSERT_TRUE(server.wait_for("Job DEMO: served.")) << read_file(server.output);
  ProcessResult station =
      run_in_child([&] { return run_program_here(dir.path(), "S3", "PHONE.CMD"); }, "1\n16\nstop\n");
  EXPECT_EQ(station.exit_code, 0) << station.output;
  EXPECT_EQ(server.leave(), 0) << read_file(server.output);
  std::vector<uint32_t> handed = handed_records(dir);
  ASSERT_EQ(handed.size(), 2u) << station.output << read_file(server.output);
  std::string digits[2];
  for (size_t i = 0; i < 2; ++i) digits[i] = stats_call_digits(call_digits(telephone_of(dir, handed[i])));

  // STATS CALLS in this process, on the installation the stations used.
  struct Shell : ShellInstall {
    using ShellInstall::run_module;
  };
  reset_all_state();
  rt_config().config_dir = dir.path();
  rt_config().network = false;
  errors_state().throw_for_tests = true;
  startup_state().menu_dir = startup_state().station_dir = dir.path();
  settings_load_layer("DEFAULT", kLayerInstall);
  settings_apply(0);
  job_names_derive();
  settings_load_layer(job_state().job_name, kLayerJob);
  settings_apply(3);
  program_install();
  job_state().data_path[kTraDataPath] = dir.path();
  stats_hooks().dialog = [](StatsChoices& c) {
    c.channel = 4;
    c.file = "CALLS.LST";
    c.definition = "DEFAULT.RPC";
    return true;
  };
  EXPECT_EQ(Shell::run_module(kModuleStats, "CALLS"), 0);
  std::string interviewer = bnd_user_field(1);  // nobody signed on: the station joins as 1
  // No answer, then the record given back at the stop.
  const std::string outcomes[] = {sms_list_name(16).substr(0, 10) + " 16", sms_list_name(27).substr(0, 10) + " 0"};
  std::vector<std::string> lines;
  std::istringstream in(read_file(dir.path() + "CALLS.LST"));
  for (std::string l; std::getline(in, l);)
    if (l.size() > 60 && l.substr(31, 8).find_first_not_of("0123456789") == std::string::npos) lines.push_back(l);
  reset_all_state();
  // Columns 1, 32 and 60: the outcome's list and the value byte, the
  // digits, the interviewer.
  ASSERT_EQ(lines.size(), 2u) << read_file(dir.path() + "CALLS.LST");
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(lines[i].substr(0, outcomes[i].size()), outcomes[i]) << lines[i];
    EXPECT_EQ(lines[i].substr(31, 8), digits[i]) << lines[i];
    EXPECT_EQ(lines[i].substr(59), interviewer) << lines[i];
  }
}

}  // namespace
}  // namespace zq
