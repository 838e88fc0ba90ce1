// Printing to a queue of a real print spooler (tests/support/cups_queue.h:
// a CUPS scheduler of the test's own with a raw queue whose backend writes
// each job to a file).
#include <gtest/gtest.h>

#include "runtime/core/errors.h"
#include "runtime/files/channels.h"
#include "runtime/files/print.h"
#include "runtime/files/tempname.h"
#include "runtime/net/print.h"
#include "tests/support/cups_queue.h"

namespace zq {
namespace {

using zq::test::read_file;

class CupsPrinting : public ::testing::Test {
 protected:
  test::CupsQueue cups;

  void SetUp() override {
    // A skip ends SetUp here, but TearDown still runs, so its resets and cups.stop() must cope
    // with a scheduler that never started.
    if (!test::CupsQueue::available()) GTEST_SKIP() << "CUPS is not installed";
    std::string why = cups.start("TESTQ");
    ASSERT_EQ(why, "");
    print_dest_reset();
    temp_name_reset();
    errors_state().throw_for_tests = true;
    temp_name_state().directory = cups.dir().path() + "tmp/";
    print_dest_state().print_dir = cups.dir().path();
    print_dest_state().job_name = "DEMO";
  }
  void TearDown() override {
    channels_reset();
    print_reset();
    print_dest_reset();
    temp_name_reset();
    errors_reset();
    cups.stop();
  }
};

TEST_F(CupsPrinting, QueueReceivesTheJobWithItsTitleAndCopies) {
  PrinterDefinition& d = print_dest_state().def;
  d.destination = 3;
  d.queue = "ZQ/TESTQ";
  d.copies = 2;
  d.banner = "WAVE1";
  // The literal is split because "\x1BE" would be read as one longer hex escape.
  d.start_text = "\x1B" "E";
  print_start();
  print_raw_text(1, "tables");
  print_end();
  // The first line is the backend's note of title and copies. The data follows once, so the copies
  // travel as a job option and not as repeated text.
  EXPECT_EQ(cups.job(), "title=WAVE1 copies=2\n\x1B" "Etables\f") << cups.error_log();
}

TEST_F(CupsPrinting, AnUnknownQueueKeepsTheSpoolFile) {
  std::vector<std::string> told;
  // The lambda captures nothing and reaches the local vector through this static pointer, which is
  // set anew on each run.
  static std::vector<std::string>* sink;
  sink = &told;
  print_dest_state().hooks.message = [](int n, std::string_view, std::string_view file) {
    sink->push_back(std::to_string(n) + " " + std::string(file));
  };
  print_dest_state().def.destination = 3;
  print_dest_state().def.queue = "NOSUCHQUEUE";
  print_start();
  print_raw_text(1, "kept");
  print_end();
  ASSERT_EQ(told.size(), 1u);
  // Five characters are the message number and a blank, so this split holds only while
  // kMsgSpoolKept has four digits. The rest is the kept file's path.
  EXPECT_EQ(told[0].substr(0, 5), std::to_string(kMsgSpoolKept) + " ");
  EXPECT_EQ(read_file(told[0].substr(5)), "kept\f");
}

}  // namespace
}  // namespace zq
