// The question-form builder over the interview itself: the date of an
// answer (^D with a form and a question) and the loop text (^X) read from
// the engine's answers and loops.
#include <gtest/gtest.h>

#include <string>

#include "interview/engine/load.h"
#include "interview/engine/positions.h"
#include "interview/engine/state.h"
#include "interview/forms/question_form.h"
#include "tests/interview/engine_fixture.h"

namespace zq::test {
namespace {

class QuestionFormSource : public EngineJob {
 protected:
  void TearDown() override {
    engine_answers_detach();
    engine_questionnaire_close();
    EngineJob::TearDown();
  }
};

TEST_F(QuestionFormSource, DatesAndTheLoopTextComeFromTheInterview) {
  // Questions 1-2 loop over regions (typed); question 3 holds a date.
  load({q(1, "U", "Region"), q(2, "U"), q(3, "U"), r(1, 2)});
  ASSERT_EQ(engine_questionnaire_open(), 0);
  engine_answers_attach();
  EngineState& e = engine_state();
  e.q_answer[1] = std::string("North") + loop_field_char(65) + "South";  // the second iteration
  e.q_answer[3] = "15/07/2024";
  goto_pos(2);
  e.loop_flag.set(1, kLoopIn);
  struct Row {
    const char* text;
    const char* shown;
  } rows[] = {
      {"Now ^X.", "Now South."},
      {"In ^D(ML,3)", "In July"},
      {"On ^D(DL,3)", "On Monday"},
      {"[^D(ML,2)]", "[]"},  // no answer: nothing, not today's month
      {"[^D(ML,1)]", "[South]"},  // an answer that is no date, as it stands
  };
  for (const Row& r : rows) EXPECT_EQ(question_text_expand(r.text), r.shown) << r.text;
  // Outside the loop there is no loop text.
  e.loop_flag.set(1, kLoopOut);
  EXPECT_EQ(question_text_expand("Now ^X."), "Now .");
}

}  // namespace
}  // namespace zq::test
