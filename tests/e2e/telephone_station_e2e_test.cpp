// The station's half of the request queue as the program runs it, in
// forked stations on a copy of the demo installation: the ways of asking
// for the next record (the server's choice, a search text, the listing of
// the search setting, the dial script's search), the call-end report kept
// back until the next request and posted with it or with the leave, the
// station that serves itself (all of its requests, or all but the call
// outcomes; and in test mode), and the station's messages when its join is
// refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "shell/core/jobsem.h"
#include "shell/core/setting_names.h"
#include "tests/e2e/telephone_stations.h"
#include "tests/support/station_fixture.h"

namespace zq {
namespace {

using namespace test;

constexpr uint32_t bit(int task) { return 1u << (task - 1); }

bool waits_until(const std::function<bool()>& done) {
  for (int i = 0; i < 300 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return done();
}

uint32_t pending_of(const TempDir& dir, int station) { return comms_long(dir, kCommsPending, station); }

// A text setting of the installation for every station.
void installation_text(const TempDir& dir, int n, const std::string& text) {
  std::string f = read_file(dir.path() + "DEFAULT.SRF");
  size_t at = 128 * static_cast<size_t>(n);
  if (f.size() < at + 128) f.resize(at + 128, '\0');
  le_put_u16(f.data(), at, kSetText);
  std::fill(f.begin() + static_cast<std::ptrdiff_t>(at + 2), f.begin() + static_cast<std::ptrdiff_t>(at + 128), '\0');
  f.replace(at + 2, text.size(), text);
  put_file(dir.path() + "DEFAULT.SRF", f);
}

// ZQ$COMMS.SYS opened in this process as a station that holds no presence
// (station 0): a station's request records read as they stand.
struct CommsLookAt {
  explicit CommsLookAt(const TempDir& dir) {
    reset_all_state();
    errors_state().throw_for_tests = true;
    rt_config().config_dir = dir.path();
    rt_config().network = true;
    rt_config().station = 0;
    ok = comms_open(q, kCommsStationMode) == 1;
  }
  ~CommsLookAt() {
    if (ok) comms_close(q);
    reset_all_state();
  }
  SMSDesc q;
  bool ok = false;
};

// A station's request of a task as it lies in the file: its record
// number and its result word.
struct StoredRequest {
  uint32_t record = 0;
  int result = 0;
};
StoredRequest stored_request(const TempDir& dir, int station, int task) {
  CommsLookAt at(dir);
  if (!at.ok) return {};
  acess_q(at.q, 0, 2, station, task, 0, 0);
  return {rec_u32(at.q, kReqRecord), static_cast<int16_t>(rec_u16(at.q, kReqResult))};
}

// Where in the demo job's journal the first event of a class for a record
// stands (-1 none); class 31 for a station: its last leave.
long journal_place(const std::vector<TraEvent>& events, int event_class, uint32_t record) {
  for (size_t i = 0; i < events.size(); ++i)
    if (events[i].event_class == event_class && static_cast<uint32_t>(events[i].value[0]) == record) return static_cast<long>(i);
  return -1;
}
long last_leave_of(const std::vector<TraEvent>& events, int station) {
  long at = -1;
  for (size_t i = 0; i < events.size(); ++i)
    if (events[i].event_class == kTraLeave && events[i].client == station) at = static_cast<long>(i);
  return at;
}

// The hand-outs in the journal of a job's sample (the demo's, or its test
// copy's), and the list each of some records of that sample is in.
std::vector<uint32_t> handed_in(const TempDir& dir, const std::string& job) {
  std::vector<uint32_t> out;
  reset_all_state();
  rt_config().config_dir = dir.path();
  job_state().data_path[4] = dir.path();
  TraFile f;
  tra_attach(f, job);
  uint32_t next = tra_next_record(f);
  for (uint32_t r = 2; r < next; ++r) {
    TraEvent e;
    if (tra_read(f, r, e) && e.event_class == kTraHandOver) out.push_back(static_cast<uint32_t>(e.value[0]));
  }
  tra_close(f);
  reset_all_state();
  return out;
}
std::map<uint32_t, int> lists_in(const TempDir& dir, const std::string& job, const std::vector<uint32_t>& records) {
  reset_all_state();
  rt_config().config_dir = dir.path();
  job_state().data_path[4] = dir.path();
  std::map<uint32_t, int> out;
  SMSDesc d;
  if (SMSOpen(d, job, false) == 1) {
    for (uint32_t r : records)
      if (SMSGetRec(d, r)) out[r] = static_cast<unsigned char>(d.rec[kRecList]);
    SMSClose(d);
  }
  reset_all_state();
  return out;
}

// A server of the demo job played by the test: it holds the job's
// "Serving: " claim, so that stations find the job served, and answers a
// station's join as the test says.
struct JoinAnswering {
  explicit JoinAnswering(const TempDir& dir) : dir_(dir) {
    reset_all_state();
    errors_state().throw_for_tests = true;
    rt_config().config_dir = dir.path();
    rt_config().network = true;
    rt_config().station = 9;
    job_state().data_path[4] = dir.path();
    c.station = 9;
    ok = comms_open(c.comms, kCommsStations) == 1 && job_access("DEMO", kAccessServing, &claim, nullptr) == 0;
  }
  ~JoinAnswering() {
    if (claim) job_release(claim);
    if (c.comms.channel) comms_close(c.comms);
    reset_all_state();
  }
  // The station's join, once it is posted, refused with the reason and
  // the other station.
  bool refuse(int station, int reason, uint32_t other) {
    if (!waits_until([&] { return (pending_of(dir_, station) & bit(kTaskJoin)) != 0; })) return false;
    acess_q(c.comms, 0, 2, station, kTaskJoin, c.station, 0);
    c.comms.rec[kReqCode] = static_cast<char>(reason);
    rec_put_u32(c.comms, kReqRecord, other);
    ServerReply(c, 1, station, kTaskJoin, 0, kAnswerRefused);
    return true;
  }
  const TempDir& dir_;
  ServerContext c;
  uint32_t claim = 0;
  bool ok = false;
};

void demo_with_one_question(const TempDir& dir) { telephone_demo(dir, {q(1, "", "Colour"), c(1), c(2), c(3)}); }

ProcessResult phone_station(const TempDir& dir, const std::string& station, const std::string& input,
                            const std::string& command_file = "PHONE.CMD") {
  return run_in_child([&] { return run_program_here(dir.path(), station, command_file); }, input);
}

// ---- The ways of asking for the next record (setting 133) ----

// Way 1: the interviewer gives a search text (a telephone number) and the
// index's number; the record found is handed out. The report of its call
// is written at the call's end and kept back while the station asks for
// the next search text: it goes to the server only with the next request.
TEST(TelephoneStation, BySearchTextTheReportOfACallWaitsForTheNextRequest) {
  TempDir dir;
  demo_with_one_question(dir);
  installation_number(dir, kSettingNextRecordWay.n, 1);
  const uint32_t first = 18, second = 19;
  std::string first_phone = telephone_of(dir, first), second_phone = telephone_of(dir, second);
  ASSERT_FALSE(first_phone.empty());
  ASSERT_FALSE(second_phone.empty());
  Server server(dir);
  ASSERT_TRUE(server.wait_for("Job DEMO: served.")) << read_file(server.output);
  Background station(dir, "S3", "PHONE.CMD", "1\n" + first_phone + "\n0\n");
  ASSERT_TRUE(station.wait_for("What happened")) << read_file(station.output);
  EXPECT_NE(read_file(station.output).find("Record " + std::to_string(first)), std::string::npos)
      << read_file(station.output);
  station.say("16\n");
  ASSERT_EQ(wait_for_count(station, "Search for", 2), 2u) << read_file(station.output);
  // Written, with the record and the outcome, and not posted: the server
  // has not filed it.
  StoredRequest report = stored_request(dir, 3, kTaskNoAnswer);
  EXPECT_EQ(report.record, first);
  EXPECT_EQ(report.result, kTaskNoAnswer);
  EXPECT_EQ(pending_of(dir, 3) & bit(kTaskNoAnswer), 0u);
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  EXPECT_EQ(lists_of(dir, {first})[first], 0) << "filed before the next request";
  station.say(second_phone + "\n0\n");
  ASSERT_EQ(wait_for_count(station, "What happened", 2), 2u) << read_file(station.output);
  EXPECT_NE(read_file(station.output).find("Record " + std::to_string(second)), std::string::npos)
      << read_file(station.output);
  station.say("stop\n");
  EXPECT_EQ(station.finish(), 0) << read_file(station.output);
  EXPECT_EQ(server.leave(), 0) << read_file(server.output);
  EXPECT_EQ(handed_records(dir), (std::vector<uint32_t>{first, second}));
  std::map<uint32_t, int> lists = lists_of(dir, {first, second});
  EXPECT_EQ(lists[first], kTaskNoAnswer);
  EXPECT_EQ(lists[second], 0);  // given back where it was
}

// Way 2: the records of the lists the search setting names are listed, the
// interviewer picks one and it is handed out by its number.
TEST(TelephoneStation, ByTheSearchSettingTheRecordPickedFromTheListIsHandedOut) {
  TempDir dir;
  demo_with_one_question(dir);
  installation_number(dir, kSettingNextRecordWay.n, 2);
  installation_text(dir, kSettingSearchText.n, "0");
  Server server(dir);
  ASSERT_TRUE(server.wait_for("Job DEMO: served.")) << read_file(server.output);
  ProcessResult station = phone_station(dir, "S3", "1\n3\nstop\n");
  EXPECT_EQ(station.exit_code, 0) << station.output;
  EXPECT_EQ(server.leave(), 0) << read_file(server.output);
  EXPECT_NE(station.output.find("Pick the record to call"), std::string::npos) << station.output;
  std::vector<uint32_t> handed = handed_records(dir);
  ASSERT_EQ(handed.size(), 1u) << station.output;
  // The third line of the list is the record handed out.
  size_t third = station.output.find("  3 ", station.output.find("Pick the record to call"));
  ASSERT_NE(third, std::string::npos) << station.output;
  std::string line = station.output.substr(third, station.output.find('\n', third) - third);
  EXPECT_NE(line.find(std::to_string(handed[0])), std::string::npos) << line;
  EXPECT_NE(station.output.find("Record " + std::to_string(handed[0])), std::string::npos) << station.output;
}

// Way 3 without a dial script: the next record is answered at once with
// 255 (nothing dialed) and the station leaves. A station taking up its
// record again after a restart calls that record first; the report of
// that call, kept back for a next request that never goes, is posted
// before the leave.
TEST(TelephoneStation, ByTheDialScriptWithoutAScriptNothingIsHandedOutAndAKeptReportGoesBeforeTheLeave) {
  TempDir dir;
  demo_with_one_question(dir);
  Server server(dir);
  ASSERT_TRUE(server.wait_for("Job DEMO: served.")) << read_file(server.output);
  uint32_t killed_with = 0;
  {
    Background station(dir, "S3", "PHONE.CMD", "1\n");
    ASSERT_TRUE(station.wait_for("What happened")) << read_file(station.output);
    station.kill_now();
    std::vector<uint32_t> handed = handed_records(dir);
    ASSERT_EQ(handed.size(), 1u);
    killed_with = handed[0];
  }
  installation_number(dir, kSettingNextRecordWay.n, 3);
  ProcessResult fresh = phone_station(dir, "S4", "1\n");
  EXPECT_EQ(fresh.exit_code, 0) << fresh.output;
  EXPECT_EQ(fresh.output.find("What happened"), std::string::npos) << fresh.output;
  EXPECT_EQ(handed_records(dir).size(), 1u) << fresh.output;
  ProcessResult again = phone_station(dir, "S3", "16\n");
  EXPECT_EQ(again.exit_code, 0) << again.output;
  EXPECT_NE(again.output.find("taken up again"), std::string::npos) << again.output;
  EXPECT_EQ(count_of(again.output, "What happened"), 1u) << again.output;
  EXPECT_EQ(server.leave(), 0) << read_file(server.output);
  EXPECT_EQ(handed_records(dir).size(), 1u);
  EXPECT_EQ(lists_of(dir, {killed_with})[killed_with], kTaskNoAnswer);
  std::vector<TraEvent> events = journal_events(dir, 0);
  long filed = journal_place(events, kTaskNoAnswer, killed_with), left = last_leave_of(events, 3);
  EXPECT_GE(filed, 0);
  EXPECT_GT(left, filed);
}

// ---- Serving itself ----

// Local serving 1 with no server: the station joins, takes its records
// and files its calls itself. With a server there, the same setting sends
// every request to it (held still here, the join waits at the server).
TEST(TelephoneStation, LocalServingOneServesItselfOnlyWhenNoServerServesTheJob) {
  TempDir dir;
  demo_with_one_question(dir);
  installation_number(dir, kSettingLocalServing.n, 1);
  ProcessResult alone = phone_station(dir, "S3", "1\n16\n17\nstop\n");
  EXPECT_EQ(alone.exit_code, 0) << alone.output;
  std::vector<uint32_t> handed = handed_records(dir);
  ASSERT_EQ(handed.size(), 3u) << alone.output;
  std::map<uint32_t, int> lists = lists_of(dir, handed);
  EXPECT_EQ(lists[handed[0]], kTaskNoAnswer);
  EXPECT_EQ(lists[handed[1]], kTaskBusy);
  EXPECT_EQ(pending_of(dir, 3), 0u);

  Server server(dir);
  ASSERT_TRUE(server.wait_for("Job DEMO: served.")) << read_file(server.output);
  kill(server.pid, SIGSTOP);
  Background station(dir, "S4", "PHONE.CMD", "1\nstop\n");
  bool posted = waits_until([&] { return (pending_of(dir, 4) & bit(kTaskJoin)) != 0; });
  kill(server.pid, SIGCONT);
  EXPECT_TRUE(posted) << read_file(station.output);
  EXPECT_EQ(station.finish(), 0) << read_file(station.output);
  EXPECT_EQ(server.leave(), 0) << read_file(server.output);
  EXPECT_EQ(handed_records(dir).size(), 4u) << read_file(station.output);
}

// Local serving 2: the station hands out its own records and joins and
// leaves by itself, and posts its call outcomes to the server. With the
// server held still, the next record comes all the same while the report
// waits at the server; the server files it once it goes on. The station
// stops while the server is held still again: it leaves once the server
// has filed the record given back, and is entered as joined no more.
TEST(TelephoneStation, LocalServingTwoPostsOnlyTheCallOutcomesToTheServer) {
  TempDir dir;
  demo_with_one_question(dir);
  installation_number(dir, kSettingLocalServing.n, 2);
  Server server(dir);
  ASSERT_TRUE(server.wait_for("Job DEMO: served.")) << read_file(server.output);
  kill(server.pid, SIGSTOP);
  Background station(dir, "S3", "PHONE.CMD", "1\n16\n");
  bool second_call = wait_for_count(station, "What happened", 2) == 2;
  uint32_t pending = pending_of(dir, 3);
  kill(server.pid, SIGCONT);
  ASSERT_TRUE(second_call) << read_file(station.output);
  EXPECT_EQ(pending, bit(kTaskNoAnswer));
  ASSERT_TRUE(waits_until([&] { return pending_of(dir, 3) == 0; })) << read_file(server.output);
  EXPECT_EQ(comms_word(dir, kCommsStationTable, 3), 1);  // joined as interviewer 1

  kill(server.pid, SIGSTOP);
  station.say("stop\n");
  bool given_back = waits_until([&] { return (pending_of(dir, 3) & bit(kTaskAbandoned)) != 0; });
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  uint16_t joined_while_held = comms_word(dir, kCommsStationTable, 3);
  kill(server.pid, SIGCONT);
  EXPECT_TRUE(given_back) << read_file(station.output);
  EXPECT_EQ(joined_while_held, 1);
  EXPECT_EQ(station.finish(), 0) << read_file(station.output);
  EXPECT_EQ(comms_word(dir, kCommsStationTable, 3), 0);
  EXPECT_EQ(pending_of(dir, 3), 0u);
  EXPECT_EQ(server.leave(), 0) << read_file(server.output);
  std::vector<uint32_t> handed = handed_records(dir);
  ASSERT_EQ(handed.size(), 2u) << read_file(station.output);
  EXPECT_EQ(lists_of(dir, {handed[0]})[handed[0]], kTaskNoAnswer);
  expect_given_back(dir, handed);
}

// ---- Joins refused ----

// The station says why the server refused its join, and ends without a
// record: the job is not active, the interviewer is signed on at another
// station (named), the interviewer is not the user signed on here, or a
// reason the station does not know.
TEST(TelephoneStation, ARefusedJoinSaysWhyAndTakesNoRecord) {
  struct Case {
    const char* what;
    int reason;
    uint32_t other;
    const char* says;
  } cases[] = {
      {"not active", kJoinUnknownJob, 0, "The job DEMO is not one of the active jobs."},
      {"signed on elsewhere", kJoinOperatorInUse, 5, "You are signed on at station 5 already."},
      {"not signed on here", kJoinNotSignedOn, 0, "The server refused: the interviewer is not the user signed on here."},
      {"no reason", 0, 0, "The server refused to let this station join the job."},
      {"a reason unknown", 9, 0, "The server refused to let this station join the job."},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TempDir dir;
    demo_with_one_question(dir);
    // The server in a process of its own, there before the station starts.
    Signal ready;
    pid_t server = fork_station(9, [&] {
      JoinAnswering answering(dir);
      if (!answering.ok) return 90;
      ready.notify();
      return answering.refuse(3, k.reason, k.other) ? 0 : 91;
    });
    if (ready.wait() != '!') {
      ADD_FAILURE() << "the server did not start: " << station_exit_code(server);
      continue;
    }
    Background station(dir, "S3", "PHONE.CMD", "1\n\n");
    EXPECT_EQ(station_exit_code(server), 0) << read_file(station.output);
    EXPECT_EQ(station.finish(), 0) << read_file(station.output);
    std::string out = read_file(station.output);
    size_t said = out.find(k.says);
    EXPECT_NE(said, std::string::npos) << out;
    EXPECT_NE(out.find("Press a key to go on.", said), std::string::npos) << out;
    EXPECT_EQ(out.find("Choose the sub-sample"), std::string::npos) << out;
    EXPECT_EQ(comms_word(dir, kCommsStationTable, 3), 0);
    EXPECT_EQ(pending_of(dir, 3), 0u);
  }
}

// A second station where the same interviewer (here nobody signs on: the
// interviewer is 1) is refused by the server and named the first; the
// first goes on calling.
TEST(TelephoneStation, TheSameInterviewerAtASecondStationIsRefusedWithTheFirstOnesNumber) {
  TempDir dir;
  demo_with_one_question(dir);
  Server server(dir);
  ASSERT_TRUE(server.wait_for("Job DEMO: served.")) << read_file(server.output);
  Background first(dir, "S3", "PHONE.CMD", "1\n");
  ASSERT_TRUE(first.wait_for("What happened")) << read_file(first.output);
  ProcessResult second = phone_station(dir, "S4", "1\n\n");
  EXPECT_EQ(second.exit_code, 0) << second.output;
  EXPECT_NE(second.output.find("You are signed on at station 3 already."), std::string::npos) << second.output;
  EXPECT_EQ(second.output.find("What happened"), std::string::npos) << second.output;
  first.say("16\nstop\n");
  EXPECT_EQ(first.finish(), 0) << read_file(first.output);
  EXPECT_EQ(server.leave(), 0) << read_file(server.output);
  std::vector<uint32_t> handed = handed_records(dir);
  ASSERT_EQ(handed.size(), 2u);
  EXPECT_EQ(lists_of(dir, {handed[0]})[handed[0]], kTaskNoAnswer);
}

// ---- Test mode ----

// In test mode the station serves itself from the test data's sample,
// even while a server serves the job (held still here: nothing waits for
// it); the job's own sample and journal stay as they were.
TEST(TelephoneStation, InTestModeTheStationServesItselfFromTheTestSample) {
  TempDir dir;
  demo_with_one_question(dir);
  installation_text(dir, kSettingTestDataName.n, "DEMOTEST");
  std::filesystem::copy_file(dir / "DEMO.SMS", dir / "DEMOTEST.SMS");
  put_file(dir.path() + "TEST.CMD", "TESTMODE *\nENTRY INTERVIEW PHONE\n");
  Server server(dir);
  ASSERT_TRUE(server.wait_for("Job DEMO: served.")) << read_file(server.output);
  kill(server.pid, SIGSTOP);
  std::string job_sample = read_file(dir.path() + "DEMO.SMS");
  ProcessResult station = phone_station(dir, "S3", "1\n16\nstop\n", "TEST.CMD");
  bool untouched = read_file(dir.path() + "DEMO.SMS") == job_sample;
  kill(server.pid, SIGCONT);
  EXPECT_TRUE(untouched);
  EXPECT_EQ(station.exit_code, 0) << station.output;
  EXPECT_EQ(count_of(station.output, "What happened"), 2u) << station.output;
  EXPECT_EQ(pending_of(dir, 3), 0u);
  EXPECT_EQ(server.leave(), 0) << read_file(server.output);
  std::vector<uint32_t> handed = handed_in(dir, "DEMOTEST");
  ASSERT_EQ(handed.size(), 2u) << station.output;
  EXPECT_EQ(lists_in(dir, "DEMOTEST", handed)[handed[0]], kTaskNoAnswer);
  EXPECT_TRUE(handed_records(dir).empty());
}

// ---- Another record in place of the one in hand ----

// From the call screen the interviewer asks for another record by its
// number, or finds one by a search: once it is handed out, the record in
// hand is given back to the list it came from; a record the server cannot
// hand out leaves the one in hand on the screen. A station killed before
// its next request posts the giving back when it comes back, and takes up
// the record it was handed last.
TEST(TelephoneStation, AnotherRecordTakenFromTheCallScreenGivesTheOneInHandBack) {
  struct Case {
    const char* what;
    std::string ask;  // the call screen's lines that ask for record 18
  } cases[] = {
      {"by number", "Another record by number...\n18\n"},
      {"by a search", "Search\n{phone}\n0\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TempDir dir;
    demo_with_one_question(dir);
    const uint32_t wanted = 18;
    std::string ask = k.ask;
    if (size_t at = ask.find("{phone}"); at != std::string::npos) ask.replace(at, 7, telephone_of(dir, wanted));
    Server server(dir);
    ASSERT_TRUE(server.wait_for("Job DEMO: served.")) << read_file(server.output);
    ProcessResult station =
        phone_station(dir, "S3", "1\nAnother record by number...\n99999\n" + ask + "16\nstop\n");
    EXPECT_EQ(station.exit_code, 0) << station.output;
    EXPECT_NE(station.output.find("The server cannot hand out record 99999 now."), std::string::npos) << station.output;
    std::vector<uint32_t> handed = handed_records(dir);
    ASSERT_EQ(handed.size(), 3u) << station.output;
    EXPECT_EQ(handed[1], wanted);
    // The first record is shown again after the refusal, then record 18.
    size_t refused = station.output.find("cannot hand out");
    EXPECT_NE(station.output.find("Record " + std::to_string(handed[0]), refused), std::string::npos);
    EXPECT_EQ(server.leave(), 0) << read_file(server.output);
    std::map<uint32_t, int> lists = lists_of(dir, handed);
    EXPECT_EQ(lists[wanted], kTaskNoAnswer);
    EXPECT_NE(lists[handed[0]], kTaskNoAnswer);
    expect_given_back(dir, handed);
    // Each hand-out reported once (the first record, given back, may be
    // the next one handed out): 18 not answered, the others given back.
    std::vector<TraEvent> events = journal_events(dir, 0);
    auto reports = [&](uint32_t r) {
      std::vector<int> out;
      for (const TraEvent& e : events)
        if ((e.event_class == kTaskNoAnswer || e.event_class == kTaskAbandoned) && static_cast<uint32_t>(e.value[0]) == r)
          out.push_back(e.event_class + (e.subtype >= 100 ? 1000 : 0));
      return out;
    };
    for (uint32_t r : handed) {
      SCOPED_TRACE("record " + std::to_string(r));
      size_t times = static_cast<size_t>(std::count(handed.begin(), handed.end(), r));
      std::vector<int> expected(times, r == wanted ? kTaskNoAnswer : kTaskAbandoned);
      EXPECT_EQ(reports(r), expected);
    }
  }
}

TEST(TelephoneStation, AStationKilledAfterTakingAnotherRecordGivesTheFirstBackWhenItComesBack) {
  TempDir dir;
  demo_with_one_question(dir);
  const uint32_t wanted = 18;
  Server server(dir);
  ASSERT_TRUE(server.wait_for("Job DEMO: served.")) << read_file(server.output);
  uint32_t first = 0;
  {
    Background station(dir, "S3", "PHONE.CMD", "1\nAnother record by number...\n18\n");
    ASSERT_TRUE(station.wait_for("Record 18 ")) << read_file(station.output);
    ASSERT_EQ(wait_for_count(station, "What happened", 2), 2u) << read_file(station.output);
    station.kill_now();
    first = handed_records(dir).at(0);
  }
  ProcessResult again = phone_station(dir, "S3", "16\nstop\n");
  EXPECT_EQ(again.exit_code, 0) << again.output;
  EXPECT_NE(again.output.find("taken up again"), std::string::npos) << again.output;
  EXPECT_NE(again.output.find("Record 18 "), std::string::npos) << again.output;
  EXPECT_EQ(server.leave(), 0) << read_file(server.output);
  std::vector<uint32_t> handed = handed_records(dir);
  ASSERT_EQ(handed.size(), 3u) << again.output;
  EXPECT_EQ(handed[1], wanted);
  EXPECT_EQ(lists_of(dir, {wanted})[wanted], kTaskNoAnswer);
  EXPECT_NE(lists_of(dir, {first})[first], kTaskNoAnswer);
  expect_given_back(dir, handed);
}

}  // namespace
}  // namespace zq
