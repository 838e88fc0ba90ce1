// The case data file of a local station, which owns the file: the header's
// allocation fields and the new cases' index entries are written when the
// file is closed (the header says so while they are due), the process's
// handles on one file share what they keep, and a station killed anywhere
// leaves a file that its next open makes whole, every case as it was before
// or after its last write.
#include <random>

#include "casedata/install.h"
#include "runtime/core/bytes.h"
#include "runtime/core/rtconfig.h"
#include "shell/core/chooser.h"
#include "tests/casedata/qdt_fixture.h"
#include "tests/support/sanitized.h"

namespace zq::test {
namespace {

constexpr int kSlow = sanitized_rounds(1, 4);  // the sanitizers' build runs fewer rounds

class LocalCaseFile : public CaseFile {
 protected:
  void SetUp() override {
    CaseFile::SetUp();
    rt_config().network = false;
  }
  uint16_t due_mark() const { return le_u16(read_file(file_).data(), 54); }
};

TEST_F(LocalCaseFile, TheAllocationFieldsAreWrittenWhenTheFileIsClosed) {
  open();
  EXPECT_FALSE(h_.network);
  EXPECT_EQ(due_mark(), 0);
  ASSERT_EQ(write(1, {"one"}), 0);
  ASSERT_EQ(write(2, {"two", std::string(600, 'x')}), 0);
  EXPECT_EQ(due_mark(), 1);  // the file's next record lags behind its end
  EXPECT_EQ(qdt_read_image(file_).next, 63u);  // as the file was opened
  // A change of another field of the header is written at once (the new
  // cases' index entries are still due).
  EXPECT_EQ(qdt_header_get(h_, 3, 0), 1);
  EXPECT_EQ(qdt_read_image(file_).last_case, 1u);
  EXPECT_EQ(qdt_read_image(file_).next, 67u);
  EXPECT_EQ(due_mark(), 1);
  EXPECT_EQ(qdt_read_image(file_).cases.size(), 0u);
  ASSERT_EQ(write(3, {"three"}), 0);
  qdt_close(h_);
  EXPECT_EQ(due_mark(), 0);
  EXPECT_EQ(problems(), std::vector<std::string>{});
  open();
  EXPECT_EQ(read(1, 1), std::vector<std::string>{"one"});
  EXPECT_EQ(read(2, 2), (std::vector<std::string>{"two", std::string(600, 'x')}));
  EXPECT_EQ(read(3, 1), std::vector<std::string>{"three"});
}

TEST_F(LocalCaseFile, HandlesOfOneProcessOnOneFileShareWhatTheyKeep) {
  open();
  QdtHandle other;
  ASSERT_EQ(qdt_open_file(other, file_, 0), 1);
  ASSERT_EQ(write(1, {"one"}), 0);
  other.current_case = 1;
  std::vector<std::string> a;
  ASSERT_EQ(qdt_read_case(other, 0, 1, a), 0);
  EXPECT_EQ(a[1], "one^");
  other.current_case = 2;
  qdt_state().engine.result = -1;
  ASSERT_EQ(qdt_write_case(other, 0, 1, case_answers({"two"})), 0);
  EXPECT_EQ(read(2, 1), std::vector<std::string>{"two"});
  qdt_close(other);
  EXPECT_EQ(due_mark(), 1);  // h_ still has the file open
  ASSERT_EQ(write(3, {"three"}), 0);
  qdt_close(h_);
  QdtImage q = qdt_read_image(file_);
  EXPECT_EQ(q.problems, std::vector<std::string>{});
  EXPECT_EQ(q.cases.size(), 3u);
}

// A command started from the menu while the station has the file open
// (the shell's outside command) finds every case and a sound file: what
// was due is written before it starts, and the station goes on writing.
TEST_F(LocalCaseFile, AnotherProgramStartedMeanwhileFindsTheFileWhole) {
  casedata_install();
  open();
  ASSERT_EQ(write(1, {"one"}), 0);
  ASSERT_EQ(write(2, {"two", std::string(600, 'x')}), 0);
  EXPECT_EQ(due_mark(), 1);
  std::string copy = file_ + ".COPY";
  run_command("*cp " + file_ + " " + copy);
  QdtImage q = qdt_read_image(copy);
  EXPECT_EQ(q.problems, std::vector<std::string>{});
  EXPECT_EQ(q.cases.size(), 2u);
  EXPECT_EQ(le_u16(read_file(copy).data(), 54), 0);
  ASSERT_EQ(write(3, {"three"}), 0);
  qdt_state().engine.rewrite = 1;
  ASSERT_EQ(write(1, {"one again"}), 0);
  qdt_close(h_);
  q = qdt_read_image(file_);
  EXPECT_EQ(q.problems, std::vector<std::string>{});
  EXPECT_EQ(q.cases.size(), 3u);
  open();
  EXPECT_EQ(read(1, 1), std::vector<std::string>{"one again"});
  EXPECT_EQ(read(3, 1), std::vector<std::string>{"three"});
}

TEST_F(LocalCaseFile, AStationKilledAnywhereLeavesAFileItsNextOpenMakesWhole) {
  open();
  qdt_state().engine.rewrite = 2;
  ASSERT_EQ(write(1, kill_version(0), 2), 0);
  ASSERT_EQ(write(2, {"bystander"}, 2), 0);
  qdt_close(h_);
  const int runs = 200 / kSlow;
  std::mt19937 random(2929);
  int last = 0, recovered = 0;
  std::string file = file_;
  for (int run = 0; run < runs; ++run) {
    Signal started;
    pid_t writer = station(2, [&] {
      QdtHandle h;
      if (qdt_open_file(h, file, 0) != 1) return 4;
      qdt_state().engine.rewrite = 2;
      qdt_state().engine.result = 2;
      started.notify();
      for (int k = 0;; ++k) {
        h.current_case = 1;
        std::vector<std::string> a;
        if (qdt_read_case(h, 0, 3, a) < 0) return 5;
        int v = std::stoi(a[1].substr(2));
        if (qdt_write_case(h, 0, 3, case_answers(kill_version(v + 1))) != 0) return 6;
        // Cases come and go, so that the free list is busy too; now and
        // then a new case, so that the file grows.
        h.current_case = 3 + v % 3;
        if (qdt_write_case(h, 0, 1, case_answers({std::string(static_cast<size_t>(v % 700), 'z')})) != 0) return 7;
        h.current_case = 10 + k % 400;
        if (k % 7 == 0 && qdt_write_case(h, 0, 1, case_answers({"new " + std::to_string(k)})) != 0) return 8;
      }
    });
    started.wait();
    usleep(std::uniform_int_distribution<useconds_t>(0, 5000)(random));
    kill(writer, SIGKILL);
    int code = finish(writer);
    ASSERT_EQ(code, -SIGKILL) << "run " << run;  // it was still writing
    recovered += due_mark() != 0;
    std::string before = dump();
    int mark_before = due_mark();
    open();  // makes the header anew when it was due
    ASSERT_EQ(due_mark(), 0) << "run " << run;
    ASSERT_EQ(problems(), std::vector<std::string>{}) << "run " << run << " mark " << mark_before << "\n" << before << "\nafter\n" << dump();
    std::vector<std::string> got = read(1, 3);
    ASSERT_EQ(got.size(), 3u) << "run " << run << "\n" << dump();
    int v = std::stoi(got[0].substr(2));
    ASSERT_EQ(got, kill_version(v)) << "run " << run;
    ASSERT_GE(v, last) << "run " << run;
    last = v;
    ASSERT_EQ(read(2, 1), std::vector<std::string>{"bystander"});
    qdt_close(h_);
  }
  EXPECT_GT(last, 0);
  EXPECT_GT(recovered, runs / 2);  // most kills leave the header due
}

}  // namespace
}  // namespace zq::test
