// FIX and SPFIND run by the real program on a copy of the demo
// installation without a terminal: the operations from the demo menu, a
// repair refused while a real server serves the job or a supervisor's
// console watches it, and a dialog killed
// with the record out of its list, which the next run puts back.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>

#include "runtime/core/rtconfig.h"
#include "sample/files/subsample.h"
#include "shell/core/jobs.h"
#include "shell/journal/journal.h"
#include "tests/sample/sample_fixture.h"
#include "tests/support/background_program.h"
#include "tests/support/golden_text.h"
#include "tests/support/old_sample.h"
#include "tests/support/reset_all.h"
#include "tests/support/run_process.h"
#include "tests/support/sms_damage.h"
#include "tests/support/sms_dump.h"

namespace zq::test {
namespace {

class ToolRun : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.copy_demo();
    write_file(dir_ / "SERVER.CMD", "SERVER\n");
  }
  ProcessResult run(const std::string& commands, const std::string& input) {
    write_file(dir_ / "START.CMD", commands);
    return run_program(ZQ_BINARY, {"P", dir_.path(), "MENU:START.CMD"}, input, dir_.path());
  }
  std::string sample() const { return dir_ / "DEMO.SMS"; }
  // The records in a list, from the file's bytes.
  size_t listed() const {
    SmsImage f(sample());
    size_t n = 0;
    for (auto [r, id] : sms_subsamples(f))
      for (int list = 0; list < kLists; ++list)
        if (uint32_t h = f.u32(r, kSubHeads + 4 * list)) n += sms_level(f, h, 0).size();
    return n;
  }
  bool in_a_list(uint32_t record) const {
    SmsImage f(sample());
    for (auto [r, id] : sms_subsamples(f))
      for (int list = 0; list < kLists; ++list)
        if (uint32_t h = f.u32(r, kSubHeads + 4 * list))
          for (uint32_t m : sms_level(f, h, 0))
            if (m == record) return true;
    return false;
  }

  // Printing without a spooler that answers: the output is kept in a
  // spool file of the installation (the program's working directory).
  void no_spooler() { setenv("CUPS_SERVER", (dir_ / "no-such-spooler.sock").c_str(), 1); }
  void TearDown() override { unsetenv("CUPS_SERVER"); }
  // What the installation's spool files hold.
  std::string printed() const {
    std::string text;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
      if (e.path().extension() == ".PRN") text += read_file(e.path().string());
    return text;
  }

  TempDir dir_;
};

TEST_F(ToolRun, AWordThatIsNoOperationEndsAtOnce) {
  std::string before = read_file(sample());
  auto r = run("FIX Mend\n", "Yes\n");
  EXPECT_EQ(r.output.find("Go on?"), std::string::npos) << r.output;
  EXPECT_EQ(read_file(sample()), before);
}

TEST_F(ToolRun, TheDemoSampleIsWholeForEveryCheck) {
  for (const char* op : {"Chain", "Levels", "Lists", "Orphans"}) {
    auto r = run(std::string("FIX ") + op + "\n", "Yes\n0\n");
    EXPECT_EQ(r.exit_code, 0) << op << r.output;
    EXPECT_EQ(r.output.find("findings repaired"), std::string::npos) << op << r.output;
  }
  EXPECT_TRUE(sms_check(sample()).empty());
  EXPECT_EQ(listed(), 315u);
}

// Fix, Orphans from the demo menu, printing what it finds: a record cut
// out of its list is put back, said on the screen and in the printer's
// spool file, and the question whether to look again takes a second round,
// which finds none.
TEST_F(ToolRun, OrphansArePutBackPrintedAndLookedForAgainWhenAsked) {
  uint32_t cut = 0;
  {
    SmsImage f(sample());
    uint32_t head = 0;
    for (auto [r, id] : sms_subsamples(f))
      for (int list = 0; list < kLists && head == 0; ++list) head = f.u32(r, kSubHeads + 4 * list);
    ASSERT_NE(head, 0u);
    cut = sms_level(f, head, 0).front();
    std::string text;
    for (int k = 0; k < f.n16(cut, kRecDepth); ++k)
      text += "link " + std::to_string(head) + " " + std::to_string(k) + " " + std::to_string(f.nlink(cut, k)) + "\n";
    ASSERT_EQ(sms_damage(sample(), text), "");
  }
  ASSERT_FALSE(in_a_list(cut));
  no_spooler();
  auto r = run("FIX Orphans\n", "Yes\n1\nYes\n");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  std::string line = "Record " + std::to_string(cut) + " is put back into list";
  EXPECT_NE(r.output.find(line), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("1 records were put back. Look for records in no list again?"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("No record is outside the lists"), std::string::npos) << r.output;
  EXPECT_TRUE(in_a_list(cut));
  EXPECT_TRUE(sms_check(sample()).empty());
  EXPECT_NE(printed().find(line), std::string::npos) << printed();
  // The job's journal has the record put back on its list (34/0: list,
  // record, sub-sample), once.
  reset_all_state();
  rt_config().config_dir = dir_.path();
  job_state().data_path[4] = dir_.path();
  TraFile journal;
  tra_attach(journal, "DEMO");
  int put_back = 0;
  for (uint32_t at = 2; at < tra_next_record(journal); ++at) {
    TraEvent e;
    if (tra_read(journal, at, e) && e.event_class == kTraListInsert && e.subtype == 0)
      put_back += static_cast<uint32_t>(e.value[1]) == cut;
  }
  tra_close(journal);
  reset_all_state();
  EXPECT_EQ(put_back, 1);
}

// Fix, References on the printer: the lines go to the spool file, and the
// screen's closing notice is not asked for.
TEST_F(ToolRun, ReferencesArePrintedWhenThePrinterIsChosen) {
  no_spooler();
  auto r = run("FIX References\n", "16\n1\n");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(printed().find("Record 11: head of list 0"), std::string::npos) << printed();
  EXPECT_EQ(r.output.find("are listed above"), std::string::npos) << r.output;
}

// What a record tool prints from its first output line on.
std::string from_line(const std::string& output, const std::string& first) {
  size_t at = output.find(first);
  return at == std::string::npos ? output : output.substr(output.rfind('\n', at) + 1);
}

TEST_F(ToolRun, TheRecordToolsPrintAsTheirGoldenTexts) {
  std::string golden = std::string(ZQ_SOURCE_DIR) + "/tests/golden/sample/";
  auto r = run("FIX Dump\n", "15\n99999\n0\n");
  expect_golden_text(golden + "fix_dump.txt", from_line(r.output, "Physical record"));
  r = run("FIX References\n", "16\n2\n");
  expect_golden_text(golden + "fix_references.txt", from_line(r.output, "Record whose"));
  r = run("FIX Requests\n", "1\n1\n0\n600\n1\n0\n0\n0\n0\n");
  expect_golden_text(golden + "fix_requests.txt", from_line(r.output, "Station (1 to 511"));
}

// Fix, Convert from the demo menu: refused while the job's sample file
// holds records, a missing old file said; into an empty sample file the
// old .NOS records are converted (one with a continuation chain that
// loops, read up to where it loops), each said, and the file is whole.
TEST_F(ToolRun, AnOldFileIsConvertedIntoTheEmptySampleFileFromTheMenu) {
  std::string bytes;
  ASSERT_EQ(old_sample_file("file nos 80\n"
                            "record 10 1 0 1721030400 41 01632 970001;Ann|Old comment\n"
                            "record 12 2 16 1721034000 0 01632 970002;Bob\n"
                            "record 14 1 21 1721037600 0 01632 970003;" + std::string(200, 'y') + "\n"
                            "chain 16 14\n",
                            bytes),
            "");
  write_file(dir_ / "DEMO.NOS", bytes);
  std::string before = read_file(sample());
  auto r = run("FIX Convert\n", "2\n");
  EXPECT_NE(r.output.find("is not empty: nothing is converted"), std::string::npos) << r.output;
  EXPECT_EQ(read_file(sample()), before);
  write_file(dir_ / "EMPTY.txt", "SAMPLE DEMO\n");
  ProcessResult made = run_program(std::string(ZQ_BUILD_DIR) + "/tools/zqsms", {"-o", sample(), dir_ / "EMPTY.txt"});
  ASSERT_EQ(made.exit_code, 0) << made.output;
  r = run("FIX Convert\n", "1\n");
  EXPECT_NE(r.output.find("DEMO.NBR is missing"), std::string::npos) << r.output;
  r = run("FIX Convert\n", "2\n");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  std::string said = from_line(r.output, "Record 10 of");
  for (size_t at; (at = said.find(dir_.path())) != std::string::npos;) said.replace(at, dir_.path().size(), "<job>/");
  expect_golden_text(std::string(ZQ_SOURCE_DIR) + "/tests/golden/sample/fix_convert.txt", said);
  EXPECT_TRUE(sms_check(sample()).empty()) << sms_check(sample()).front();
  EXPECT_EQ(listed(), 3u);
}

TEST_F(ToolRun, ARepairIsRefusedWhileAServerServesTheJob) {
  BackgroundProgram server(ZQ_BINARY, {"P", dir_.path(), "S9", "MENU:SERVER.CMD"}, dir_ / "server.out");
  ASSERT_TRUE(server.wait_for("served.")) << read_file(dir_ / "server.out");
  auto r = run("FIX Lists\n", "Yes\n");
  EXPECT_NE(r.output.find("cannot be repaired now"), std::string::npos) << r.output;
  // A record tool that only looks runs all the same.
  r = run("FIX Dump\n", "15\n0\n");
  EXPECT_NE(r.output.find("01 00 "), std::string::npos) << r.output;
  EXPECT_EQ(server.finish("leave\n"), 0);
  r = run("FIX Lists\n", "Yes\n");
  EXPECT_EQ(r.output.find("cannot be repaired now"), std::string::npos) << r.output;
}

// Two supervisors' consoles watching the job (the demo job is their
// current job, so they watch it from the start), each marked as a console
// in the station table, keep repairs away until the last one ends.
TEST_F(ToolRun, ARepairIsRefusedWhileASupervisorsConsoleWatchesTheJob) {
  write_file(dir_ / "SUPER.CMD", "SUPER\n");
  auto occupant = [&](int station) {
    std::string f = read_file(dir_ / "ZQ$COMMS.SYS");
    size_t at = 2048 + 4 * static_cast<size_t>(station);
    return f.size() >= at + 2 ? static_cast<unsigned>(static_cast<unsigned char>(f[at]) | static_cast<unsigned char>(f[at + 1]) << 8) : 0u;
  };
  BackgroundProgram first(ZQ_BINARY, {"P", dir_.path(), "S9", "MENU:SUPER.CMD"}, dir_ / "super9.out");
  ASSERT_TRUE(first.wait_for("Quota cells of job DEMO")) << read_file(dir_ / "super9.out");
  BackgroundProgram second(ZQ_BINARY, {"P", dir_.path(), "S8", "MENU:SUPER.CMD"}, dir_ / "super8.out");
  ASSERT_TRUE(second.wait_for("Quota cells of job DEMO")) << read_file(dir_ / "super8.out");
  EXPECT_EQ(occupant(9), 0xFFFFu);
  EXPECT_EQ(occupant(8), 0xFFFFu);
  auto r = run("FIX Lists\n", "Yes\n");
  EXPECT_NE(r.output.find("cannot be repaired now"), std::string::npos) << r.output;
  EXPECT_EQ(first.finish("E\n"), 0) << read_file(dir_ / "super9.out");
  EXPECT_EQ(occupant(9), 0u);
  r = run("FIX Lists\n", "Yes\n");
  EXPECT_NE(r.output.find("cannot be repaired now"), std::string::npos) << r.output;
  EXPECT_EQ(second.finish("E\n"), 0) << read_file(dir_ / "super8.out");
  r = run("FIX Lists\n", "Yes\n");
  EXPECT_EQ(r.output.find("cannot be repaired now"), std::string::npos) << r.output;
}

TEST_F(ToolRun, ADialogKilledLeavesItsRecordForTheNextRunToPutBack) {
  // Record 15 (the demo's first sample record) opened for a change: the
  // station waits in the dialog with the record out of its list.
  write_file(dir_ / "FIND.CMD", "SPFIND 4\n");
  BackgroundProgram find(ZQ_BINARY, {"P", dir_.path(), "MENU:FIND.CMD"}, dir_ / "find.out");
  find.say("15\n");
  bool out = false;
  for (int i = 0; i < 300 && !out; ++i) {
    out = !in_a_list(15);
    if (!out) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(out) << read_file(dir_ / "find.out");
  find.kill_now();
  EXPECT_FALSE(in_a_list(15));
  // The next run of any sample tool looks at the holds first.
  auto r = run("SPFIND 4\n", "0\n");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_TRUE(in_a_list(15));
  EXPECT_TRUE(sms_check(sample()).empty());
}

}  // namespace
}  // namespace zq::test
