// A server started from a command file, as the program runs it, leaving:
// asked first when it is the last server and an interviewer has joined
// (the operator may stay), not asked with another server running or with
// nobody joined, and leaving on SIGTERM as an operator's leave does (its
// place in the station table given up, its leave in the journal).
#include <gtest/gtest.h>
#include <signal.h>

#include "tests/e2e/telephone_stations.h"

namespace zq {
namespace {

using namespace test;

constexpr const char* kAsk = "This is the last server";

// Waits (at most 30 s) until the process has ended; its exit code, or -1.
int ended(pid_t& pid) {
  for (int i = 0; i < 300; ++i) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      pid = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return -2;
}

// The server's leaves in the demo job's journal (class 31 with the
// server's station number).
size_t leaves_of(const TempDir& dir, int station) {
  size_t n = 0;
  for (const TraEvent& e : journal_events(dir, kTraLeave))
    if (e.value[0] == station) ++n;
  return n;
}

TEST(ServerLeave, TheLastServerAsksBeforeLeavingJoinedInterviewers) {
  TempDir dir;
  telephone_demo(dir, {q(1, "", "Colour"), c(1), c(2), c(3)});
  Server server(dir);
  ASSERT_TRUE(server.wait_for("Job DEMO: served.")) << read_file(server.output);
  Background station(dir, "S3", "PHONE.CMD", "1\n");
  ASSERT_TRUE(station.wait_for("What happened")) << read_file(station.output);
  server.say("leave\n");
  ASSERT_TRUE(server.wait_for(kAsk)) << read_file(server.output);
  server.say("No\n");
  // Still serving: the station's no answer is filed and its next record
  // comes.
  station.say("16\n");
  ASSERT_EQ(wait_for_count(station, "What happened", 2), 2u) << read_file(station.output)
                                                                       << read_file(server.output);
  EXPECT_EQ(comms_word(dir, kCommsStationTable, 9), kOccupantServer);
  server.say("leave\n");
  ASSERT_EQ(wait_for_count(server, kAsk, 2), 2u) << read_file(server.output);
  server.say("Yes\n");
  EXPECT_EQ(ended(server.pid), 0) << read_file(server.output);
  EXPECT_EQ(comms_word(dir, kCommsStationTable, 9), 0);
  EXPECT_EQ(leaves_of(dir, 9), 1u);
  station.kill_now();
}

TEST(ServerLeave, AServerLeavesWithoutAskingWhenAnotherServesOrNobodyJoined) {
  TempDir dir;
  telephone_demo(dir, {q(1, "", "Colour"), c(1), c(2), c(3)});
  {
    // Nobody joined.
    Server alone(dir);
    ASSERT_TRUE(alone.wait_for("Job DEMO: served.")) << read_file(alone.output);
    EXPECT_EQ(alone.leave(), 0) << read_file(alone.output);
    EXPECT_EQ(read_file(alone.output).find(kAsk), std::string::npos) << read_file(alone.output);
  }
  Server first(dir, "S9");
  ASSERT_TRUE(first.wait_for("Job DEMO: served.")) << read_file(first.output);
  Server second(dir, "S8");
  ASSERT_TRUE(second.wait_for("Job DEMO: served.")) << read_file(second.output);
  Background station(dir, "S3", "PHONE.CMD", "1\n");
  ASSERT_TRUE(station.wait_for("What happened")) << read_file(station.output);
  // Another server runs: the first leaves at once.
  first.say("leave\n");
  EXPECT_EQ(ended(first.pid), 0) << read_file(first.output);
  EXPECT_EQ(read_file(first.output).find(kAsk), std::string::npos) << read_file(first.output);
  EXPECT_EQ(comms_word(dir, kCommsStationTable, 9), 0);
  // The one left serves the station.
  station.say("16\n");
  EXPECT_EQ(wait_for_count(station, "What happened", 2), 2u) << read_file(station.output);
  station.say("stop\n");
  EXPECT_EQ(station.finish(), 0) << read_file(station.output);
  EXPECT_EQ(second.leave(), 0) << read_file(second.output);
}

// SIGTERM ends the server as a leave does, without asking even when it is
// the last server and an interviewer has joined: its place and its bits
// given up, its leave journalled; a server started after it serves the job.
TEST(ServerLeave, SigtermEndsTheServerAsItsOperatorsLeaveDoes) {
  TempDir dir;
  telephone_demo(dir, {q(1, "", "Colour"), c(1), c(2), c(3)});
  Server server(dir);
  ASSERT_TRUE(server.wait_for("Job DEMO: served.")) << read_file(server.output);
  Background station(dir, "S3", "PHONE.CMD", "1\n");
  ASSERT_TRUE(station.wait_for("What happened")) << read_file(station.output);
  ASSERT_EQ(comms_word(dir, kCommsStationTable, 9), kOccupantServer);
  kill(server.pid, SIGTERM);
  EXPECT_EQ(ended(server.pid), 0) << read_file(server.output);
  EXPECT_EQ(read_file(server.output).find(kAsk), std::string::npos) << read_file(server.output);
  EXPECT_EQ(comms_word(dir, kCommsStationTable, 9), 0);
  EXPECT_EQ(comms_long(dir, kCommsInService, 9), 0u);
  EXPECT_EQ(leaves_of(dir, 9), 1u);
  // Its claim of the job is gone: the next server serves the job, and the
  // station's next record comes from it.
  Server next(dir, "S8");
  ASSERT_TRUE(next.wait_for("Job DEMO: served.")) << read_file(next.output);
  station.say("16\n");
  EXPECT_EQ(wait_for_count(station, "What happened", 2), 2u) << read_file(station.output);
  station.say("stop\n");
  EXPECT_EQ(station.finish(), 0) << read_file(station.output);
  EXPECT_EQ(next.leave(), 0) << read_file(next.output);
}

}  // namespace
}  // namespace zq
