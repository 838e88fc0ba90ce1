// The supervisor's console between real stations on one copy of the demo:
// station 3 (an interviewer, entered in the station table as interviewing
// the demo job) and station 9 (a supervisor running SUPER) under tmux. The
// console marks its station in the station table while it runs; its
// station list shows station 3 and watches it on Enter; a second
// supervisor reaching station 3 through its own station list meanwhile is
// told that another supervisor watches it.
#include <gtest/gtest.h>

#include "tests/e2e/telephone_stations.h"
#include "tests/support/run_process.h"
#include "tests/support/telephone_demo.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux.h"

namespace zq {
namespace {

using test::TempDir;
using test::Tmux;

constexpr int kWatched = 3, kConsole = 9;
constexpr uint16_t kIris = 4;

std::string station(const TempDir& dir, int n) { return std::string(ZQ_BINARY) + " P " + dir.path() + " S" + std::to_string(n); }

// Station n's entry in the station table: its occupant and job slot.
void station_entry(const TempDir& dir, int n, uint16_t occupant, uint16_t slot) {
  test::reset_all_state();
  rt_config().config_dir = dir.path();
  job_state().data_path[4] = dir.path();
  SMSDesc q;
  ASSERT_EQ(comms_open(q, kCommsStations), 1);
  SMSRawLock(q, 0);
  ASSERT_TRUE(sms_raw_read(q, kCommsStationTable));
  le_put_u16(q.buffer(), 4 * static_cast<size_t>(n), occupant);
  le_put_u16(q.buffer(), 4 * static_cast<size_t>(n) + 2, slot);
  sms_raw_write(q, kCommsStationTable);
  SMSRawUnlock(q, 0);
  comms_close(q);
  test::reset_all_state();
}

TEST(SuperE2E, TheStationListWatchesAStationAndASecondSupervisorIsTurnedAway) {
  TempDir dir;
  dir.copy_from(std::string(ZQ_BUILD_DIR) + "/demo");
  ASSERT_NO_FATAL_FAILURE(station_entry(dir, kWatched, kIris, 1));
  Tmux watched(station(dir, kWatched));
  test::sign_on(watched, "Iris Interviewer", false);
  watched.wait_for("User Iris Interviewer");
  Tmux console(station(dir, kConsole));
  test::sign_on(console, "Sue Supervisor", true);
  console.wait_for("User Sue Supervisor");
  console.keys("i p");
  std::string shown = console.wait_for_all({"Quota cells of job DEMO", "L/H stations"});
  ASSERT_NE(shown.find("Quota cells of job DEMO"), std::string::npos) << shown;
  EXPECT_EQ(test::comms_word(dir, kCommsStationTable, kConsole), 0xFFFF);
  console.keys("l");
  std::string list = console.wait_for("  3 DEMO");
  ASSERT_NE(list.find("Iris Interviewe   3 DEMO     idle   0:00"), std::string::npos) << list;
  console.keys("Enter");
  std::string seen = console.wait_for("User Iris Interviewer");
  ASSERT_NE(seen.find("User Iris Interviewer"), std::string::npos) << seen;
  // A second supervisor, without a screen, chooses station 3 of its list.
  dir.write("S.CMD", "SUPER STATIONS\n");
  test::ProcessResult r =
      test::run_program(ZQ_BINARY, {"P", dir.path(), "S8", "MENU:S.CMD"}, "Alex Admin\nboss\nboss\n1\n0\n");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("Another supervisor is watching station 3."), std::string::npos) << r.output;
  // The first still watches; Escape ends watching, and the console ends.
  console.keys("Escape");
  console.wait_for("  3 DEMO");
  console.keys("Escape");
  console.wait_for("L/H stations");
  console.keys("e");
  console.wait_for("End the supervisor's console?");
  console.keys("Right Enter");
  console.wait_for("User Sue Supervisor");
  EXPECT_EQ(test::comms_word(dir, kCommsStationTable, kConsole), 0);
  // Now the second supervisor may watch station 3 (and prints its screen).
  r = test::run_program(ZQ_BINARY, {"P", dir.path(), "S8", "MENU:S.CMD"}, "Alex Admin\nboss\n1\n0\n");
  EXPECT_EQ(r.output.find("Another supervisor is watching"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("Screen of station 3:"), std::string::npos) << r.output;
}

// The operator filter of C offers nobody and the users of the register
// (F4); the user chosen gives the field her number.
TEST(SuperE2E, TheOperatorFilterOffersTheUsersOfTheRegister) {
  TempDir dir;
  dir.copy_from(std::string(ZQ_BUILD_DIR) + "/demo");
  Tmux console(station(dir, kConsole));
  test::sign_on(console, "Sue Supervisor", true);
  console.wait_for("User Sue Supervisor");
  console.keys("i p");
  console.wait_for("L/H stations");
  console.keys("c");
  console.wait_for("Action (1 set the time");
  console.keys("Tab Tab Tab F4");
  std::string users = console.wait_for_all({"Nobody (no operator)", "Iris Interviewer", "Sue Supervisor"});
  ASSERT_NE(users.find("Iris Interviewer"), std::string::npos) << users;
  console.keys("'Iris' Enter");
  std::string chosen = console.wait_gone("Search:");
  EXPECT_NE(chosen.find("Operators  " + std::to_string(kIris) + "_"), std::string::npos) << chosen;
  console.keys("Escape");
  console.wait_gone("Action (1 set the time");
  console.keys("e");
  console.wait_for("End the supervisor's console?");
  console.keys("Right Enter");
  console.wait_for("User Sue Supervisor");
}

}  // namespace
}  // namespace zq
