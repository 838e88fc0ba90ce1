// Compiling while other stations work with the questionnaire: version files
// while they interview, one compilation at a time, and readers that hold the
// old file open.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "runtime/net/locks.h"
#include "runtime/net/netfile.h"
#include "runtime/net/netshell.h"
#include "runtime/net/semaphores.h"
#include "tests/spec/compile_fixture.h"
#include "tests/support/station_fixture.h"

namespace zq::test {
namespace {

class StationCompile : public Compile {
 protected:
  void SetUp() override {
    Compile::SetUp();
    rt_config().network = true;
    rt_config().station = 1;
  }
  // A station that holds something until told to go.
  using Holder = HoldingStation;
  static void hold(Holder& h, int number, const std::function<void()>& take) {
    hold_station(h, number, [&] { return take(), '!'; });
  }
  static void release(Holder& h) { release_station(h); }
  // A station interviewing with the questionnaire: it holds its semaphore.
  void interviewing(Holder& h, int number) {
    hold(h, number, [] { (void)sem_open(questionnaire_semaphore_name()); });
  }
  static char base_letter(const std::string& path) {
    std::string f = read_file(path);
    return f.size() > static_cast<size_t>(kVqAtLetter) ? f[kVqAtLetter] : '?';
  }
};

std::vector<std::string> two_questions(const std::string& label) {
  return {q_line(1, "", label), "/Text", c_line(1, "Yes"), c_line(2, "No"),
          q_line(2, "", "Second"), "/Text", c_line(1, "Yes"), c_line(2, "No")};
}

// While another station interviews, each compilation asks and then writes
// the next version; the base file names it and stations loading follow it.
TEST_F(StationCompile, CompilingWhileStationsInterviewMakesVersions) {
  ASSERT_EQ(compile(two_questions("Base")), 0) << testing::PrintToString(shown);
  Holder h;
  interviewing(h, 2);
  ASSERT_EQ(compile(two_questions("Version A")), 0);
  EXPECT_EQ(faults(), (std::vector<int>{1781, 1726}));
  EXPECT_EQ(base_letter(vq_path()), 'A');
  EXPECT_EQ(base_letter(vq_path('A')), ' ');
  load();
  EXPECT_EQ(loaded_questionnaire().summaries[1], "#1\xB3Version A(2)");
  job_file_close(kKindVQ);
  ASSERT_EQ(compile(two_questions("Version B")), 0);
  EXPECT_EQ(base_letter(vq_path()), 'B');
  load();
  EXPECT_EQ(loaded_questionnaire().summaries[1], "#1\xB3Version B(2)");
  job_file_close(kKindVQ);
  // Declining the version abandons the compilation and changes nothing.
  answers = {-1, 0};
  EXPECT_EQ(compile(two_questions("Not made")), -1);
  EXPECT_EQ(base_letter(vq_path()), 'B');
  release(h);
  // Once nobody interviews, the base file itself is compiled again.
  ASSERT_EQ(compile(two_questions("Base again")), 0);
  EXPECT_EQ(base_letter(vq_path()), ' ');
  load();
  EXPECT_EQ(loaded_questionnaire().summaries[1], "#1\xB3" "Base again(2)");
}

TEST_F(StationCompile, NoVersionFollowsZ) {
  ASSERT_EQ(compile(two_questions("Base")), 0);
  std::string f = read_file(vq_path());
  f[kVqAtLetter] = 'Z';
  write_file(vq_path(), f);
  Holder h;
  interviewing(h, 2);
  EXPECT_EQ(compile(two_questions("Too many")), -1);
  EXPECT_EQ(faults(), (std::vector<int>{1781, 1726, 4708}));
  release(h);
}

TEST_F(StationCompile, ASecondStationCompilingTheJobIsRefused) {
  ASSERT_EQ(compile(two_questions("Base")), 0);
  Holder h;
  std::string base = vq_path();
  // The other station compiles: it holds the claim (its lock and its
  // semaphore with its number) while the test's station tries.
  hold(h, 2, [base] {
    (void)record_lock(net_file_name(base), net_path_connection(base), 0, "VALQUES", kLockExclusive);
    uint32_t sem = 0;
    int count = 0;
    (void)OpenSemaphore("VALQUES: " + net_file_name(base), 2, sem, count);
  });
  EXPECT_EQ(compile(two_questions("Refused")), -1);
  ASSERT_EQ(faults(), std::vector<int>{4707});
  EXPECT_EQ(values[0][0].number, 2);
  release(h);
  EXPECT_EQ(compile(two_questions("Now")), 0);
}

// A reader holding the file open keeps the questionnaire it opened, whole;
// one opening after the compilation reads the new one.
TEST_F(StationCompile, AReaderHoldingTheOldFileKeepsItWhole) {
  ASSERT_EQ(compile(two_questions("Old")), 0);
  std::string old_bytes = read_file(vq_path());
  int held = OPEN(vec_copy(vq_path()), 'R', 80);
  ASSERT_EQ(compile(two_questions("New, with a longer label")), 0);
  std::string seen;
  for (int r = 1; rec_access_long(kGet, held, r) == 1; ++r) seen.append(GetFCB(held).buffer, 80);
  CLOSE(held);
  EXPECT_EQ(seen, old_bytes);
  load();
  EXPECT_EQ(loaded_questionnaire().summaries[1], "#1\xB3New, with a longer l(2)");
}

}  // namespace
}  // namespace zq::test
