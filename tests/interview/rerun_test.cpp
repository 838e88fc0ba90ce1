// The partial re-run (ENTRY RERUN): the range asked at set-up, what lies
// outside it counted as reached, the jump from its end back to its start,
// the walk's marks, close-down's report of what was never reached, a
// cancelled prompt, a range that is none, and a re-run that keeps the
// stored cases as they are.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "casedata/qdt/qdt.h"
#include "interview/cases/case_control.h"
#include "interview/engine/load.h"
#include "interview/engine/state.h"
#include "interview/engine/walker.h"
#include "interview/entry/entry.h"
#include "interview/entry/rerun.h"
#include "interview/cases/replay_cases.h"
#include "tests/interview/case_driver.h"
#include "tests/support/case_answers.h"
#include "shell/panels/panel_calls.h"
#include "tests/interview/engine_fixture.h"

namespace zq::test {
namespace {

// Four coded questions; a jump from question 3 to 4 when question 2 is 1.
std::vector<std::string> four() {
  std::vector<std::string> lines;
  for (int n = 1; n <= 4; ++n) lines.insert(lines.end(), {q(n, "", n == 3 ? "Television" : ""), c(1), c(2)});
  lines.push_back(j(3, 4, 0, "2(1)"));
  return lines;
}

// Answers the script's questions; the re-run prompt gets the range typed.
class RerunDriver : public ScriptDriver {
 public:
  RerunDriver(std::vector<std::string> answers, std::vector<std::string> range)
      : ScriptDriver(std::move(answers)), range_(std::move(range)) {}
  int question(const PanelCall& call, std::vector<std::string>& values, int otherwise) override {
    if (call.msg != kPanelRerunRange.msg || range_.empty()) return ScriptDriver::question(call, values, otherwise);
    messages.push_back(call.msg);
    texts.push_back({});
    std::copy(range_.begin(), range_.end(), values.begin() + 2);
    return kPanelAccepted;
  }

 private:
  std::vector<std::string> range_;
};

class Rerun : public EngineJob {
 protected:
  void TearDown() override {
    case_control_reset();
    EngineJob::TearDown();
  }
  // Set-up of ENTRY RERUN CASES with the range typed, then one walk of the
  // script's answers for each case.
  void setup(RerunDriver& d) {
    load(four());
    DriverScope scope(&d);
    engine_reset(0, "RERUN CASES");
  }
  void walk(RerunDriver& d) {
    DriverScope scope(&d);
    engine_case_start();
    d.reset_script();
    interview_case();
  }
  void close(RerunDriver& d) {
    DriverScope scope(&d);
    entry_close();
  }
  static std::string said(const RerunDriver& d, int msg) {
    for (size_t i = 0; i < d.messages.size(); ++i)
      if (d.messages[i] == msg) return d.texts[i];
    return "(none)";
  }
};

TEST_F(Rerun, TheWholeQuestionnaireAndTheBranchesNotTaken) {
  RerunDriver d({"1", "2", "1", "1"}, {});
  setup(d);
  ASSERT_FALSE(engine_state().module_quit);
  walk(d);
  RerunReport r = rerun_report();
  EXPECT_TRUE(r.questions.empty());
  ASSERT_EQ(r.jumps.size(), 1u);  // question 2 was not 1: the jump was never taken
  EXPECT_EQ(r.jumps[0], "3 to 4 else - \"2(1)\"");
  close(d);
  EXPECT_EQ(said(d, kPanelRerunJumps.msg), "3 to 4 else - \"2(1)\"");
  EXPECT_EQ(said(d, kPanelRerunQuestions.msg), "(none)");
}

TEST_F(Rerun, QuestionsNeverReachedAreReported) {
  // The jump is taken: question 3 is passed over and never asked.
  RerunDriver d({"1", "1", "2"}, {});
  setup(d);
  walk(d);
  RerunReport r = rerun_report();
  ASSERT_EQ(r.questions.size(), 1u);
  // Its number and the first 9 characters of its label, as the user reads
  // them (not the summary's own marks).
  EXPECT_EQ(r.questions[0], "3 Televisio");
  EXPECT_EQ(r.jumps.size(), 1u);  // taken one way only
}

TEST_F(Rerun, ARangeCountsWhatLiesOutsideItAndGoesBackToItsStart) {
  RerunDriver d({"2", "2", "1"}, {"2", "3", "N", "N"});
  setup(d);
  ASSERT_FALSE(engine_state().module_quit);
  const EngineState& e = engine_state();
  // The jump back from behind the range's end (position 3) to its start.
  ASSERT_EQ(e.jump_count, 2);
  EXPECT_EQ(e.jump_from.get(2), 4);
  EXPECT_EQ(e.jump_to.get(2), -2);
  walk(d);
  // Questions 2 and 3 asked, then back at 2 (the script ends there).
  EXPECT_EQ(joined(d.path), "1 2 3");
  EXPECT_EQ(e.cur_qn, 2);
  RerunReport r = rerun_report();
  EXPECT_TRUE(r.questions.empty());
}

TEST_F(Rerun, ACancelledPromptEndsTheModuleWithoutAReport) {
  RerunDriver d({}, {});
  d.prompts[kPanelRerunRange.msg] = {kPanelCancelled};
  setup(d);
  EXPECT_TRUE(engine_state().module_quit);
  EXPECT_TRUE(engine_state().rerun_mode & kRerunCancelled);
  close(d);
  EXPECT_EQ(said(d, kPanelRerunQuestions.msg), "(none)");
  EXPECT_EQ(said(d, kPanelRerunJumps.msg), "(none)");
}

TEST_F(Rerun, ARangeThatIsNoneIsSaid) {
  struct Case {
    std::vector<std::string> range;
  } cases[] = {{{"3", "1", "N", "N"}}, {{"0", "2", "N", "N"}}, {{"2", "9", "N", "N"}}, {{"x", "", "N", "N"}}};
  for (const Case& c : cases) {
    RerunDriver d({}, c.range);
    setup(d);
    EXPECT_TRUE(engine_state().module_quit) << c.range[0] << "-" << c.range[1];
    EXPECT_NE(said(d, kPanelRerunRangeBad.msg), "(none)");
    close(d);
  }
}

TEST_F(Rerun, TheCallsChoiceNeedsTheTelephoneRoad) {
  RerunDriver d({}, {"1", "4", "N", "Y"});
  setup(d);
  EXPECT_TRUE(engine_state().module_quit);
  EXPECT_NE(said(d, kPanelTelephoneNotYet.msg), "(none)");
  close(d);
}

TEST_F(Rerun, KeptCasesAreNotWrittenAgain) {
  QdtHandle h;
  ASSERT_EQ(qdt_open_file(h, dir.path() + "CASES.QDT", 0), 1);
  qdt_state().quiet = true;
  RerunDriver d({"1", "2", "1", "1"}, {"1", "4", "Y", "N"});
  setup(d);
  {
    DriverScope scope(&d);
    EngineState& e = engine_state();
    ASSERT_TRUE(e.rerun_mode & kRerunKeepCases);
    e.case_handle = &h;
    e.entry_kind = 2;
    e.case_last = 1;
    entry_loop();
  }
  close(d);
  EXPECT_LT(qdt_case_to_rec(h, 1), 1);  // nothing stored
  qdt_close(h);
}

// ENTRY RERUN over stored cases: each case's range is answered at random
// (the same seed, the same answers), the questions outside it keep their
// stored answers, and the range is walked once a case.
class RerunCases : public Rerun {
 protected:
  void SetUp() override {
    Rerun::SetUp();
    ASSERT_EQ(qdt_open_file(h_, path(), 0), 1);
    qdt_state().quiet = true;
  }
  void TearDown() override {
    qdt_close(h_);
    replay_run_reset();
    Rerun::TearDown();
  }
  // Three cases interviewed as usual.
  void three_cases() {
    load(four());
    interview_new_cases(h_, {"1", "1", "2", "1", "2", "2", "1", "2", "1", "1"});
  }
  // ENTRY RERUN CASES with the words after them, the range typed, the seed;
  // the question before the stored cases are written over answered with
  // rewrite (1 rewrite them, 0 cancel).
  void rerun(const std::string& more, std::vector<std::string> range, uint32_t seed, int rewrite = 1) {
    RerunDriver d({}, std::move(range));
    d.prompts[kPanelRerunRewrite.msg] = {rewrite};
    load(four());
    DriverScope scope(&d);
    engine_reset(0, "RERUN CASES " + more);
    quit = engine_state().module_quit;
    engine_state().case_handle = &h_;
    engine_state().rerun_seed = seed;
    entry_loop();
    report = rerun_report();
    messages = d.messages;
    texts = d.texts;
    entry_close();
  }
  std::string path() const { return dir.path() + "CASES.QDT"; }
  std::string stored_cases() {
    std::string out;
    for (int32_t n = 1; n <= 3; ++n) {
      std::vector<std::string> a;
      h_.current_case = n;
      int r = qdt_read_case(h_, 0, 4, a);
      out += (n > 1 ? " / " : "") + (r < 0 ? std::string("(none)") : answers_text(a));
    }
    return out;
  }
  QdtHandle h_;
  bool quit = false;
  RerunReport report;
  std::vector<int> messages;
  std::vector<std::string> texts;
  std::string said_in_run(int msg) const {
    for (size_t i = 0; i < messages.size(); ++i)
      if (messages[i] == msg) return texts[i];
    return "(none)";
  }
};

TEST_F(RerunCases, TheRangeIsAnsweredAtRandomAndTheRestStands) {
  three_cases();
  const std::string before = stored_cases();
  ASSERT_EQ(before, "1 1 \xDE 2 / 1 2 2 1 / 2 1 \xDE 1");
  const std::string saved = read_file(path());
  // Questions 2 and 3 re-run; 1 and 4 stand as stored.
  rerun("", {"2", "3", "N", "N"}, 7);
  ASSERT_FALSE(quit);
  EXPECT_EQ(replay_run().replayed, 3);
  EXPECT_EQ(replay_run().written, 3);
  const std::string first = stored_cases();
  EXPECT_NE(first, before);
  for (size_t n = 0; n < 3; ++n) {
    std::string was = before.substr(n * 10, 7), text = first.substr(n * 10, 7);
    SCOPED_TRACE(text);
    EXPECT_EQ(text[0], was[0]);  // question 1
    EXPECT_EQ(text[6], was[6]);  // question 4
    // Question 2 a code of its own; 3 one too, or passed over when 2 is 1.
    EXPECT_TRUE(text[2] == '1' || text[2] == '2');
    EXPECT_TRUE(text[2] == '1' ? text[4] == '\xDE' : text[4] == '1' || text[4] == '2');
  }
  // The same seed over the same cases draws the same answers.
  qdt_close(h_);
  write_file(path(), saved);
  ASSERT_EQ(qdt_open_file(h_, path(), 0), 1);
  rerun("", {"2", "3", "N", "N"}, 7);
  EXPECT_EQ(stored_cases(), first);
}

TEST_F(RerunCases, KeptCasesAreWalkedByTheListedNumbersAndNotWritten) {
  three_cases();
  const std::string before = stored_cases();
  // Twenty walks of the whole questionnaire, nothing written: every
  // question and both ways of the jump are reached.
  rerun("1/20", {"1", "4", "Y", "N"}, 3);
  ASSERT_FALSE(quit);
  EXPECT_EQ(replay_run().replayed, 20);
  EXPECT_EQ(replay_run().written, 0);
  EXPECT_EQ(stored_cases(), before);
  EXPECT_TRUE(report.questions.empty()) << report.questions.front();
  EXPECT_TRUE(report.jumps.empty()) << report.jumps.front();
  EXPECT_LT(qdt_case_to_rec(h_, 20), 1);  // no case made
}

TEST_F(RerunCases, ACaseListThatIsNoneEndsTheSetUp) {
  three_cases();
  rerun("1 x", {"1", "4", "N", "N"}, 1);
  EXPECT_TRUE(quit);
  EXPECT_NE(std::find(messages.begin(), messages.end(), kPanelReplayCasesBad.msg), messages.end());
  EXPECT_EQ(replay_run().replayed, 0);
}

// The re-run that writes over the stored cases asks first, naming how many
// stored cases its range holds; cancelled there, nothing is walked or
// written and no report is made. The re-run's own close-down counts its
// cases as re-run, not replayed.
TEST_F(RerunCases, WritingOverTheStoredCasesIsAskedFirst) {
  three_cases();
  const std::string before = stored_cases();
  rerun("", {"2", "3", "N", "N"}, 7, 0);
  EXPECT_EQ(said_in_run(kPanelRerunRewrite.msg), "3");
  EXPECT_EQ(replay_run().replayed, 0);
  EXPECT_EQ(stored_cases(), before);
  EXPECT_EQ(said_in_run(kPanelRerunDone.msg), "(none)");
  EXPECT_EQ(said_in_run(kPanelReplayDone.msg), "(none)");
  rerun("2/3", {"2", "3", "N", "N"}, 7, 1);
  EXPECT_EQ(said_in_run(kPanelRerunRewrite.msg), "2");  // the listed ones
  EXPECT_EQ(said_in_run(kPanelRerunDone.msg), "2 | 2 | 0 | 0");
  EXPECT_EQ(said_in_run(kPanelReplayDone.msg), "(none)");
  // Kept as they are, nothing is asked.
  rerun("", {"2", "3", "Y", "N"}, 7, 0);
  EXPECT_EQ(said_in_run(kPanelRerunRewrite.msg), "(none)");
  EXPECT_EQ(said_in_run(kPanelRerunDone.msg), "3 | 0 | 3 | 0");
}

// What the re-run's prompt offers: the main sequence's first and last
// question (not its positions), the whole of it as the range, and the
// stored cases kept.
TEST_F(Rerun, ThePromptOffersTheWholeSequenceAndKeepsTheCases) {
  RerunDriver d({}, {});
  setup(d);
  EXPECT_EQ(said(d, kPanelRerunRange.msg), "1 | 4 | 1 | 4 | Y | N");
  EXPECT_TRUE(engine_state().rerun_mode & kRerunKeepCases);
}

}  // namespace
}  // namespace zq::test
