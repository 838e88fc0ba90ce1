// The case data file between stations: many station processes writing
// their own cases and the same cases at once, the case loop's lock held for
// a whole interview, the case-number counter, and stations killed at random
// points of a write.
#include <fcntl.h>

#include <random>
#include <set>

#include "tests/casedata/qdt_fixture.h"
#include "tests/support/sanitized.h"

namespace zq::test {
namespace {

constexpr int kSlow = sanitized_rounds(1, 4);  // the sanitizers' build runs fewer rounds

// What station s writes in round i: three answers whose sizes vary, so
// that chains of one to four records are made, freed and reused.
std::vector<std::string> version(int s, int i) {
  size_t pad = static_cast<size_t>((s * 37 + i * 101) % 700);
  return {"station " + std::to_string(s), "round " + std::to_string(i), std::string(pad, static_cast<char>('a' + s % 26))};
}

class Stations : public CaseFile, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    CaseFile::SetUp();
    open();  // made here, so the stations find it
  }
  // One station's work: its own cases, then the shared ones in turns.
  static int station_work(const std::string& file, int s, int own, int rounds) {
    QdtHandle h;
    if (qdt_open_file(h, file, 0) != 1) return 2;
    qdt_state().engine.rewrite = 2;
    qdt_state().engine.result = 2;  // stored alone, rewritten freely
    for (int i = 0; i < own; ++i) {
      h.current_case = (s - 1) * own + i + 1;
      if (qdt_write_case(h, 0, 3, case_answers(version(s, i))) != 0) return 3;
    }
    for (int i = 0; i < rounds; ++i)
      for (int32_t c = 3001; c <= 3005; ++c) {
        h.current_case = c;
        if (qdt_write_case(h, 0, 3, case_answers(version(s, i))) != 0) return 4;
      }
    qdt_close(h);
    return 0;
  }
};

TEST_P(Stations, WritingTheirOwnAndTheSameCasesAtOnceLosesNothing) {
  // About the same number of writes whatever the number of stations.
  const int stations = GetParam(), own = 40 / stations / kSlow + 1, rounds = 16 / stations / kSlow + 1;
  std::vector<pid_t> pids;
  for (int s = 1; s <= stations; ++s)
    pids.push_back(station(s, [&, s] { return station_work(file_, s, own, rounds); }));
  for (pid_t p : pids) EXPECT_EQ(finish(p), 0);
  QdtImage q = qdt_read_image(file_);
  EXPECT_EQ(q.problems, std::vector<std::string>{});
  for (int s = 1; s <= stations; ++s)
    for (int i = 0; i < own; ++i) EXPECT_EQ(read((s - 1) * own + i + 1, 3), version(s, i)) << s << " " << i;
  for (int32_t c = 3001; c <= 3005; ++c) {
    std::vector<std::string> got = read(c, 3);
    ASSERT_EQ(got.size(), 3u) << c;
    int s = std::stoi(got[0].substr(8)), i = std::stoi(got[1].substr(6));
    EXPECT_EQ(got, version(s, i)) << c;  // one station's version whole
  }
  EXPECT_EQ(q.cases.size(), static_cast<size_t>(stations * own + 5));
}

INSTANTIATE_TEST_SUITE_P(Counts, Stations, ::testing::Values(8, 32),
                         [](const auto& param) { return std::to_string(param.param) + "Stations"; });

TEST_F(CaseFile, TheCaseLoopHoldsItsCaseForTheWholeInterview) {
  open();
  ASSERT_EQ(write(5, {"old"}), 0);
  Signal held, go, written, release, released;
  pid_t a = station(2, [&] {
    QdtHandle h;
    qdt_open_file(h, file_, 0);
    if (qdt_case_try(h, 5) != 1) return 2;
    held.notify();
    go.wait();
    // A review writes the case in the middle of the interview.
    qdt_state().engine.rewrite = 1;
    h.current_case = 5;
    if (qdt_write_case(h, 0, 1, case_answers({"review"})) != 0) return 3;
    written.notify();
    release.wait();
    qdt_case_release(h);
    released.notify();
    qdt_close(h);
    return 0;
  });
  held.wait();
  EXPECT_EQ(qdt_case_try(h_, 5), 0);  // passed over, not waited for
  EXPECT_EQ(qdt_case_try(h_, 6), 1);
  qdt_case_release(h_);
  go.notify();
  written.wait();
  EXPECT_EQ(qdt_case_try(h_, 5), 0);  // still held after the review's write
  release.notify();
  released.wait();
  EXPECT_EQ(qdt_case_try(h_, 5), 1);
  EXPECT_EQ(read(5, 1), std::vector<std::string>{"old\xC0review"});
  qdt_case_release(h_);
  EXPECT_EQ(finish(a), 0);
}

TEST_F(CaseFile, TheCaseNumberCounterGivesEveryStationItsOwnNumbers) {
  open();
  constexpr int kStations = 8, kEach = 25;
  std::vector<pid_t> pids;
  for (int s = 1; s <= kStations; ++s)
    pids.push_back(station(s, [&, s] {
      QdtHandle h;
      qdt_open_file(h, file_, 0);
      std::string got;
      for (int i = 0; i < kEach; ++i) got += std::to_string(qdt_header_get(h, 3, 0)) + "\n";
      write_file(path("N" + std::to_string(s)), got);
      qdt_close(h);
      return 0;
    }));
  std::set<int> numbers;
  for (int s = 1; s <= kStations; ++s) {
    EXPECT_EQ(finish(pids[static_cast<size_t>(s - 1)]), 0);
    std::string got = read_file(path("N" + std::to_string(s)));
    for (size_t at = 0, nl; (nl = got.find('\n', at)) != std::string::npos; at = nl + 1)
      numbers.insert(std::stoi(got.substr(at, nl - at)));
  }
  EXPECT_EQ(numbers.size(), static_cast<size_t>(kStations * kEach));
  EXPECT_EQ(*numbers.rbegin(), kStations * kEach);
}

TEST_F(CaseFile, AStationKilledInTheMiddleOfAWriteLeavesTheFileBeforeOrAfterIt) {
  open();
  qdt_state().engine.rewrite = 2;
  ASSERT_EQ(write(1, kill_version(0), 2), 0);
  ASSERT_EQ(write(2, {"bystander"}, 2), 0);
  const int runs = 200 / kSlow;
  std::mt19937 random(4242);
  int last = 0, interrupted = 0;
  std::string file = file_;
  for (int run = 0; run < runs; ++run) {
    Signal started;
    pid_t writer = station(2, [&] {
      QdtHandle h;
      qdt_open_file(h, file, 0);
      qdt_state().engine.rewrite = 2;
      qdt_state().engine.result = 2;
      started.notify();
      for (;;) {
        h.current_case = 1;
        std::vector<std::string> a;
        if (qdt_read_case(h, 0, 3, a) < 0) return 5;
        int v = std::stoi(a[1].substr(2));
        // Case 3 comes and goes, so that the free list is busy too.
        h.current_case = 1;
        if (qdt_write_case(h, 0, 3, case_answers(kill_version(v + 1))) != 0) return 6;
        h.current_case = 3 + v % 2;
        if (qdt_write_case(h, 0, 1, case_answers({std::string(static_cast<size_t>(v % 500), 'z')})) != 0) return 7;
      }
    });
    // Killed once it works, at a random point of its writes (a few of them
    // at most: a write takes some milliseconds).
    started.wait();
    usleep(std::uniform_int_distribution<useconds_t>(0, 20000)(random));
    kill_station(writer);
    if (!read_file(path("ZQTTS002.SYS")).empty()) ++interrupted;
    // The next lock taken rolls back what the dead station left half done.
    std::vector<std::string> got = read(1, 3);
    ASSERT_EQ(got.size(), 3u) << "run " << run << "\n" << dump();
    int v = std::stoi(got[0].substr(2));
    ASSERT_EQ(got, kill_version(v)) << "run " << run;
    ASSERT_GE(v, last) << "run " << run;
    last = v;
    ASSERT_EQ(problems(), std::vector<std::string>{}) << "run " << run << "\n" << dump();
    ASSERT_EQ(read(2, 1), std::vector<std::string>{"bystander"});
  }
  EXPECT_GT(last, 0);
  EXPECT_GT(interrupted, runs / 10);  // most kills land inside a write
}

}  // namespace
}  // namespace zq::test
