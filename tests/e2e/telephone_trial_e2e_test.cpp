// Telephone interviewing from the demo menu under tmux at 80 x 25 with a
// server and two telephone stations, as a supervisor and two interviewers
// would: the supervisor signs on at station 9 and starts Interview,
// Server; Iris signs on at station 3 and Ian at station 4 (the S start-up
// keyword), each chooses Interview, Telephone and a sub-sample and is
// handed records on the call screen. Between them they report no answer,
// busy, a soft and a hard appointment, an interview to its end and a
// refusal, and stop; the sample's dump shows each record in the list of
// its outcome, and the records given back at the stops where they were.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "tests/e2e/telephone_stations.h"
#include "tests/support/sms_dump.h"
#include "tests/support/telephone_demo.h"
#include "tests/support/tmux_screens.h"

namespace zq {
namespace {

using namespace test;

// The record number the call screen shows (0: none).
uint32_t record_on(const std::string& screen) {
  size_t at = screen.find("Record ");
  return at == std::string::npos ? 0 : static_cast<uint32_t>(std::strtoul(screen.c_str() + at + 7, nullptr, 10));
}

std::string call_screen(Tmux& t) { return settled(t, {"Record ", "Telephone ", "No answer", "Stop"}); }

// The call screen's entry n lines below the first chosen.
void choose(Tmux& t, int below) {
  std::string keys;
  for (int i = 0; i < below; ++i) keys += "Down ";
  t.keys(keys + "Enter");
}

// An appointment made on the call screen: when, and whether it is hard.
// Enter goes from field to field and then takes the dialog.
void appointment(Tmux& t, const std::string& when, bool hard) {
  choose(t, 9);
  t.wait_for("Call again at");
  t.keys(when + " Enter");
  if (hard) t.keys("H");
  for (int i = 0; i < 4; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    if (t.capture().find("Call again at") == std::string::npos) return;
    t.keys("Enter");
  }
}

// The next record once the one on the screen is gone: its number.
uint32_t next_record(Tmux& t, uint32_t was) {
  t.wait_gone("Record " + std::to_string(was) + " ");
  return record_on(call_screen(t));
}

TEST(TelephoneTrial, AServerAndTwoStationsFileEveryOutcomeInItsList) {
  TempDir dir;
  ASSERT_NO_FATAL_FAILURE(all_day_demo(dir));
  std::vector<uint32_t> all;
  for (uint32_t r = 10; r < 400; ++r) all.push_back(r);
  std::map<uint32_t, int> before = lists_of(dir, all);
  std::string zq = std::string(ZQ_BINARY) + " P " + dir.path();
  Tmux server(zq + " S9");
  sign_on(server, "Sue Supervisor", true);
  server.wait_for("User Sue Supervisor");
  server.keys("i s");
  ASSERT_NE(server.wait_for("Job DEMO: served.").find("Job DEMO: served."), std::string::npos);

  Tmux iris(zq + " S3");
  sign_on(iris, "Iris Interviewer", false);
  iris.wait_for("User Iris Interviewer");
  iris.keys("i l");
  iris.wait_for("Choose the sub-sample");
  iris.keys("Enter");
  uint32_t no_answer = record_on(call_screen(iris));
  ASSERT_GE(no_answer, 10u);

  Tmux ian(zq + " S4");
  sign_on(ian, "Ian Interviewer", false);
  ian.wait_for("User Ian Interviewer");
  ian.keys("i l");
  std::string choice = ian.wait_for("Choose the sub-sample");
  EXPECT_NE(choice.find("South"), std::string::npos) << choice;
  ian.keys("Down Enter");
  uint32_t soft = record_on(call_screen(ian));
  ASSERT_GE(soft, 10u);
  std::string serving = server.wait_for_all({"Iris Interviewer", "Ian Interviewer"});
  EXPECT_NE(serving.find("  3 Iris Interviewer DEMO"), std::string::npos) << serving;
  EXPECT_NE(serving.find("  4 Ian Interviewer  DEMO"), std::string::npos) << serving;

  choose(iris, 5);  // no answer
  uint32_t busy = next_record(iris, no_answer);
  // A soft appointment in half an hour.
  appointment(ian, "+30", false);
  uint32_t hard = next_record(ian, soft);
  choose(iris, 6);  // busy
  uint32_t complete = next_record(iris, busy);
  appointment(ian, "+60", true);
  uint32_t refused = next_record(ian, hard);
  // Interviewed to its end.
  choose(iris, 4);
  std::string question = iris.wait_for("Colour");
  iris.keys("1 Enter");
  uint32_t iris_last = next_record(iris, complete);
  choose(ian, 7);  // refused
  uint32_t ian_last = next_record(ian, refused);
  for (Tmux* t : {&iris, &ian}) {
    t->keys("End Enter");
    t->wait_gone("Record ");
  }
  server.wait_gone("Iris Interviewer");
  server.wait_gone("Ian Interviewer");

  // Each record's place in the sample's dump: its outcome's list, and for
  // the two given back at the stops the list they were in before; the
  // lists of every sub-sample with their members (golden:
  // tests/e2e/screens/telephone_trial_dump.screen).
  std::string dump = sms_dump(dir.path() + "DEMO.SMS");
  EXPECT_EQ(sms_check(dir.path() + "DEMO.SMS"), std::vector<std::string>{});
  struct Place {
    const char* outcome;
    uint32_t record;
    int list;  // -1: given back
  } places[] = {{"no answer", no_answer, 16}, {"busy", busy, 17},         {"soft appointment", soft, 22},
                {"hard appointment", hard, 23}, {"complete", complete, 19}, {"refused", refused, 8},
                {"given back by Iris", iris_last, -1}, {"given back by Ian", ian_last, -1}};
  std::string golden;
  for (const Place& p : places) {
    SCOPED_TRACE(p.outcome);
    std::string line = "record " + std::to_string(p.record) + ": list ";
    size_t at = dump.find("\n" + line);
    ASSERT_NE(at, std::string::npos) << dump;
    int list = std::atoi(dump.c_str() + at + 1 + line.size());
    if (p.list >= 0) {
      EXPECT_EQ(list, p.list);
    } else {
      EXPECT_EQ(list, before[p.record]);
    }
    std::string text = dump.substr(at + 1, dump.find('\n', at + 1) - at - 1);
    size_t flags = text.find(" flags ");
    ASSERT_NE(flags, std::string::npos) << text;
    EXPECT_EQ(std::strtoul(text.c_str() + flags + 7, nullptr, 16) & kRecHandedOut, 0u) << text;
    golden += std::string(p.outcome) + ": record " + std::to_string(p.record) + " in list " + std::to_string(list) + "\n";
  }
  std::istringstream lines(dump);
  for (std::string l; std::getline(lines, l);)
    if (l.rfind("sub-sample ", 0) == 0 || l.rfind("  list ", 0) == 0) golden += l + "\n";
  expect_golden("telephone_trial_dump", golden);
}

}  // namespace
}  // namespace zq
