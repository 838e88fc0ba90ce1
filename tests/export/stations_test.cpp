// EXTRACT among real station processes: while eight stations finish new
// cases, extraction after extraction takes every finished case exactly
// once, and a case a station holds waits for the next run.
#include <gtest/gtest.h>

#include <set>

#include "casedata/qdt/qdt.h"
#include "export/transfer/extract.h"
#include "runtime/core/rtconfig.h"
#include "tests/export/export_fixture.h"
#include "tests/support/sanitized.h"
#include "tests/support/station_fixture.h"

namespace zq::test {
namespace {

constexpr int kCases = sanitized_rounds(400, 80);  // the sanitizers' build runs fewer cases

// An interviewer finishing new cases: those of its own share of the
// numbers, each taken with a try, written finished and let go.
int interviewer(const std::string& file, int s) {
  QdtHandle h;
  if (qdt_open_file(h, file, 0) != 1) return 2;
  qdt_state().engine.result = -1;  // finished
  for (int32_t c = 1; c <= kCases; ++c) {
    if (c % 8 != s - 2) continue;
    if (!qdt_case_try(h, c)) return 4;
    std::vector<std::string> a = {"", "1^", "2^", "", "5^", "", "station " + std::to_string(s) + "^", "", "", ""};
    h.current_case = c;
    if (qdt_write_case(h, 0, 9, a) != 0) return 3;
    qdt_case_release(h);
  }
  qdt_close(h);
  return 0;
}

class ExtractStations : public ExportJob {
 protected:
  void SetUp() override {
    ExportJob::SetUp();
    rt_config().network = true;
    rt_config().station = 1;
    questionnaire(lines());
    questionnaire_load(kLoadExport);
  }
};

TEST_F(ExtractStations, EveryFinishedCaseIsExtractedOnce) {
  std::string file = dir.path() + "DEMO.QDT";
  std::vector<pid_t> pids;
  for (int s = 2; s <= 9; ++s) pids.push_back(fork_station(s, [&, s] { return interviewer(file, s); }));
  std::multiset<int> taken;
  int run = 0;
  auto extract = [&] {
    ExtractResult r;
    ASSERT_TRUE(extract_run({"RUN" + std::to_string(++run), "", 0}, r)) << testing::PrintToString(tab_shown);
    taken.insert(r.cases.begin(), r.cases.end());
  };
  extract();
  extract();
  for (pid_t p : pids) EXPECT_EQ(station_exit_code(p), 0);
  extract();
  extract();
  std::set<int> once(taken.begin(), taken.end());
  EXPECT_EQ(once.size(), taken.size()) << "a case was extracted twice";
  EXPECT_EQ(static_cast<int>(once.size()), kCases);
  EXPECT_EQ(*once.begin(), 1);
  EXPECT_EQ(*once.rbegin(), kCases);
}

}  // namespace
}  // namespace zq::test
