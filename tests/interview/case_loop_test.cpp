// The case loop over a real case data file: new cases one after another,
// a case typed by number, an interview cut off and taken up again where it
// stopped, a finished case offered again, and a case another station holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <deque>
#include <string>
#include <vector>

#include "casedata/qdt/qdt.h"
#include "interview/cases/case_control.h"
#include "interview/engine/load.h"
#include "interview/engine/pathstack.h"
#include "interview/engine/replay.h"
#include "interview/engine/state.h"
#include "interview/engine/walker.h"
#include "interview/qlog/qlog.h"
#include "shell/core/jobs.h"
#include "shell/modules/macros.h"
#include "sample/quota/quota.h"
#include "shell/core/setting_names.h"
#include "shell/core/settings.h"
#include "shell/panels/panel_calls.h"
#include "tests/interview/case_driver.h"
#include "tests/interview/engine_fixture.h"
#include "tests/support/case_answers.h"
#include "tests/support/qdt_dump.h"
#include "tests/support/temp_dir.h"

namespace zq::test {
namespace {

// Four coded questions; question 2 may take several codes.
std::vector<std::string> four() {
  std::vector<std::string> lines;
  for (int n = 1; n <= 4; ++n) {
    lines.push_back(q(n, n == 2 ? "M" : ""));
    for (int code = 1; code <= 3; ++code) lines.push_back(c(code));
  }
  return lines;
}

class CaseLoop : public EngineJob {
 protected:
  void SetUp() override {
    EngineJob::SetUp();
    file_ = dir.path() + "/CASES.QDT";
    ASSERT_EQ(qdt_open_file(h_, file_, 0), 1);
    qdt_state().quiet = true;
  }
  void TearDown() override {
    qdt_close(h_);
    case_control_reset();
    EngineJob::TearDown();
  }
  // Runs the case loop with the script: kind 1 by typed numbers, 2 new cases.
  void run_loop(int kind, const std::vector<std::string>& answers, std::deque<std::string> numbers = {},
                const std::vector<std::string>& lines = four()) {
    load(lines);
    CaseDriver driver(answers, std::move(numbers));
    DriverScope scope(&driver);
    ASSERT_EQ(engine_questionnaire_open(), 0);
    EngineState& e = engine_state();
    e.q_flags.set(0, static_cast<uint16_t>(e.q_flags.get(0) | options_));
    e.case_handle = &h_;
    e.entry_kind = kind;
    engine_answers_attach();
    entry_loop();
    engine_answers_detach();
    messages = driver.messages;
    engine_questionnaire_close();
  }
  // Case n's stored answers (readable: the end marks dropped) and status.
  std::string stored(int32_t n, int* status = nullptr) {
    std::vector<std::string> a;
    h_.current_case = n;
    int r = qdt_read_case(h_, 0, 4, a);
    if (status) *status = r;
    return answers_text(a);
  }
  std::string stored6(int32_t n, int* status) {
    std::vector<std::string> a;
    h_.current_case = n;
    *status = qdt_read_case(h_, 0, 6, a);
    return answers_text(a);
  }
  std::string file_;
  QdtHandle h_;
  std::vector<int> messages;
  uint16_t options_ = 0;  // added to the questionnaire's option word
};

TEST_F(CaseLoop, NewCasesAreWrittenOneAfterAnother) {
  // Two whole cases; the script ends at the third's first question, which
  // is then not stored (nothing was answered).
  run_loop(2, {"1", "1,3", "2", "3", "2", "2", "1", "1"});
  int status = -9;
  EXPECT_EQ(stored(1, &status), "1 1,3 2 3");
  EXPECT_EQ(status, kCaseComplete);
  EXPECT_EQ(stored(2, &status), "2 2 1 1");
  EXPECT_EQ(status, kCaseComplete);
  stored(3, &status);
  EXPECT_EQ(status, kCaseFailed);  // never made
  EXPECT_EQ(case_control().cases_done, 2);
}

TEST_F(CaseLoop, AnInterviewCutOffIsKeptAndGoesOnWhereItStopped) {
  run_loop(1, {"2", "1"}, {"7"});
  int status = -9;
  EXPECT_EQ(stored(7, &status), "2 1 - -");
  EXPECT_EQ(status, kCaseInProgress);
  // Taken up again by its number: the walk goes on at question 3.
  run_loop(1, {"3", "1"}, {"7"});
  EXPECT_EQ(stored(7, &status), "2 1 3 1");
  EXPECT_EQ(status, kCaseComplete);
  EXPECT_NE(std::find(messages.begin(), messages.end(), kPanelCaseResumed.msg), messages.end());
}

// A case's first record keeps when its first interview began: the first
// write supplies it, and the write that finishes the case later keeps it.
TEST_F(CaseLoop, ACaseKeepsTheStampOfItsFirstInterview) {
  // Read from the file once it is closed: a local station writes a new
  // case's index entry when it closes the file.
  auto stamp_of = [this](uint32_t n) {
    qdt_close(h_);
    QdtImage image = qdt_read_image(file_);
    EXPECT_EQ(qdt_open_file(h_, file_, 0), 1);
    auto it = image.cases.find(n);
    return it == image.cases.end() ? 0u : image.u32(it->second, 16);
  };
  uint32_t began = static_cast<uint32_t>(clock.at.seconds);
  run_loop(1, {"2", "1"}, {"7"});
  EXPECT_EQ(stamp_of(7), began);
  clock.at.seconds += 3600;
  run_loop(1, {"3", "1"}, {"7"});
  EXPECT_EQ(stored(7), "2 1 3 1");
  EXPECT_EQ(stamp_of(7), began);
  // A new case begun later has the later stamp.
  run_loop(1, {"1", "1", "1", "1"}, {"8"});
  EXPECT_EQ(stamp_of(8), began + 3600);
}

// Cut off in the second iteration of a loop (its head answered, the
// question after it not): taken up again, the walk comes back into that
// iteration and asks the question it was cut off at, the iterations before
// it kept as they were.
TEST_F(CaseLoop, AnInterviewCutOffInsideALoopGoesOnInTheIterationItStoppedIn) {
  std::vector<std::string> lines;
  for (int n = 1; n <= 4; ++n) lines.insert(lines.end(), {q(n, n == 2 ? "S" : ""), c(1), c(2), c(3)});
  lines.push_back(r(2, 3, "3(1)"));
  run_loop(1, {"1", "2", "1", "3"}, {"7"}, lines);
  int status = -9;
  EXPECT_EQ(stored(7, &status), "1 2\xC1" "3 1 -");
  EXPECT_EQ(status, kCaseInProgress);
  run_loop(1, {"2", "1"}, {"7"}, lines);
  EXPECT_EQ(stored(7, &status), "1 2\xC1" "3 1\xC1" "2 1");
  EXPECT_EQ(status, kCaseComplete);
  EXPECT_NE(std::find(messages.begin(), messages.end(), kPanelCaseResumed.msg), messages.end());
}

// Cut off inside nested loops (questions 2-5 repeat while 5 is 1, and
// inside them 3-4 while 4 is 1): taken up again, the walk comes back into
// the iteration of each loop it was cut off in and asks the question it
// stopped at, with the stack carrying loop data or not. The stored
// answers show the iterations: "A" between the outer loop's, "B" between
// the inner loop's.
TEST_F(CaseLoop, AnInterviewCutOffInsideNestedLoopsGoesOnInTheIterationsItStoppedIn) {
  std::vector<std::string> lines;
  for (int n = 1; n <= 6; ++n) lines.insert(lines.end(), {q(n), c(1), c(2), c(3)});
  lines.push_back(r(2, 5, "5(1)"));
  lines.push_back(r(3, 4, "4(1)"));
  struct Row {
    const char* name;
    std::vector<std::string> first, rest;
    const char* kept;  // after the first interview
    const char* done;  // after the second
  };
  const Row rows[] = {
      {"the inner loop's second iteration, in the outer loop's first", {"1", "1", "1", "1", "2"}, {"3", "2", "1"},
       "1 1 1B2 1 - -", "1 1 1B2 1B3 2 1"},
      {"the outer loop's second iteration, after the inner loop", {"1", "1", "1", "2", "1", "3", "3", "2"},
       {"2", "1"}, "1 1A3 1A3 2A2 1 -", "1 1A3 1A3 2A2 1A2 1"},
      {"the inner loop's second iteration, in the outer loop's second",
       {"1", "1", "1", "2", "1", "3", "3", "1", "2"}, {"2", "2", "1"}, "1 1A3 1A3B2 2A1 1 -",
       "1 1A3 1A3B2 2A1B2 1A2 1"},
      {"the outer loop's head, its second iteration begun", {"1", "1", "1", "2", "1"}, {"2", "2", "2", "2", "3"},
       "1 1 1 2 1 -", "1 1A2 1A2 2A2 1A2 3"},
  };
  auto readable = [](std::string s) {
    for (char& ch : s)
      if (ch == '\xC1') ch = 'A'; else if (ch == '\xC2') ch = 'B';
    return s;
  };
  int32_t n = 10;
  for (uint16_t option : {uint16_t{0}, kOptionStackLoopData})
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.name) + (option ? ", loop data" : ""));
      options_ = option;
      ++n;
      run_loop(1, row.first, {std::to_string(n)}, lines);
      int status = -9;
      EXPECT_EQ(readable(stored6(n, &status)), row.kept);
      EXPECT_EQ(status, kCaseInProgress);
      run_loop(1, row.rest, {std::to_string(n)}, lines);
      EXPECT_EQ(readable(stored6(n, &status)), row.done);
      EXPECT_EQ(status, kCaseComplete);
      EXPECT_NE(std::find(messages.begin(), messages.end(), kPanelCaseResumed.msg), messages.end());
    }
}

TEST_F(CaseLoop, AFinishedCaseOffersItsAnswersAgain) {
  run_loop(1, {"1", "2", "3", "1"}, {"4"});
  // The job lets finished cases be written again: "=" takes each kept
  // answer, and the case is stored as it was.
  qdt_state().engine.rewrite = 1;
  run_loop(1, {"=", "=", "=", "="}, {"4"});
  int status = -9;
  EXPECT_EQ(stored(4, &status), "1 2 3 1");
  EXPECT_EQ(status, kCaseComplete);
  EXPECT_NE(std::find(messages.begin(), messages.end(), kPanelCaseStored.msg), messages.end());
  // It does not: the interviewer is told so before the interview, which is
  // not offered; the case stays as it was and the next number is asked.
  qdt_state().engine.rewrite = 0;
  run_loop(1, {"3", "3", "3", "3"}, {"4", "5"});
  EXPECT_EQ(stored(4), "1 2 3 1");
  EXPECT_EQ(stored(5), "3 3 3 3");
  EXPECT_NE(std::find(messages.begin(), messages.end(), kPanelCaseNotRewritable.msg), messages.end());
  EXPECT_EQ(std::find(messages.begin(), messages.end(), kPanelCaseNotWritten.msg), messages.end());
}

// A finished case taken up again after its questionnaire changed: the
// kept answers taken forward stop at the one it now refuses, said once, and
// the question is asked; the rest are taken as they were.
TEST_F(CaseLoop, KeptAnswersTakenForwardStopAtOneNowRefused) {
  run_loop(1, {"3", "2", "3", "1"}, {"4"});
  // The job lets the case be written again, the new answers in place of
  // the old.
  qdt_state().engine.rewrite = 1;
  qdt_state().engine.keep_old = true;
  std::vector<std::string> lines = four();
  lines.erase(lines.begin() + 3);  // question 1 without its code 3
  run_loop(1, {"@replay", "2", "@replay"}, {"4"}, lines);
  qdt_state().engine.keep_old = false;
  EXPECT_EQ(stored(4), "2 2 3 1");
  EXPECT_EQ(std::count(messages.begin(), messages.end(), kPanelAnswerRefused.msg), 1);
}

TEST_F(CaseLoop, TypedNumbersOutsideTheRangeAreAskedAgain) {
  load(four());
  CaseDriver driver({"1", "1", "1", "1"}, {"abc", "0", "12"});
  DriverScope scope(&driver);
  ASSERT_EQ(engine_questionnaire_open(), 0);
  EngineState& e = engine_state();
  e.case_handle = &h_;
  e.entry_kind = 1;
  e.case_first = 1;
  e.case_last = 20;
  entry_loop();
  engine_questionnaire_close();
  EXPECT_EQ(std::count(driver.messages.begin(), driver.messages.end(), kPanelCaseNumberRange.msg), 2);
  EXPECT_EQ(stored(12), "1 1 1 1");
}

// The job's rules for a typed case number: typed twice until both entries
// agree, and a number without a stored case refused (the run ends).
TEST_F(CaseLoop, TheJobsRulesForATypedCaseNumber) {
  run_loop(1, {"1", "1"}, {"3"});  // cut off at its third question
  struct Rule {
    int twice;
    int stored_only;
    std::deque<std::string> typed;
    int32_t interviewed;  // the case the answers went to, 0 none
    int differ;           // how often the two entries differed
    bool not_stored;      // said that the case is not stored
  };
  const Rule rules[] = {
      {0, 0, {"7"}, 7, 0, false},
      {1, 0, {"8", "8"}, 8, 0, false},
      {1, 0, {"9", "6", "9", "9"}, 9, 1, false},
      {1, 0, {"10", "11", "11", "10"}, 0, 2, false},  // never agree; the script ends the run
      {0, 1, {"12"}, 0, 0, true},
      {0, 1, {"3", "12"}, 0, 0, true},  // a stored case is taken up; the missing one ends the run
  };
  for (const Rule& r : rules) {
    set_setting_number(kLayerInstall, kSettingCaseNumberTwice, r.twice);
    set_setting_flag(kLayerInstall, kSettingMissingCaseFails, r.stored_only);
    run_loop(1, {"2", "2", "2", "2"}, r.typed);
    if (r.interviewed) {
      EXPECT_EQ(stored(r.interviewed), "2 2 2 2") << r.typed.front();
    }
    EXPECT_EQ(std::count(messages.begin(), messages.end(), kPanelCaseNumbersDiffer.msg), r.differ) << r.typed.front();
    EXPECT_EQ(std::count(messages.begin(), messages.end(), kPanelCaseNotStored.msg), r.not_stored ? 1 : 0);
  }
  EXPECT_EQ(stored(3), "1 1 2 2");
  for (int32_t n : {6, 10, 11, 12}) {
    int status = -9;
    stored(n, &status);
    EXPECT_EQ(status, kCaseFailed) << n;  // never made
  }
  set_setting_number(kLayerInstall, kSettingCaseNumberTwice, 0);
  set_setting_flag(kLayerInstall, kSettingMissingCaseFails, 0);
}

// A keystroke file the job names is replayed into the cases as they start
// (not started again while its replay runs); one that cannot be replayed
// is said once in the run.
TEST_F(CaseLoop, TheKeystrokeFileTheJobNamesIsReplayedAsACaseStarts) {
  ASSERT_TRUE(std::filesystem::create_directories(job_state().data_path[6]) ||
              std::filesystem::is_directory(job_state().data_path[6]));
  write_file(macro_letter_path('B', true), std::string("1\0\r\0", 4));
  write_file(macro_letter_path('7', false), std::string("2\0", 2));
  const struct {
    int setting;
    std::vector<int> keys;  // none: not replayed
    int said;
  } rows[] = {
      {0, {}, 0}, {11, {'1', '\r'}, 0}, {7, {'2'}, 0}, {12, {}, 1}, {36, {}, 1}, {-1, {}, 1},
  };
  int32_t n = 20;
  for (const auto& row : rows) {
    interview_replay_reset();
    set_setting_number(kLayerInstall, kSettingReplayKeys, row.setting);
    std::deque<std::string> numbers = {std::to_string(n), std::to_string(n + 1)};
    n += 2;
    run_loop(1, {"1", "1", "1", "1", "2", "2", "2", "2"}, numbers);
    EXPECT_EQ(interview_replay_state().replay, row.keys.empty() ? 0 : 1) << row.setting;
    EXPECT_EQ(std::count(messages.begin(), messages.end(), kPanelKeystrokeFileUnusable.msg), row.said) << row.setting;
    if (row.keys.empty()) continue;
    EXPECT_EQ(interview_replay_state().mode, 'S');
    for (int k : row.keys) EXPECT_EQ(qlog_replay_key(), k) << row.setting;
    EXPECT_EQ(qlog_replay_key(), -1);
  }
  interview_replay_reset();
  set_setting_number(kLayerInstall, kSettingReplayKeys, 0);
}

TEST_F(CaseLoop, QuotaCellsCountEachCaseOnce) {
  quota_cell_add(h_, kQuotaInterview, "1(1)", 10);
  quota_cell_add(h_, kQuotaInterview, "1(2)", 10);
  auto counts = [&] {
    std::string out;
    for (const QuotaCell& cell : quota_cells(h_))
      out += cell.condition + " C" + std::to_string(cell.complete) + " P" + std::to_string(cell.pending) + "; ";
    return out;
  };
  run_loop(1, {"1", "1", "1", "1"}, {"5"});
  EXPECT_EQ(counts(), "1(1) C1 P0; 1(2) C0 P0; ");
  // Written again as it was: what it counted is given back first.
  qdt_state().engine.rewrite = 1;
  run_loop(1, {"=", "=", "=", "="}, {"5"});
  EXPECT_EQ(counts(), "1(1) C1 P0; 1(2) C0 P0; ");
  // Ended with end code 1: pending.
  run_loop(1, {"2", "@end1"}, {"6"});
  EXPECT_EQ(counts(), "1(1) C1 P0; 1(2) C0 P1; ");
  // Cut off: nothing counts until it is finished.
  run_loop(1, {"2"}, {"8"});
  EXPECT_EQ(counts(), "1(1) C1 P0; 1(2) C0 P1; ");
  run_loop(1, {"1", "1", "1"}, {"8"});
  EXPECT_EQ(counts(), "1(1) C1 P0; 1(2) C1 P1; ");
}

}  // namespace
}  // namespace zq::test
