// Telephone interviewing from the demo menu under tmux at 80 x 25, as a
// supervisor and an interviewer would: the supervisor signs on at station
// 9 and starts Interview, Server; the interviewer signs on at station 3,
// chooses Interview, Telephone and a sub-sample, and is handed a record on
// the call screen (golden: tests/e2e/screens/call_screen.screen,
// ZQ_GOLDEN_UPDATE=1 writes it afresh). The interviewer reports no
// answer, is handed the next record, and stops; the server's screen shows
// the station while it is joined, and the record is filed under no answer.
// The demo's schedule is replaced by one that calls all day every day, so
// that a number may be called whenever the test runs.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tests/support/piped_entry.h"
#include "tests/support/telephone_demo.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux.h"
#include "tests/support/tmux_screens.h"

namespace zq {
namespace {

using test::TempDir;
using test::Tmux;

// The clocks of a screen shown as '#', for they show the time the test ran.
std::string without_clocks(const std::string& screen) {
  static const std::regex clock("[0-9]{2}:[0-9]{2}:[0-9]{2}( [0-9]{2}/[0-9]{2}/[0-9]{2})?");
  std::string out;
  auto from = screen.cbegin();
  for (std::sregex_iterator it(screen.begin(), screen.end(), clock), end; it != end; ++it) {
    out.append(from, (*it)[0].first);
    out.append(static_cast<size_t>(it->length()), '#');
    from = (*it)[0].second;
  }
  out.append(from, screen.cend());
  return out;
}

TEST(TelephoneTmux, ASupervisorServesAndAnInterviewerCallsFromTheMenu) {
  TempDir dir;
  ASSERT_NO_FATAL_FAILURE(test::all_day_demo(dir));
  Tmux server(std::string(ZQ_BINARY) + " P " + dir.path() + " S9");
  test::sign_on(server, "Sue Supervisor", true);
  server.wait_for("User Sue Supervisor");
  server.keys("i s");
  std::string up = server.wait_for("Job DEMO: served.");
  ASSERT_NE(up.find("Job DEMO: served."), std::string::npos) << up;

  Tmux station(std::string(ZQ_BINARY) + " P " + dir.path() + " S3");
  test::sign_on(station, "Iris Interviewer", false);
  station.wait_for("User Iris Interviewer");
  station.keys("i l");
  std::string choice = station.wait_for("Choose the sub-sample");
  ASSERT_NE(choice.find("North"), std::string::npos) << choice;
  station.keys("Enter");
  std::string call = settled(station, {"Record ", "Telephone ", "No answer", "Stop"});
  test::expect_golden("call_screen", without_clocks(call));
  std::string serving = server.wait_for("Iris Interviewer");
  EXPECT_NE(serving.find("  3 Iris Interviewer DEMO"), std::string::npos) << serving;

  // No answer (the sixth entry), then the next record, and Stop.
  size_t first = call.find("Record ");
  std::string first_record = call.substr(first, call.find(' ', first + 7) - first);
  station.keys("Down Down Down Down Down Enter");
  std::string next = station.wait_gone(first_record);
  EXPECT_NE(next.find("Record "), std::string::npos) << next;
  station.keys("End Enter");
  std::string menu = station.wait_gone("Record ");
  EXPECT_NE(menu.find("User Iris Interviewer"), std::string::npos) << menu;
  std::string left = server.wait_gone("Iris Interviewer");
  EXPECT_EQ(left.find("Iris Interviewer"), std::string::npos) << left;
}

}  // namespace
}  // namespace zq
