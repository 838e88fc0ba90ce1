// Status notices on the headless screen: a notice for the status window
// (a jump's message, a restart, an edit begun or done) stands on the next
// question's status line and the interview goes on at once, where a notice
// of the other kind waits for a key.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "interview/engine/load.h"
#include "interview/engine/navigate.h"
#include "interview/engine/positions.h"
#include "interview/engine/script.h"
#include "interview/engine/state.h"
#include "interview/input/answer_input.h"
#include "shell/panels/panel_calls.h"
#include "shell/screen/backend.h"
#include "shell/screen/video.h"
#include "tests/interview/engine_fixture.h"
#include "tests/support/default_keymap.h"
#include "tests/support/scripted_keys.h"

namespace zq::test {
namespace {

class StatusNotice : public EngineJob {
 protected:
  void SetUp() override {
    EngineJob::SetUp();
    ASSERT_TRUE(screen_start(&backend));
    ASSERT_TRUE(load_default_keymap());
    event_loop_state().keymap_get_key = scripted_key;
    load({q(1, "", "Region"), c(1, "North"), c(2, "South")});
  }
  void TearDown() override {
    scripted_keys().clear();
    scripted_screens().clear();
    keyboard_input_reset();
    EngineJob::TearDown();
  }
  // Question 1 asked with "1" and Enter typed: the answer.
  std::string ask(KeyboardDriver& driver) {
    scripted_keys().insert(scripted_keys().end(), {'1', kKeyEnter});
    AskContext c;
    c.qn = 1;
    c.highest_code = 2;
    c.label = "#1 Region";
    std::string answer;
    EXPECT_EQ(driver.ask(c, answer), kAskAnswered);
    return answer;
  }
  HeadlessBackend backend;
};

TEST_F(StatusNotice, AStatusNoticeStandsOnTheNextQuestionAndWaitsForNoKey) {
  struct Row {
    const char* name;
    const PanelCall& call;
    std::vector<std::string> values;
    const char* shown;
  };
  const Row rows[] = {
      {"a jump's message", kPanelJumpMessage, {"Now the questions on work"}, "Now the questions on work"},
      {"the restart", kPanelRestart, {}, "The interview starts again from here."},
      {"an edit begun", kPanelEditStart, {"4"}, "Editing the answer to question 4."},
      {"an edit done", kPanelEditDone, {"4"}, "The answer to question 4 is changed."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    scripted_screens().clear();
    KeyboardDriver driver;
    driver.status(row.call, row.values);
    EXPECT_TRUE(scripted_screens().empty());  // no key was waited for
    EXPECT_EQ(ask(driver), "1");     // both keys went to the question
    ASSERT_FALSE(scripted_screens().empty());
    EXPECT_NE(scripted_screens().front().find(row.shown), std::string::npos) << scripted_screens().front();
    // Once typing began the line is the question's own again, and the next
    // question does not show it.
    EXPECT_EQ(scripted_screens().back().find(row.shown), std::string::npos);
    scripted_screens().clear();
    EXPECT_EQ(ask(driver), "1");
    EXPECT_EQ(scripted_screens().front().find(row.shown), std::string::npos);
  }
}

TEST_F(StatusNotice, ANoticeOfTheOtherKindWaitsForAKey) {
  KeyboardDriver driver;
  scripted_keys().push_back(kKeyEnter);
  driver.notice(kPanelJumpMessage, {"Now the questions on work"});
  EXPECT_TRUE(scripted_keys().empty());
  EXPECT_FALSE(scripted_screens().empty());
}

// The engine gives its edit of an earlier answer to the status window:
// the edit begun and, when the answer was taken, the edit done.
class StatusRecorder : public ScriptDriver {
 public:
  using ScriptDriver::ScriptDriver;
  void status(const PanelCall& call, const std::vector<std::string>& values) override {
    statuses.push_back(call.msg);
    (void)values;
  }
  int pick(int title, const std::vector<PickItem>& items) override {
    (void)title;
    return items.empty() ? 0 : items.front().value;
  }
  std::vector<int> statuses;
};

TEST_F(StatusNotice, EditingAnAnswerIsSaidInTheStatusWindow) {
  load({q(1, "", "Region"), c(1, "North"), c(2, "South"), q(2, "", "Work"), c(1, "Yes"), c(2, "No")});
  ASSERT_EQ(engine_questionnaire_open(), 0);
  engine_answers_attach();
  engine_state().q_answer[1] = "1";
  goto_pos(2);  // question 2 asked, question 1 behind it
  StatusRecorder d({"2"});
  {
    DriverScope scope(&d);
    edit_answer(0);
  }
  engine_answers_detach();
  engine_questionnaire_close();
  EXPECT_EQ(d.statuses, (std::vector<int>{kPanelEditStart.msg, kPanelEditDone.msg}));
  EXPECT_TRUE(d.messages.empty());  // nothing waited for
}

}  // namespace
}  // namespace zq::test
