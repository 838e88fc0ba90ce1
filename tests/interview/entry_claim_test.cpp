// ENTRY's claim on its job between stations: while a station interviews,
// another cannot start repairing the job; while a station repairs it, ENTRY
// says so and interviews nothing; close-down gives the claim back.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include "casedata/qdt/qdt.h"
#include "interview/engine/state.h"
#include "interview/entry/entry.h"
#include "runtime/core/rtconfig.h"
#include "shell/core/jobs.h"
#include "shell/core/jobsem.h"
#include "shell/panels/panel_calls.h"
#include "tests/interview/engine_fixture.h"
#include "tests/support/station_fixture.h"

namespace zq::test {
namespace {

class EntryClaim : public EngineJob {
 protected:
  void SetUp() override {
    EngineJob::SetUp();
    rt_config().network = true;
    rt_config().station = 1;
    qdt_state().quiet = true;
    load({q(1), c(1), c(2)});
    ASSERT_EQ(qdt_job_open(0, dir.path() + "DEMO.QDT", 0), 1);
  }
  void TearDown() override {
    qdt_job_close(0);
    EngineJob::TearDown();
  }
  // Another station: runs `body` and reports its answer, then waits to go.
  using Station = HoldingStation;
  static void start(Station& s, int number, const std::function<char()>& body) { hold_station(s, number, body); }
  static void finish(Station& s) { release_station(s); }
  // Whether a repair of the job may start now (at another station).
  char repair_test() {
    Station s;
    start(s, 3, [] { return job_semaphore(job_state().data_name, kAccessFixing, nullptr, nullptr, kPathCaseData) ? 'r' : 'g'; });
    finish(s);
    return s.answer;
  }
};

TEST_F(EntryClaim, NoRepairWhileAStationInterviews) {
  ASSERT_NE(qdt_state().job_files[0].kind, 0);
  ASSERT_TRUE(qdt_state().job_files[0].network);
  EXPECT_EQ(repair_test(), 'g');
  ScriptDriver d({});
  DriverScope scope(&d);
  engine_reset(0, "INTERVIEW CASES");
  ASSERT_FALSE(engine_state().module_quit);
  EXPECT_NE(engine_state().job_semaphore, 0u);
  EXPECT_EQ(repair_test(), 'r');
  entry_close();
  EXPECT_EQ(repair_test(), 'g');
}

TEST_F(EntryClaim, NoInterviewingWhileAStationRepairs) {
  Station fixer;
  start(fixer, 2, [] {
    static uint32_t held = 0;
    return job_semaphore(job_state().data_name, kAccessFixing, &held, nullptr, kPathCaseData) ? 'r' : 'g';
  });
  ASSERT_EQ(fixer.answer, 'g');
  ScriptDriver d({});
  DriverScope scope(&d);
  engine_reset(0, "INTERVIEW CASES");
  EXPECT_TRUE(engine_state().module_quit);
  EXPECT_NE(std::find(d.messages.begin(), d.messages.end(), kPanelEntryJobRepaired.msg), d.messages.end());
  entry_close();
  finish(fixer);
}

}  // namespace
}  // namespace zq::test
