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
#include "runtime/core/errors.h"
#include "runtime/core/rtconfig.h"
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
  explicit Server(const TempDir& dir) : Background(dir, "S9", "SERVER.CMD") {}
};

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

std::vector<uint32_t> handed_records(const TempDir& dir) {
  std::vector<uint32_t> out;
  TraFile f;
  test::reset_all_state();
  rt_config().config_dir = dir.path();
  job_state().data_path[4] = dir.path();
  tra_attach(f, "DEMO");
  uint32_t next = tra_next_record(f);
  for (uint32_t r = 2; r < next; ++r) {
    TraEvent e;
    if (tra_read(f, r, e) && e.event_class == kTraHandOver) out.push_back(static_cast<uint32_t>(e.value[0]));
  }
  tra_close(f);
  test::reset_all_state();
  return out;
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
