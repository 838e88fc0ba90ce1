// The question walker over small compiled questionnaires: each row gives
// the directive lines, the answers typed and the stored answers and path
// that must come out.
#include <gtest/gtest.h>

#include <algorithm>

#include "casedata/answers/codechars.h"
#include "interview/engine/load.h"
#include "interview/engine/walker.h"
#include "tests/interview/engine_fixture.h"

namespace zq::test {
namespace {

// Six questions of three codes each.
std::vector<std::string> six(std::vector<std::string> directives, const std::string& letters = {}) {
  std::vector<std::string> lines;
  for (int n = 1; n <= 6; ++n) {
    lines.push_back(q(n, n == 1 ? letters : ""));
    for (int code = 1; code <= 3; ++code) lines.push_back(c(code));
  }
  lines.insert(lines.end(), directives.begin(), directives.end());
  return lines;
}

// A script driver that notes, for every question asked, the kept answer it
// was offered ("qn:answer").
class Offers : public ScriptDriver {
 public:
  using ScriptDriver::ScriptDriver;
  AskResult ask(const AskContext& c, std::string& answer) override {
    offered.push_back(std::to_string(c.qn) + ":" + script_readable(c.offered));
    return ScriptDriver::ask(c, answer);
  }
  std::vector<std::string> offered;
};

struct WalkCase {
  const char* name;
  std::vector<std::string> directives;
  std::vector<std::string> answers;
  const char* stored;  // questions 1 to 6
  const char* path;
  bool ended = true;
};

class Walker : public EngineJob {
 protected:
  // Each case over six questions: its stored answers, path and end.
  template <size_t N>
  void walks(const WalkCase (&cases)[N]) {
    for (const WalkCase& t : cases) {
      SCOPED_TRACE(t.name);
      ScriptRun out = run(six(t.directives), t.answers);
      ASSERT_TRUE(out.loaded);
      EXPECT_EQ(joined(answers_of(out, 6)), t.stored);
      EXPECT_EQ(joined(out.path), t.path);
      EXPECT_EQ(out.ended, t.ended);
    }
  }
};

TEST_F(Walker, JumpsTakeTheirTargetsAndPassQuestionsOver) {
  const WalkCase cases[] = {
      {"no jumps", {}, {"1", "2", "3", "1", "2", "3"}, "1 2 3 1 2 3", "1 2 3 4 5 6"},
      {"a jump that holds", {j(2, 5, 0, "1(2)")}, {"2", "1", "1"}, "2 _ _ _ 1 1", "1 5 6"},
      {"a jump that fails", {j(2, 5, 0, "1(2)")}, {"1", "2", "3", "1", "2", "3"}, "1 2 3 1 2 3", "1 2 3 4 5 6"},
      {"an empty condition always holds", {j(3, 6, 0, "")}, {"1", "2", "3"}, "1 2 _ _ _ 3", "1 2 6"},
      {"a code jump, tested at the next question", {j(5, 6, 0, "4(3)")}, {"1", "1", "1", "3", "2"}, "1 1 1 3 _ 2",
       "1 2 3 4 6"},
      {"the end question ends the walk", {j(3, 7, 0, "2(1)")}, {"3", "1"}, "3 1 _ _ _ _", "1 2"},
      {"a jump to its own position is ignored", {j(3, 3, 0, "")}, {"1", "2", "3", "1", "2", "3"}, "1 2 3 1 2 3",
       "1 2 3 4 5 6"},
      {"the alternative when the condition fails", {j(2, 4, 5, "1(1)")}, {"2", "3", "3"}, "2 _ _ _ 3 3", "1 5 6"},
      {"an alternative of 0 tries the next jump", {j(2, 4, 0, "1(1)"), j(2, 6, 0, "1(2)")}, {"2", "3"},
       "2 _ _ _ _ 3", "1 6"},
      {"a backward jump asks again", {j(4, 2, 0, "3(3)", ' ', 'B')}, {"1", "2", "3", "2", "1", "1", "1", "1"},
       "1 2 1 1 1 1", "1 2 3 2 3 4 5 6"},
      {"a later target before the position backs up too", {j(4, 2, 0, "3(3)")}, {"1", "2", "3", "2", "1", "1", "1", "1"},
       "1 2 1 1 1 1", "1 2 3 2 3 4 5 6"},
  };
  walks(cases);
}

TEST_F(Walker, TheJumpsOfAPositionFollowTheirTableWhenItChanges) {
  EngineState& e = engine_state();
  e.jump_from.allocate(6, TableHeap::Far);
  const int16_t from[] = {0, 2, -3, 2, 5, kJumpEnd};
  for (int j = 1; j < 6; ++j) e.jump_from.set(j, from[j]);
  auto at = [](int pos) {
    std::span<const int> s = jumps_at(pos);
    return std::vector<int>(s.begin(), s.end());
  };
  EXPECT_EQ(at(2), (std::vector<int>{1, 3}));
  EXPECT_EQ(at(3), (std::vector<int>{2}));  // a carrying jump counts by its position
  EXPECT_EQ(at(4), (std::vector<int>{}));
  EXPECT_EQ(at(9999), (std::vector<int>{}));  // the list's end starts nothing
  // A re-run or an ask sequence moves a jump: the index follows.
  e.jump_from.set(1, 4);
  EXPECT_EQ(at(2), (std::vector<int>{3}));
  EXPECT_EQ(at(4), (std::vector<int>{1}));
  e.jump_from.set(4, kJumpEnd);  // the list now ends earlier
  EXPECT_EQ(at(5), (std::vector<int>{}));
  e.jump_from.release();
  EXPECT_EQ(at(2), (std::vector<int>{}));
}

TEST_F(Walker, LoopsRepeatWhileTheirConditionHolds) {
  const WalkCase cases[] = {
      {"a loop without a condition runs once", {r(2, 3)}, {"1", "1", "1", "1", "1", "1"}, "1 1 1 1 1 1",
       "1 2 3 4 5 6"},
      {"a loop repeats while its condition holds", {r(2, 3, "3(1)")}, {"1", "2", "1", "3", "2", "1", "1", "1"},
       "1 2A3 1A2 1 1 1", "1 2 3 2 3 4 5 6"},
      {"disjoint loops", {r(1, 2, "2(1)"), r(4, 5, "5(1)")}, {"1", "1", "2", "2", "3", "3", "1", "2", "2", "3"},
       "1A2 1A2 3 3A2 1A2 3", "1 2 1 2 3 4 5 4 5 6"},
      {"a nested loop runs inside each iteration", {r(2, 5, "5(1)"), r(3, 4, "4(1)")},
       {"1", "1", "1", "1", "2", "3", "1", "3", "3", "2", "2", "1"}, "1 1A3 1B2A3 1B3A2 1A2 1",
       "1 2 3 4 3 4 5 2 3 4 5 6"},
      {"the inner loop repeats alone", {r(2, 5, "5(1)"), r(3, 4, "4(1)")},
       {"1", "1", "1", "1", "2", "1", "2", "3", "2", "2"}, "1 1 1B2B2 1B1B3 2 2", "1 2 3 4 3 4 3 4 5 6"},
  };
  walks(cases);
}

// Eight questions of three codes; question 3 open and reordering the
// questions after it with its answer.
std::vector<std::string> eight_with_sequence() {
  std::vector<std::string> lines;
  for (int n = 1; n <= 8; ++n) {
    lines.push_back(q(n, n == 3 ? "UL" : ""));
    if (n != 3)
      for (int code = 1; code <= 3; ++code) lines.push_back(c(code));
  }
  return lines;
}

TEST_F(Walker, AnAskSequenceReordersTheQuestionsAfterIt) {
  struct Row {
    const char* name;
    std::vector<std::string> answers;
    const char* path;
    int refusals;
  } rows[] = {
      {"a range and a number", {"1", "1", "5/7,4", "1", "2", "3", "1", "2"}, "1 2 3 5 6 7 4 8", 0},
      {"the order as it stands", {"1", "1", "4,5", "1", "1", "1", "1", "1"}, "1 2 3 4 5 6 7 8", 0},
      {"a question from outside the range is refused and asked again",
       {"1", "1", "4,9", "5/7,4", "1", "2", "3", "1", "2"}, "1 2 3 5 6 7 4 8", 1},
      {"a question named twice is refused", {"1", "1", "4,4", "4,5", "1", "1", "1", "1", "1"}, "1 2 3 4 5 6 7 8", 1},
      {"more questions than follow are refused", {"1", "1", "4/12", "4", "1", "1", "1", "1", "1"},
       "1 2 3 4 5 6 7 8", 1},
  };
  for (const Row& t : rows) {
    SCOPED_TRACE(t.name);
    ScriptRun out = run(eight_with_sequence(), t.answers);
    ASSERT_TRUE(out.loaded);
    EXPECT_EQ(joined(out.path), t.path);
    EXPECT_TRUE(out.ended);
    EXPECT_EQ(std::count(out.messages.begin(), out.messages.end(), 5007), t.refusals);
  }
}

TEST_F(Walker, BackingUpOffersTheKeptAnswers) {
  const WalkCase cases[] = {
      {"back one and answer again", {}, {"1", "2", "@back", "3", "1", "1", "1", "1"}, "1 3 1 1 1 1", "1 2 2 3 4 5 6"},
      {"back one and take the kept answer", {}, {"1", "2", "@back", "=", "1", "1", "1", "1"}, "1 2 1 1 1 1",
       "1 2 2 3 4 5 6"},
      {"back over the first question", {}, {"1", "@back", "@back", "2", "1", "1", "1", "1", "1"}, "2 1 1 1 1 1",
       "1 1 2 3 4 5 6"},
      {"back to the question before a jump", {j(2, 5, 0, "1(2)")}, {"2", "1", "@back", "3", "2"}, "2 _ _ _ 3 2",
       "1 5 5 6"},
      {"back across a jump to the question it started from", {j(2, 5, 0, "1(2)")},
       {"2", "@back", "3", "1", "1", "1", "1", "1"}, "3 1 1 1 1 1", "1 1 2 3 4 5 6"},
      {"back inside a loop's iteration", {r(2, 3, "3(1)")}, {"1", "2", "1", "3", "@back", "3", "2", "1", "1", "1"},
       "1 2A3 1A2 1 1 1", "1 2 3 2 2 3 4 5 6"},
      {"back across a loop's first question into the iteration before", {r(2, 3, "3(1)")},
       {"1", "2", "1", "@back", "2", "1", "1", "1"}, "1 2 2 1 1 1", "1 2 3 3 4 5 6"},
      {"a jump back to a question", {}, {"1", "2", "3", "@jump 1", "2", "=", "=", "1", "1", "1"}, "2 2 3 1 1 1",
       "1 2 3 1 2 3 4 5 6"},
      {"an edit of an earlier answer", {}, {"1", "2", "@edit 1 3", "3", "1", "1", "1"}, "3 2 3 1 1 1",
       "1 2 3 4 5 6"},
  };
  walks(cases);
}

// Said as what the key does, not as an answer refused: nothing was answered.
TEST_F(Walker, BackingUpFromTheFirstQuestionSaysThereIsNoneBefore) {
  ScriptRun out = run(six({}), {"@back", "1", "1", "1", "1", "1", "1"});
  EXPECT_TRUE(out.ended);
  EXPECT_EQ(joined(out.path), "1 2 3 4 5 6");
  int said = 0;
  for (size_t i = 0; i < out.messages.size(); ++i)
    said += out.messages[i] == 7557 && out.texts[i].find("Back one question | there is no question before question 1") != std::string::npos;
  EXPECT_EQ(said, 1);
}

// A loop's head question (lettered S) backed over keeps its answer like any
// other: taken again, each question of the loop is offered its own answer,
// not the one of the question before it.
TEST_F(Walker, TheKeptAnswersOfALoopStayWithTheirQuestions) {
  std::vector<std::string> lines = six({r(2, 3, "3(1)")});
  lines[4] = q(2, "S");
  load(lines);
  // Two iterations (2 1, then 3 2), backed over from question 4 to the
  // first question, then taken again one by one and all at once.
  const std::vector<std::string> back = {"1", "2", "1", "3", "2", "@back", "@back", "@back", "@back", "@back"};
  struct Row {
    const char* name;
    std::vector<std::string> again;
  } rows[] = {
      {"each kept answer taken", {"=", "=", "=", "=", "=", "1", "1", "1"}},
      {"the kept answers taken forward", {"@replay", "1", "1", "1"}},
  };
  for (const Row& t : rows) {
    SCOPED_TRACE(t.name);
    ScriptInput in;
    in.answers = back;
    in.answers.insert(in.answers.end(), t.again.begin(), t.again.end());
    ScriptRun out = interview_script_run(in);
    EXPECT_TRUE(out.ended);
    EXPECT_EQ(joined(answers_of(out, 6)), "1 2A3 1A2 1 1 1");
    EXPECT_EQ(std::count(out.messages.begin(), out.messages.end(), 5007), 0);
  }
}

// A question a jump passed over holds no answer: asked after a back-up
// changed the route, it offers none, and the kept answers taken forward
// stop at it instead of taking the mark of a question passed over.
TEST_F(Walker, AQuestionPassedOverOffersNoKeptAnswerWhenItIsAskedLater) {
  load(six({j(2, 5, 0, "1(2)")}));
  struct Row {
    const char* name;
    std::vector<std::string> answers;
    const char* stored;
    const char* offered;
  } rows[] = {
      // 2 jumps over 2 to 4; backed up to question 1 and changed to 1.
      {"asked one by one", {"2", "3", "@back", "@back", "1", "1", "1", "1", "=", "2"}, "1 1 1 1 3 2",
       "1: 5: 6: 5:3 1:2 2: 3: 4: 5:3 6:"},
      {"the kept answers taken forward", {"2", "3", "@back", "@back", "1", "@replay", "1", "1", "1", "2", "2"},
       "1 1 1 1 2 2", "1: 5: 6: 5:3 1:2 2: 2: 3: 4: 5:3 6:"},
  };
  for (const Row& t : rows) {
    SCOPED_TRACE(t.name);
    Offers d(t.answers);
    DriverScope scope(&d);
    ASSERT_EQ(engine_questionnaire_open(), 0);
    engine_case_start();
    interview_case();
    std::vector<std::string> stored;
    for (size_t qn = 1; qn <= 6; ++qn) stored.push_back(script_readable(engine_state().q_answer[qn]));
    engine_questionnaire_close();
    EXPECT_EQ(joined(stored), t.stored);
    EXPECT_EQ(joined(d.offered), t.offered);
  }
}

// An answer a loop's head question refuses is said as the loop's: the
// loop waits for an answer the question takes. Other questions say it as
// before.
TEST_F(Walker, ALoopHeadSaysThatItsLoopWaitsForAnAnswer) {
  std::vector<std::string> lines = six({r(2, 3, "3(1)")});
  lines[4] = q(2, "S");
  std::vector<std::string> ones(12, "1");
  std::vector<std::string> answers = {"1", "4", "2", "2"};
  answers.insert(answers.end(), ones.begin(), ones.end());
  ScriptRun out = run(lines, answers);
  EXPECT_TRUE(out.ended) << joined(out.path);
  EXPECT_EQ(std::count(out.messages.begin(), out.messages.end(), 2024), 1);
  EXPECT_EQ(std::count(out.messages.begin(), out.messages.end(), 5007), 0);
  out = run(lines, {"4", "1", "2", "1", "1", "1", "1", "1"});
  EXPECT_EQ(std::count(out.messages.begin(), out.messages.end(), 2024), 0);
  EXPECT_EQ(std::count(out.messages.begin(), out.messages.end(), 5007), 1);
}

// In telephone interviewing a question lettered G (and not C) backed over
// is asked afresh when the walk comes back to it: an empty item of its own
// covers its kept answer, which the questions after it then pass by. Where
// the stack's items name no question (no loop data) every kept answer is
// offered as before, an extra item there being the next question's.
TEST_F(Walker, InTelephoneInterviewingAQuestionLetteredGIsAskedAfresh) {
  std::vector<std::string> lines = six({});
  lines[4] = q(2, "G");
  load(lines);
  struct Row {
    const char* name;
    bool telephone;
    uint16_t options;
    const char* offered;
  } rows[] = {
      {"by case number", false, 0x0040, "1: 2: 3: 2:2 1:1 2:2 3: 4: 5: 6:"},
      {"telephone, loop data", true, 0x0040, "1: 2: 3: 2: 1:1 2: 3: 4: 5: 6:"},
      {"telephone, no loop data", true, 0, "1: 2: 3: 2:2 1:1 2:2 3: 4: 5: 6:"},
  };
  for (const Row& t : rows) {
    SCOPED_TRACE(t.name);
    Offers d({"1", "2", "@back", "@back", "=", "3", "1", "1", "1", "1"});
    DriverScope scope(&d);
    ASSERT_EQ(engine_questionnaire_open(), 0);
    EngineState& e = engine_state();
    e.q_flags.set(0, static_cast<uint16_t>(e.q_flags.get(0) | t.options));
    if (!t.options) e.q_flags.set(0, static_cast<uint16_t>(e.q_flags.get(0) & ~0x0040));
    e.cati_flag = t.telephone;
    engine_case_start();
    interview_case();
    std::vector<std::string> stored;
    for (size_t qn = 1; qn <= 6; ++qn) stored.push_back(script_readable(e.q_answer[qn]));
    e.cati_flag = false;
    engine_questionnaire_close();
    EXPECT_EQ(joined(stored), "1 3 1 1 1 1");
    EXPECT_EQ(joined(d.offered), t.offered);
  }
}

TEST_F(Walker, BadAnswersAreRefusedAndTheCaseKept) {
  const WalkCase cases[] = {
      {"a code above the highest", {}, {"4", "1", "1", "1", "1", "1", "1"}, "1 1 1 1 1 1", "1 2 3 4 5 6"},
      {"several codes where one is allowed", {}, {"1,2", "1", "1", "1", "1", "1", "1"}, "1 1 1 1 1 1",
       "1 2 3 4 5 6"},
      {"a byte the code set keeps for itself", {}, {"1^", "1", "1", "1", "1", "1", "1"}, "1 1 1 1 1 1",
       "1 2 3 4 5 6"},
      {"the script runs out: the case keeps what was answered", {}, {"2", "3"}, "2 3 - - - -", "1 2", false},
      {"the spawning trace shows and goes on", {}, {"1", "@spawn", "1", "1", "1", "1", "1"}, "1 1 1 1 1 1",
       "1 2 3 4 5 6"},
      {"an edit without the new answer leaves the answer as it was", {}, {"2", "3", "@edit 1", "1", "1", "1", "1"},
       "2 3 1 1 1 1", "1 2 3 4 5 6"},
  };
  walks(cases);
}

TEST_F(Walker, ALoopNestedPastTheLoopFieldCodesIsRefusedNotFatal) {
  // Only one loop field code (64): a loop's second iteration would need 65.
  load(six({r(2, 3, "3(1)")}));
  code_chars().highest_loop_code = 64;
  ScriptInput in;
  in.answers = {"1", "2", "1", "3", "3"};
  ScriptRun out = interview_script_run(in);
  ASSERT_TRUE(out.loaded);
  EXPECT_FALSE(out.ended);  // the script ran out on the refused answer
  EXPECT_GE(std::count(out.messages.begin(), out.messages.end(), 5007), 1);
  EXPECT_EQ(joined(answers_of(out, 3)), "1 2 1");  // kept as far as it was answered
}


TEST_F(Walker, QuestionnairesTheEngineCannotFollowAreRefusedWithTheirFault) {
  struct Row {
    const char* name;
    std::vector<std::string> directives;
  } rows[] = {
      {"a jump to a question that does not exist", {j(2, 40, 0, "1(1)")}},
      {"a loop that ends before it starts", {r(4, 2, "")}},
      {"loops that cross", {r(1, 3, ""), r(2, 4, "")}},
      {"an ask order that names a question twice", {l(0, "1,1,2,3,4,5")}},
  };
  for (const Row& t : rows) {
    SCOPED_TRACE(t.name);
    ScriptRun out = run(six(t.directives), {"1", "1", "1", "1", "1", "1"});
    EXPECT_FALSE(out.loaded);
    ASSERT_FALSE(out.messages.empty());
    EXPECT_EQ(out.messages.front(), 5010);
  }
}

TEST_F(Walker, ALoopThatNeverEndsStopsWithTheCaseKept) {
  // The loop's only question is computed, and its condition always holds.
  std::vector<std::string> lines = {q(1), c(1), c(2), q(2, "T"), a(4), c(1), q(3), c(1)};
  lines.push_back(r(2, 2, "1(1)"));
  ScriptRun out = run(lines, {"1", "1"});
  ASSERT_TRUE(out.loaded);
  EXPECT_FALSE(out.ended);
  // The walk goes round without asking anything: it says so and stops.
  EXPECT_EQ(out.messages, std::vector<int>{5001});
  EXPECT_EQ(out.answers[1], "1");
}

}  // namespace
}  // namespace zq::test
