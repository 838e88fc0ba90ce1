// ENTRY's set-up and close-down over the demo job: its argument words, the
// entry kinds, the job's interview files (ZQHOTKEY.TXT, the .TBL and .IWS
// files) and TESTMODE, with a script answering the questions set-up asks.
#include <gtest/gtest.h>

#include <algorithm>

#include "casedata/qdt/qdt.h"
#include "interview/engine/load.h"
#include "interview/engine/state.h"
#include "interview/engine/walker.h"
#include "interview/entry/entry.h"
#include "interview/entry/rerun.h"
#include "runtime/core/errors.h"
#include "shell/core/jobs.h"
#include "shell/core/modules.h"
#include "shell/core/settings.h"
#include "shell/panels/panel_calls.h"
#include "tests/interview/engine_fixture.h"

namespace zq::test {
namespace {

std::vector<std::string> two_questions() { return {q(1), c(1), c(2), q(2), c(1), c(2)}; }

class Entry : public EngineJob {
 protected:
  // Set-up with the argument words, a script driver answering its questions.
  ScriptDriver setup(const std::string& words, std::map<int, std::deque<int>> prompts = {}) {
    load(two_questions());
    ScriptDriver d({});
    d.prompts = std::move(prompts);
    DriverScope scope(&d);
    engine_reset(0, words);
    return d;
  }
  std::string data_file(const std::string& name) const { return dir.path() + name; }
};

TEST_F(Entry, ArgumentWordsChooseTheModeAndTheKind) {
  struct Row {
    const char* words;
    int mode, kind;
    bool quit;
    int message;  // the notice set-up showed, 0 none
  } rows[] = {
      {"INTERVIEW CASES", kModeInterview, 1, false, 0},
      {"interview cases", kModeInterview, 1, false, 0},
      {"TOTALS AUTO", kModeTotals, 2, false, 0},
      {"SINGLE CASES", kModeOne, 1, false, 0},
      {"RERUN", kModeInterview, 0, true, 5013},
      {"RERUN CASES", kModeInterview, 1, false, 1987},  // the re-run's range asked
      {"BOGUS CASES", kModeInterview, 0, true, 5013},
      {"", kModeInterview, 0, true, 5013},
      {"INTERVIEW NOTAKIND", kModeInterview, 0, true, 5013},
      {"INTERVIEW PHONE", kModeInterview, 3, false, 0},  // telephone interviewing
      {"INTERVIEW CALLS", kModeInterview, 4, false, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.words);
    ScriptDriver d = setup(r.words);
    const EngineState& e = engine_state();
    EXPECT_EQ(e.module_quit, r.quit);
    if (!r.quit || r.kind) {
      EXPECT_EQ(e.entry_kind, r.kind);
    }
    if (!r.quit) {
      EXPECT_EQ(e.engine_mode, r.mode);
    }
    EXPECT_EQ(d.messages.empty() ? 0 : d.messages.front(), r.message);
    entry_close();
  }
}

// The job's rewrite setting says which finished cases a write may write
// again: none (the demo's), any, or those of status 2. A value it does not
// know is said and writes none again.
TEST_F(Entry, TheRewriteSettingSaysWhichFinishedCasesAreWrittenAgain) {
  struct Row {
    int32_t value;
    int rewrite;
    bool complete, status2;  // a finished case of status 0, of status 2, may be written again
    bool said;
  } rows[] = {
      {0, 0, false, false, false}, {1, 1, true, true, false},   {2, 2, false, true, false},
      {3, 0, false, false, true},  {-1, 0, false, false, true},
  };
  EXPECT_EQ(setting_number(kSettingCaseRewrite), 0);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.value);
    set_setting_number(kLayerInstall, kSettingCaseRewrite.n, r.value);
    ScriptDriver d = setup("INTERVIEW CASES");
    EXPECT_FALSE(engine_state().module_quit);
    EXPECT_EQ(qdt_state().engine.rewrite, r.rewrite);
    EXPECT_EQ(qdt_rewrite_allowed(engine_state().engine_mode, kCaseComplete), r.complete);
    EXPECT_EQ(qdt_rewrite_allowed(engine_state().engine_mode, 2), r.status2);
    EXPECT_EQ(std::count(d.messages.begin(), d.messages.end(), kPanelCaseRewriteUnknown.msg), r.said ? 1 : 0);
    entry_close();
  }
  set_setting_number(kLayerInstall, kSettingCaseRewrite.n, 0);
}

TEST_F(Entry, RangeWordsWidenTheQuestionRangeAndTheRestIsLeft) {
  setup("INTERVIEW CASES RANGE RANGE");
  EXPECT_FALSE(engine_state().module_quit);
  EXPECT_EQ(engine_state().range_switch & 2, 0);
  entry_close();
  setup("INTERVIEW CASES");
  EXPECT_EQ(engine_state().range_switch & 2, 2);
  entry_close();
}

TEST_F(Entry, AutomaticAnswersAndTheRerunTables) {
  setup("INTERVIEW AUTO");
  EXPECT_TRUE(engine_state().auto_flag);
  EXPECT_EQ(engine_state().answer_mode, "Y");
  entry_close();
  setup("RERUN CASES");
  // The stored cases are kept unless the user chooses otherwise.
  EXPECT_EQ(engine_state().rerun_mode, 2 | kRerunKeepCases);
  EXPECT_FALSE(engine_state().rerun_flags.empty());
  entry_close();
}

TEST_F(Entry, ReplayAsksItsVariantAndCaseNumbers) {
  // REPLAY sets every replay switch and asks which variant; 0 ends it.
  ScriptDriver d = setup("REPLAY CASES", {{1980, {0}}});
  EXPECT_TRUE(engine_state().module_quit);
  entry_close();
  d = setup("REPLAY CASES", {{1980, {1}}});
  EXPECT_FALSE(engine_state().module_quit);
  EXPECT_EQ(engine_state().engine_mode, kModeInterview);
  EXPECT_EQ(engine_state().replay_variant, 1);
  EXPECT_NE(std::find(d.messages.begin(), d.messages.end(), 1979), d.messages.end());
  entry_close();
}

TEST_F(Entry, TheReplayChoosesItsQuestionsFromANamedListOrOneByOne) {
  // Named lists 70 and 71: the user picks 71 (questions 2 to 4).
  std::vector<std::string> lines;
  for (int n = 1; n <= 4; ++n) lines.insert(lines.end(), {q(n), c(1), c(2)});
  lines.push_back(l(70, "1,3=Short list"));
  lines.push_back(l(71, "2/4=Other list"));
  load(lines);
  ScriptDriver d({"71"});
  d.prompts = {{1980, {2}}};
  {
    DriverScope scope(&d);
    engine_reset(0, "REPLAY CASES");
  }
  auto chosen = [](int n) {
    const EngineState& e = engine_state();
    std::string s;
    for (int qn = 1; qn <= n && static_cast<size_t>(qn) < e.replay_chosen.size(); ++qn) s += e.replay_chosen[static_cast<size_t>(qn)] ? '+' : '-';
    return s;
  };
  const EngineState& e = engine_state();
  ASSERT_FALSE(e.module_quit);
  EXPECT_EQ(e.replay_variant, 2);
  EXPECT_EQ(chosen(4), "-+++");
  // The choice leaves the questions as they are: they are asked as usual.
  for (int qn = 1; qn <= 4; ++qn) EXPECT_EQ(e.q_flags.get(qn) & 0x0840, 0) << qn;
  {
    ScriptDriver walk({"1", "2", "1", "2"});
    DriverScope inner(&walk);
    engine_case_start();
    EXPECT_EQ(interview_case(), 0);
    EXPECT_EQ(walk.path, (std::vector<int>{1, 2, 3, 4}));
  }
  entry_close();
  // Without named lists every question is chosen at first, and each pick
  // switches one off or on again: 3 off, 1 off, 3 on.
  load({q(1), c(1), q(2), c(1), q(3), c(1)});
  ScriptDriver one({"3", "1", "3"});
  one.prompts = {{1980, {2}}};
  {
    DriverScope scope(&one);
    engine_reset(0, "REPLAY CASES");
  }
  EXPECT_EQ(chosen(3), "-++");
  EXPECT_EQ(std::count(one.messages.begin(), one.messages.end(), kPanelReplayQuestions.msg), 4);
  entry_close();
}

TEST_F(Entry, RunWithoutAPersonIsModeNineAutomatic) {
  load(two_questions());
  engine_reset(1);
  EXPECT_EQ(engine_state().engine_mode, kModeRun);
  EXPECT_EQ(engine_state().entry_kind, 2);
  EXPECT_FALSE(engine_state().module_quit);
  entry_close();
  EXPECT_EQ(engine_state().ques, 0);  // every table freed
}

TEST_F(Entry, HotKeyTextsTakeNumberedLinesOnly) {
  write_file(data_file("ZQHOTKEY.TXT"), "1 first text\n100 the last\n101 too far\nx not a number\n0 none\n7\n");
  setup("INTERVIEW CASES");
  const EngineState& e = engine_state();
  EXPECT_EQ(e.hotkey_texts[1], "first text");
  EXPECT_EQ(e.hotkey_texts[100], "the last");
  EXPECT_EQ(e.hotkey_texts[7], "");
  entry_close();
}

TEST_F(Entry, TheTableFileGivesTextsAndQuotaCells) {
  write_file(data_file("DEMO.TBL"),
             "E\n1=first extra\n3=third extra\nQ\n"
             "Q 1 2 =Age by sex\n(1/2)(1)\n(2)(2)\n");
  setup("INTERVIEW CASES");
  const EngineState& e = engine_state();
  ASSERT_GE(e.text_list_count, 3);
  EXPECT_EQ(e.text_list[static_cast<size_t>(e.text_list_count - 3)], "first extra");
  EXPECT_EQ(e.text_list[static_cast<size_t>(e.text_list_count - 1)], "third extra");
  ASSERT_EQ(entry_files().quota.size(), 1u);
  const TblQuotaTable& t = entry_files().quota[0];
  EXPECT_EQ(t.row_q, 2);
  EXPECT_EQ(t.col_q, 1);
  EXPECT_EQ(t.name, "Age by sex");
  // Cells r + c x (highest code of the column question + 1): (1,1) 4,
  // (2,1) 5, (2,2) 8.
  ASSERT_FALSE(t.bits.empty());
  EXPECT_EQ(t.bits[0], (1u << 4) | (1u << 5) | (1u << 8));
  entry_close();
}

// A line of no form, and more texts than the table holds: the error names
// the file, and shows a damaged line's bytes without its control bytes.
TEST_F(Entry, ATableFileLineOfNoFormIsErrorOneFortySix) {
  struct Row {
    const char* text;
    int number;
    const char* shown;
  } rows[] = {
      {"what\x1b[2J is this\n", 146, "what.[2J is this"},
      {"E\n99=too far\nQ\n", 128, "More than 40 texts"},
  };
  for (const Row& t : rows) {
    SCOPED_TRACE(t.text);
    write_file(data_file("DEMO.TBL"), t.text);
    load(two_questions());
    errors_state().throw_for_tests = true;
    try {
      engine_reset(1);
      ADD_FAILURE() << "no error";
    } catch (const RunTimeError& err) {
      EXPECT_EQ(err.number, t.number);
      EXPECT_NE(err.message.find(data_file("DEMO.TBL")), std::string::npos) << err.message;
      EXPECT_NE(err.message.find(t.shown), std::string::npos) << err.message;
    }
    errors_state().throw_for_tests = false;
    entry_close();
  }
}

TEST_F(Entry, NoTableFileIsNoError) {
  setup("INTERVIEW CASES");
  EXPECT_FALSE(engine_state().module_quit);
  EXPECT_TRUE(entry_files().quota.empty());
  entry_close();
}

TEST_F(Entry, WorkStationFileGroupsAndDroppedLines) {
  write_file(dir.path() + "DEMO.IWS", "before the first group\nOne/\n  a line  \nskipped;\n\nTwo/\nb\n");
  setup("INTERVIEW CASES");
  interview_files_open("DEMO");
  const EngineState& e = engine_state();
  EXPECT_EQ(e.iws_lines, (std::vector<std::string>{"One/", "  a line", "Two/", "b"}));
  EXPECT_EQ(e.iws_groups, (std::vector<int>{0, 2}));
  entry_close();
  write_file(dir.path() + "DEMO.IWS", "a;\nb;\n");
  setup("INTERVIEW CASES");
  interview_files_open("DEMO");
  EXPECT_TRUE(engine_state().iws_lines.empty());
  entry_close();
}

TEST_F(Entry, TestmodeNeedsATestDataName) {
  auto testmode = [](const std::string& argument) {
    StrVar arg(vec_copy(argument));
    int16_t result = 0;
    ModuleCall call{kModuleTestmode, arg, result, job_state()};
    return TESTMODE(call);
  };
  ASSERT_EQ(set_setting_text(-1, kSettingTestDataName, vec_copy("")), 1);
  EXPECT_EQ(testmode("*"), -1);
  EXPECT_FALSE(job_state().test_mode);
  ASSERT_EQ(set_setting_text(-1, kSettingTestDataName, vec_copy("TRIAL")), 1);
  EXPECT_EQ(testmode("*"), 1);
  EXPECT_TRUE(job_state().test_mode);
  EXPECT_EQ(testmode(""), 1);
  EXPECT_FALSE(job_state().test_mode);
}

}  // namespace
}  // namespace zq::test
