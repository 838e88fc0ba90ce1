// Dialing from the demo menu under tmux at 80 x 25, against the simulated
// modem on a pseudo-terminal. The installation's administrator sets station
// 3's dial setting (the demo's dial script) and dialing mode through
// Station, Control menus; a supervisor serves the job at station 9; the
// interviewer at station 3 (started with COM1 = the modem's device) is
// handed records on the call screen. The modem's transcript shows what the
// station sent at each step.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

#include "tests/support/piped_entry.h"
#include "tests/support/sim_modem.h"
#include "tests/support/telephone_demo.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux.h"
#include "tests/support/tmux_screens.h"

namespace zq {
namespace {

using test::TempDir;
using test::SimModem;
using test::Tmux;
using test::settled;

// The two results of the dialer an interviewer may choose on the call
// screen, as an installation adds them to the demo's outcome entries: dial
// again, and hang up and clear the dialer.
void add_dialer_entries(const std::string& dir) {
  std::string iws = test::read_file(dir + "DEFAULT.IWS");
  size_t at = iws.find("Outcome after contact/");
  ASSERT_NE(at, std::string::npos);
  iws.insert(at, "02 Dial again\n87 Hang up and clear the dialer\n");
  test::put_file(dir + "DEFAULT.IWS", iws);
}

// A copy of the demo whose sample calls all day, with a questionnaire of
// one question.
void telephone_demo(TempDir& dir) {
  ASSERT_NO_FATAL_FAILURE(test::all_day_demo(dir));
  add_dialer_entries(dir.path());
}

// One choice of Station, Control menus: the choice found by its text in
// the menu's pick list, its value typed over the one shown; the Station
// menu is then closed again.
void control_choice(Tmux& t, const std::string& choice, const std::string& value) {
  t.keys("n c");
  t.wait_for("Control menu STATION");
  t.keys("'" + choice + "' Enter");
  t.wait_for("Enter new value");
  t.keys("'" + value + "' Enter");
  t.wait_for("The settings are changed.");
  t.keys("Enter");
  t.wait_for("Control menus");
  t.keys("Escape");
  t.wait_gone("Control menus");
}

// Station 3's dial setting and dialing mode, set through Station, Control
// menus by the installation's administrator at that station.
void set_dialing(const std::string& dir, const std::string& dial, int mode) {
  Tmux admin(std::string(ZQ_BINARY) + " P " + dir + " S3");
  test::sign_on(admin, "Alex Admin", true);
  admin.wait_for("User Alex Admin");
  control_choice(admin, "Dial setting", dial);
  control_choice(admin, "Dialing mode", std::to_string(mode));
  admin.keys("u");  // Quit
  admin.wait_for("EXITED 0");
}

// A supervisor serving the job at station 9.
void serve(Tmux& server) {
  test::sign_on(server, "Sue Supervisor", true);
  server.wait_for("User Sue Supervisor");
  server.keys("i s");
  server.wait_for("Job DEMO: served.");
}

// The stations of a dialing run: a copy of the demo (with a file of the
// test's own beside it, if any) whose station 3 dials as told, the modem
// answering by its scenario, the job served at station 9 and the
// interviewer's station 3 started on the modem's device. Parted in the
// reverse order: the interviewer, the server, the modem, the copy.
struct DialingStations {
  TempDir dir;
  std::unique_ptr<SimModem> modem;
  std::unique_ptr<Tmux> server, interviewer;

  void start(const std::string& dial, int mode, const std::string& scenario, const std::string& file = "",
             const std::string& text = "") {
    ASSERT_NO_FATAL_FAILURE(telephone_demo(dir));
    if (!file.empty()) test::put_file(dir.path() + file, text);
    set_dialing(dir.path(), dial, mode);
    modem = std::make_unique<SimModem>(scenario);
    ASSERT_FALSE(modem->device().empty());
    server = std::make_unique<Tmux>(std::string(ZQ_BINARY) + " P " + dir.path() + " S9");
    serve(*server);
    interviewer = std::make_unique<Tmux>(std::string(ZQ_BINARY) + " P " + dir.path() + " S3 COM1=" + modem->device());
  }
};

// The interviewer at station 3 joins the job: the call screen of the
// first record handed out.
std::string first_call(Tmux& interviewer) {
  test::sign_on(interviewer, "Iris Interviewer", false);
  interviewer.wait_for("User Iris Interviewer");
  interviewer.keys("i l");
  interviewer.wait_for("Choose the sub-sample");
  interviewer.keys("Enter");
  return test::settled(interviewer, {"Record ", "Telephone ", "No answer", "Dial again"});
}

std::string record_of(const std::string& screen) {
  size_t at = screen.find("Record ");
  return at == std::string::npos ? "" : screen.substr(at, screen.find(' ', at + 7) - at);
}

std::string telephone_of(const std::string& screen) {
  size_t at = screen.find("Telephone ");
  if (at == std::string::npos) return {};
  std::string digits;
  for (size_t i = at + 10; i < screen.size() && screen[i] != '\n' && screen.compare(i, 2, "  ") != 0; ++i)
    if (std::isdigit(static_cast<unsigned char>(screen[i]))) digits += screen[i];
  return digits;
}

// The keys that choose the call screen's line at index (from 0).
std::string entry_keys(int index) {
  std::string keys = "Home";
  for (int i = 0; i < index; ++i) keys += " Down";
  return keys + " Enter";
}

// Today's voice file of station 3.
std::string vox_name() {
  time_t now = time(nullptr);
  tm t{};
  localtime_r(&now, &t);
  char name[32];
  std::snprintf(name, sizeof name, "%02d-%02d-%02d.3", t.tm_year % 100, t.tm_mon + 1, t.tm_mday);
  return name;
}

// Automatic dialing: each record is dialed as it comes onto the call
// screen, each call hung up, and the line closed when the interviewer
// leaves.
TEST(DialingTmux, AStationDialsHangsUpAndClosesTheLine) {
  DialingStations s;
  ASSERT_NO_FATAL_FAILURE(s.start("1,96%DEMO.DIA", 2, "dial * connect 100\n"));
  SimModem& modem = *s.modem;
  Tmux& server = *s.server;
  Tmux& interviewer = *s.interviewer;
  std::string call = first_call(interviewer);
  std::string first = telephone_of(call);
  ASSERT_FALSE(first.empty()) << call;
  // Dial again (the eleventh entry): hung up and dialed once more, and the
  // screen shown again dials nothing more.
  std::string again = "ATZ\\rATE1\\rATDT" + first + "\\r+++ATH0\\rATDT" + first + "\\r";
  interviewer.keys(entry_keys(10));
  EXPECT_EQ(modem.sent_ending(again), again) << modem.transcript();
  settled(interviewer, {record_of(call) + " ", "Telephone ", "No answer", "Dial again"});
  // No answer (the sixth entry): hung up, and the next record dialed.
  interviewer.keys(entry_keys(5));
  interviewer.wait_gone(record_of(call));
  std::string next = settled(interviewer, {"Record ", "Telephone ", "No answer", "Dial again"});
  std::string second = telephone_of(next);
  interviewer.keys("End Enter");
  std::string menu = interviewer.wait_gone("Record ");
  EXPECT_NE(menu.find("User Iris Interviewer"), std::string::npos) << menu;
  server.wait_gone("Iris Interviewer");
  modem.stop();
  // Set up once, the first number twice, hung up, the second number, hung
  // up, and the line closed at leave.
  std::string want = again + "+++ATH0\\rATDT" + second + "\\r+++ATH0\\rATH0\\rATZ\\r";
  EXPECT_EQ(modem.sent(), want) << modem.transcript();
}

// Dialing on the dial key (Alt I): the record comes onto the call screen
// undialed; the key dials it; "Dial again" hangs up and dials once more;
// "Hang up and clear the dialer" hangs up and closes the line, and the
// screen stays, so the key dials again (the line opened afresh); "No
// answer" hangs up and the next record waits for the key.
TEST(DialingTmux, TheDialKeyDialsAndTheDialersEntriesHangUp) {
  DialingStations s;
  ASSERT_NO_FATAL_FAILURE(s.start("1,96%DEMO.DIA", 1, "dial * connect 100\n"));
  SimModem& modem = *s.modem;
  Tmux& server = *s.server;
  Tmux& interviewer = *s.interviewer;
  std::string call = first_call(interviewer);
  std::string number = telephone_of(call), record = record_of(call);
  ASSERT_FALSE(number.empty()) << call;
  EXPECT_EQ(modem.sent(), "") << modem.transcript();
  std::string dial = "ATDT" + number + "\\r", hangup = "+++ATH0\\r", logoff = "ATH0\\rATZ\\r";
  std::string setup = "ATZ\\rATE1\\r";
  struct Step {
    std::string keys;
    std::string sent;  // everything sent so far
  };
  const Step steps[] = {
      {"M-i", setup + dial},
      // The eleventh entry, Dial again.
      {entry_keys(10), setup + dial + hangup + dial},
      // The twelfth, Hang up and clear the dialer.
      {entry_keys(11), setup + dial + hangup + dial + hangup + logoff},
      {"M-i", setup + dial + hangup + dial + hangup + logoff + setup + dial},
  };
  for (const Step& step : steps) {
    interviewer.keys(step.keys);
    EXPECT_EQ(modem.sent_ending(step.sent), step.sent) << step.keys << "\n" << modem.transcript();
    std::string screen = settled(interviewer, {record, "Telephone ", "No answer", "Dial again"});
    EXPECT_NE(screen.find(record + " "), std::string::npos) << step.keys << "\n" << screen;
  }
  std::string so_far = steps[3].sent;
  interviewer.keys(entry_keys(5));
  interviewer.wait_gone(record);
  settled(interviewer, {"Record ", "Telephone ", "No answer", "Dial again"});
  EXPECT_EQ(modem.sent_ending(so_far + hangup), so_far + hangup) << modem.transcript();
  interviewer.keys("End Enter");
  std::string menu = interviewer.wait_gone("Record ");
  EXPECT_NE(menu.find("User Iris Interviewer"), std::string::npos) << menu;
  server.wait_gone("Iris Interviewer");
  modem.stop();
  EXPECT_EQ(modem.sent(), so_far + hangup + logoff) << modem.transcript();
}

// Escape while the number is being dialed at once gives the call up: the
// record goes back, the station leaves the job, and the line is hung up and
// closed; the modem never answered.
TEST(DialingTmux, EscapeWhileDialingGivesTheCallUp) {
  DialingStations s;
  ASSERT_NO_FATAL_FAILURE(s.start("1,96%DEMO.DIA", 2, "dial * no-answer 60000\n"));
  SimModem& modem = *s.modem;
  Tmux& server = *s.server;
  Tmux& interviewer = *s.interviewer;
  test::sign_on(interviewer, "Iris Interviewer", false);
  interviewer.wait_for("User Iris Interviewer");
  interviewer.keys("i l");
  interviewer.wait_for("Choose the sub-sample");
  interviewer.keys("Enter");
  std::string sent = modem.sent_holding("ATDT");
  sent = modem.sent_ending("\\r");
  ASSERT_NE(sent.find("ATDT"), std::string::npos) << modem.transcript();
  interviewer.keys("Escape");
  std::string menu = interviewer.wait_for("User Iris Interviewer");
  EXPECT_EQ(menu.find("Record "), std::string::npos) << menu;
  server.wait_gone("Iris Interviewer");
  modem.stop();
  EXPECT_EQ(modem.sent().substr(sent.size()), "+++ATH0\\rATH0\\rATZ\\r") << modem.transcript();
}

// A dial script with voice messages: numbers are dialed with a trailing
// ";" (the modem stays in commands), a message is recorded from the line
// and played back to it.
constexpr const char* kVoiceScript =
    "[SETUP]\n"
    "EXPECT(3,1,\"ATZ\\r\",OK)\n"
    "EXPECT(2,0,\"ATE1\\r\",OK)\n"
    "[DIAL]\n"
    "DIAL(\"ATDT\",\";\\r\")\n"
    "WAITFOR(OK,30,1,\"Dialed.\",1)\n"
    "[HANGUP]\n"
    "EXPECT(2,0,\"ATH0\\r\",OK)\n"
    "[LOGOFF]\n"
    "EXPECT(2,0,\"ATH0\\r\",OK)\n"
    "[RECORD]\n"
    "EXPECT(1,0,\"AT+VRX\\r\",CONNECT)\n"
    "RECORD(AUTO,\"Recording the message.\")\n"
    "[PLAY]\n"
    "EXPECT(1,0,\"AT+VTX\\r\",CONNECT)\n"
    "PLAY(AUTO)\n"
    "SEND(\"^P^C\")\n";

// The voice entries of the call screen (the ':' way of dialing): "Record a
// voice message" (85) records what the line says into the day's voice file
// and the screen then offers "Play the voice message" (91), which plays it
// back to the line; the record stays on the screen throughout.
TEST(DialingTmux, TheVoiceEntriesRecordAndPlayAMessage) {
  DialingStations s;
  ASSERT_NO_FATAL_FAILURE(s.start("1,96:VOICE.DIA", 1, "dial * connect 100\nsound hello from the line\n", "VOICE.DIA", kVoiceScript));
  TempDir& dir = s.dir;
  SimModem& modem = *s.modem;
  Tmux& server = *s.server;
  Tmux& interviewer = *s.interviewer;
  std::string call = first_call(interviewer);
  std::string number = telephone_of(call), record = record_of(call);
  ASSERT_FALSE(number.empty()) << call;
  EXPECT_NE(call.find("Record a voice message"), std::string::npos) << call;
  EXPECT_EQ(call.find("Play the voice message"), std::string::npos) << call;
  std::string dialed = "ATZ\\rATE1\\rATDT" + number + ";\\r";
  interviewer.keys("M-i");
  EXPECT_EQ(modem.sent_ending(dialed), dialed) << modem.transcript();
  // The thirteenth entry records what the line says, until it is silent.
  interviewer.keys(entry_keys(12));
  std::string recording = dialed + "AT+VRX\\r";
  EXPECT_EQ(modem.sent_ending(recording), recording) << modem.transcript();
  std::string again = settled(interviewer, {record + " ", "Play the voice message"});
  std::string voice = test::read_file(dir.path() + "DEMO.VOX/" + vox_name());
  ASSERT_EQ(voice.size(), 2048u) << again;
  EXPECT_EQ(voice.compare(0, 8, "JOB:DEMO"), 0);
  // The line feed that ends the modem's CONNECT line comes first.
  EXPECT_EQ(voice.compare(1024, 20, "\nhello from the line"), 0);
  // The fourteenth plays it back: the recorded block, then DLE ETX.
  interviewer.keys(entry_keys(13));
  std::string played = modem.sent_ending("\\x10\\x03");
  std::string block = "AT+VTX\\r\\nhello from the line";
  for (int i = 20; i < 1024; ++i) block += "\\x00";
  EXPECT_EQ(played, recording + block + "\\x10\\x03") << modem.transcript();
  settled(interviewer, {record + " ", "Play the voice message"});
  interviewer.keys("End Enter");
  interviewer.wait_gone("Record ");
  server.wait_gone("Iris Interviewer");
  modem.stop();
  EXPECT_EQ(modem.sent(), played + "ATH0\\rATH0\\r") << modem.transcript();
}

}  // namespace
}  // namespace zq
