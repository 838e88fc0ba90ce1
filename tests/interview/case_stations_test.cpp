// Many stations interviewing one job at once: 8 and 32 station processes
// each enter their own cases by script, some are killed in the middle of a
// case; afterwards every finished case is stored once and whole, no case
// twice, and the killed stations' cases are whole or not there at all.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "casedata/qdt/qdt.h"
#include "interview/cases/case_control.h"
#include "interview/engine/load.h"
#include "interview/engine/state.h"
#include "runtime/core/rtconfig.h"
#include "sample/quota/quota.h"
#include "shell/panels/panel_calls.h"
#include "tests/interview/case_driver.h"
#include "tests/interview/engine_fixture.h"
#include "tests/support/qdt_dump.h"
#include "tests/support/sanitized.h"
#include "tests/support/station_fixture.h"

namespace zq::test {
namespace {

constexpr int kCases = sanitized_rounds(6, 3);  // fewer rounds under the sanitizers
constexpr int kKilledCase = 2;  // killed stations stop in their second case
const char* const kCells[] = {"2(1)", "2(3)", "3(2)"};

// Question 1 names the station and the case; 2 and 3 are coded.
std::vector<std::string> questionnaire() {
  std::vector<std::string> lines = {q(1, "U", "Who")};
  for (int n = 2; n <= 3; ++n) {
    lines.push_back(q(n));
    for (int code = 1; code <= 3; ++code) lines.push_back(c(code));
  }
  return lines;
}

std::vector<std::string> case_of(int s, int i) {
  return {"s" + std::to_string(s) + "c" + std::to_string(i), std::to_string(1 + (s + i) % 3), std::to_string(1 + (s * i) % 3)};
}

// The scripted driver of a station that is killed: in its killed case it
// tells the test and waits (the test kills it there).
class HaltingDriver : public ScriptDriver {
 public:
  HaltingDriver(std::vector<std::string> answers, size_t halt_at, Signal* halted)
      : ScriptDriver(std::move(answers)), halt_at_(halt_at), halted_(halted) {}
  AskResult ask(const AskContext& c, std::string& answer) override {
    if (halted_ && used() == halt_at_) {
      halted_->notify();
      for (;;) pause();
    }
    return ScriptDriver::ask(c, answer);
  }

 private:
  size_t halt_at_;
  Signal* halted_;
};

class CaseStations : public EngineJob, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    EngineJob::SetUp();
    load(questionnaire());
    file_ = dir.path() + "/STATIONS.QDT";
    rt_config().network = true;
    QdtHandle h;
    ASSERT_EQ(qdt_open_file(h, file_, 0), 1);  // made here, so the stations find it
    // Interview cells on the answers of questions 2 and 3.
    for (const char* condition : kCells) quota_cell_add(h, kQuotaInterview, condition, 1000);
    qdt_close(h);
  }
  // One station: its cases one after another through the case loop.
  static int station_work(const std::string& file, int s, Signal* halted) {
    QdtHandle h;
    if (qdt_open_file(h, file, 0) != 1) return 2;
    qdt_state().quiet = true;
    std::vector<std::string> answers;
    for (int i = 1; i <= kCases; ++i)
      for (const std::string& a : case_of(s, i)) answers.push_back(a);
    HaltingDriver driver(answers, (kKilledCase - 1) * 3 + 2, halted);
    DriverScope scope(&driver);
    case_control_reset();
    if (engine_questionnaire_open() != 0) return 3;
    engine_answers_attach();
    EngineState& e = engine_state();
    e.case_handle = &h;
    e.entry_kind = 2;
    entry_loop();
    int done = case_control().cases_done;
    engine_answers_detach();
    engine_questionnaire_close();
    qdt_close(h);
    return done == kCases ? 0 : 4;
  }
  pid_t station(int s, Signal* halted) {
    std::string file = file_;
    return fork_station(s, [file, s, halted] { return station_work(file, s, halted); });
  }
  static int finish(pid_t pid) { return station_exit_code(pid); }
  std::string file_;
};

TEST_P(CaseStations, EveryFinishedCaseIsStoredOnceAndWhole) {
  const int stations = GetParam();
  std::vector<pid_t> pids;
  std::vector<std::unique_ptr<Signal>> halts;
  std::set<int> killed;
  for (int s = 1; s <= stations; ++s) {
    bool kill_it = s % 4 == 0;  // every fourth station is killed mid-case
    halts.push_back(kill_it ? std::make_unique<Signal>() : nullptr);
    if (kill_it) killed.insert(s);
    pids.push_back(station(s, halts.back().get()));
  }
  for (int s = 1; s <= stations; ++s) {
    size_t k = static_cast<size_t>(s - 1);
    if (!halts[k]) continue;
    EXPECT_EQ(halts[k]->wait(), '!') << s;
    kill(pids[k], SIGKILL);
  }
  for (int s = 1; s <= stations; ++s) {
    int r = finish(pids[static_cast<size_t>(s - 1)]);
    if (killed.count(s)) EXPECT_EQ(r, -SIGKILL) << s;
    else EXPECT_EQ(r, 0) << s;
  }
  // Every stored case: whole, one of a station's, and only once.
  QdtImage image = qdt_read_image(file_);
  EXPECT_EQ(image.problems, std::vector<std::string>{});
  QdtHandle h;
  ASSERT_EQ(qdt_open_file(h, file_, 0), 1);
  std::map<std::string, int> seen;
  std::map<std::string, int> recount;  // the cells' complete counts from the stored cases
  for (const auto& [n, record] : image.cases) {
    (void)record;
    std::vector<std::string> a;
    h.current_case = static_cast<int32_t>(n);
    int status = qdt_read_case(h, 0, 3, a);
    ASSERT_EQ(status, kCaseComplete) << n;  // a killed station never wrote its case
    ASSERT_EQ(a.size(), 4u);
    for (std::string& t : a) t.pop_back();  // the end marks
    int s = 0, i = 0;
    ASSERT_EQ(std::sscanf(a[1].c_str(), "s%dc%d", &s, &i), 2) << a[1];
    EXPECT_EQ(std::vector<std::string>(a.begin() + 1, a.end()), case_of(s, i)) << n;
    ++seen[a[1]];
    if (a[2] == "1") ++recount["2(1)"];
    if (a[2] == "3") ++recount["2(3)"];
    if (a[3] == "2") ++recount["3(2)"];
  }
  // The counters equal the recount: no count lost, none doubled, none
  // left by a station killed in its case.
  std::vector<QuotaCell> cells = quota_cells(h);
  EXPECT_EQ(cells.size(), 3u);
  for (const QuotaCell& cell : cells) {
    EXPECT_GT(recount[cell.condition], 0) << cell.condition;
    EXPECT_EQ(cell.complete, recount[cell.condition]) << cell.condition;
    EXPECT_EQ(cell.pending, 0) << cell.condition;
  }
  qdt_close(h);
  for (int s = 1; s <= stations; ++s) {
    int last = killed.count(s) ? kKilledCase - 1 : kCases;
    for (int i = 1; i <= kCases; ++i) {
      std::string who = "s" + std::to_string(s) + "c" + std::to_string(i);
      EXPECT_EQ(seen[who], i <= last ? 1 : 0) << who;
    }
  }
}

// QUOTA saving the cells over and over (a busy save: targets and flags,
// where the cells lie) while 8 stations count into them: no count is lost
// or doubled, the last targets saved stand, and the file stays whole.
using QuotaSavesAmongStations = CaseStations;

TEST_F(QuotaSavesAmongStations, NoCountIsLostAndTheTargetsSavedStand) {
  constexpr int kStations = 8;
  const std::string stop = dir.path() + "/STOP", file = file_;
  pid_t saver = fork_station(kStations + 1, [file, stop] {
    QdtHandle h;
    if (qdt_open_file(h, file, 0) != 1) return 2;
    qdt_state().quiet = true;
    int saves = 0;
    for (int32_t target = 2000; !std::ifstream(stop).good() || saves < 3; ++target) {
      std::vector<QuotaEntry> entries = quota_entries(h, 100);
      for (QuotaEntry& e : entries) e.cell.target = target;
      if (quota_save_busy(h, entries) != static_cast<int>(entries.size())) return 3;
      ++saves;
    }
    qdt_close(h);
    return 0;
  });
  std::vector<pid_t> pids;
  for (int s = 1; s <= kStations; ++s) pids.push_back(station(s, nullptr));
  for (pid_t pid : pids) EXPECT_EQ(finish(pid), 0);
  write_file(stop, "");
  EXPECT_EQ(finish(saver), 0);
  QdtImage image = qdt_read_image(file_);
  EXPECT_EQ(image.problems, std::vector<std::string>{});
  QdtHandle h;
  ASSERT_EQ(qdt_open_file(h, file_, 0), 1);
  std::map<std::string, int> recount;
  for (const auto& [n, record] : image.cases) {
    (void)record;
    std::vector<std::string> a;
    h.current_case = static_cast<int32_t>(n);
    ASSERT_EQ(qdt_read_case(h, 0, 3, a), kCaseComplete) << n;
    ASSERT_EQ(a.size(), 4u);
    for (std::string& t : a) t.pop_back();
    if (a[2] == "1") ++recount["2(1)"];
    if (a[2] == "3") ++recount["2(3)"];
    if (a[3] == "2") ++recount["3(2)"];
  }
  EXPECT_EQ(image.cases.size(), static_cast<size_t>(kStations * kCases));
  std::vector<QuotaCell> cells = quota_cells(h);
  ASSERT_EQ(cells.size(), 3u);
  for (const QuotaCell& cell : cells) {
    EXPECT_EQ(cell.complete, recount[cell.condition]) << cell.condition;
    EXPECT_EQ(cell.pending, 0) << cell.condition;
    EXPECT_GE(cell.target, 2002) << cell.condition;
    EXPECT_EQ(cell.target, cells[0].target) << cell.condition;  // one save's, whole
  }
  qdt_close(h);
}

INSTANTIATE_TEST_SUITE_P(Counts, CaseStations, ::testing::Values(8, 32),
                         [](const auto& param) { return std::to_string(param.param) + "Stations"; });

}  // namespace
}  // namespace zq::test

namespace zq::test {
namespace {

class CaseLock : public CaseStations {};

TEST_F(CaseLock, ACaseAnotherStationHoldsIsPassedOverAndTheStationsOwnIsNot) {
  Signal held, done;
  std::fflush(nullptr);
  pid_t other = fork();
  if (other == 0) {
    forget_network();
    rt_config().station = 2;
    QdtHandle h;
    if (qdt_open_file(h, file_, 0) != 1 || qdt_case_try(h, 9) != 1) _exit(2);
    held.notify();
    done.wait();
    _exit(0);
  }
  ASSERT_EQ(held.wait(), '!');
  rt_config().station = 1;
  QdtHandle h;
  ASSERT_EQ(qdt_open_file(h, file_, 0), 1);
  qdt_state().quiet = true;
  // The station holds case 10 itself already: it is not passed over.
  ASSERT_EQ(qdt_case_try(h, 10), 1);
  CaseDriver driver({"s1c10", "1", "2"}, {"9", "10"});
  DriverScope scope(&driver);
  ASSERT_EQ(engine_questionnaire_open(), 0);
  EngineState& e = engine_state();
  e.case_handle = &h;
  e.entry_kind = 1;
  entry_loop();
  engine_questionnaire_close();
  done.notify();
  EXPECT_EQ(finish(other), 0);
  EXPECT_EQ(std::count(driver.messages.begin(), driver.messages.end(), kPanelCaseInUse.msg), 1);
  std::vector<std::string> a;
  h.current_case = 9;
  EXPECT_EQ(qdt_read_case(h, 0, 3, a), kCaseFailed);  // never made
  h.current_case = 10;
  EXPECT_EQ(qdt_read_case(h, 0, 3, a), kCaseComplete);
  qdt_close(h);
}

}  // namespace
}  // namespace zq::test
