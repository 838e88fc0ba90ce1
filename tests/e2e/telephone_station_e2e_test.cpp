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

// None of the records is still marked as handed out.
void expect_given_back_here(const TempDir& dir, const std::vector<uint32_t>& records) {
  reset_all_state();
  rt_config().config_dir = dir.path();
  job_state().data_path[4] = dir.path();
  SMSDesc d;
  ASSERT_EQ(SMSOpen(d, "DEMO", false), 1);
  for (uint32_t r : records) {
    EXPECT_TRUE(SMSGetRec(d, r)) << "record " << r;
    EXPECT_EQ(rec_u16(d, kRecFlags) & kRecHandedOut, 0) << "record " << r;
  }
  SMSClose(d);
  reset_all_state();
}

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
// waits at the server; the server files it once it goes on.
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
  station.say("stop\n");
  EXPECT_EQ(station.finish(), 0) << read_file(station.output);
  EXPECT_EQ(server.leave(), 0) << read_file(server.output);
  std::vector<uint32_t> handed = handed_records(dir);
  ASSERT_EQ(handed.size(), 2u) << read_file(station.output);
  EXPECT_EQ(lists_of(dir, {handed[0]})[handed[0]], kTaskNoAnswer);
  expect_given_back_here(dir, handed);
}

}  // namespace
}  // namespace zq
