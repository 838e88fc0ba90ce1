// SPBATCH's command files and what they do to records: the reader (joined
// lines, comments, faults by line), every field's test and edit, and runs
// of the real program on the demo sample with report and log files.
#include <gtest/gtest.h>

#include "runtime/platform/dates.h"
#include "sample/dialog/record_dialog.h"
#include "sample/modules/spbatch.h"
#include "shell/panels/panel_state.h"
#include "tests/sample/sample_fixture.h"
#include "tests/support/golden_text.h"
#include "tests/support/run_process.h"
#include "tests/support/sms_dump.h"

namespace zq::test {
namespace {

// Checks batch command files at three depths: the reader and the value tests on plain strings, the
// tests and edits on one record, and the program run as a process on a copy of the demo sample.
// spbatch_read turns the text into statements with their lines and collects the faults;
// spbatch_passes, spbatch_edit and spbatch_report then work from those lines. A name's position in
// this table is its field number, so #list is 0 and #group2 is 4. Parameter items are found by
// label through the message hook, which must be set before a text with #parm is read.
const std::vector<std::string> kNames = {"#list", "#substatus", "#subsample", "#group", "#group2", "#operator",
                                         "#field6", "#comment", "#attributes", "#appointment", "#quota", "#timekey",
                                         "#time2", "#count", "#field14", "#parm", "#field16", "#word168", "#field18"};

// The line a label stands on is its item number: events is 3, pairs 11 and job 14. Other message
// numbers get an empty text.
StringVector parm_labels(int n) {
  if (n == kMsgParmLabels)
    return vec_copy("refnum\nitem 2\nevents\nitem 4\nsub-sample\nitem 6\nhours\nitem 8\nitem 9\nitem 10\npairs\n"
                    "item 12\nitem 13\njob\njoin\ncells\ntext\nchanges\nchange texts\nitem 20\nquestion");
  return vec_copy("");
}

TEST(BatchReader, StatementsLinesAndFaults) {
  panels_state().hooks.message_text = parm_labels;
  std::vector<std::string> faults;
  std::string text =
      "* a comment\n\nSelect\n#list=0,16/17\n#group2=1\\\n,2\n#comment=Call\n#attributes=A,B~\n   ,C\n#parm(pairs)=3=1\n"
      "#data(2)=Leeds\n#nosuch=1\n#data(0)=x\n#timekey=31/02/24\n#time2=16/07/24-15/07/24\nEdit\n#parm(job)=X\n"
      "#parm(item 2)=1\n" + std::string(100000, 'x') + "\nReport\n";
  std::vector<BatchStatement> st = spbatch_read(text, kNames, faults);
  // The hook is global and would stay set for the tests that follow. It is cleared before the
  // first ASSERT, which could leave the test early.
  panels_state().hooks.message_text = nullptr;
  // Select, Edit, the unknown word of 100000 letters and Report. The reader doesn't judge the word
  // of a statement.
  ASSERT_EQ(st.size(), 4u);
  EXPECT_EQ(st[0].word, "Select");
  // Six of the ten lines under Select; the four with faults are left out and the rest still read.
  ASSERT_EQ(st[0].lines.size(), 6u);
  EXPECT_EQ(st[0].lines[0].field, 0);
  EXPECT_EQ(st[0].lines[1].field, 4);
  // A backslash or a tilde at the end of a line joins the next one to it, and blanks at the start
  // of the joined line are dropped, as the attributes below show.
  EXPECT_EQ(st[0].lines[1].value, "1,2");
  EXPECT_EQ(st[0].lines[3].value, "A,B,C");
  EXPECT_EQ(st[0].lines[4].item, 11);
  EXPECT_EQ(st[0].lines[5].field, kBatchData);
  EXPECT_EQ(st[0].lines[5].item, 2);
  ASSERT_EQ(faults.size(), 5u);
  // Faults count the lines of the file, not the joined ones: the two continuations, the comment
  // and the empty line are all included in the 12.
  EXPECT_EQ(faults[0].substr(0, 8), "line 12:");
  EXPECT_NE(faults[2].find("31/02/24"), std::string::npos);
  EXPECT_NE(faults[3].find("ends before it begins"), std::string::npos);
  // A label made only of the word item and its number doesn't name an item, although the hook
  // returns it.
  EXPECT_NE(faults[4].find("no item item 2"), std::string::npos);
  EXPECT_EQ(st[2].word.size(), 100000u);  // a statement no one knows, read whole
}

TEST(BatchReader, FiftyDataLinesAtMost) {
  std::string text = "Select\n";
  for (int i = 1; i <= 51; ++i) text += "#data(" + std::to_string(i) + ")=x\n";
  std::vector<std::string> faults;
  std::vector<BatchStatement> st = spbatch_read(text, kNames, faults);
  ASSERT_EQ(st.size(), 1u);
  EXPECT_EQ(st[0].lines.size(), 50u);
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_EQ(faults[0].substr(0, 8), "line 52:");
}

TEST(BatchValues, NumberListsAndTimeRanges) {
  // Commas, semicolons and blanks all separate, and a slash makes a range with both ends included:
  // 7 lies in 5/9, while 10 falls between 9 and 12.
  EXPECT_TRUE(spbatch_number_in("1, 5/9 12", 7));
  EXPECT_TRUE(spbatch_number_in("1;12", 12));
  EXPECT_FALSE(spbatch_number_in("1, 5/9 12", 10));
  uint32_t t = minutes_to_time(date_to_minutes(2024, 7, 15, 14, 30));
  // A date without a time covers the whole day, so as the end of a range, in the next line, it
  // still includes 14:30.
  EXPECT_TRUE(spbatch_time_in("15/07/24", t));
  EXPECT_TRUE(spbatch_time_in("-15/07/24", t));
  EXPECT_TRUE(spbatch_time_in("14:00 15/07/24-", t));
  EXPECT_FALSE(spbatch_time_in("15:00 15/07/24-", t));
  // The parts are alternatives: the first is another day, the second runs from 10:00 to 15:00 and
  // matches.
  EXPECT_TRUE(spbatch_time_in("16/07/24,10:00 15/07/24-15:00 15/07/24", t));
  std::string why;
  EXPECT_FALSE(spbatch_time_in("16/07/24-15/07/24", t, &why));
  EXPECT_NE(why, "");
}

class BatchRecords : public SampleFiles {
 protected:
  void SetUp() override {
    SampleFiles::SetUp();
    panels_state().hooks.message_text = parm_labels;
    ASSERT_EQ(SMSOpen(d_, "JOB1", false), 1);
    SMSSubsample(d_, 1, kSubCreate);
    r_ = new_record(d_, 1, minutes_to_time(date_to_minutes(2024, 7, 15, 10, 0)), "0777 100;Smith;Leeds");
    // The new record is read into the buffer before its group and sections are changed, and put
    // back and read again at the end, so the tests start from what is on disk.
    SMSGetRec(d_, r_);
    d_.rec[kRecGroup] = 3;
    sms_section_put(d_, kSecAttr, "A,B|");
    // One event entry is eight bytes, here with 5 in the first and 2 in the second. It is stored
    // twice, so entries 1 and 2 exist and 3 doesn't.
    std::string events(8, '\0');
    events[0] = 5;
    events[1] = 2;
    std::string parm = parm_set("", 3, events + events);
    // A pair is two bytes, number and value: this one reads as 3=1.
    parm = parm_set(parm, 11, std::string("\x03\x01", 2));
    parm = parm_set(parm, 14, "DEMO");
    sms_section_put(d_, kSecParm, parm);
    put_dat(d_, r_);
    SMSGetRec(d_, r_);
  }
  void TearDown() override {
    SMSClose(d_);
    panels_state().hooks.message_text = nullptr;
    SampleFiles::TearDown();
  }
  bool passes(const std::string& line) {
    std::vector<std::string> faults;
    std::vector<BatchStatement> st = spbatch_read("Select\n" + line + "\n", kNames, faults);
    // A line the reader rejects would be missing from the test and could change its result
    // unnoticed, so a fault fails here first.
    EXPECT_TRUE(faults.empty()) << line << ": " << (faults.empty() ? "" : faults[0]);
    return spbatch_passes(d_, st[0].lines);
  }
  // Faults of the reader and of the edit end up in one list. The record is stored and read again,
  // so the caller checks what reached the disk.
  std::vector<std::string> edit(const std::string& lines, std::vector<std::string>* faults_out = nullptr) {
    std::vector<std::string> faults;
    std::vector<BatchStatement> st = spbatch_read("Edit\n" + lines + "\n", kNames, faults);
    std::vector<std::string> log = spbatch_edit(d_, st[0].lines, faults);
    if (faults_out) *faults_out = faults;
    put_dat(d_, r_);
    SMSGetRec(d_, r_);
    return log;
  }
  std::string sec(int n) {
    std::string s;
    SMSFileRec(d_, n, s);
    return s;
  }

  SMSDesc d_;
  uint32_t r_ = 0;
};

TEST_F(BatchRecords, EveryTestTable) {
  // Several values are alternatives: C,B passes on B alone. A pair that isn't stored counts as 0,
  // so 4=0 passes. Data items are compared whole, so Leed doesn't match Leeds.
  const struct {
    const char* line;
    bool passes;
  } cases[] = {
      {"#list=0", true}, {"#list=1/33", false}, {"#group=1,3", true}, {"#subsample=1", true}, {"#count=1", false},
      {"#attributes=C,B", true}, {"#attributes=C", false}, {"#timekey=15/07/24", true},
      {"#timekey=11:00 15/07/24-", false}, {"#parm(refnum)=0", true}, {"#parm(events)=5/2", true},
      {"#parm(events)=5(2)", true}, {"#parm(events)=5(3/9)", false}, {"#parm(events)=6", false},
      {"#parm(pairs)=3=1", true}, {"#parm(pairs)=4=0", true}, {"#parm(pairs)=3=2", false},
      {"#parm(job)=X,DEMO", true}, {"#parm(job)=X", false}, {"#data(2)=Smith", true}, {"#data(3)=Leed", false},
      {"#word168=0", true},
  };
  for (const auto& c : cases) EXPECT_EQ(passes(c.line), c.passes) << c.line;
}

TEST_F(BatchRecords, EveryEdit) {
  uint32_t before = rec_u32(d_, kRecTimeKey);
  std::vector<std::string> log = edit(
      "#list=16\n#group=7\n#comment=Call after six\n#attributes=X|\n#timekey=D16/07/24\n#parm(events)=2T9C4I300\n"
      "#parm(pairs)=3=5 8=2\n#parm(job)=OTHER\n#parm(refnum)=77\n#data(5)=North");
  EXPECT_EQ(static_cast<unsigned char>(d_.rec[kRecList]), 16);
  EXPECT_EQ(static_cast<unsigned char>(d_.rec[kRecGroup]), 7);
  EXPECT_EQ(sec(kSecComm), "Call after six");
  EXPECT_EQ(sec(kSecAttr), "X|");
  EXPECT_EQ(rec_u32(d_, kRecTimeKey), before + 86400);  // the date moved, the time of day kept
  std::string parm = sec(kSecParm);
  std::string events = parm_get(parm, 3);
  ASSERT_EQ(events.size(), 16u);
  EXPECT_EQ(events[8], 9);
  EXPECT_EQ(events[9], 4);
  // Entry 2 starts at byte 8 and its word lies 6 bytes in, hence offset 14.
  EXPECT_EQ(le_u16(events.data(), 14), 300);
  EXPECT_EQ(parm_get(parm, 11), std::string("\x03\x05\x08\x02", 4));
  EXPECT_EQ(parm_get(parm, 14), "OTHER");
  // Although written as a #parm, the reference number is kept in the fixed part of the record and
  // not in the parameter section.
  EXPECT_EQ(rec_u32(d_, kRecReference), 77u);
  // The number had three parts; setting the fifth puts an empty fourth before it.
  EXPECT_EQ(sec(kSecCati), "0777 100;Smith;Leeds;;North");
  EXPECT_GE(log.size(), 8u);
  // Values that cannot be applied change nothing and are faults.
  std::vector<std::string> faults;
  edit("#list=40\n#parm(events)=3T1\n#timekey=31/02/24", &faults);
  EXPECT_EQ(faults.size(), 3u);  // the list and the entry by the edit, the date by the reader
  // Still the 16 of the first edit: the refused 40 left no trace.
  EXPECT_EQ(static_cast<unsigned char>(d_.rec[kRecList]), 16);
}

TEST_F(BatchRecords, TheReportLine) {
  std::vector<std::string> faults;
  // In a Report the fields are given without a value; the line shows them in the order they are
  // asked for.
  std::vector<BatchStatement> st =
      spbatch_read("Report\n#group=\n#data(3)=\n#parm(pairs)=\n#parm(job)=\n#attributes=\n", kNames, faults);
  EXPECT_EQ(spbatch_report(d_, r_, st[0].lines),
            std::to_string(r_) + "= #group=3 #data(3)=Leeds #parm(pairs)=3=1 #parm(job)=DEMO #attributes=A,B|");
}

// ---- The real program ----

class BatchRun : public ::testing::Test {
 protected:
  void SetUp() override { dir_.copy_demo(); }
  // The start file holds just the module's name, and the input supplies the answers to its
  // questions, one to a line. Files of an earlier run in the same test stay in the directory.
  ProcessResult run(const std::string& batch, const std::string& input) {
    write_file(dir_ / "BATCH.TXT", batch);
    write_file(dir_ / "START.CMD", "SPBATCH\n");
    return run_program(ZQ_BINARY, {"P", dir_.path(), "MENU:START.CMD"}, input);
  }
  std::string golden(const std::string& name) const { return std::string(ZQ_SOURCE_DIR) + "/tests/golden/sample/" + name; }
  TempDir dir_;
};

TEST_F(BatchRun, SelectEditAndReportOnTheDemoSample) {
  // The report selects the same records as the edit before it, so it shows the new comment and
  // group.
  std::string batch =
      "* Appointments of sub-sample 3 get a comment; then a report of them.\n"
      "Select\n#subsample=3\n#list=21/22\nEdit\n#comment=Checked\n#group=4\n"
      "Select\n#subsample=3\n#list=21/22\nReport\n#group=\n#comment=\n#data(1)=\n"
      "Select\n#list=33\nEdit\n#group=1\n";
  auto r = run(batch, "BATCH.TXT\nBATCH.LOG\n4\nREPORT.TXT\n\n");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  expect_golden_text(golden("spbatch_report.txt"), read_file(dir_ / "REPORT.TXT"));
  std::string log = read_file(dir_ / "BATCH.LOG");
  // Nothing stands before the arrow because the old comment was empty.
  EXPECT_NE(log.find("#comment:  -> Checked"), std::string::npos) << log;
  expect_golden_text(golden("spbatch_log.txt"), log);
  EXPECT_TRUE(sms_check(dir_ / "DEMO.SMS").empty());
  // A report file that is there is replaced only after asking.
  std::string kept = read_file(dir_ / "REPORT.TXT");
  // The report of the first run is still there, so the program asks, and the No must leave it as
  // it was. The empty second answer gives no log file.
  r = run("Select\n#list=0\nReport\n#group=\n", "BATCH.TXT\n\n4\nREPORT.TXT\nNo\n\n");
  EXPECT_EQ(read_file(dir_ / "REPORT.TXT"), kept) << r.output;
}

TEST_F(BatchRun, AFileWithFaultsSaysWhereAndGoesOnOnlyWhenAsked) {
  // The No declines to go on after the faults, so no record may be processed.
  auto r = run("Select\n#nosuch=1\n#list=12\nDelete\n", "BATCH.TXT\n\n2\nNo\n\n");
  EXPECT_NE(r.output.find("BATCH.TXT, line 2: no field #nosuch=1"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("records done"), std::string::npos) << r.output;
  // With Yes the bad lines are passed over: the Select still finds its 30 records, but Delete is
  // no known statement, so they go back unchanged.
  r = run("Select\n#nosuch=1\n#list=12\nDelete\n", "BATCH.TXT\n\n2\nYes\n\n");
  EXPECT_NE(r.output.find("line 4: neither Edit nor Report"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("30 records selected: put back unchanged"), std::string::npos) << r.output;
  EXPECT_TRUE(sms_check(dir_ / "DEMO.SMS").empty());
  // A comment and an empty line make no statement, which is reported instead of being taken as a
  // finished run.
  r = run("* nothing\n\n", "BATCH.TXT\n\n2\n\n");
  EXPECT_NE(r.output.find("no Select statement"), std::string::npos) << r.output;
}

}  // namespace
}  // namespace zq::test
