// A researcher's and an interviewer's first day, under tmux at 80 x 25, on
// the demo installation with its users: the researcher signs on (choosing
// a personal code), makes the job PARK, writes the worked example of
// docs/questionnaire.md as its specification with one fault in it, sees
// the fault on the screen with its line and mends it, and compiles; then an
// interviewer signs on, chooses the job and interviews three cases (a jump
// on a code to the end, a back-up, a numeric answer that refuses a
// letter), each said to be stored, and replays one.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "shell/core/setting_names.h"
#include "tests/e2e/telephone_stations.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux.h"

namespace zq {
namespace {

using test::TempDir;
using test::Tmux;

// The lines of the fenced block after the guide's example mark.
std::string guide_example() {
  std::string guide = test::read_file(std::string(ZQ_SOURCE_DIR) + "/docs/questionnaire.md");
  size_t mark = guide.find("<!-- example: PARK.SPC -->");
  size_t start = mark == std::string::npos ? mark : guide.find("```\n", mark);
  size_t end = start == std::string::npos ? start : guide.find("\n```", start + 4);
  return end == std::string::npos ? std::string() : guide.substr(start + 4, end - start - 4 + 1);
}

struct Day {
  TempDir dir;
  std::unique_ptr<Tmux> t;
  std::string screen;
  Day() { dir.copy_from(std::string(ZQ_BUILD_DIR) + "/demo"); }
  void start() { t = std::make_unique<Tmux>(std::string(ZQ_BINARY) + " P " + dir.path()); }
  // Keys, then the screen once it shows every one of the texts.
  // Esc alone, then the screen once the text is gone (a key sent right
  // after Esc would reach the program as an Alt key).
  void escape_from(const std::string& text) {
    t->keys("Escape");
    screen = t->wait_gone(text);
    ASSERT_EQ(screen.find(text), std::string::npos) << "Escape -> " << text << " gone\n" << screen;
  }
  // The administrator's first sign-on, which chooses a personal code.
  void administrator_signs_on() {
    ASSERT_NO_FATAL_FAILURE(see("", {"Alex Admin"}));
    ASSERT_NO_FATAL_FAILURE(see("Enter", {"Choose your personal code"}));
    t->keys("day1 Enter");
    t->keys("day1 Enter");
    ASSERT_NO_FATAL_FAILURE(see("", {"User Alex Admin"}));
  }
  void see(const std::string& keys, const std::vector<std::string>& texts) {
    if (!keys.empty()) t->keys(keys);
    screen = t->wait_for_all(texts);
    for (const std::string& text : texts) ASSERT_NE(screen.find(text), std::string::npos) << keys << " -> " << text << "\n" << screen;
  }
};

TEST(FirstDayE2E, AResearcherWritesAndCompilesAnInterviewerInterviews) {
  Day d;
  std::string example = guide_example();
  ASSERT_FALSE(example.empty());
  std::string faulty = example;
  size_t poor = faulty.find("C  3                 Poor\n");
  ASSERT_NE(poor, std::string::npos);
  faulty.insert(poor + 25, ";Z");
  // The researcher: the administrator, whose first sign-on chooses a code.
  d.start();
  ASSERT_NO_FATAL_FAILURE(d.administrator_signs_on());
  // Job, Choose a job, Ins: the new job PARK.
  ASSERT_NO_FATAL_FAILURE(d.see("j c", {"Ins add a job"}));
  ASSERT_NO_FATAL_FAILURE(d.see("IC", {"Job name"}));
  d.t->keys("BSpace BSpace BSpace BSpace");
  ASSERT_NO_FATAL_FAILURE(d.see("PARK Enter", {"New job PARK"}));
  d.t->keys("Park Tab");
  d.t->keys("'The park survey'");
  ASSERT_NO_FATAL_FAILURE(d.see("F10", {"Table specification", "PARK", "No table specification"}));
  ASSERT_NO_FATAL_FAILURE(d.escape_from("Table specification"));
  // The specification written as a text editor would, with a fault: the
  // check shows the message, the line and where it is.
  d.dir.write("PARK.SPC", faulty);
  ASSERT_NO_FATAL_FAILURE(d.see("q c", {"\"Z\" is not an attribute letter (code 3)", "   C  3                 Poor;Z",
                                        "in PARK.SPC, line 27", "Go on", "Stop"}));
  ASSERT_NO_FATAL_FAILURE(d.see("Escape", {"Errors in the specification: 1. It is not compiled."}));
  d.dir.write("PARK.SPC", example);
  ASSERT_NO_FATAL_FAILURE(d.see("Enter", {"User Alex Admin"}));
  ASSERT_NO_FATAL_FAILURE(d.escape_from("Print the questionnaire"));
  ASSERT_NO_FATAL_FAILURE(d.see("q c", {"The questionnaire of job PARK is compiled. Questions: 12."}));
  d.t->keys("Enter");
  d.t.reset();

  // The interviewer: no code; the job chosen, then Interview.
  d.start();
  ASSERT_NO_FATAL_FAILURE(d.see("", {"Ian Interviewer"}));
  ASSERT_NO_FATAL_FAILURE(d.see("Down Enter", {"User Ian Interviewer"}));
  ASSERT_NO_FATAL_FAILURE(d.see("j c", {"PARK     Park"}));
  ASSERT_NO_FATAL_FAILURE(d.see("Down Enter", {"Table specification", "PARK", "No table specification"}));
  ASSERT_NO_FATAL_FAILURE(d.escape_from("Table specification"));
  ASSERT_NO_FATAL_FAILURE(d.see("i i", {"Case number (empty to stop)"}));
  // Case 1: not been to the park jumps to the end.
  ASSERT_NO_FATAL_FAILURE(d.see("1 Enter", {"Interview: case 1", "Have you been to the city park this year?",
                                            "[F1] help  [F2] keys  [PgUp] back"}));
  ASSERT_NO_FATAL_FAILURE(d.see("2 Enter", {"That is all: thank you for your time.", "Case 1 is stored (complete)."}));
  // Case 2: a letter refused in the numeric question, a back-up, the rest.
  ASSERT_NO_FATAL_FAILURE(d.see("2 Enter", {"Interview: case 2"}));
  ASSERT_NO_FATAL_FAILURE(d.see("1 Enter", {"Why did you come?"}));
  ASSERT_NO_FATAL_FAILURE(d.see("'1 3' Enter", {"How many times have you come this year?"}));
  ASSERT_NO_FATAL_FAILURE(d.see("x", {"That does not fit the answer field."}));
  ASSERT_NO_FATAL_FAILURE(d.see("12 Enter", {"On which day did you last come?"}));
  ASSERT_NO_FATAL_FAILURE(d.see("PPage", {"How many times have you come this year?", "Kept answer: 12"}));
  ASSERT_NO_FATAL_FAILURE(d.see("14 Enter", {"On which day did you last come?"}));
  ASSERT_NO_FATAL_FAILURE(d.see("15/07/2024 Enter", {"What did you like most about the park?"}));
  ASSERT_NO_FATAL_FAILURE(d.see("'The trees' Enter", {"How good is the park, all in all?"}));
  // Good jumps over question 7 to the children.
  ASSERT_NO_FATAL_FAILURE(d.see("1 Enter", {"Did children come with you?"}));
  EXPECT_EQ(d.screen.find("What should the city improve first?"), std::string::npos) << d.screen;
  ASSERT_NO_FATAL_FAILURE(d.see("2 Enter", {"How old is a child who came with you?"}));
  ASSERT_NO_FATAL_FAILURE(d.see("1 Enter", {"Did another child come with you?"}));
  ASSERT_NO_FATAL_FAILURE(d.see("2 Enter", {"Case 2 is stored (complete)."}));
  // Case 3: the key list names the keys; not been to the park.
  ASSERT_NO_FATAL_FAILURE(d.see("3 Enter", {"Interview: case 3"}));
  ASSERT_NO_FATAL_FAILURE(d.see("F2", {"PgUp      Back one question", "F5        Jump to a question"}));
  ASSERT_NO_FATAL_FAILURE(d.escape_from("Back one question"));
  ASSERT_NO_FATAL_FAILURE(d.see("2 Enter", {"Case 3 is stored (complete)."}));
  // An empty case number ends the interviewing. The replay of chosen
  // questions (all of them) names the case it is on.
  ASSERT_NO_FATAL_FAILURE(d.see("Enter", {"User Ian Interviewer"}));
  ASSERT_NO_FATAL_FAILURE(d.escape_from("Replay the stored cases"));
  ASSERT_NO_FATAL_FAILURE(d.see("i r", {"Listed cases"}));
  ASSERT_NO_FATAL_FAILURE(d.see("Right Enter", {"Questions the replay checks"}));
  ASSERT_NO_FATAL_FAILURE(d.see("Escape", {"Replay of case 1", "Kept answer: 2", "[F1] help  [F2] keys"}));
  EXPECT_EQ(d.screen.find("[PgUp] back"), std::string::npos) << d.screen;
}

// The administrator's first day: a new user with a personal code and a
// group marked by Space, saved; a job setting typed out of its range and
// refused with the range; F12 bound to the screen dump in the key map (the
// line typed in KEYS's editor, compiled and loaded) and working at once;
// then the new user signs on with the code, gets only what the group
// grants, and times an interview with the stopwatch.
TEST(FirstDayE2E, AnAdministratorAddsAUserSetsTheJobAndBindsAKey) {
  Day d;
  // Interviews timed with the stopwatch (timing mode 4), for the new
  // user's interview at the end.
  test::installation_number(d.dir, kSettingTimingMode.n, 4);
  d.start();
  ASSERT_NO_FATAL_FAILURE(d.administrator_signs_on());
  // Station, Users and rights: Ins adds Nora New, who stands chosen.
  ASSERT_NO_FATAL_FAILURE(d.see("n u", {"Ins adds", "Sue Supervisor"}));
  ASSERT_NO_FATAL_FAILURE(d.see("IC", {"New user"}));
  ASSERT_NO_FATAL_FAILURE(d.see("'Nora New' Enter", {"Nora New                         00005"}));
  ASSERT_NO_FATAL_FAILURE(d.see("Enter", {"Name          Nora New", "Personal code none"}));
  ASSERT_NO_FATAL_FAILURE(d.see("Down Enter", {"New personal code"}));
  ASSERT_NO_FATAL_FAILURE(d.see("nora7 Enter", {"Type the same personal code again"}));
  ASSERT_NO_FATAL_FAILURE(d.see("nora7 Enter", {"Personal code set"}));
  ASSERT_NO_FATAL_FAILURE(d.see("Down Down Enter", {"The groups of Nora New", "[ ] Interviewers"}));
  ASSERT_NO_FATAL_FAILURE(d.see("Down Space", {"[x] Interviewers"}));
  // Kept: the user's menu stands over the list of users again.
  ASSERT_NO_FATAL_FAILURE(d.see("Down Down Enter", {"Groups        Interviewers", "Alex Admin"}));
  EXPECT_EQ(d.screen.find("The groups of Nora New"), std::string::npos) << d.screen;
  ASSERT_NO_FATAL_FAILURE(d.escape_from("Personal code set"));
  ASSERT_NO_FATAL_FAILURE(d.see("", {"Nora New                         00005 Interviewers"}));
  ASSERT_NO_FATAL_FAILURE(d.see("Escape", {"save the changes?"}));
  ASSERT_NO_FATAL_FAILURE(d.see("Enter", {"User Alex Admin"}));
  ASSERT_NO_FATAL_FAILURE(d.escape_from("Users and rights"));
  // Job, Job configuration, Flags: a fallback percentage of 150 is refused.
  ASSERT_NO_FATAL_FAILURE(d.see("j j", {"The sample settings of DEMO"}));
  ASSERT_NO_FATAL_FAILURE(d.see("Enter", {"Fallback percentage (0 to 100)"}));
  d.t->keys("Tab Tab Tab Tab Tab Tab Tab Tab Tab");
  ASSERT_NO_FATAL_FAILURE(d.see("150 Tab", {"150 is not taken here: type a whole number", "from 0 to 100."}));
  ASSERT_NO_FATAL_FAILURE(d.escape_from("150 is not taken here"));
  ASSERT_NO_FATAL_FAILURE(d.escape_from("Fallback percentage"));
  ASSERT_NO_FATAL_FAILURE(d.escape_from("Job configuration"));
  // Station, Key maps, Edit: F12 gives the screen dump everywhere.
  ASSERT_NO_FATAL_FAILURE(d.see("n k", {"Key map  DEFAULT"}));
  ASSERT_NO_FATAL_FAILURE(d.see("Tab Tab Enter", {"DEFAULT.KBD", "* Every screen"}));
  d.t->keys("C-Home Down Down Down Down Down Down Down Home");
  d.t->keys("-l '[F12]         [K_SCREEN_DUMP]'");
  ASSERT_NO_FATAL_FAILURE(d.see("Enter", {"[F12]         [K_SCREEN_DUMP]"}));
  ASSERT_NO_FATAL_FAILURE(d.see("F10", {"Leave DEFAULT.KBD?"}));
  // F10 leaves the editor, which writes the file back; Compile, then Load.
  ASSERT_NO_FATAL_FAILURE(d.see("Enter", {"Key map  DEFAULT", "Compile"}));
  EXPECT_NE(test::read_file(d.dir / "DEFAULT.KBD").find("* Every screen\n[F12]         [K_SCREEN_DUMP]\n"),
            std::string::npos);
  ASSERT_NO_FATAL_FAILURE(d.see("Tab Enter", {"The key map is compiled"}));
  ASSERT_NO_FATAL_FAILURE(d.see("Enter", {"Key map  DEFAULT", "Compile"}));
  ASSERT_NO_FATAL_FAILURE(d.see("Tab Tab Tab Enter", {"The key map DEFAULT is loaded"}));
  // The key line names F12 for the screen dump at once.
  ASSERT_NO_FATAL_FAILURE(d.see("Enter", {"[F12] screen dump", "Users and rights"}));
  ASSERT_NO_FATAL_FAILURE(d.escape_from("Users and rights"));
  ASSERT_NO_FATAL_FAILURE(d.see("F12", {"The screen is written at the end of", "ZQ1.SDP"}));
  // The demo's questionnaire compiled for the interview at the end.
  ASSERT_NO_FATAL_FAILURE(d.see("Enter q c", {"The questionnaire of job DEMO is compiled."}));
  d.t->keys("Enter");
  d.t.reset();

  // Nora signs on with her code: an interviewer, who may not change users.
  d.start();
  ASSERT_NO_FATAL_FAILURE(d.see("", {"Nora New"}));
  ASSERT_NO_FATAL_FAILURE(d.see("Down Down Down Enter", {"personal code"}));
  ASSERT_NO_FATAL_FAILURE(d.see("nora7 Enter", {"User Nora New"}));
  ASSERT_NO_FATAL_FAILURE(d.see("n u", {"it runs the module BINDERY, which your groups do not grant."}));
  EXPECT_EQ(d.screen.find("Ins adds"), std::string::npos) << d.screen;
  // An interview by case number: Alt T starts the stopwatch, and read two
  // seconds later it has run them.
  ASSERT_NO_FATAL_FAILURE(d.see("Enter", {"User Nora New"}));
  ASSERT_NO_FATAL_FAILURE(d.escape_from("Users and rights"));
  ASSERT_NO_FATAL_FAILURE(d.see("i i", {"Case number (empty to stop)"}));
  ASSERT_NO_FATAL_FAILURE(d.see("1 Enter", {"Interview: case 1"}));
  ASSERT_NO_FATAL_FAILURE(d.see("M-t", {"The stopwatch stands.", "Start it?"}));
  ASSERT_NO_FATAL_FAILURE(d.escape_from("Start it?"));
  ASSERT_NO_FATAL_FAILURE(d.see("M-t", {"Start it?"}));
  d.t->keys("Enter");
  std::this_thread::sleep_for(std::chrono::milliseconds(2300));
  ASSERT_NO_FATAL_FAILURE(d.see("M-t", {"The stopwatch has run 00:00:0", "Stop it?"}));
  EXPECT_EQ(d.screen.find("has run 00:00:00"), std::string::npos) << d.screen;
  EXPECT_EQ(d.screen.find("has run 00:00:01"), std::string::npos) << d.screen;
}

}  // namespace
}  // namespace zq
