// Help on the question being asked, on the headless screen: while the
// keyboard driver asks a question, the help key opens the job's help
// document at the question's topic (or its contents when the question has
// none, or the screen's own help when the job has no document).
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "interview/input/answer_input.h"
#include "shell/core/jobs.h"
#include "shell/modules/help.h"
#include "shell/modules/hotkeys.h"
#include "shell/screen/backend.h"
#include "shell/screen/video.h"
#include "spec/questionnaire/loader.h"
#include "tests/interview/engine_fixture.h"
#include "tests/support/default_keymap.h"
#include "tests/support/scripted_keys.h"

namespace zq::test {
namespace {

class QuestionHelpTest : public EngineJob {
 protected:
  void SetUp() override {
    EngineJob::SetUp();
    ASSERT_TRUE(screen_start(&backend));
    ASSERT_TRUE(load_default_keymap());
    event_loop_state().keymap_get_key = scripted_key;
    hotkeys_install();
    load({q(3, "", "Region"), c(1, "North"), c(2, "South"), q(4, "", "Work"), c(1, "Yes"), c(2, "No")});
  }
  void TearDown() override {
    scripted_keys().clear();
    scripted_screens().clear();
    EngineJob::TearDown();
  }
  // Asks question qn with the keys given, then answers it with "1".
  std::string ask(int qn, std::initializer_list<int> typed) {
    scripted_keys().insert(scripted_keys().end(), typed);
    scripted_keys().insert(scripted_keys().end(), {'1', kKeyEnter});
    AskContext c;
    c.qn = qn;
    c.highest_code = 2;
    c.label = qn == 3 ? "#3 Region" : "#4 Work";
    KeyboardDriver driver;
    std::string answer;
    EXPECT_EQ(driver.ask(c, answer), kAskAnswered);
    EXPECT_EQ(help_state().question, 0);  // only while the question is asked
    return answer;
  }
  bool shown(const std::string& text) const {
    for (const std::string& s : scripted_screens())
      if (s.find(text) != std::string::npos) return true;
    return false;
  }
  HeadlessBackend backend;
};

TEST_F(QuestionHelpTest, TheHelpKeyShowsTheQuestionsTopicAndStaysInTheJobsDocument) {
  // The help key again inside the question's help opens no other document.
  EXPECT_EQ(ask(4, {kKeyHelp, kKeyHelp, kKeyCancel}), "1");
  EXPECT_TRUE(shown("Paid work of any kind counts"));
  EXPECT_FALSE(shown("The help document to read"));
}

TEST_F(QuestionHelpTest, AQuestionWithoutATopicShowsTheJobsContents) {
  EXPECT_EQ(ask(3, {kKeyHelp, kKeyCancel}), "1");
  EXPECT_TRUE(shown("Twenty-one questions on work and the media"));
  EXPECT_FALSE(shown("There is no topic"));
}

// A question of an overlay questionnaire (the demo's household questions,
// HOUSE.VQ) is numbered in that questionnaire: its help comes from that
// questionnaire's own document, never from the job's topic of the same
// number; without one the screen's own help is shown.
TEST_F(QuestionHelpTest, AnOverlaysQuestionShowsItsOwnDocument) {
  std::string job_file = loaded_questionnaire().file_name;
  loaded_questionnaire().file_name = dir.path() + "HOUSE.VQ";
  EXPECT_EQ(ask(4, {kKeyHelp, kKeyCancel}), "1");
  EXPECT_FALSE(shown("Paid work of any kind counts"));
  EXPECT_TRUE(shown("Two questions on the respondent's household"));
  scripted_screens().clear();
  std::filesystem::remove(dir.path() + "HOUSE.HLP");
  EXPECT_EQ(ask(4, {kKeyHelp, kKeyCancel}), "1");
  EXPECT_FALSE(shown("Paid work of any kind counts"));
  EXPECT_TRUE(shown("This document describes the program's menus"));
  loaded_questionnaire().file_name = job_file;
}

TEST_F(QuestionHelpTest, WithoutTheJobsDocumentTheScreensOwnHelpIsShown) {
  std::filesystem::remove(question_help_file());
  EXPECT_EQ(ask(4, {kKeyHelp, kKeyCancel}), "1");
  EXPECT_FALSE(shown("Paid work of any kind counts"));
  EXPECT_TRUE(shown("This document describes the program's menus"));
}

}  // namespace
}  // namespace zq::test
