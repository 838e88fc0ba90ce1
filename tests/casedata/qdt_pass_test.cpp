// Passes over the case data file (QdtPass): cases taken from blocks read
// ahead are whole and as new as a case read on its own, while stations
// write cases at the same time and when the pass's own process writes.
#include <unistd.h>

#include <fstream>
#include <random>

#include "tests/casedata/qdt_fixture.h"
#include "tests/support/sanitized.h"

namespace zq::test {
namespace {

constexpr int kCases = 150;
constexpr int kPasses = sanitized_rounds(1, 4) == 1 ? 12 : 3;

// Version v of a case: its three answers tell v each, and the second's
// length goes with it, so that a case read half of one version and half of
// another shows.
std::vector<std::string> whole(int v) {
  size_t pad = static_cast<size_t>((v * 211) % 900);
  return {"v=" + std::to_string(v), std::string(pad, static_cast<char>('a' + v % 26)), std::to_string(v)};
}

bool is_whole(const std::vector<std::string>& got) {
  if (got.size() != 3 || got[0].size() < 3) return false;
  return got == whole(std::stoi(got[0].substr(2)));
}

class Pass : public CaseFile {
 protected:
  void SetUp() override {
    CaseFile::SetUp();
    open();
    qdt_state().engine.rewrite = 2;
    for (int c = 1; c <= kCases; ++c) ASSERT_EQ(write(c, whole(c), 2), 0);
  }
  // Every case read in a pass, in turn.
  std::vector<std::vector<std::string>> pass() {
    QdtPass p(h_);
    std::vector<std::vector<std::string>> out;
    for (int c = 1; c <= kCases; ++c) out.push_back(read(c, 3));
    return out;
  }
};

TEST_F(Pass, CasesWrittenMeanwhileByOtherStationsAreReadWholeAndNew) {
  const std::string stop = path("STOP");
  std::vector<pid_t> writers;
  Signal writing[2];
  for (int s = 1; s <= 2; ++s)
    writers.push_back(station(s, [&, s] {
      QdtHandle h;
      if (qdt_open_file(h, file_, 0) != 1) return 2;
      qdt_state().engine.rewrite = 2;
      qdt_state().engine.result = 2;  // stored alone, rewritten freely
      std::mt19937 random(static_cast<unsigned>(s));
      for (int i = 1; access(stop.c_str(), F_OK) != 0; ++i) {
        h.current_case = static_cast<int32_t>(random() % kCases + 1);
        if (qdt_write_case(h, 0, 3, case_answers(whole(s * 1000000 + i))) != 0) return 3;
        if (i == 1) writing[s - 1].notify();
      }
      qdt_close(h);
      return 0;
    }));
  for (Signal& w : writing) w.wait();
  for (int round = 0; round < kPasses; ++round) {
    std::vector<std::vector<std::string>> got = pass();
    for (int c = 1; c <= kCases; ++c) EXPECT_TRUE(is_whole(got[static_cast<size_t>(c - 1)])) << "case " << c;
  }
  std::ofstream(stop).put('x');
  for (pid_t p : writers) EXPECT_EQ(finish(p), 0);
  // The writers wrote in the middle of the passes (their versions are there).
  std::vector<std::vector<std::string>> after = pass();
  int rewritten = 0;
  for (int c = 1; c <= kCases; ++c) {
    std::vector<std::string> alone = read(c, 3);
    EXPECT_EQ(after[static_cast<size_t>(c - 1)], alone) << "case " << c;
    rewritten += alone != whole(c);
  }
  EXPECT_GT(rewritten, 0);
  EXPECT_EQ(problems(), std::vector<std::string>{});
}

TEST_F(Pass, ACaseThePassWritesItselfIsReadAsWritten) {
  QdtPass p(h_);
  for (int c = 1; c <= 10; ++c) ASSERT_EQ(read(c, 3), whole(c));
  // Case 5 grows to more records (put at the file's end), case 6 shrinks.
  ASSERT_EQ(write(5, {"five", std::string(2000, 'x'), "5"}, 2), 0);
  ASSERT_EQ(write(6, {"six", "", "6"}, 2), 0);
  EXPECT_EQ(read(5, 3), (std::vector<std::string>{"five", std::string(2000, 'x'), "5"}));
  EXPECT_EQ(read(6, 3), (std::vector<std::string>{"six", "", "6"}));
  ASSERT_EQ(read(7, 3), whole(7));  // the block now holds case 8
  // A mark changed in place (no change count moves) is read as it now stands.
  qdt_set_case_mark(h_, 8, 3);
  ASSERT_EQ(read(8, 3), whole(8));
  EXPECT_EQ(h_.case_mark, 3);
  for (int c = 9; c <= kCases; ++c) ASSERT_EQ(read(c, 3), whole(c)) << c;
}

TEST_F(Pass, AnotherStationsWriteBetweenTwoCasesOfAPassIsSeen) {
  QdtPass p(h_);
  ASSERT_EQ(read(1, 3), whole(1));  // the block now holds the next cases too
  // Case 3 written twice: its second chain may take the records its first
  // held, which the block holds as they were.
  const std::vector<std::string> first{"three", std::string(633, 'y'), "3"};
  const std::vector<std::string> second{"THREE", std::string(633, 'z'), "3"};
  pid_t w = station(1, [&] {
    QdtHandle h;
    if (qdt_open_file(h, file_, 0) != 1) return 2;
    qdt_state().engine.rewrite = 2;
    qdt_state().engine.result = 2;  // stored alone, rewritten freely
    h.current_case = 3;
    if (qdt_write_case(h, 0, 3, case_answers(first)) != 0) return 3;
    if (qdt_write_case(h, 0, 3, case_answers(second)) != 0) return 3;
    qdt_close(h);
    return 0;
  });
  ASSERT_EQ(finish(w), 0);
  EXPECT_EQ(read(2, 3), whole(2));
  EXPECT_EQ(read(3, 3), second);
  EXPECT_EQ(read(4, 3), whole(4));
}

}  // namespace
}  // namespace zq::test
