// Re-indexing a case data file for more cases: every case kept where the
// index finds it, the file whole after a kill at any moment, and refused
// while the file is open elsewhere.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

#include <gtest/gtest.h>

#include "runtime/net/netshell.h"
#include "tests/casedata/qdt_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/sanitized.h"

namespace zq::test {
namespace {

std::string answer_of(int32_t c) { return "c" + std::to_string(c) + std::string(static_cast<size_t>(c % 700), 'x'); }

class Resize : public CaseFile {
 protected:
  // A file made with `limit` (0: none) holding the cases given.
  void make(int32_t limit, const std::vector<int32_t>& cases) {
    open();
    if (limit != 0) qdt_build_index(h_, limit);
    for (int32_t c : cases) ASSERT_EQ(write(c, {answer_of(c)}), 0) << c;
    close_all();
  }
  void close_all() {
    qdt_close(h_);
    qdt_flush_local();
    qdt_reset();
    channels_reset();
    net_reset();  // the network layer keeps a closed file open for its locks
  }
  // Every case is read back as written, and the file holds together.
  void expect_cases(const std::vector<int32_t>& cases, int32_t count) {
    EXPECT_EQ(qdt_read_image(file_).problems, std::vector<std::string>{});
    open();
    EXPECT_EQ(qdt_case_count(h_), count);
    for (int32_t c : cases) EXPECT_EQ(read(c, 1), std::vector<std::string>{answer_of(c)}) << c;
  }
};

struct Row {
  int32_t limit;
  std::vector<int32_t> cases;
  int32_t size;
  QdtResize result;
};

TEST_F(Resize, RaisesTheLimitAndKeepsEveryCase) {
  std::vector<int32_t> many;
  for (int32_t c = 1; c <= 300; ++c) many.push_back(c * 11);
  const Row rows[] = {
      {0, {1, 50, 3600}, 100, QdtResize::kNotAbove},      // the index reaches its 3600 cases already
      {100, {1, 100}, 100, QdtResize::kNotAbove},         // the limit is the size asked for
      {100, {1, 100}, 3000, QdtResize::kDone},            // the top level stays one record
      {0, {1, 2, 5}, 3000, QdtResize::kDone},             // no limit: the highest case counts
      {4000, {1, 3601, 4000}, 20000, QdtResize::kDone},   // four top-level records more
      {3600, many, 200000, QdtResize::kDone},             // 55 second-level records moved
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.cases.size()) + " cases, size " + std::to_string(row.size));
    std::remove(file_.c_str());
    make(row.limit, row.cases);
    std::string before = read_file(file_);
    ASSERT_EQ(qdt_resize(file_, row.size), row.result);
    if (row.result != QdtResize::kDone) {
      EXPECT_EQ(read_file(file_), before);
      continue;
    }
    expect_cases(row.cases, row.size);
    // The new reach takes cases up to the size and none beyond it.
    EXPECT_EQ(write(row.size, {answer_of(row.size)}), 0);
    EXPECT_EQ(write(row.size + 1, {"beyond"}), kCaseFailed);
    close_all();
    std::vector<int32_t> after = row.cases;
    after.push_back(row.size);
    expect_cases(after, row.size);
    close_all();
  }
}

TEST_F(Resize, IsRefusedWhileTheFileIsOpenAndForAFileThatIsNotOne) {
  make(100, {1, 2});
  std::string before = read_file(file_);
  open();  // a station reading or writing the file
  EXPECT_EQ(qdt_resize(file_, 5000), QdtResize::kInUse);
  EXPECT_EQ(read_file(file_), before);
  close_all();
  EXPECT_EQ(qdt_resize(file_ + "X", 5000), QdtResize::kDamaged);
  write_file(path("SHORT.QDT"), before.substr(0, before.size() - 10));
  EXPECT_EQ(qdt_resize(path("SHORT.QDT"), 5000), QdtResize::kDamaged);
  EXPECT_EQ(qdt_resize(file_, 5000), QdtResize::kDone);
}

TEST_F(Resize, AKillAtAnyMomentLeavesTheOldFileOrTheNewOneWhole) {
  std::vector<int32_t> cases;
  for (int32_t c = 1; c <= 3000; ++c) cases.push_back(c);
  make(3600, cases);
  std::mt19937 random(7);
  int32_t size = 3600;
  int rounds = sanitized_rounds(30, 6);
  for (int round = 0; round < rounds; ++round) {
    int32_t asked = size + 3600 * (1 + round % 3);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(qdt_resize(file_, asked) == QdtResize::kDone ? 0 : 1);
    usleep(std::uniform_int_distribution<useconds_t>(0, 4000)(random));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (WIFEXITED(status)) {
      ASSERT_EQ(WEXITSTATUS(status), 0);
    }
    open();
    int32_t now = qdt_case_count(h_);
    ASSERT_TRUE(now == size || now == asked) << now;
    size = now;
    close_all();
    expect_cases(cases, size);
    close_all();
  }
  EXPECT_EQ(qdt_resize(file_, size + 1), QdtResize::kDone);  // a copy a killed run left does not stand in the way
}

}  // namespace
}  // namespace zq::test
