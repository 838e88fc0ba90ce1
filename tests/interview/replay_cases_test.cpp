// The replay of stored cases (ENTRY REPLAY) over a real case data file:
// cases interviewed with one questionnaire, then replayed through a
// changed one. The listed-cases variant checks every stored answer; the
// chosen-questions variant asks the chosen ones again and takes the rest as
// stored; a route that changed leaves stored answers out and asks what was
// never answered. Bad input: a damaged case, a case in progress, a case
// another station holds, listed cases that are not stored, a list or a
// filter that cannot be read.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "casedata/qdt/qdt.h"
#include "interview/cases/case_control.h"
#include "interview/cases/replay_cases.h"
#include "interview/engine/load.h"
#include "interview/engine/state.h"
#include "interview/entry/entry.h"
#include "interview/qlog/qlog.h"
#include "runtime/core/bytes.h"
#include "shell/core/settings.h"
#include "shell/core/setting_names.h"
#include "shell/panels/panel_calls.h"
#include "tests/interview/case_driver.h"
#include "tests/interview/engine_fixture.h"
#include "tests/support/case_answers.h"
#include "tests/support/station_fixture.h"

namespace zq::test {
namespace {

// Three coded questions (2 takes several codes) and an open one; `highest3`
// is question 3's highest code, `jump` a jump over question 3 when
// question 1 is 1, `extra` a fifth question.
std::vector<std::string> questionnaire(int highest3 = 3, bool jump = false, bool extra = false) {
  std::vector<std::string> lines;
  for (int n = 1; n <= 3; ++n) {
    lines.push_back(q(n, n == 2 ? "M" : ""));
    for (int code = 1; code <= (n == 3 ? highest3 : 3); ++code) lines.push_back(c(code));
  }
  lines.push_back(q(4, "U"));
  if (extra) lines.insert(lines.end(), {q(5), c(1), c(2)});
  if (jump) lines.push_back(j(3, 4, 0, "1(1)"));
  return lines;
}

// Answers the replay's case list and filter, and keeps what each asked
// question was offered.
class ReplayDriver : public ScriptDriver {
 public:
  explicit ReplayDriver(std::vector<std::string> answers) : ScriptDriver(std::move(answers)) {}
  int question(const PanelCall& call, std::vector<std::string>& values, int otherwise) override {
    int r = ScriptDriver::question(call, values, otherwise);
    if (call.msg == kPanelReplayCases.msg && values.size() == 2) values = {list, filter};
    return r;
  }
  AskResult ask(const AskContext& c, std::string& answer) override {
    asked.push_back(std::to_string(c.qn) + ":" + std::string(c.offered));
    return ScriptDriver::ask(c, answer);
  }
  std::string list, filter;
  std::vector<std::string> asked;
};

class StoredReplay : public EngineJob {
 protected:
  void SetUp() override {
    EngineJob::SetUp();
    rt_config().network = true;  // records are locked as between stations
    file_ = dir.path() + "/CASES.QDT";
    ASSERT_EQ(qdt_open_file(h_, file_, 0), 1);
    qdt_state().quiet = true;
  }
  void TearDown() override {
    qdt_close(h_);
    case_control_reset();
    replay_run_reset();
    EngineJob::TearDown();
  }
  // New cases interviewed with the questionnaire, one script after another.
  void interview(const std::vector<std::string>& lines, const std::vector<std::string>& answers) {
    load(lines);
    interview_new_cases(h_, answers);
  }
  // The three cases every test starts from.
  void three_cases() {
    interview(questionnaire(), {"1", "1,3", "2", "one", "2", "2", "1", "two", "3", "1", "3", "three"});
  }
  // ENTRY REPLAY CASES with the variant chosen, then the replay's loop.
  void replay(const std::vector<std::string>& lines, int variant, ReplayDriver& d) {
    load(lines);
    d.prompts[1980] = {variant};
    DriverScope scope(&d);
    engine_reset(0, "REPLAY CASES");
    quit = engine_state().module_quit;
    engine_state().case_handle = &h_;
    entry_loop();
    entry_close();
  }
  std::string stored(int32_t n, int* status = nullptr) {
    std::vector<std::string> a;
    h_.current_case = n;
    int r = qdt_read_case(h_, 0, 5, a);
    if (status) *status = r;
    return r < 0 ? "(none)" : answers_text(a);
  }
  static std::string said(const ReplayDriver& d, int msg) {
    std::string out;
    for (size_t i = 0; i < d.messages.size(); ++i)
      if (d.messages[i] == msg) out += (out.empty() ? "" : "; ") + d.texts[i];
    return out;
  }
  static std::string counts() {
    const ReplayRun& r = replay_run();
    return std::to_string(r.replayed) + " " + std::to_string(r.written) + " " + std::to_string(r.kept) + " " +
           std::to_string(r.passed_over);
  }
  std::string file_;
  QdtHandle h_;
  bool quit = false;
};

TEST_F(StoredReplay, ListedCasesCheckEveryStoredAnswerAndARefusedOneKeepsTheCase) {
  three_cases();
  // Question 3 now takes codes 1 and 2: case 3's answer 3 is refused.
  ReplayDriver d({});
  replay(questionnaire(2), 1, d);
  ASSERT_FALSE(quit);
  EXPECT_EQ(counts(), "3 2 1 0");
  EXPECT_TRUE(d.asked.empty()) << d.asked.front();  // every answer came from the case
  EXPECT_EQ(said(d, kPanelReplayFailed.msg), "3 | question 3: the code 3 is above the highest code, 2");
  EXPECT_NE(std::find(d.messages.begin(), d.messages.end(), kPanelWalkerReason.msg), d.messages.end());
  int status = -9;
  EXPECT_EQ(stored(1, &status), "1 1,3 2 one -");
  EXPECT_EQ(status, kCaseComplete);
  EXPECT_EQ(stored(2), "2 2 1 two -");
  // The refused case is as it was, the answers after the refusal too.
  EXPECT_EQ(stored(3, &status), "3 1 3 three -");
  EXPECT_EQ(status, kCaseComplete);
  EXPECT_EQ(said(d, kPanelReplayDone.msg), "3 | 2 | 1 | 0");
}

TEST_F(StoredReplay, ChosenQuestionsAreAskedAgainAndTheRestTakenAsStored) {
  three_cases();
  // Set-up's pick list: questions 1, 3 and 4 switched off, then done (0);
  // question 2 is asked again in each case, its stored answer offered.
  ReplayDriver d({"1", "3", "4", "0", "=", "3", "="});
  replay(questionnaire(2), 2, d);
  ASSERT_FALSE(quit);
  EXPECT_EQ(joined(d.asked), "2:1,3 2:2 2:1");
  EXPECT_EQ(counts(), "3 3 0 0");
  EXPECT_EQ(stored(1), "1 1,3 2 one -");
  EXPECT_EQ(stored(2), "2 3 1 two -");
  // Question 3 is not chosen: its stored 3 stands, unchecked.
  EXPECT_EQ(stored(3), "3 1 3 three -");
}

TEST_F(StoredReplay, AnAnswerTypedAgainIsCheckedAsInAnyInterview) {
  three_cases();
  ReplayDriver d({"1", "3", "4", "0", "7", "2", "=", "="});
  replay(questionnaire(), 2, d);
  EXPECT_EQ(joined(d.asked), "2:1,3 2:1,3 2:2 2:1");
  EXPECT_EQ(said(d, kPanelAnswerRefused.msg), "2 | the code 7 is above the highest code, 3");
  EXPECT_EQ(stored(1), "1 2 2 one -");
}

TEST_F(StoredReplay, TheRouteAsItStandsNowLeavesOutAndAsksFor) {
  three_cases();
  // A jump now passes question 3 over when question 1 is 1, and a fifth
  // question was added: case 1 loses question 3's answer (said), and every
  // case is asked question 5.
  ReplayDriver d({"1", "2", "1"});
  replay(questionnaire(3, true, true), 1, d);
  EXPECT_EQ(joined(d.asked), "5: 5: 5:");
  EXPECT_EQ(said(d, kPanelReplayDropped.msg), "1 | 3");
  EXPECT_EQ(counts(), "3 3 0 0");
  EXPECT_EQ(stored(1), "1 1,3 \xDE one 1");  // the mark of a question passed over
  EXPECT_EQ(stored(2), "2 2 1 two 2");
  EXPECT_EQ(stored(3), "3 1 3 three 1");
}

TEST_F(StoredReplay, AComputedAnswerIsComputedAgainAndNothingIsLeftOut) {
  // Question 2 is computed: it takes question 1's answer.
  std::vector<std::string> lines = {q(1), c(1), c(2), q(2, "T"), a(34, 1), c(1), c(2), q(3), c(1), c(2)};
  interview(lines, {"2", "1"});
  ReplayDriver d({});
  replay(lines, 1, d);
  EXPECT_EQ(counts(), "1 1 0 0");
  EXPECT_EQ(said(d, kPanelReplayDropped.msg), "");
  EXPECT_EQ(stored(1), "2 2 1 - -");
}

TEST_F(StoredReplay, WhenTheAnswersEndTheCaseIsKeptAndTheRunEnds) {
  three_cases();
  ReplayDriver d({"1"});
  replay(questionnaire(3, false, true), 1, d);
  EXPECT_EQ(counts(), "2 1 1 0");
  EXPECT_EQ(stored(2), "2 2 1 two -");
}

TEST_F(StoredReplay, ListsAndFiltersChooseTheCases) {
  struct Row {
    const char* list;
    const char* filter;
    const char* counts;   // replayed, written, kept, passed over
    const char* missing;  // the listed cases said not to be stored
  } rows[] = {
      {"", "", "3 3 0 0", ""},
      {"1/2 9", "", "2 2 0 0", "9"},
      {"3, 2", "", "2 2 0 0", ""},
      {"5/7", "", "0 0 0 0", "5 6 7"},
      {"", "1(2,3)", "2 2 0 1", ""},
      {"1/2", "1(3)", "0 0 0 2", ""},
  };
  three_cases();
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.list) + " / " + r.filter);
    ReplayDriver d({});
    d.list = r.list;
    d.filter = r.filter;
    replay(questionnaire(), 1, d);
    EXPECT_FALSE(quit);
    EXPECT_EQ(counts(), r.counts);
    EXPECT_EQ(said(d, kPanelReplayNotStored.msg), r.missing);
  }
  EXPECT_EQ(stored(1), "1 1,3 2 one -");
}

TEST_F(StoredReplay, AListOrAFilterThatCannotBeReadEndsTheSetUp) {
  three_cases();
  struct Row {
    const char* list;
    const char* filter;
    int message;
  } rows[] = {
      {"1 x", "", kPanelReplayCasesBad.msg},
      {"3/1", "", kPanelReplayCasesBad.msg},
      {"-2", "", kPanelReplayCasesBad.msg},
      {"", "1(", kPanelReplayFilterBad.msg},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.list) + " / " + r.filter);
    ReplayDriver d({});
    d.list = r.list;
    d.filter = r.filter;
    replay(questionnaire(), 1, d);
    EXPECT_TRUE(quit);
    EXPECT_NE(std::find(d.messages.begin(), d.messages.end(), r.message), d.messages.end());
    EXPECT_EQ(replay_run().replayed, 0);
  }
}

TEST_F(StoredReplay, DamagedInProgressAndHeldCasesArePassedOver) {
  // Case 2's open answer fills three records; its chain is then broken.
  interview(questionnaire(), {"1", "1,3", "2", "one", "2", "2", "1", std::string(600, 'x'), "3", "1", "3", "three",
                              "1", "2"});
  qdt_close(h_);
  std::string f = read_file(file_);
  constexpr uint32_t kSecond = 3;  // the second-level index record of cases 1 to 60
  uint32_t first = le_u32(f.data(), (kSecond - 1) * 256 + 16 + 4);
  uint32_t next = le_u32(f.data(), (first - 1) * 256 + 2);
  le_put_u32(f.data(), (next - 1) * 256 + 2, 0);
  write_file(file_, f);
  ASSERT_EQ(qdt_open_file(h_, file_, 0), 1);
  // Another station holds case 3 until the replay is done.
  Signal held, done;
  std::string path = file_;
  pid_t station = fork_station(2, [&] {
    QdtHandle other;
    if (qdt_open_file(other, path, 0) != 1 || qdt_case_try(other, 3) != 1) return 1;
    held.notify();
    done.wait();
    return 0;
  });
  ASSERT_EQ(held.wait(), '!');
  ReplayDriver d({});
  replay(questionnaire(), 1, d);
  done.notify();
  EXPECT_EQ(station_exit_code(station), 0);
  // Case 1 is replayed; 2 cannot be read, 3 is held, 4 was cut off.
  EXPECT_EQ(counts(), "1 1 0 3");
  EXPECT_EQ(said(d, kPanelCaseUnreadable.msg), "2");
  EXPECT_EQ(said(d, kPanelCaseInUse.msg), "3");
  EXPECT_EQ(read_file(file_).substr((next - 1) * 256, 256), f.substr((next - 1) * 256, 256));
  int status = -9;
  EXPECT_EQ(stored(4, &status), "1 2 - - -");
  EXPECT_EQ(status, kCaseInProgress);
}

// Cases far apart are found through the index, not by trying every number
// between them; the listed numbers between them are said not to be stored.
TEST_F(StoredReplay, CasesFarApartAreFoundThroughTheIndex) {
  load(questionnaire());
  {
    CaseDriver typed({"1", "1", "1", "far", "2", "2", "2", "farther"}, {"2", "3500"});
    DriverScope scope(&typed);
    ASSERT_EQ(engine_questionnaire_open(), 0);
    engine_state().case_handle = &h_;
    engine_state().entry_kind = 1;
    entry_loop();
    engine_questionnaire_close();
  }
  ASSERT_EQ(stored(3500), "2 2 2 farther -");
  ReplayDriver d({});
  d.list = "2 70/75 3500";
  replay(questionnaire(), 1, d);
  EXPECT_EQ(counts(), "2 2 0 0");
  EXPECT_EQ(said(d, kPanelReplayNotStored.msg), "70/75");
}

// A header whose case limit lies far beyond the index the file holds (a
// damaged header: the index is built for the whole limit) is said, and
// the replay walks no case numbers up to it.
TEST_F(StoredReplay, AHeaderWhoseLimitTheIndexCannotReachEndsTheReplay) {
  three_cases();
  qdt_close(h_);
  std::string f = read_file(file_);
  le_put_u32(f.data(), 14, 2147418112u);
  write_file(file_, f);
  ASSERT_EQ(qdt_open_file(h_, file_, 0), 1);
  ReplayDriver d({});
  replay(questionnaire(), 1, d);
  EXPECT_EQ(said(d, kPanelReplayHeaderFalse.msg), file_ + " | 2147418112");
  EXPECT_EQ(counts(), "0 0 0 0");
  EXPECT_EQ(read_file(file_), f);
}

// With the statistics switch the station's replay file (its question log)
// is closed and opened again after each case: a log moved away meanwhile
// starts afresh at its name. Without it the log stays the one opened.
TEST_F(StoredReplay, TheStatisticsSwitchOpensTheReplayFileAgainAfterEachCase) {
  for (bool statistics : {false, true}) {
    SCOPED_TRACE(statistics);
    set_setting_flag(kLayerInstall, kSettingStatistics.n, statistics);
    ASSERT_TRUE(qlog_open(1));
    std::string path = qlog_path();
    ASSERT_EQ(std::rename(path.c_str(), (path + ".old").c_str()), 0);
    interview(questionnaire(), {"1", "1", "1", "one"});
    struct stat at_name = {}, open_one = {};
    bool made = stat(path.c_str(), &at_name) == 0;
    ASSERT_TRUE(qlog_state().file);
    ASSERT_EQ(fstat(qlog_state().file.get(), &open_one), 0);
    EXPECT_EQ(made, statistics);
    if (made) {
      EXPECT_EQ(at_name.st_ino, open_one.st_ino);
    }
    EXPECT_EQ(engine_state().statistics, statistics);
    qlog_open(0);
    std::remove(path.c_str());
  }
  set_setting_flag(kLayerInstall, kSettingStatistics.n, 0);
}

}  // namespace
}  // namespace zq::test
