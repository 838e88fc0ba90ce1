// The overlay numbers the interview computes itself, each as a row of
// questions answered by script with the clock standing still (Monday 15 July
// 2024, 14:20:33): the summary, counts and totals, the station memory, the
// free-day search, the call outcome, the quota-full test, the search in an
// overlay questionnaire's value and the repeatable random number.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "interview/engine/computed.h"
#include "interview/engine/driver.h"
#include "shell/core/jobs.h"
#include "interview/engine/walker.h"
#include "interview/engine/load.h"
#include "interview/overlay/overlay.h"
#include "interview/overlay/overlay_state.h"
#include "shell/panels/panel_calls.h"
#include "tests/interview/engine_fixture.h"

namespace zq::test {
namespace {

// An action line whose field 4 holds a letter.
std::string a4(int number, char letter) { return spec_fields('A', {std::to_string(number), "", "", std::string(1, letter)}); }

class OverlayValues : public EngineJob {
 protected:
  void SetUp() override {
    EngineJob::SetUp();
    computed_hooks().overlay_field = overlay_field;
    overlay_reset();
  }
  void TearDown() override {
    overlay_reset();
    EngineJob::TearDown();
  }
  // Open questions 1 .. n, each either answered (no action) or computed.
  std::vector<std::string> open_questions(const std::vector<std::string>& actions) {
    std::vector<std::string> lines;
    for (size_t i = 0; i < actions.size(); ++i) {
      lines.push_back(q(static_cast<int>(i) + 1, "U"));
      if (!actions[i].empty()) lines.push_back(actions[i]);
    }
    return lines;
  }
};

TEST_F(OverlayValues, EachNumberGivesItsValue) {
  struct Row {
    const char* name;
    std::string action;
    const char* stored;
  } rows[] = {
      // The clock stands still and no key is read by a script.
      {"the summary", a(0), "0A15/07/24A0A,"},
      {"the summary with running totals", a(43), "0A15/07/24A0A,"},
      {"keys read", a(1), "0"},
      {"keys read with the total", a(44), "0"},
      {"elapsed seconds", a(2), "0"},
      {"elapsed seconds with the total", a(45), "0"},
      {"the call outcome kept", a(28, 5, 3), "5"},
      {"the sample record outside telephone interviewing", a(31), "0"},
      {"the quota test without a full cell", a4(20, 'Q'), "1"},
      {"a full cell", a(56), "0"},
      {"the status line", a(35, 2, 0, "text"), " "},
      {"a number not in the table", a(18), ","},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ScriptRun out = run(open_questions({"", r.action}), {"x"});
    ASSERT_TRUE(out.loaded);
    EXPECT_EQ(out.answers[2], r.stored);
  }
}

TEST_F(OverlayValues, TheStationMemoryKeepsItsItems) {
  // 2 puts question 1's answer as item 2; 3 reads it back; 4 asks for item
  // 4, which is not there (said, the memory grows); 5 the first item.
  ScriptRun out = run(open_questions({"", a(58, 2, 0, "^1"), a(33, 2), a(33, 4), a(3)}), {"kept"});
  EXPECT_EQ(joined(answers_of(out, 5)), "kept , kept 0 0");
  EXPECT_EQ(overlay_state().memory, ",kept,,");
  int said = 0;
  for (int m : out.messages) said += m == kPanelOverlayMemoryShort.msg;
  EXPECT_EQ(said, 1);
  // The memory outlives the interview: the next one reads it.
  ScriptRun next = run(open_questions({a(33, 2)}), {});
  EXPECT_EQ(next.answers[1], "kept");
}

TEST_F(OverlayValues, TheFreeDaySearchFindsGapsFromTheEnd) {
  // From today (15 July) to question 1's date (1 August): busy from 16 to
  // 20 July and from 25 to 30 July. Free runs from the end: 31 July - 1
  // August (2 days), 21 - 24 July (4), 15 July (1).
  std::vector<std::string> lines = open_questions({"", "", a(22, 1), a(23, 2), a(24, 3), a(24, 3), a(25, 1), a(25, 1)});
  ScriptRun out = run(lines, {"01/08/24", "16/07/24,20/07/24,25/07/24,30/07/24"});
  ASSERT_TRUE(out.ended);
  EXPECT_EQ(out.answers[3], ",");
  EXPECT_EQ(out.answers[4], ",");
  EXPECT_EQ(out.answers[5], "21/07/24,4");  // the first gap of three days or more
  EXPECT_EQ(out.answers[6], ",");           // there is no second one
  EXPECT_EQ(out.answers[7], "31/07/24,2");  // number 25 counts its own calls
  EXPECT_EQ(out.answers[8], "21/07/24,4");
}

TEST_F(OverlayValues, TheBaseDateMovesByTheArgumentText) {
  // The search starts 3 days after question 1's date and ends at question
  // 2's date moved the same way: 4 + 3 .. 10 + 3 July, nothing busy.
  std::vector<std::string> lines = open_questions({"", "", a(22, 2, 1, "X3"), a(24, 1)});
  ScriptRun out = run(lines, {"04/07/24", "10/07/24"});
  EXPECT_EQ(out.answers[4], "07/07/24,7");
}

TEST_F(OverlayValues, TheWeekdayDatesNeverGiveToday) {
  struct Row {
    int which;
    const char* text;
  } rows[] = {{-1, "15/07/24"}, {1, "22/07/24"}, {2, "16/07/24"}, {0, "21/07/24"}, {6, "20/07/24"}, {7, ""}, {-2, ""}};
  load({q(1, "U")});
  for (const Row& r : rows) EXPECT_EQ(time_part(r.which), r.text) << r.which;
}

TEST_F(OverlayValues, TheSearchReadsTheLastOverlaysValue) {
  overlay_state().last_value = ";1=2;2=14;12=7";
  ScriptRun out = run(open_questions({a(49, 0, 0, ";2="), a(49, 0, 0, "2="), a(49, 0, 0, ";9=")}), {});
  EXPECT_EQ(joined(answers_of(out, 3)), "14 7 0");
}

TEST_F(OverlayValues, TheRandomNumberRepeatsForTheSameAnswers) {
  // Question 2 draws from 0 .. 99 seeded by question 1's answer.
  std::vector<std::string> lines = open_questions({"", a(29, 99, 1)});
  std::string first = run(lines, {"7"}).answers[2];
  EXPECT_EQ(run(lines, {"7"}).answers[2], first);
  int n = std::stoi(first);
  EXPECT_GE(n, 0);
  EXPECT_LE(n, 99);
  bool differs = false;
  for (const char* other : {"8", "9", "10", "11"}) differs = differs || run(lines, {other}).answers[2] != first;
  EXPECT_TRUE(differs);
}

// Number 35 gives one blank and shows its text, expanded, in the status
// window; the interview goes on without a key.
TEST_F(OverlayValues, TheStatusLineFieldShowsItsTextAndGivesABlank) {
  ScriptRun out = run(open_questions({"", a(35, 2, 0, "Asked about ^1"), ""}), {"cars", "z"});
  EXPECT_EQ(joined(answers_of(out, 3)), "cars   z");
  size_t at = std::find(out.messages.begin(), out.messages.end(), kPanelOverlayStatusText.msg) - out.messages.begin();
  ASSERT_LT(at, out.messages.size());
  EXPECT_EQ(out.texts[at], "Asked about cars");
}

// Number 40 gives the next question asked the interviewer's key for an
// edit (n 1: the question to edit is picked, its answer edited) or for the
// spawning trace (n 2); any other n gives no key.
TEST_F(OverlayValues, TheKeyFieldGivesTheNextQuestionItsKey) {
  struct Row {
    const char* name;
    int n;
    std::vector<std::string> script;
    const char* answers;
    int message;  // shown on the way (0 none)
  } rows[] = {
      {"the edit key", 1, {"x", "1", "y", "z"}, "y , z", kPanelEditDone.msg},
      {"the spawning trace", 2, {"x", "z"}, "x , z", kPanelSpawning.msg},
      {"no key", 3, {"x", "z"}, "x , z", 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ScriptRun out = run(open_questions({"", a(40, r.n), ""}), r.script);
    EXPECT_EQ(joined(answers_of(out, 3)), r.answers);
    EXPECT_TRUE(out.ended);
    if (r.message) {
      EXPECT_NE(std::find(out.messages.begin(), out.messages.end(), r.message), out.messages.end());
    }
  }
}

// Number 36 runs its command once: backed over and taken forward again
// with the kept answers, the question takes the value kept for it instead
// of running the command again (here its input file changed in between).
TEST_F(OverlayValues, AnOutsideCommandIsNotRunAgainOverKeptAnswers) {
  std::string in = job_host_path(job_state().data_path[0], "SRC.TXT");
  std::vector<std::string> lines = open_questions({"", a(36, 1, 0, "cp SRC.TXT OUT.TXT >OUT.TXT"), "", ""});
  { std::ofstream(in) << "first\n"; }
  struct Changer : ScriptDriver {
    using ScriptDriver::ScriptDriver;
    std::string file;
    void passed(int qn, std::string_view answer) override {
      ScriptDriver::passed(qn, answer);
      if (qn == 2) std::ofstream(file) << "second\n";
    }
  };
  load(lines);
  ASSERT_EQ(engine_questionnaire_open(), 0);
  Changer d({"a", "z", "@back", "@back", "@replay", "y"});
  d.file = in;
  engine_answers_attach();
  {
    DriverScope scope(&d);
    engine_case_start();
    interview_case();
  }
  EXPECT_EQ(script_readable(engine_state().q_answer[2]), "first");
  EXPECT_EQ(std::count(d.path.begin(), d.path.end(), 2), 2) << joined(d.path);  // passed twice
  EXPECT_EQ(script_readable(engine_state().q_answer[3]), "z");
  EXPECT_EQ(script_readable(engine_state().q_answer[4]), "y");
  engine_answers_detach();
  engine_questionnaire_close();
}

}  // namespace
}  // namespace zq::test
