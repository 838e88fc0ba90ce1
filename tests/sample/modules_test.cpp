// JOBACT and CONFIG run by the real program on a copy of the demo
// installation without a terminal (a command file, answers on the
// standard input), and the demo installation's sample files.
#include <gtest/gtest.h>

#include <filesystem>

#include "runtime/core/rtconfig.h"
#include "runtime/platform/dates.h"
#include "sample/comms/activejobs.h"
#include "sample/comms/commsfile.h"
#include "tests/sample/sample_fixture.h"
#include "tests/support/run_process.h"
#include "tests/support/sms_dump.h"

namespace zq::test {
namespace {

// GoogleTest builds a new fixture for each test, so every test starts from its own copy of the
// demo. The runs within one test share that copy, and each sees what the earlier ones stored.
class DemoRun : public ::testing::Test {
 protected:
  void SetUp() override { dir_.copy_demo(); }

  // All answers are handed over at once, one line to a question. A question added to or taken out
  // of the program therefore shifts every later answer in the input strings below.
  ProcessResult run(const std::string& commands, const std::string& input) {
    dir_.write("START.CMD", commands);
    return run_program(ZQ_BINARY, {"P", dir_.path(), "MENU:START.CMD"}, input);
  }
  // A slot of the active-job table as the file holds it.
  std::string slot(int n) {
    std::string b = read_file(dir_ / kCommsName);
    // Records and slots count from 1, hence the minus one: record 1 starts at byte 0.
    size_t at = (active_job_record(n) - 1) * kCommsRecord + active_job_offset(n);
    // A slot that would end past the file's end gives an empty string, which the tests can't tell
    // from a blank slot once it is trimmed.
    return at + kJobSlotBytes <= b.size() ? b.substr(at, kJobSlotBytes) : std::string();
  }
  std::string trimmed_slot(int n) {
    std::string s = slot(n);
    // Only trailing blanks go; a leading one is the status of an inactive job and must stay. For
    // an all-blank slot the search gives npos, and npos + 1 wraps to 0, so the result is empty.
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }
  std::string header() { return physical(dir_ / "DEMO.SMS", 1); }
  static std::string physical(const std::string& file, uint32_t r) {
    std::string b = read_file(file);
    // Records are 256 bytes and count from 1: record 1 is bytes 0 to 255, record 3 starts at 512.
    // A start past the file's end makes substr throw.
    return b.substr((r - 1) * 256, 256);
  }

  TempDir dir_;
};

TEST_F(DemoRun, TheDemoFilesAreWholeAndHoldTheDemoJob) {
  EXPECT_TRUE(sms_check(dir_ / "DEMO.SMS").empty());
  SmsImage f(dir_ / "DEMO.SMS");
  std::vector<uint16_t> ids;
  size_t listed = 0;
  for (auto [r, id] : sms_subsamples(f)) {
    ids.push_back(id);
    // The list heads lie one after another, four bytes each. A head of 0 is an empty list and is
    // skipped; for the others the entries at level 0 are counted.
    for (int list = 0; list < kLists; ++list)
      if (uint32_t head = f.u32(r, kSubHeads + 4 * list)) listed += sms_level(f, head, 0).size();
  }
  // The order is compared too, not just the set of numbers.
  EXPECT_EQ(ids, (std::vector<uint16_t>{0, 256, 1, 2, 3}));
  EXPECT_EQ(listed, 315u);
  EXPECT_NE(sms_dump(dir_ / "DEMO.SMS").find("\"North\""), std::string::npos);
  EXPECT_EQ(trimmed_slot(1), "ADEMO");
}

TEST_F(DemoRun, JobactMakesTheDemoJobInactiveAndActiveAgain) {
  auto r = run("JOBACT\n", "1\n\n");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(trimmed_slot(1), " DEMO") << r.output;
  // The job is inactive from the run before, so picking it now asks for a status, which C answers;
  // the last empty line leaves the list.
  r = run("JOBACT\n", "1\nC\n\n");
  EXPECT_EQ(trimmed_slot(1), "CDEMO") << r.output;
  r = run("JOBACT\n", "1\n1\n7\nq\n\n");  // inactive, then a status: 7 is refused, q taken
  EXPECT_NE(r.output.find("A status is a letter from A to Z"), std::string::npos) << r.output;
  EXPECT_EQ(trimmed_slot(1), "QDEMO") << r.output;  // a small letter is taken as its capital
  r = run("JOBACT\n", "1\n1\n \n\n");
  EXPECT_EQ(trimmed_slot(1), "ADEMO") << r.output;  // a blank: the installation's letter
}

TEST_F(DemoRun, JobactAddsAJobWithItsFilesAndRefusesOthers) {
  std::filesystem::create_directories(dir_ / "JOBS/SECOND");
  // An empty sample file is enough to get past the check for one, so the refusal is about the
  // specification.
  write_file(dir_ / "JOBS/SECOND/SECOND.SMS", "");
  auto r = run("JOBACT\n", "Ins\nSECOND\nC:\\JOBS\\SECOND\\\\\n\n");
  EXPECT_NE(r.output.find("no compiled sample specification"), std::string::npos) << r.output;
  EXPECT_EQ(trimmed_slot(2), "");
  // With both specifications in place, a missing one can't be what refuses the cases below.
  write_file(dir_ / "JOBS/SECOND/SECOND.VSM", "");
  write_file(dir_ / "DEMO.VSM", "");
  struct Case {
    const char* input;
    // NINECHARS is one character over the eight a slot has for the name. THIRD is pointed at a
    // directory that holds only SECOND's files.
    const char* says;
  } refusals[] = {
      {"Ins\nNINECHARS\n\n\n", "NINECHARS"},
      {"Ins\ndemo\n\n\n", "in the table already"},
      {"Ins\nTHIRD\nC:\\JOBS\\SECOND\n\n", "has no sample file"},
      {"Ins\nSECOND\n/tmp\n\n", "not inside the installation"},
  };
  for (const Case& c : refusals) {
    r = run("JOBACT\n", c.input);
    EXPECT_NE(r.output.find(c.says), std::string::npos) << c.input << r.output;
    EXPECT_EQ(trimmed_slot(2), "") << c.input;
  }
  r = run("JOBACT\n", "Ins\nsecond\nC:\\JOBS\\SECOND\\\\\n\n");
  // The slot is the status, the name padded to eight characters, then the path: "A", "SECOND" with
  // two blanks, "JOBS\SECOND\". The name was capitalised, the drive dropped and the doubled
  // backslash made one.
  EXPECT_EQ(trimmed_slot(2), "ASECOND  JOBS\\SECOND\\") << r.output;
  // Del asks first: No keeps the job, Yes removes it.
  r = run("JOBACT\n", "Del 1\nno\n\n");
  EXPECT_NE(r.output.find("Remove the job DEMO from the active jobs?\nNo / Yes: no\n"), std::string::npos) << r.output;
  EXPECT_NE(trimmed_slot(1), "");
  r = run("JOBACT\n", "Del 1\nYes\n\n");
  EXPECT_EQ(trimmed_slot(1), "");
  EXPECT_EQ(trimmed_slot(2), "ASECOND  JOBS\\SECOND\\");  // not moved up
}

TEST_F(DemoRun, AFullTableTakesNoFurtherJob) {
  // The table is filled from within the test process, so its own configuration must point at the
  // copy; it is reset before the program runs.
  rt_config().config_dir = dir_.path();
  {
    SMSDesc comms;
    ASSERT_EQ(comms_open(comms, kCommsStations), 1);
    ActiveJobTable t;
    for (int n = 1; n <= kActiveJobs; ++n) t[static_cast<size_t>(n)] = {"JOB" + std::to_string(n), "", 'A'};
    ActiveJobSave(comms, t);
    comms_close(comms);
  }
  rt_config_reset();
  std::string before = read_file(dir_ / kCommsName);
  auto r = run("JOBACT\n", "Ins\nNEWJOB\n\n\n");
  // The refusal comes before any question: the name prompt never appears, and the whole file must
  // stay the same byte for byte.
  EXPECT_EQ(r.output.find("Job name"), std::string::npos) << r.output;
  EXPECT_EQ(read_file(dir_ / kCommsName), before);
}

TEST_F(DemoRun, ConfigStoresTheHeaderFlagsPercentageAndClosingDate) {
  // A flag other than 0 or 1 and a percentage above 100 are refused and
  // asked again.
  auto r = run("CONFIG FLAGS\n", "1\n2\n0\n1\n0\n0\n1\n0\n0\n1\n150\n100\n31/12/2024\n");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("2 is not taken here: type a whole number\n from 0 to 1."), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("150 is not taken here: type a whole number\n from 0 to 100."), std::string::npos) << r.output;
  std::string h = header();
  // Without the refused 2, the nine flag answers are 1 0 1 0 0 1 0 0 1, and the four ones give
  // 0x0151. The whole word is compared, so a stray bit fails as well.
  EXPECT_EQ(le_u16(h.data(), kHdrFlags), 0x0001 | 0x0040 | 0x0010 | 0x0100) << r.output;
  EXPECT_EQ(le_u16(h.data(), kHdrPercent), 100);
  // The closing date is stored as the last minute of that day, not its start.
  EXPECT_EQ(time_text(le_u32(h.data(), kHdrValue)).substr(0, 17), "23:59:00 31/12/24");
  // Shown again it reads back as the same date; the flags are kept.
  r = run("CONFIG 0\n", "\n\n\n\n\n\n\n\n\n\n\n");
  EXPECT_NE(r.output.find("[31/12/2024]"), std::string::npos) << r.output;
  EXPECT_EQ(le_u32(header().data(), kHdrValue), le_u32(h.data(), kHdrValue));
  EXPECT_EQ(le_u16(header().data(), kHdrFlags), le_u16(h.data(), kHdrFlags));
  // Ten empty lines keep the nine flags and the percentage. The eleventh answer is a blank, which
  // clears the date where an empty line would keep it.
  r = run("CONFIG 0\n", "\n\n\n\n\n\n\n\n\n\n \n");
  h = header();
  EXPECT_EQ(le_u32(h.data(), kHdrValue), 0u) << r.output;  // an empty date: no closing time
  r = run("CONFIG 0\n", "\n\n\n\n\n\n\n\n\n\n32/13/24\n\n");
  EXPECT_NE(r.output.find("is no date"), std::string::npos) << r.output;
}

// A sample file cut short: CONFIG says why it does not go on, and leaves
// the file as it was.
TEST_F(DemoRun, ConfigOnASampleFileCutShortSaysItIsDamaged) {
  // 1000 bytes are three whole records of 256 and 232 bytes of a fourth, so the header record
  // itself is still complete.
  std::filesystem::resize_file(dir_ / "DEMO.SMS", 1000);
  for (const char* op : {"CONFIG 0\n", "CONFIG 1\n", "CONFIG 2\n"}) {
    SCOPED_TRACE(op);
    auto r = run(op, "");
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(r.output.find("is damaged and is not used: the header"), std::string::npos) << r.output;
    EXPECT_EQ(std::filesystem::file_size(dir_ / "DEMO.SMS"), 1000u);
  }
}

TEST_F(DemoRun, ConfigExpirySwitchesTheExpiryTest) {
  auto r = run("CONFIG EXPIRY\n", "7\n1\n3\n2\n");
  std::string h = header();
  // The field is stored negated and must be read as signed: as an unsigned word -7 would be 65529.
  EXPECT_EQ(le_i16(h.data(), kHdrExpiryField), -7) << r.output;
  EXPECT_EQ(le_i16(h.data(), kHdrExpiryDays), 3);
  EXPECT_EQ(le_i16(h.data(), kHdrExpiryFilter), 2);
  EXPECT_EQ(le_u16(h.data(), kHdrFlags) & 0x0020, 0x0020);
  r = run("CONFIG 2\n", "0\n0\n\n\n");
  h = header();
  EXPECT_EQ(le_i16(h.data(), kHdrExpiryField), 0) << r.output;
  EXPECT_EQ(le_u16(h.data(), kHdrFlags) & 0x0020, 0);
}

TEST_F(DemoRun, ConfigMakesASearchIndex) {
  auto r = run("CONFIG INDEXES\n", "3\n3\nTown\n1\n0\n\n");  // the line after the demo's two indexes
  EXPECT_NE(r.output.find("The index is made"), std::string::npos) << r.output;
  // A new process lists the indexes, so Town must have come from the file; Phone # shows that an
  // existing index is still there.
  r = run("CONFIG 1\n", "");
  EXPECT_NE(r.output.find("Town"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("Phone #"), std::string::npos) << r.output;
  EXPECT_TRUE(sms_check(dir_ / "DEMO.SMS").empty());
}

TEST_F(DemoRun, ConfigRefusesAnIndexFieldNoRecordHasAndANameTooLong) {
  // The demo's records hold three fields: field 9 is refused with that and
  // the form asked again; a name past 20 characters is asked again too.
  auto r = run("CONFIG INDEXES\n", "3\n9\nTown\n0\n0\n3\nTHE TOWN OF THE HOUSEHOLD\nTown\n1\n0\n\n");
  // Field 9 is refused only once the whole form is filled in, so the input holds a name and two
  // flags for it before the form starts again with field 3. The 25-character name is refused at
  // once, and only the name is asked again.
  EXPECT_NE(r.output.find("No record of this sample has a field 9: they hold at most 3."), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("THE TOWN OF THE HOUSEHOLD is too long here: type at most 20 characters."), std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("The index is made"), std::string::npos) << r.output;
  // The list: the name, the field under "Field", the labels under "Flags".
  r = run("CONFIG 1\n", "");
  EXPECT_NE(r.output.find("      Phone #         1     Phone "), std::string::npos) << r.output;
  // Unique comes from the 1 in the second form; the refused form had 0 there.
  EXPECT_NE(r.output.find("      Town            3     Unique "), std::string::npos) << r.output;
  EXPECT_TRUE(sms_check(dir_ / "DEMO.SMS").empty());
}

// ---- The tool that builds them ----

std::string zqsms() { return std::string(ZQ_BUILD_DIR) + "/tools/zqsms"; }

TEST(SampleTool, ASmallSampleIsBuiltAsItsDumpShows) {
  TempDir dir;
  dir.write("S.txt",
            "## a sample\nSAMPLE SMALL\nsubsample 5 Town\nrecords 3 5 0 0 0 0101 100;A\n"
            "records 2 5 12 30 10 0101 200;B\n");
  auto r = run_program(zqsms(), {"-o", dir / "SMALL.SMS", dir / "S.txt"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_TRUE(sms_check(dir / "SMALL.SMS").empty());
  std::string golden = std::string(ZQ_SOURCE_DIR) + "/tests/sample/data/small_sample.dump";
  std::string dump = sms_dump(dir / "SMALL.SMS");
  // With ZQ_GOLDEN_UPDATE set, the expected dump is overwritten first and the comparison below
  // can't fail, so read the changed file before keeping it.
  if (std::getenv("ZQ_GOLDEN_UPDATE")) write_file(golden, dump);
  EXPECT_EQ(dump, read_file(golden));
}

TEST(SampleTool, ABadSourceEndsTheToolWithTheLine) {
  struct Case {
    const char* source;
    const char* says;
  } cases[] = {
      {"", "empty"},
      {"SAMPLE\n", "SAMPLE <job> or COMMS first"},
      {"SAMPLE S\nrecords 3 9 0 0 0 1\n", "no such sub-sample"},
      {"SAMPLE S\nrecords 3 256 40 0 0 1\n", "no records of that kind"},
      {"SAMPLE S\nsubsample 1 A\nrecords 2 1 0 0 0 1\nrecords 1 1 0 0 0 1\n", "is there already"},
      {"COMMS\njob 80 A DEMO\n", "job <slot>"},
      {"COMMS\nrecords 1\n", "no line of this kind"},
  };
  for (const Case& c : cases) {
    // A new directory for each case, so an output file found below can only come from that case.
    TempDir dir;
    dir.write("S.txt", c.source);
    auto r = run_program(zqsms(), {"-o", dir / "OUT", dir / "S.txt"});
    EXPECT_EQ(r.exit_code, 1) << c.source;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << c.source << r.output;
    // A refused source must leave no output file behind, not even a partial one.
    EXPECT_FALSE(std::filesystem::exists(dir / "OUT")) << c.source;
  }
}

}  // namespace
}  // namespace zq::test
