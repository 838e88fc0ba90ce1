// SIZE in a command file of the field transfer, run as a user runs it:
// the program started on a copy of the demo with REVAVAR in its command
// file, the pattern naming a field computer's text case file and a
// command file that selects the demo job and re-indexes its data file for
// more cases. The run that has just written the job's cases re-indexes
// the file itself; a station interviewing meanwhile keeps the file from
// it, and the log says so, until it ends.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "runtime/core/bytes.h"
#include "tests/support/background_program.h"
#include "tests/support/piped_entry.h"
#include "tests/support/qdt_dump.h"
#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"

namespace zq {
namespace {

using test::TempDir;

class TransferSize : public ::testing::Test {
 protected:
  TempDir dir;
  void SetUp() override {
    dir.copy_demo();
    ASSERT_EQ(test::run_program(ZQ_BINARY, {"P", dir.path(), "MENU:COMPILE.CMD"}, test::ChildOptions{}).exit_code, 0);
    ASSERT_EQ(mkdir((dir.path() + "IN").c_str(), 0775), 0);
    test::put_file(dir.path() + "TRANSFER.CMD", "REVAVAR IN/*\n");
    test::put_file(dir.path() + "ENTRY.CMD", "ENTRY INTERVIEW CASES\n");
  }
  test::ProcessResult transfer() {
    return test::run_program(ZQ_BINARY, {"P", dir.path(), "MENU:TRANSFER.CMD"}, test::ChildOptions{});
  }
  void size_file(int cases) {
    test::put_file(dir.path() + "IN/MORE.TCF", "JOB DEMO Demo survey\nSIZE " + std::to_string(cases) + "\n");
  }
  // The highest case the job's data file takes.
  uint32_t limit() const { return le_u32(test::read_file(dir.path() + "DEMO.QDT").data(), 14); }
  std::string log() const { return test::read_file(dir.path() + "DEMO.CMT"); }
};

TEST_F(TransferSize, TheRunThatWroteTheCasesReindexesTheFileForMore) {
  std::filesystem::copy_file(dir.path() + "DEMO.SEQ", dir.path() + "IN/FIELD.SEQ");
  size_file(6000);
  test::ProcessResult r = transfer();
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("2 files taken in: 300 cases"), std::string::npos) << r.output;
  EXPECT_EQ(log().find("line 2"), std::string::npos) << log();
  EXPECT_EQ(limit(), 6000u);
  test::QdtImage image = test::qdt_read_image(dir.path() + "DEMO.QDT");
  EXPECT_EQ(image.problems, std::vector<std::string>{});
  for (int32_t c : {1, 150, 300}) EXPECT_NE(test::stored_case(dir.path() + "DEMO.QDT", c, 1), "(none)") << c;
  // A case number past the old reach is now interviewed.
  test::ProcessResult entry = test::run_entry_command(dir, "5000\n");
  EXPECT_NE(entry.output.find("[Interview: case 5000]"), std::string::npos) << entry.output;
  EXPECT_EQ(entry.output.find("There is no case 5000 here"), std::string::npos) << entry.output;
}

TEST_F(TransferSize, AStationInterviewingKeepsTheFileAsItIsUntilItEnds) {
  std::filesystem::copy_file(dir.path() + "DEMO.SEQ", dir.path() + "IN/FIELD.SEQ");
  ASSERT_EQ(transfer().exit_code, 0);
  std::filesystem::remove(dir.path() + "IN/FIELD.SEQ");
  size_file(6000);
  test::BackgroundProgram station(ZQ_BINARY, {"P", dir.path(), "MENU:ENTRY.CMD"}, dir.path() + "station.out");
  ASSERT_TRUE(station.wait_for("Case number (empty to stop)")) << test::read_file(station.output);
  std::string before = test::read_file(dir.path() + "DEMO.QDT");
  test::ProcessResult r = transfer();
  EXPECT_NE(r.output.find("MORE.TCF, line 2: the job's data file is open at another station"), std::string::npos)
      << r.output;
  EXPECT_NE(log().find("MORE.TCF, line 2: the job's data file is open at another station"), std::string::npos)
      << log();
  EXPECT_EQ(test::read_file(dir.path() + "DEMO.QDT"), before);
  EXPECT_EQ(station.finish("\n"), 0) << test::read_file(station.output);
  r = transfer();
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(limit(), 6000u);
  EXPECT_EQ(test::qdt_read_image(dir.path() + "DEMO.QDT").problems, std::vector<std::string>{});
}

}  // namespace
}  // namespace zq
