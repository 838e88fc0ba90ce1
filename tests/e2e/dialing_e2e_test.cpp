// Dialing from the demo menu under tmux at 80 x 25, against the simulated
// modem on a pseudo-terminal: station 3's settings dial through the demo's
// dial script at once (dialing mode 2); a supervisor serves
// the job at station 9; the interviewer at station 3 (started with COM1 =
// the modem's device) is handed a record, which the demo's dial script
// dials at once; "No answer" hangs up and the next record is dialed;
// "Stop" leaves the job and closes the line. The modem's transcript shows
// each step.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

#include "comms/schedule/vsm.h"
#include "tests/support/piped_entry.h"
#include "tests/support/sim_modem.h"
#include "tests/support/telephone_demo.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux.h"
#include "tests/support/tmux_screens.h"
#include "tests/support/vq_writer.h"

namespace zq {
namespace {

using test::TempDir;
using test::Tmux;

// Station 3's settings file: the dial setting and the dialing mode (what
// Station, Control menus sets).
std::string station_settings(const std::string& dial, int mode) {
  std::string f(128 * 321, '\0');
  std::memcpy(f.data(), "\xFFZQC", 4);
  f[9] = 4;
  f[11] = 1;
  f[128 * 10] = 3;  // a text
  std::memcpy(f.data() + 128 * 10 + 2, dial.data(), dial.size());
  f[128 * 106] = 2;  // a number
  f[128 * 106 + 2] = static_cast<char>(mode);
  return f;
}

std::string telephone_of(const std::string& screen) {
  size_t at = screen.find("Telephone ");
  if (at == std::string::npos) return {};
  std::string digits;
  for (size_t i = at + 10; i < screen.size() && screen[i] != '\n' && screen.compare(i, 2, "  ") != 0; ++i)
    if (std::isdigit(static_cast<unsigned char>(screen[i]))) digits += screen[i];
  return digits;
}

TEST(DialingTmux, AStationDialsHangsUpAndClosesTheLine) {
  TempDir dir;
  dir.copy_from(std::string(ZQ_BUILD_DIR) + "/demo");
  using namespace test;
  put_file(dir.path() + "DEMO.VQ", vq_from_lines({q(1, "", "Colour"), c(1), c(2), c(3)}).bytes());
  VsmSpec spec;
  ASSERT_EQ(vsm_from_text(test::kAllDaySchedule, spec), "");
  put_file(dir.path() + "DEMO.VSM", vsm_bytes(spec));
  SimModem modem("dial * connect 100\n");
  ASSERT_FALSE(modem.device().empty());
  std::string station = std::string(ZQ_BINARY) + " P " + dir.path() + " S3 COM1=" + modem.device();
  put_file(dir.path() + "ZQ3.SRF", station_settings("1,96%DEMO.DIA", 2));

  Tmux server(std::string(ZQ_BINARY) + " P " + dir.path() + " S9");
  test::sign_on(server, "Sue Supervisor", true);
  server.wait_for("User Sue Supervisor");
  server.keys("i s");
  server.wait_for("Job DEMO: served.");

  Tmux interviewer(station);
  test::sign_on(interviewer, "Iris Interviewer", false);
  interviewer.wait_for("User Iris Interviewer");
  interviewer.keys("i l");
  interviewer.wait_for("Choose the sub-sample");
  interviewer.keys("Enter");
  std::string call = settled(interviewer, {"Record ", "Telephone ", "No answer", "Stop"});
  std::string first = telephone_of(call);
  ASSERT_FALSE(first.empty()) << call;
  // No answer (the sixth entry): hung up, and the next record dialed.
  size_t at = call.find("Record ");
  std::string first_record = call.substr(at, call.find(' ', at + 7) - at);
  interviewer.keys("Down Down Down Down Down Enter");
  std::string next = interviewer.wait_gone(first_record);
  next = settled(interviewer, {"Record ", "Telephone ", "No answer", "Stop"});
  std::string second = telephone_of(next);
  interviewer.keys("End Enter");
  std::string menu = interviewer.wait_gone("Record ");
  EXPECT_NE(menu.find("User Iris Interviewer"), std::string::npos) << menu;
  server.wait_gone("Iris Interviewer");
  modem.stop();
  std::string sent = modem.sent();
  // Set up once, the first number, hung up, the second number, hung up,
  // and the line closed at leave.
  std::string want = "ATZ\\rATE1\\rATDT" + first + "\\r+++ATH0\\rATDT" + second + "\\r+++ATH0\\rATH0\\rATZ\\r";
  EXPECT_EQ(sent, want) << modem.transcript();
}

}  // namespace
}  // namespace zq
