// An overlay questionnaire whose answers are also a case of its own data
// file (the demo's household questions), with the station killed at every
// step of storing the case: the case and its household are one transaction,
// so after each kill and the next station's recovery both data files hold
// both or neither, never a household without its case or a case without its
// household, and none twice.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "casedata/answers/codechars.h"
#include "casedata/qdt/qdt.h"
#include "interview/cases/case_control.h"
#include "interview/engine/computed.h"
#include "interview/engine/load.h"
#include "interview/overlay/overlay.h"
#include "runtime/core/rtconfig.h"
#include "runtime/net/netshell.h"
#include "tests/interview/case_driver.h"
#include "tests/interview/engine_fixture.h"
#include "tests/support/qdt_dump.h"
#include "tests/support/sanitized.h"
#include "tests/support/station_fixture.h"

namespace zq::test {
namespace {

constexpr int kTrials = sanitized_rounds(200, 40);  // the sanitizers make each trial many times slower

// The case's questionnaire: 1 open (the trial's mark), 2 runs the overlay
// with its own case, 3 coded. The overlay: 1 coded, 2 open (the mark again).
std::vector<std::string> outer() {
  return {q(1, "U"), q(2, "U"), spec_fields('A', {"30", "", "", "", "", "", "", "", "", "F"}, "HOUSE.VQ"),
          q(3), c(1), c(2), c(3)};
}
std::vector<std::string> household() { return {q(1), c(1), c(2), c(3), q(2, "U")}; }

// The answers of every case of a data file, read from its bytes (the
// answer-end marks as separators): case number -> its answers.
std::map<uint32_t, std::vector<std::string>> cases_of(const std::string& path) {
  std::map<uint32_t, std::vector<std::string>> out;
  QdtImage image = qdt_read_image(path);
  EXPECT_EQ(image.problems, std::vector<std::string>{}) << path;
  const char end = static_cast<char>(code_chars().end);
  for (const auto& [n, first] : image.cases) {
    std::string data = qdt_case_data(image, n, first);
    std::vector<std::string> answers;
    for (size_t at = 0, next; (next = data.find(end, at)) != std::string::npos; at = next + 1)
      answers.push_back(data.substr(at, next - at));
    out[n] = answers;
  }
  return out;
}

class OverlayKills : public EngineJob {
 protected:
  void SetUp() override {
    EngineJob::SetUp();
    computed_hooks().overlay_field = overlay_field;
    qdt_state().quiet = true;
    rt_config().network = true;
    write_file(dir.path() + "HOUSE.VQ", vq_from_lines(household()).bytes());
    load(outer());
    cases_ = dir.path() + "CASES.QDT";
    houses_ = dir.path() + "HOUSE.QDT";
    // The case data file is made here; the household file by the first
    // household stored, before its case's transaction.
    QdtHandle h;
    ASSERT_EQ(qdt_open_file(h, cases_, 0), 1);
    qdt_close(h);
  }

  // One station interviewing one new case marked m, killed at the given
  // step of the network layer (-1 never); the steps it took are written to
  // the file steps.
  int interview(int m, long step, const std::string& steps) {
    std::string cases = cases_;
    pid_t pid = fork_station(2, [cases, m, step, steps] {
      QdtHandle h;
      if (qdt_open_file(h, cases, 0) != 1) return 2;
      constexpr long kMany = 1L << 40;
      net_state().crash_at_step = step < 0 ? kMany : step;
      std::string mark = "m" + std::to_string(m);
      interview_new_cases(h, {mark, "2", mark, "3"});
      qdt_close(h);
      std::ofstream(steps) << kMany - net_state().crash_at_step;
      return case_control().cases_done == 1 ? 0 : 4;
    });
    return station_exit_code(pid);
  }

  // A station that starts after the dead one and clears what it left.
  void recover() {
    EXPECT_EQ(station_exit_code(fork_station(3, [] {
                net_start();
                return 0;
              })),
              0);
  }

  std::string cases_, houses_;
};

TEST_F(OverlayKills, TheCaseAndItsHouseholdAreStoredTogetherOrNotAtAll) {
  // A trial that is not killed: how many steps the interview takes.
  std::string steps_file = dir.path() + "STEPS.TXT";
  ASSERT_EQ(interview(0, -1, steps_file), 0);
  long steps = 0;
  std::ifstream(steps_file) >> steps;
  ASSERT_GT(steps, 0);
  int killed = 0;
  for (int trial = 1; trial <= kTrials; ++trial) {
    // Every step in turn, again and again: each step of the store is hit
    // several times over.
    long step = (trial - 1) % (steps + 1);
    int r = interview(trial, step, steps_file);
    if (r == -SIGKILL) {
      ++killed;
      recover();
    } else {
      ASSERT_EQ(r, 0) << "trial " << trial;
    }
  }
  EXPECT_GT(killed, kTrials / 2);
  // Each mark in the case data file once, with the household's answers in
  // its question 2; the same marks in the household file once each.
  std::map<std::string, int> in_cases, in_houses;
  for (const auto& [n, a] : cases_of(cases_)) {
    ASSERT_EQ(a.size(), 3u) << n;
    EXPECT_EQ(a[1], ";1=2;2=" + a[0]) << n;
    ++in_cases[a[0]];
  }
  for (const auto& [n, a] : cases_of(houses_)) {
    ASSERT_EQ(a.size(), 2u) << n;
    ++in_houses[a[1]];
  }
  EXPECT_EQ(in_cases, in_houses);
  for (const auto& [mark, count] : in_cases) EXPECT_EQ(count, 1) << mark;
  EXPECT_GE(in_cases.size(), 2u);  // the trial not killed and those killed after the commit
}

}  // namespace
}  // namespace zq::test
