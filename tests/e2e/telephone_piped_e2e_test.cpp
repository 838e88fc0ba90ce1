// Telephone interviewing without a terminal: a server and a telephone
// station started from command files on a copy of the demo installation,
// the clock standing on a Monday morning. The station joins, chooses its
// sub-sample, interviews its first record, reports no answer, busy, a soft
// and a hard appointment and a refusal for the next ones, and stops at the
// last; the server files each where it belongs, and leaves when its input
// says so.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "app/install.h"
#include "comms/server/server_internal.h"
#include "runtime/core/bytes.h"
#include "runtime/core/errors.h"
#include "runtime/core/rtconfig.h"
#include "runtime/strings/taglist.h"
#include "sample/comms/commsfile.h"
#include "sample/files/smsfile.h"
#include "sample/files/subsample.h"
#include "sample/lists/skiplist.h"
#include "shell/core/jobs.h"
#include "shell/core/program.h"
#include "shell/journal/journal.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/piped_entry.h"
#include "tests/support/reset_all.h"
#include "tests/support/vq_writer.h"

namespace zq {
namespace {

using test::TempDir;

// The program in this (forked) process, as main runs it, on a clock that
// stands at Monday 15 July 2024 10:00.
int run_program_here(const std::string& dir, const std::string& station, const std::string& command_file) {
  setenv("TZ", "UTC0", 1);
  tzset();
  unsetenv("ZQ");
  test::FixedClock clock(test::local_seconds(2024, 7, 15, 10, 0));
  program_install();
  std::vector<std::string> words = {dir + "zq", "P", dir, station, "MENU:" + command_file};
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  try {
    program_main(static_cast<int>(words.size()), argv.data());
  } catch (const RunTimeError& e) {
    std::printf("run-time error %d: %s\n", e.number, e.message.c_str());
    return 3;
  }
  return 0;
}

// A station started in the background (a server, or a telephone station),
// its input kept open: what it prints goes to a file.
struct Background {
  pid_t pid = -1;
  int input = -1;
  std::string output;

  Background(const TempDir& dir, const std::string& station, const std::string& command_file, const std::string& first_input = "")
      : output(dir.path() + station + ".out") {
    int in[2];
    if (pipe(in) != 0) return;
    std::fflush(nullptr);
    pid = fork();
    if (pid == 0) {
      dup2(in[0], 0);
      int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(out, 1);
      dup2(out, 2);
      close(in[0]);
      close(in[1]);
      _exit(run_program_here(dir.path(), station, command_file));
    }
    close(in[0]);
    input = in[1];
    if (!first_input.empty()) (void)!write(input, first_input.data(), first_input.size());
  }
  bool wait_for(const std::string& text) {
    for (int i = 0; i < 300; ++i) {
      if (test::read_file(output).find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  int leave() {
    (void)!write(input, "leave\n", 6);
    close(input);
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  void say(const std::string& text) { (void)!write(input, text.data(), text.size()); }
  // The input ends; the exit code once the process ended.
  int finish() {
    close(input);
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  void kill_now() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    close(input);
    waitpid(pid, nullptr, 0);
    pid = -1;
  }
  // A test that stopped half-way leaves no process behind.
  ~Background() { kill_now(); }
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;
};

struct Server : Background {
  explicit Server(const TempDir& dir, const std::string& station = "S9") : Background(dir, station, "SERVER.CMD") {}
};

size_t count_of(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Word 0 of station n's entry in a record of ZQ$COMMS.SYS.
uint16_t comms_word(const TempDir& dir, uint32_t record, int n) {
  std::string bytes = test::read_file(dir.path() + "ZQ$COMMS.SYS");
  size_t at = static_cast<size_t>(record - 1) * 2048 + 4 * static_cast<size_t>(n);
  return at + 2 <= bytes.size() ? le_u16(bytes.data(), at) : 0xFFFF;
}

// The list each sample record of the demo job is in now.
std::map<uint32_t, int> lists_of(const TempDir& dir, std::vector<uint32_t> records) {
  test::reset_all_state();
  rt_config().config_dir = dir.path();
  job_state().data_path[4] = dir.path();
  std::map<uint32_t, int> out;
  SMSDesc d;
  if (SMSOpen(d, "DEMO", false) != 1) return out;
  for (uint32_t r : records)
    if (SMSGetRec(d, r)) out[r] = static_cast<unsigned char>(d.rec[kRecList]);
  SMSClose(d);
  test::reset_all_state();
  return out;
}

// The demo job's journal events of a class.
std::vector<TraEvent> journal_events(const TempDir& dir, int event_class) {
  std::vector<TraEvent> out;
  TraFile f;
  test::reset_all_state();
  rt_config().config_dir = dir.path();
  job_state().data_path[4] = dir.path();
  tra_attach(f, "DEMO");
  uint32_t next = tra_next_record(f);
  for (uint32_t r = 2; r < next; ++r) {
    TraEvent e;
    if (tra_read(f, r, e) && e.event_class == event_class) out.push_back(e);
  }
  tra_close(f);
  test::reset_all_state();
  return out;
}

std::vector<uint32_t> handed_records(const TempDir& dir) {
  std::vector<uint32_t> out;
  for (const TraEvent& e : journal_events(dir, kTraHandOver)) out.push_back(static_cast<uint32_t>(e.value[0]));
  return out;
}

// Item n of a sample record's PARM_ section.
std::string parm_item_of(const TempDir& dir, uint32_t record, uint16_t item) {
  test::reset_all_state();
  rt_config().config_dir = dir.path();
  job_state().data_path[4] = dir.path();
  std::string parm;
  SMSDesc d;
  if (SMSOpen(d, "DEMO", false) == 1 && SMSGetRec(d, record)) SMSFileRec(d, kSecParm, parm);
  SMSClose(d);
  test::reset_all_state();
  return vec_take(taglist_get(item, vec_copy(parm)));
}

TEST(TelephonePiped, AStationCallsInterviewsAndReportsThroughTheServer) {
  TempDir dir;
  dir.copy_demo();
  using namespace test;
  put_file(dir.path() + "DEMO.VQ", vq_from_lines({q(1, "", "Colour"), c(1), c(2), c(3), q(2, "U", "Name")}).bytes());
  put_file(dir.path() + "SERVER.CMD", "SERVER\n");
  put_file(dir.path() + "PHONE.CMD", "ENTRY INTERVIEW PHONE\n");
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
}

// The interviewer ends an interview with an end code and says on the call
// screen what became of the call: a refusal files the record as refused,
// and the record keeps the question the interview ended at. Leaving that
// screen goes back to the question, and the interview goes on to its end.
// Every call leaves one call record in the journal, with its record, case
// and outcome, and the timed codes count the calls and their outcomes.
TEST(TelephonePiped, AnEndCodeTakesTheOutcomeChosenOnTheCallScreen) {
  TempDir dir;
  dir.copy_demo();
  using namespace test;
  put_file(dir.path() + "DEMO.VQ", vq_from_lines({q(1, "", "Colour"), c(1), c(2), c(3), q(2, "U", "Name")}).bytes());
  put_file(dir.path() + "SERVER.CMD", "SERVER\n");
  put_file(dir.path() + "PHONE.CMD", "ENTRY INTERVIEW PHONE\n");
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
  const int outcomes[] = {24, 19, 27};
  for (size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(static_cast<uint32_t>(calls[i].value[0]), handed[i]) << "call " << i;
    EXPECT_EQ(calls[i].value[2] & 0xFFFF, outcomes[i]) << "call " << i;
    EXPECT_EQ(calls[i].station, 3);
  }
  EXPECT_EQ(calls[0].value[1], 1);
  EXPECT_EQ(calls[1].value[1], 2);
  EXPECT_EQ(calls[2].value[1], 0);  // given back without an interview
  // The station's counts (record station + 2 of ZQ$STATS.SYS): the demo's
  // definitions 3 "Calls", 4 "Interviews" (3/19) and 6 "Refusals" (3/8, 3/24).
  std::string stats = read_file(dir.path() + "ZQ$STATS.SYS");
  ASSERT_GE(stats.size(), 5u * 320u);
  auto count = [&](int d) { return le_u32(stats.data(), 4 * 320 + 8 * static_cast<size_t>(d) + 4); };
  EXPECT_EQ(count(3), 3u);
  EXPECT_EQ(count(4), 1u);
  EXPECT_EQ(count(6), 1u);
}

// Two servers serve one ZQ$COMMS.SYS, and one of them is killed while a
// station works on a record it handed out: the server that is left clears
// the dead one's entries (its presence lock is free) and goes on serving the
// station, which reports its calls and leaves as if nothing had happened.
TEST(TelephonePiped, TheServerLeftClearsAKilledOneAndServesItsStations) {
  TempDir dir;
  dir.copy_demo();
  using namespace test;
  put_file(dir.path() + "DEMO.VQ", vq_from_lines({q(1, "", "Colour"), c(1), c(2), c(3)}).bytes());
  put_file(dir.path() + "SERVER.CMD", "SERVER\n");
  put_file(dir.path() + "PHONE.CMD", "ENTRY INTERVIEW PHONE\n");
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
  for (int i = 0; i < 300 && count_of(read_file(station.output), "What happened") < 3; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_EQ(count_of(read_file(station.output), "What happened"), 3) << read_file(station.output);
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
TEST(TelephonePiped, AStationKilledAtTheCallScreenTakesItsRecordUpAgain) {
  TempDir dir;
  dir.copy_demo();
  using namespace test;
  put_file(dir.path() + "DEMO.VQ", vq_from_lines({q(1, "", "Colour"), c(1), c(2), c(3)}).bytes());
  put_file(dir.path() + "SERVER.CMD", "SERVER\n");
  put_file(dir.path() + "PHONE.CMD", "ENTRY INTERVIEW PHONE\n");
  Server server(dir);
  ASSERT_TRUE(server.wait_for("Job DEMO: served.")) << read_file(server.output);
  {
    Background station(dir, "S3", "PHONE.CMD", "1\n");
    ASSERT_TRUE(station.wait_for("What happened")) << read_file(station.output);
    station.kill_now();
  }
  std::vector<uint32_t> handed = handed_records(dir);
  ASSERT_EQ(handed.size(), 1u) << read_file(server.output);
  std::string record_line = "Record " + std::to_string(handed[0]);
  ProcessResult again = run_in_child([&] { return run_program_here(dir.path(), "S3", "PHONE.CMD"); }, "\nstop\n");
  EXPECT_EQ(again.exit_code, 0) << again.output;
  EXPECT_NE(again.output.find("taken up again"), std::string::npos) << again.output;
  EXPECT_NE(again.output.find(record_line), std::string::npos) << again.output;
  EXPECT_EQ(server.leave(), 0) << read_file(server.output);
  EXPECT_EQ(handed_records(dir).size(), 1u) << again.output << read_file(server.output);
  test::reset_all_state();
  rt_config().config_dir = dir.path();
  job_state().data_path[4] = dir.path();
  SMSDesc d;
  ASSERT_EQ(SMSOpen(d, "DEMO", false), 1);
  ASSERT_TRUE(SMSGetRec(d, handed[0]));
  EXPECT_EQ(rec_u16(d, kRecFlags) & kRecHandedOut, 0);
  SMSClose(d);
  test::reset_all_state();
}

}  // namespace
}  // namespace zq
