// Overlay questionnaires run inside a case: an outer questionnaire whose
// question 2 runs a small overlay questionnaire of the job, the overlay's
// answers as the value of that question, the outer interview going on with
// its answers, path and loops whole; an overlay that cannot run is said and
// the case goes on; with the letter F the overlay's answers are also a case
// of its own data file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <deque>
#include <string>
#include <vector>

#include "casedata/answers/codechars.h"
#include "casedata/qdt/qdt.h"
#include "interview/cases/case_control.h"
#include "interview/engine/computed.h"
#include "interview/engine/load.h"
#include "interview/overlay/overlay.h"
#include "shell/panels/panel_calls.h"
#include "tests/interview/case_driver.h"
#include "tests/interview/engine_fixture.h"
#include "tests/support/case_answers.h"

namespace zq::test {
namespace {

// The overlay's action line: number 30, field 10's letter, the file name.
std::string run_overlay(const std::string& name, char letter = ' ') {
  return spec_fields('A', {"30", "", "", "", "", "", "", "", "", std::string(1, letter)}, name);
}

// Outer: 1 open, 2 runs the overlay, 3 coded; question 3 and 1 in a loop
// when looped.
std::vector<std::string> outer(const std::string& name, char letter = ' ') {
  return {q(1, "U"), q(2, "U"), run_overlay(name, letter), q(3), c(1), c(2), c(3)};
}

// The overlay: 1 coded (three codes), 2 open.
std::vector<std::string> extra() { return {q(1), c(1), c(2), c(3), q(2, "U")}; }

class OverlayRun : public EngineJob {
 protected:
  void SetUp() override {
    EngineJob::SetUp();
    computed_hooks().overlay_field = overlay_field;
    qdt_state().quiet = true;
  }
  void put(const std::string& name, const std::vector<std::string>& lines) {
    write_file(dir.path() + name, vq_from_lines(lines).bytes());
  }
  // The message 5109 texts of a run.
  static std::vector<std::string> refusals(const ScriptRun& r) {
    std::vector<std::string> out;
    for (size_t i = 0; i < r.messages.size(); ++i)
      if (r.messages[i] == kPanelOverlayQuestionnaire.msg) out.push_back(r.texts[i]);
    return out;
  }
};

TEST_F(OverlayRun, TheOverlaysAnswersAreTheCallingQuestionsValue) {
  put("EXTRA.VQ", extra());
  ScriptRun r = run(outer("EXTRA.VQ"), {"hello", "2", "ACME Ltd", "3"});
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(joined(answers_of(r, 3)), "hello ;1=2;2=ACME Ltd 3");
  EXPECT_EQ(refusals(r).size(), 0u);
  EXPECT_EQ(r.answers_used, 4u);
}

TEST_F(OverlayRun, TheOuterInterviewGoesOnWhole) {
  // A loop over 1 .. 3 in the outer questionnaire: each iteration runs the
  // overlay again, and the outer loop's items and path come back intact.
  put("EXTRA.VQ", extra());
  std::vector<std::string> lines = outer("EXTRA.VQ");
  lines.push_back(r(1, 3, "3(1)"));
  ScriptRun out = run(lines, {"a", "1", "x", "1", "b", "3", "y", "2"});
  EXPECT_TRUE(out.ended);
  EXPECT_EQ(joined(answers_of(out, 3)), "aAb ;1=1;2=xA;1=3;2=y 1A2");
}

TEST_F(OverlayRun, AnOverlayThatCannotRunIsSaidAndTheCaseGoesOn) {
  put("EXTRA.VQ", extra());
  std::string good = vq_from_lines(extra()).bytes();
  write_file(dir.path() + "EMPTY.VQ", "");
  write_file(dir.path() + "RANDOM.VQ", std::string(300, '\x5a'));
  write_file(dir.path() + "CUT.VQ", good.substr(0, 100));
  write_file(dir.path() + "ZEROS.VQ", std::string(300, '\0'));
  std::vector<std::string> big;
  for (int n = 1; n <= 13; ++n) big.push_back(q(n, "U"));
  put("BIG.VQ", big);
  struct Case {
    const char* name;
    const char* reason;
  } cases[] = {
      {"NONE.VQ", "it is not there"},
      {"DEMO.VQ", "it is the questionnaire it runs in"},
      {"../EXTRA.VQ", "not a plain file name"},
      {"/tmp/EXTRA.VQ", "not a plain file name"},
      {"EMPTY.VQ", "no compiled questionnaire"},
      {"RANDOM.VQ", "no compiled questionnaire"},
      {"ZEROS.VQ", "no compiled questionnaire"},
      {"CUT.VQ", "cannot be"},
      {"BIG.VQ", "13 questions, more than the 12"},
  };
  for (const Case& c : cases) {
    ScriptRun r = run(outer(c.name), {"hello", "3"});
    EXPECT_TRUE(r.ended) << c.name;
    // The calling question's value is empty, stored as "0".
    EXPECT_EQ(joined(answers_of(r, 3)), "hello 0 3") << c.name;
    std::vector<std::string> said = refusals(r);
    ASSERT_EQ(said.size(), 1u) << c.name;
    EXPECT_NE(said[0].find(c.reason), std::string::npos) << c.name << ": " << said[0];
  }
}

TEST_F(OverlayRun, BackingUpAtTheOverlaysFirstQuestionIsSaid) {
  put("EXTRA.VQ", extra());
  ScriptRun r = run(outer("EXTRA.VQ"), {"hello", "@back", "2", "ACME Ltd", "3"});
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(joined(answers_of(r, 3)), "hello ;1=2;2=ACME Ltd 3");
  bool said = false;
  for (size_t i = 0; i < r.messages.size(); ++i)
    said = said || (r.messages[i] == kPanelCommandRefused.msg && r.texts[i].find("1 of EXTRA.VQ") != std::string::npos &&
                    r.texts[i].find("no question before") != std::string::npos);
  EXPECT_TRUE(said);
}

TEST_F(OverlayRun, AnOverlayMayNotRunItselfInside) {
  // EXTRA's question 2 runs EXTRA again: said, and both go on.
  put("EXTRA.VQ", {q(1), c(1), c(2), q(2, "U"), run_overlay("EXTRA.VQ")});
  ScriptRun r = run(outer("EXTRA.VQ"), {"hello", "2", "3"});
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(joined(answers_of(r, 3)), "hello ;1=2;2=0 3");
  ASSERT_EQ(refusals(r).size(), 1u);
  EXPECT_NE(refusals(r)[0].find("the questionnaire it runs in"), std::string::npos) << refusals(r)[0];
}

TEST_F(OverlayRun, AnswersRunningOutInsideTheOverlayStopTheCase) {
  put("EXTRA.VQ", extra());
  ScriptRun r = run(outer("EXTRA.VQ"), {"hello", "2"});
  EXPECT_FALSE(r.ended);
  // The calling question keeps the overlay's answers so far (shown after
  // the blank code) for the case taken up again.
  EXPECT_EQ(joined(answers_of(r, 3)), "hello _;1=2 -");
  // The notice names the overlay's question with its questionnaire: its
  // number alone would be a question of the interview that runs it.
  bool said = false;
  for (size_t i = 0; i < r.messages.size(); ++i)
    said = said || (r.messages[i] == kPanelAnswersRanOut.msg && r.texts[i] == "2 of EXTRA.VQ");
  EXPECT_TRUE(said);
}

// The case loop over a real data file: the outer case stored with the
// overlay's answers, and with F the overlay's own case in EXTRA.QDT.
class OverlayCases : public OverlayRun {
 protected:
  void TearDown() override {
    case_control_reset();
    OverlayRun::TearDown();
  }
  // The case loop: kind 2 new cases, 1 the case numbers typed.
  void run_cases(const std::vector<std::string>& lines, const std::vector<std::string>& answers, int kind = 2,
                 std::deque<std::string> numbers = {}) {
    QdtHandle h;
    ASSERT_EQ(qdt_open_file(h, dir.path() + "CASES.QDT", 0), 1);
    load(lines);
    CaseDriver driver(answers, std::move(numbers));
    DriverScope scope(&driver);
    ASSERT_EQ(engine_questionnaire_open(), 0);
    EngineState& e = engine_state();
    e.case_handle = &h;
    e.entry_kind = kind;
    e.case_last = 1;
    entry_loop();
    messages = driver.messages;
    texts = driver.texts;
    engine_questionnaire_close();
    qdt_close(h);
  }
  // Case 1 of a data file: its answers 1 .. n, end marks dropped.
  std::string stored(const std::string& file, int n) {
    QdtHandle h;
    EXPECT_EQ(qdt_open_file(h, dir.path() + file, 0), 1);
    h.current_case = 1;
    std::vector<std::string> a;
    int r = qdt_read_case(h, 0, n, a);
    qdt_close(h);
    if (r == kCaseFailed || r == kCaseNoData) return "none";
    return answers_text(a, script_readable);
  }
  // Case 1 of CASES.QDT as stored, its bytes as they are.
  std::string stored_raw(int n) {
    QdtHandle h;
    EXPECT_EQ(qdt_open_file(h, dir.path() + "CASES.QDT", 0), 1);
    h.current_case = 1;
    std::vector<std::string> a;
    int r = qdt_read_case(h, 0, n, a);
    qdt_close(h);
    if (r == kCaseFailed || r == kCaseNoData) return "none";
    return answers_text(a);
  }
  std::vector<int> messages;
  std::vector<std::string> texts;
};

TEST_F(OverlayCases, BothCasesAreStored) {
  put("EXTRA.VQ", extra());
  run_cases(outer("EXTRA.VQ", 'F'), {"hello", "2", "ACME", "3"});
  EXPECT_EQ(stored("CASES.QDT", 3), "hello ;1=2;2=ACME 3");
  EXPECT_EQ(stored("EXTRA.QDT", 2), "2 ACME");
}

TEST_F(OverlayCases, WithoutTheLetterTheOverlayStoresNoCaseOfItsOwn) {
  put("EXTRA.VQ", extra());
  run_cases(outer("EXTRA.VQ"), {"hello", "2", "ACME", "3"});
  EXPECT_EQ(stored("CASES.QDT", 3), "hello ;1=2;2=ACME 3");
  struct stat st;
  EXPECT_NE(stat((dir.path() + "EXTRA.QDT").c_str(), &st), 0);
}

TEST_F(OverlayCases, AnOverlayDataFileThatCannotBeOpenedIsSaid) {
  put("EXTRA.VQ", extra());
  ASSERT_EQ(mkdir((dir.path() + "EXTRA.QDT").c_str(), 0755), 0);
  run_cases(outer("EXTRA.VQ", 'F'), {"hello", "2", "ACME", "3"});
  EXPECT_EQ(stored("CASES.QDT", 3), "hello ;1=2;2=ACME 3");
  // The overlay ran: the notice says its answers stay in the case and why
  // its own file does not keep them, never that it was not run.
  bool said = false;
  for (size_t i = 0; i < messages.size(); ++i) {
    EXPECT_NE(messages[i], kPanelOverlayQuestionnaire.msg) << texts[i];
    said = said || (messages[i] == kPanelOverlayNotStored.msg && texts[i].find("EXTRA.VQ") != std::string::npos &&
                    texts[i].find("EXTRA.QDT cannot be opened") != std::string::npos);
  }
  EXPECT_TRUE(said);
}

// An overlay cut off inside keeps its answers so far with the case, for
// the question that runs it: the case taken up again goes on there and the
// overlay offers them again, also after it was cut off a second time.
TEST_F(OverlayCases, AnOverlayCutOffKeepsItsAnswersForTheCaseTakenUpAgain) {
  put("EXTRA.VQ", extra());
  const std::string kept = "hello " + std::string(1, static_cast<char>(code_chars().blank)) + ";1=2 -";
  run_cases(outer("EXTRA.VQ"), {"hello", "2"}, 1, {"1"});
  EXPECT_EQ(stored_raw(3), kept);
  run_cases(outer("EXTRA.VQ"), {}, 1, {"1"});
  EXPECT_EQ(stored_raw(3), kept);
  run_cases(outer("EXTRA.VQ"), {"=", "ACME", "3"}, 1, {"1"});
  EXPECT_EQ(stored("CASES.QDT", 3), "hello ;1=2;2=ACME 3");
}

}  // namespace
}  // namespace zq::test
