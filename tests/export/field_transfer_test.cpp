// The field transfer on the fixture job: patterns and the files they name,
// cases of case data files, interview input files and text case files
// added without writing over the job's own, the rename flag, journal
// records, command files, and CAPIGET's collections read back.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "casedata/qdt/qdt.h"
#include "casedata/seq/seqfile.h"
#include "export/transfer/capiget.h"
#include "export/transfer/extract.h"
#include "export/transfer/transfer.h"
#include "runtime/core/bytes.h"
#include "runtime/platform/dates.h"
#include "sample/comms/activejobs.h"
#include "sample/comms/commsfile.h"
#include "sample/files/smsfile.h"
#include "sample/files/subsample.h"
#include "sample/index/textindex.h"
#include "sample/lists/skiplist.h"
#include "shell/core/settings.h"
#include "shell/journal/journal.h"
#include "tests/export/export_fixture.h"
#include "tests/support/background_program.h"
#include "tests/support/qdt_dump.h"
#include "tests/support/station_fixture.h"

namespace zq::test {
namespace {

using Cases = std::vector<std::pair<int, std::vector<std::string>>>;

std::vector<std::string> answers_of(const std::string& comment) {
  return {"1", "2", "1,3", "7", "1.5", comment, "1", "2", "2"};
}

class FieldTransfer : public ExportJob {
 protected:
  void SetUp() override {
    ExportJob::SetUp();
    make_job(10);
    ASSERT_EQ(mkdir((dir.path() + "IN").c_str(), 0775), 0);
  }
  std::string in(const std::string& name) const { return dir.path() + "IN/" + name; }

  // A case data file of a field computer: its cases by number, written
  // with the interview result (-1 finished, 1 and 2 the other results).
  void field_qdt(const std::string& path, const Cases& cs, int result = -1) {
    QdtHandle h;
    ASSERT_EQ(qdt_open_file(h, path, 0), 1);
    qdt_state().engine.result = result;
    for (const auto& [n, texts] : cs) {
      std::vector<std::string> a{""};
      for (const std::string& t : texts) a.push_back(t + "^");
      h.current_case = n;
      ASSERT_EQ(qdt_write_case(h, 0, 9, a), 0);
    }
    qdt_close(h);
    qdt_state().engine.result = -1;
  }
  TransferResult transfer(const std::string& pattern, bool rename = false) {
    TransferChoice c;
    c.pattern = pattern;
    c.rename = rename;
    TransferResult r;
    tab_shown.clear();
    EXPECT_TRUE(transfer_run(c, r)) << testing::PrintToString(tab_shown);
    return r;
  }
  std::vector<std::string> names(const std::vector<std::string>& paths) {
    std::vector<std::string> out;
    for (const std::string& p : paths) out.push_back(p.substr(p.find_last_of('/') + 1));
    return out;
  }
};

struct PatternCase {
  const char* pattern;
  std::vector<std::string> files;
};

TEST_F(FieldTransfer, PatternsNameTheFilesOfTheirKindsInNameOrder) {
  std::string today = vec_take(date_text_full());
  std::string digits = today.substr(0, 2) + today.substr(3, 2) + today.substr(6, 4);
  for (const char* f : {"DEMO2.QDT", "DEMO1.QDT", "OTHER.QDT", ".DEMO3.QDT", "demo4.seq", "DEMO5.TXT", "DEMO1.@DT"})
    write_file(in(f), "x");
  write_file(in("F" + digits + ".SEQ"), "x");
  const PatternCase cases[] = {
      {"IN/<J>*.QDT", {"DEMO1.QDT", "DEMO2.QDT"}},
      {"in/<j>*", {"DEMO1.QDT", "DEMO2.QDT", "demo4.seq"}},
      {"IN/<*any>.SEQ", {"demo4.seq", "F" + digits + ".SEQ"}},
      {"I?/DEMO1.QDT", {"DEMO1.QDT"}},
      {"*/DEMO?.QDT", {"DEMO1.QDT", "DEMO2.QDT"}},
      {"IN/F<D>.SEQ", {"F" + digits + ".SEQ"}},
      {"IN/NONE.QDT", {}},
  };
  for (const PatternCase& c : cases) {
    std::vector<std::string> files;
    ASSERT_TRUE(transfer_expand(c.pattern, files)) << c.pattern;
    EXPECT_EQ(names(files), c.files) << c.pattern;
  }
  std::vector<std::string> files;
  for (const char* bad : {"IN/<Q>.QDT", "IN/<J.QDT", "IN/<>.QDT"}) EXPECT_FALSE(transfer_expand(bad, files)) << bad;
  TransferChoice c;
  c.pattern = "IN/<Q>.QDT";
  TransferResult r;
  tab_shown.clear();
  EXPECT_FALSE(transfer_run(c, r));
  EXPECT_TRUE(was_shown(7144));
}

TEST_F(FieldTransfer, FilesOutsideTheInstallationArePassedOver) {
  TempDir elsewhere;
  write_file(elsewhere.path() + "AWAY.QDT", "x");
  ASSERT_EQ(symlink((elsewhere.path() + "AWAY.QDT").c_str(), in("LINK.QDT").c_str()), 0);
  ASSERT_EQ(symlink(elsewhere.path().c_str(), in("AWAY").c_str()), 0);
  for (const std::string& p : {std::string("IN/*.QDT"), std::string("IN/AWAY/*.QDT"), elsewhere.path() + "*.QDT"}) {
    std::vector<std::string> files, outside;
    ASSERT_TRUE(transfer_expand(p, files, &outside)) << p;
    EXPECT_TRUE(files.empty()) << p << " " << testing::PrintToString(files);
    EXPECT_EQ(outside.size(), 1u) << p;
  }
}

TEST_F(FieldTransfer, CasesAreAddedAndTheFileRenamedSoThatAnotherRunPassesItOver) {
  field_qdt(in("FIELD.QDT"), {{11, answers_of("eleven")}, {12, answers_of("twelve")}});
  typed.clear();
  ASSERT_EQ(run(REVAVAR, "# IN/FIELD.QDT"), 0) << testing::PrintToString(tab_shown);
  EXPECT_EQ(answers(11, 9), answers_of("eleven"));
  EXPECT_EQ(answers(12, 9), answers_of("twelve"));
  EXPECT_TRUE(there(in("FIELD.@DT")));
  EXPECT_FALSE(there(in("FIELD.QDT")));
  EXPECT_TRUE(was_shown(1189));
  TransferResult again = transfer("IN/*.QDT", true);
  EXPECT_EQ(again.files, 0);
  EXPECT_EQ(again.cases, 0);
  // The job's own data file is never taken in.
  EXPECT_EQ(transfer("*.QDT").files, 0);
  // A renamed file is never written over: the name stands already.
  field_qdt(in("FIELD.QDT"), {{13, answers_of("thirteen")}});
  TransferResult third = transfer("IN/FIELD.QDT", true);
  EXPECT_EQ(third.cases, 1);
  EXPECT_TRUE(was_shown(7146));
  EXPECT_TRUE(there(in("FIELD.QDT")));
}

TEST_F(FieldTransfer, ACaseOfANumberTheJobHoldsIsKeptAsideAndTheFileKeepsItsName) {
  std::vector<std::string> before = answers(1, 9);
  field_qdt(in("FIELD.QDT"), {{1, answers_of("from the field")}, {11, answers_of("new")}});
  TransferResult r = transfer("IN/FIELD.QDT", true);
  EXPECT_EQ(r.cases, 1);
  EXPECT_EQ(r.kept_aside, 1);
  EXPECT_EQ(answers(1, 9), before);
  EXPECT_EQ(answers(11, 9), answers_of("new"));
  EXPECT_TRUE(was_shown(7142));
  EXPECT_TRUE(was_shown(7143));
  EXPECT_TRUE(there(in("FIELD.QDT")));
  SeqReader kept;
  ASSERT_TRUE(seq_open(kept, dir.path() + "FIELD.KEP"));
  std::vector<std::string> a;
  ASSERT_EQ(qdt_scan_cases(kept, 0, 0, 9, a), kSeqCase);
  EXPECT_EQ(kept.case_number, 1);
  EXPECT_EQ(a[6], "from the field^");
  // A second run keeps aside in a file of its own, the first one stays.
  transfer("IN/FIELD.QDT");
  EXPECT_TRUE(there(dir.path() + "FIELD_1.KEP"));
  EXPECT_NE(read_file(dir.path() + "FIELD.KEP"), "");
  std::string log = read_file(dir.path() + "DEMO.CMT");
  EXPECT_NE(log.find("case 1 kept aside"), std::string::npos) << log;
}

TEST_F(FieldTransfer, TheDialogNumbersFromTheFirstCaseAndLeavesOutByNumberAndKind) {
  field_qdt(in("FIELD.QDT"), {{11, answers_of("a")}, {12, answers_of("b")}});
  field_qdt(in("FIELD.QDT"), {{13, answers_of("c")}}, 1);
  typed = {{"IN/FIELD.QDT", "12", "Y", "N", "100"}};
  ASSERT_EQ(run(REVAVAR), 0) << testing::PrintToString(tab_shown);
  EXPECT_EQ(answers(100, 9), answers_of("a"));
  EXPECT_TRUE(answers(101, 9).empty());
  EXPECT_TRUE(answers(11, 9).empty());
  EXPECT_TRUE(answers(13, 9).empty());
  typed.clear();
  EXPECT_EQ(run(REVAVAR), -1);  // the dialog cancelled
}

TEST_F(FieldTransfer, ExtractThenTransferIntoAnEmptyJobGivesBackEveryAnswer) {
  std::string longtext(3000, 'x');
  cases({{"1", "1", "1", "1", "1.0", longtext, "1", "2", "1"}}, 11);
  std::vector<std::vector<std::string>> before;
  for (int c = 1; c <= 11; ++c) before.push_back(answers(c, 9));
  ExtractResult x;
  ASSERT_TRUE(extract_run({"OUT", "", 0}, x));
  ASSERT_EQ(rename((dir.path() + "OUT.SEQ").c_str(), in("OUT.SEQ").c_str()), 0);
  empty_job();
  TransferResult r = transfer("IN/OUT.SEQ");
  EXPECT_EQ(r.cases, 11);
  for (int c = 1; c <= 11; ++c) {
    std::vector<std::string> want = before[static_cast<size_t>(c - 1)];
    for (std::string& t : want) t = flat(t);
    EXPECT_EQ(answers(c, 9), want) << c;
  }
}

TEST_F(FieldTransfer, DamagedTextCaseFilesKeepTheCasesBeforeTheFault) {
  empty_job();
  write_file(in("A.SEQ"), "1/2\n+1,0\n1\n2\n2,0\n1\n1\n");
  write_file(in("B.SEQ"), "1/2\n+3,0\n1\n2\n+4,0\n1\n");
  write_file(in("C.SEQ"), "6\n+5,0\nan \"open text\n");
  write_file(in("D.SEQ"), "1/40\n+6,0\n1\n");  // questions the job does not have
  TransferResult r = transfer("IN/*.SEQ", true);
  EXPECT_EQ(r.cases, 2);
  EXPECT_TRUE(was_shown(1187));
  EXPECT_TRUE(was_shown(1180));
  EXPECT_TRUE(was_shown(1163));
  EXPECT_TRUE(was_shown(7124));
  EXPECT_EQ(answers(1, 9)[0], "1");
  EXPECT_EQ(answers(3, 9)[1], "2");
  EXPECT_TRUE(answers(5, 9).empty());
  for (const char* f : {"A.SEQ", "B.SEQ", "C.SEQ", "D.SEQ"}) EXPECT_TRUE(there(in(f))) << f;
}

// An interview input file as its reader takes it: record 1 the data
// records' count plus 1 and the case count, entries of 15 bytes from
// record 2; the data records in the .QDT of the same name.
struct QinCase {
  std::string text;   // the answers, each ended by "^"
  int status = 0;     // -1, -2 or 0
  bool damaged = false;
};

void write_qin(const std::string& base, const std::vector<QinCase>& cs) {
  std::string data, entries(256, '\0'), head(256, '\0');
  uint32_t record = 1;
  for (size_t i = 0; i < cs.size(); ++i) {
    std::string text = cs[i].text + std::string(1, '\0');
    uint32_t first = record, n = 0;
    for (size_t at = 0; at < text.size(); at += 256, ++n) {
      std::string r = text.substr(at, 256);
      r.resize(256, '\0');
      if (cs[i].damaged) r[0] = '\1';
      data += r;
    }
    record += n;
    size_t e = i * 15;
    entries[e] = static_cast<char>(n);
    le_put_u16(entries.data(), e + 1, static_cast<uint16_t>(first));
    le_put_u16(entries.data(), e + 13, static_cast<uint16_t>(cs[i].status));
  }
  le_put_u16(head.data(), 0, static_cast<uint16_t>(record));
  le_put_u16(head.data(), 2, static_cast<uint16_t>(cs.size() + 1));  // one more entry, of no case
  write_file(base + ".QIN", head + entries);
  write_file(base + ".QDT", data);
}

TEST_F(FieldTransfer, InterviewInputFilesGiveTheirCases) {
  empty_job();
  std::string longtext(400, 'y');
  write_qin(in("FIELD"), {{"1^2^1,3^7^1.5^" + longtext + "^1^2^2^", 0, false},
                          {"2^\"note\"3^^^^plain^^^^", -1, false},
                          {"1^2^^^^^^^^", 0, true},
                          {"\"O\"1^2^", 0, false}});
  TransferResult r = transfer("IN/FIELD.QIN", true);
  EXPECT_EQ(r.cases, 2) << testing::PrintToString(tab_shown);
  std::vector<std::string> a = answers(1, 9);
  EXPECT_EQ(a, (std::vector<std::string>{"1", "2", "1,3", "7", "1.5", longtext, "1", "2", "2"}));
  EXPECT_EQ(answers(2, 9)[1], "3");
  EXPECT_EQ(answers(2, 9)[5], "plain");
  EXPECT_TRUE(was_shown(1091));
  EXPECT_TRUE(was_shown(1093));
  EXPECT_TRUE(there(in("FIELD.QIN")));  // not all of it was taken in
  write_file(in("CUT.QIN"), "ab");
  write_file(in("CUT.QDT"), "");
  transfer("IN/CUT.QIN");
  EXPECT_TRUE(was_shown(1089));
  // A case whose data record is missing ends the file.
  write_qin(in("GONE"), {{"1^2^", 0, false}});
  write_file(in("GONE.QDT"), "");
  transfer("IN/GONE.QIN");
  EXPECT_TRUE(was_shown(1090));
}

// Files of a field computer cut short or damaged: said, what can be read
// of them taken in, the job's files changed by whole cases only, no file
// renamed.
TEST_F(FieldTransfer, DamagedFilesOfAFieldComputerAreSaidAndChangeNothingElse) {
  Cases many;
  for (int n = 11; n <= 40; ++n) many.push_back({n, answers_of(std::string(300, 'a' + static_cast<char>(n % 26)))});
  field_qdt(in("CUT.QDT"), many);
  std::string whole = read_file(in("CUT.QDT"));
  write_file(in("CUT.QDT"), whole.substr(0, whole.size() / 2));
  write_file(in("NOISE.QDT"), std::string(700, '\x5A'));
  write_file(in("NOISE.SMX"), std::string(700, '\x5A'));
  write_file(in("EMPTY.SMX"), "");
  TransferResult r = transfer("IN/*", true);
  EXPECT_TRUE(was_shown(7150)) << testing::PrintToString(tab_shown);
  EXPECT_TRUE(was_shown(1097));
  EXPECT_EQ(r.cases, 0);
  for (int n = 11; n <= 40; ++n) {
    std::vector<std::string> a = answers(n, 9);
    if (a.empty()) continue;
    EXPECT_EQ(a, answers_of(std::string(300, 'a' + static_cast<char>(n % 26)))) << n;
  }
  EXPECT_EQ(answers(1, 9)[5], flat(data[0].comment));
  for (const char* f : {"CUT.QDT", "NOISE.QDT", "NOISE.SMX", "EMPTY.SMX"}) EXPECT_TRUE(there(in(f))) << f;
}

TEST_F(FieldTransfer, JournalRecordsAreAppendedAsTheyCame) {
  unsigned char h[40] = {}, e[3][40] = {};
  le_put_u16(h, 0, 1);
  le_put_u16(h, 2, 40);
  le_put_u32(h, 4, 5);
  e[0][0] = 2, e[0][1] = 1, e[0][16] = 7;
  e[2][0] = 32, e[2][6] = 9;
  std::string file(reinterpret_cast<char*>(h), 40);
  for (auto& r : e) file.append(reinterpret_cast<char*>(r), 40);  // the second never written
  write_file(in("FIELD.TRX"), file);
  TraFile j;
  tra_attach(j, "DEMO");
  uint32_t next = tra_next_record(j);
  tra_close(j);
  TransferResult r = transfer("IN/FIELD.TRX");
  EXPECT_EQ(r.journal, 2);
  tra_attach(j, "DEMO");
  EXPECT_EQ(tra_next_record(j), next + 2);
  TraEvent ev;
  ASSERT_TRUE(tra_read(j, next, ev));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(ev.bytes), 40), std::string(reinterpret_cast<char*>(e[0]), 40));
  ASSERT_TRUE(tra_read(j, next + 1, ev));
  EXPECT_EQ(ev.event_class, 32);
  EXPECT_EQ(ev.station, 9);
  tra_close(j);
  write_file(in("BAD.TRX"), "short");
  transfer("IN/BAD.TRX");
  EXPECT_TRUE(was_shown(7151));
}

TEST_F(FieldTransfer, CommandFilesAreObeyedLineByLineAndCheckedFirst) {
  write_file(dir.path() + "A.TXT", "moved");
  write_file(dir.path() + "C.TXT", "stays");
  std::string lines = "* a comment\n\nFLAG FLAG8 ON\nMOVE A.TXT B.TXT\nMOVE C.TXT B.TXT\nMOVE C.TXT ../../OUT.TXT\n"
                      "$touch RAN\nBOGUS x\n" + std::string(5000, 'J') + "\nJOB NEWJOB A new job\nFLAG FLAG8 ON\n"
                      "FLAG NOFLAG ON\nINDEX 0 1 M PHONES\nINDEX 0 X\nSIZE 100\nSET L74 512\nSET B13 true\n"
                      "SET S2 MYKEYS\nSET S74 512\n";
  write_file(in("SETUP.TCF"), lines);
  field_qdt(in("FIELD.QDT"), {{11, answers_of("x")}});
  TransferResult r = transfer("IN/*", true);  // RADEVOR below takes only the command files
  EXPECT_EQ(r.commands, 7) << testing::PrintToString(tab_values);
  EXPECT_EQ(r.refused, 10);
  EXPECT_EQ(read_file(dir.path() + "B.TXT"), "moved");
  EXPECT_FALSE(there(dir.path() + "A.TXT"));
  EXPECT_EQ(read_file(dir.path() + "C.TXT"), "stays");
  EXPECT_FALSE(there("RAN"));
  EXPECT_TRUE(there(in("SETUP.TCF")));  // lines not obeyed: not renamed
  EXPECT_TRUE(there(in("FIELD.@DT")));
  // The new job's settings file: 74 a number, 13 a flag, 2 a text, each
  // in its record; the current job's settings stay as they were.
  std::string jrf = read_file(dir.path() + "NEWJOB.JRF");
  ASSERT_GE(jrf.size(), 128u * 76);
  EXPECT_EQ(jrf[128 * 74], 2);
  EXPECT_EQ(le_u32(jrf.data(), 128 * 74 + 2), 512u);
  EXPECT_EQ(jrf[128 * 13], 1);
  EXPECT_EQ(le_u32(jrf.data(), 128 * 13 + 2), 1u);
  EXPECT_EQ(jrf.substr(128 * 2 + 2, 7), std::string("MYKEYS") + '\0');
  EXPECT_NE(setting_number(74), 512);
  std::string cfg = read_file(dir.path() + "NEWJOB.CFG");
  EXPECT_EQ(cfg.substr(17, 9), "A new job");
  SMSDesc comms;
  ASSERT_TRUE(comms_open(comms, kCommsStations));
  ActiveJobTable table;
  ActiveJobLoad(comms, table, true);
  comms_close(comms);
  EXPECT_NE(active_job_find(table, "NEWJOB"), 0);
  SMSDesc d;
  ASSERT_EQ(SMSOpen(d, "NEWJOB", false), 1);
  EXPECT_TRUE(d.header_flags & 8);
  IndexDesc index;
  ASSERT_EQ(SMSIndexDescGet(d, 0, index), 1);
  EXPECT_EQ(index.field, 1);
  EXPECT_EQ(index.flags, 2);
  EXPECT_EQ(index.name, "PHONES");
  SMSClose(d);
  std::string log = read_file(dir.path() + "DEMO.CMT");
  EXPECT_NE(log.find("SETUP.TCF, line 3: no job is selected"), std::string::npos) << log;
  EXPECT_NE(log.find("line 7: outside commands"), std::string::npos) << log;
  // RADEVOR takes the command files only.
  field_qdt(in("OTHER.QDT"), {{12, answers_of("y")}});
  write_file(in("ZZ.TCF"), "REMOVE NEWJOB\n");  // after SETUP.TCF, which stands again
  typed.clear();
  ASSERT_EQ(run(RADEVOR, "IN/*"), 0);
  EXPECT_TRUE(answers(12, 9).empty());
  EXPECT_FALSE(there(dir.path() + "NEWJOB.CFG"));
}

// SIZE on the job whose data file the run itself has open: the file is
// re-indexed with every case where it was, and the job's data file is
// open again for the files after the command file. A second station
// process that holds the file open keeps it as it is, and is said.
TEST_F(FieldTransfer, SizeReindexesTheJobsOwnDataFileUnlessAnotherStationHasItOpen) {
  auto limit = [&] { return le_u32(read_file(dir.path() + "DEMO.QDT").data(), 14); };
  write_file(in("A.TCF"), "JOB DEMO\nSIZE 5000\n");
  {
    QdtHandle h;  // a field computer's file that reaches case 4000
    ASSERT_EQ(qdt_open_file(h, in("B.QDT"), 0), 1);
    qdt_build_index(h, 5000);
    qdt_close(h);
  }
  field_qdt(in("B.QDT"), {{4000, answers_of("late")}});  // taken in after the command file
  TransferResult r = transfer("IN/*");
  EXPECT_EQ(r.commands, 2) << read_file(dir.path() + "DEMO.CMT");
  EXPECT_EQ(r.refused, 0);
  EXPECT_EQ(limit(), 5000u);
  EXPECT_EQ(r.cases, 1);
  EXPECT_NE(qdt_state().job_files[0].channel, 0);
  EXPECT_EQ(answers(4000, 9), answers_of("late"));
  for (int32_t c = 1; c <= 10; ++c) EXPECT_EQ(answers(c, 9).size(), 9u) << c;
  qdt_flush_local();
  EXPECT_EQ(qdt_read_image(dir.path() + "DEMO.QDT").problems, std::vector<std::string>{});

  std::string qdt = dir.path() + "DEMO.QDT";
  BackgroundProgram station(dir.path() + "station.out", [&] {
    int fd = open(qdt.c_str(), O_RDWR);
    std::printf("open %d\n", fd);
    std::fflush(stdout);
    char c;
    while (read(0, &c, 1) > 0) {
    }
    return fd >= 0 ? 0 : 1;
  });
  ASSERT_TRUE(station.wait_for("open"));
  write_file(in("C.TCF"), "JOB DEMO\nSIZE 9000\n");
  std::string before = read_file(qdt);
  r = transfer("IN/C.TCF");
  EXPECT_EQ(r.commands, 1);
  EXPECT_EQ(r.refused, 1);
  EXPECT_EQ(read_file(qdt), before);
  std::string log = read_file(dir.path() + "DEMO.CMT");
  EXPECT_NE(log.find("C.TCF, line 2: the job's data file is open at another station"), std::string::npos) << log;
  EXPECT_EQ(station.finish(), 0);
  r = transfer("IN/C.TCF");
  EXPECT_EQ(r.refused, 0);
  EXPECT_EQ(limit(), 9000u);
  EXPECT_EQ(answers(4000, 9), answers_of("late"));
}

// CAPIGET on the fixture job: a sample of three records (cases 3, 5 and
// none), journal records of several classes, the three files and the
// marker; the next collection begins after the last.
class Collect : public FieldTransfer {
 protected:
  uint32_t records[3] = {};
  void SetUp() override {
    FieldTransfer::SetUp();
    SMSDesc d;
    ASSERT_EQ(SMSOpen(d, "DEMO", false), 1);
    const uint32_t numbers[3] = {3, 5, 0};
    for (int k = 0; k < 3; ++k) {
      SMSBlankRec(d);
      rec_put_u16(d, kRecSubsample, kFirstMadeSubsample);
      rec_put_u16(d, kRecFlags, kFlagOutOfList);
      rec_put_u16(d, kRecStampWord, 7);
      rec_put_u32(d, kRecStampSerial, 100 + static_cast<uint32_t>(k));
      rec_put_u32(d, 150, numbers[k]);
      sms_section_put(d, kSecCati, "555-010" + std::to_string(k));
      uint32_t r = put_dat(d, SMSAllocRec(d));
      ASSERT_NE(r, 0u);
      SMSLockExcl(d, r);
      SMSGetRec(d, r);
      SMSSubsample(d, kFirstMadeSubsample, kSubMustExist);
      SkipMoveLink(d, r, 21);
      SMSUnlock(d, r);
      records[k] = r;
    }
    SMSClose(d);
    ASSERT_NO_FATAL_FAILURE(demo_job_active());
    ASSERT_EQ(mkdir((dir.path() + "OUT").c_str(), 0775), 0);
  }
  void event(int cls, int sub, uint32_t value) {
    int32_t v[6] = {static_cast<int32_t>(value), 0, 0, 0, 0, 0};
    TraFile j;
    tra_attach(j, "DEMO");
    tra_write(j, cls, sub, v);
    tra_close(j);
  }
  std::vector<CollectedJob> collect() {
    std::vector<CollectedJob> out;
    tab_shown.clear();
    EXPECT_TRUE(capiget_run(dir.path() + "OUT/", out)) << testing::PrintToString(tab_shown);
    return out;
  }
  std::string out(const std::string& name) const { return dir.path() + "OUT/" + name; }
};

TEST_F(Collect, CollectionFileNamesKeepTheWholeNameAndNumber) {
  EXPECT_EQ(capiget_base_name("AB", 1), "AB###001");
  EXPECT_EQ(capiget_base_name("AB", 1001), "AB###1001");
  EXPECT_EQ(capiget_base_name("LONGNAME", 7), "LONGNAME007");
}

TEST_F(Collect, JournalRecordsBringTheirSampleRecordsAndCases) {
  event(2, 1, records[0]);   // sample record and case 3
  event(32, 0, 0);           // copied
  event(40, 0, records[1]);  // not copied
  event(1, 0, records[1]);   // sample record, no case
  event(2, 1, 0);            // names no record: not copied
  std::vector<CollectedJob> got = collect();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].number, 1);
  EXPECT_EQ(got[0].first, 2u);
  EXPECT_EQ(got[0].cases, 1);
  EXPECT_EQ(got[0].samples, 2);
  std::string trx = read_file(out("DEMO#001.TRX"));
  ASSERT_GE(trx.size(), 40u * 4);
  std::string tail = trx.substr(trx.size() - 3 * 40);
  EXPECT_EQ(static_cast<unsigned char>(tail[0]), 2);
  EXPECT_EQ(le_u32(tail.data(), 16), 3u);  // the sample record's case number
  EXPECT_EQ(static_cast<unsigned char>(tail[40]), 32);
  EXPECT_EQ(static_cast<unsigned char>(tail[80]), 1);
  EXPECT_EQ(le_u32(tail.data(), 80 + 16), 5u);
  SeqReader seq;
  ASSERT_TRUE(seq_open(seq, out("DEMO#001.SEQ")));
  std::vector<std::string> a;
  ASSERT_EQ(qdt_scan_cases(seq, 0, 0, 9, a), kSeqCase);
  EXPECT_EQ(seq.case_number, 3);
  EXPECT_EQ(qdt_scan_cases(seq, 0, 0, 9, a), kSeqEnd);
  std::string marker = read_file(dir.path() + "DEMO.CPG");
  ASSERT_EQ(marker.size(), 32u);
  EXPECT_EQ(le_u16(marker.data(), 0), 1u);
  EXPECT_EQ(le_u32(marker.data(), 10), got[0].next);
  // The next collection takes only what came since.
  event(2, 2, records[1]);
  std::vector<CollectedJob> next = collect();
  ASSERT_EQ(next.size(), 1u);
  EXPECT_EQ(next[0].number, 2);
  EXPECT_EQ(next[0].first, got[0].next);
  EXPECT_EQ(next[0].cases, 1);
  EXPECT_EQ(read_file(out("DEMO#002.TRX")).size(), 40u * (1 + next[0].journal));
}

// A record a station took the number of and never wrote (it died between
// the two) is passed over; the records after it are all collected.
TEST_F(Collect, AJournalRecordNeverWrittenIsPassedOver) {
  for (int k = 0; k < 100; ++k) event(32, 0, static_cast<uint32_t>(k));
  std::string tra = read_file(dir.path() + "DEMO.TRA");
  size_t stored = tra.size() / 40;
  std::fill(tra.begin() + 40 * 9, tra.begin() + 40 * 10, '\0');  // record 10
  write_file(dir.path() + "DEMO.TRA", tra);
  std::vector<CollectedJob> got = collect();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].next, stored + 1);
  long joins = 0;
  std::string trx = read_file(out("DEMO#001.TRX"));
  for (size_t at = 40; at + 40 <= trx.size(); at += 40) joins += static_cast<unsigned char>(trx[at]) == 32;
  EXPECT_EQ(joins, 99);
}

TEST_F(Collect, AFileThatStandsAlreadyIsNeverWrittenOverAndTheMarkerStays) {
  write_file(out("DEMO#001.SMX"), "not yet transferred");
  event(2, 1, records[0]);
  std::vector<CollectedJob> got = collect();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].number, 0);
  EXPECT_TRUE(was_shown(7152));
  EXPECT_EQ(read_file(out("DEMO#001.SMX")), "not yet transferred");
  EXPECT_FALSE(there(out("DEMO#001.SEQ")));
  EXPECT_FALSE(there(dir.path() + "DEMO.CPG"));
}

TEST_F(Collect, AJobWithoutAQuestionnaireIsSaidAndItsJournalWaits) {
  job_files_close();
  ASSERT_EQ(rename((dir.path() + "DEMO.VQ").c_str(), (dir.path() + "DEMO.VQX").c_str()), 0);
  event(2, 1, records[0]);
  std::vector<CollectedJob> got = collect();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].number, 0);
  EXPECT_TRUE(was_shown(7153));
  EXPECT_FALSE(there(dir.path() + "DEMO.CPG"));
  ASSERT_EQ(rename((dir.path() + "DEMO.VQX").c_str(), (dir.path() + "DEMO.VQ").c_str()), 0);
  got = collect();
  EXPECT_EQ(got[0].number, 1);
  EXPECT_EQ(got[0].first, 2u);
  EXPECT_EQ(got[0].cases, 1);
}

// A collection taken in by the field transfer into an emptied job: the
// case, the sample records (found again by their identity) and the
// journal records come back whole.
TEST_F(Collect, ACollectionTakenInGivesBackItsCasesSampleAndJournal) {
  std::vector<std::string> before = answers(3, 9);
  event(2, 1, records[0]);
  event(1, 0, records[1]);
  std::vector<CollectedJob> got = collect();
  ASSERT_EQ(got[0].number, 1);
  empty_job();
  ASSERT_EQ(unlink((dir.path() + "DEMO.SMS").c_str()), 0);
  {
    // The new sample has an index of the telephone numbers.
    SMSDesc fresh;
    ASSERT_EQ(SMSOpen(fresh, "DEMO", false), 1);
    IndexDesc phones;
    phones.field = 1;
    phones.name = "PHONES";
    ASSERT_EQ(SMSIndexDescPut(fresh, 0, phones), 1);
    ASSERT_NE(index_create(fresh, 0), 0u);
    SMSClose(fresh);
  }
  TraFile j;
  tra_attach(j, "DEMO");
  uint32_t next = tra_next_record(j);
  tra_close(j);
  questionnaire_load(kLoadExport);
  TransferResult r = transfer("OUT/DEMO#001.*", true);
  EXPECT_EQ(r.files, 3);
  EXPECT_EQ(r.cases, 1);
  EXPECT_EQ(r.samples, 2);
  EXPECT_EQ(r.journal, got[0].journal);
  EXPECT_EQ(answers(3, 9), before);
  // The collected records stand at the journal's end as they were
  // collected (the sample layer's own events of the merge before them).
  std::string trx = read_file(out("DEMO#001.@RX"));
  tra_attach(j, "DEMO");
  uint32_t end = tra_next_record(j);
  ASSERT_GE(end, next + static_cast<uint32_t>(got[0].journal));
  for (long k = 0; k < got[0].journal; ++k) {
    TraEvent ev;
    ASSERT_TRUE(tra_read(j, end - static_cast<uint32_t>(got[0].journal) + static_cast<uint32_t>(k), ev));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(ev.bytes), 40), trx.substr(static_cast<size_t>(40 * (k + 1)), 40)) << k;
  }
  tra_close(j);
  SMSDesc d;
  ASSERT_EQ(SMSOpen(d, "DEMO", false), 1);
  std::vector<uint32_t> serials;
  for (uint32_t k = 0; k < 3; ++k) {
    SkipWalker w;
    SMSSubsample(d, kFirstMadeSubsample, kSubMustExist);
    for (uint32_t rr = SkipWalkFirst(d, 21 + static_cast<int>(k), w); rr != 0; rr = SkipWalkNext(d, w))
      if (SMSGetRec(d, rr)) serials.push_back(rec_u32(d, kRecStampSerial));
    SkipWalkEnd(d, w);
  }
  SMSClose(d);
  std::sort(serials.begin(), serials.end());
  EXPECT_EQ(serials, (std::vector<uint32_t>{100, 101}));
  ASSERT_EQ(SMSOpen(d, "DEMO", false), 1);
  uint32_t found = index_lookup(d, 0, "555-0101", 0);
  ASSERT_NE(found, 0u);
  ASSERT_EQ(SMSGetRec(d, found), 1);
  EXPECT_EQ(rec_u32(d, kRecStampSerial), 101u);
  SMSClose(d);
  EXPECT_TRUE(there(out("DEMO#001.@EQ")));
  // Taken in again: the sample records are found and replaced, not doubled.
  ASSERT_EQ(rename(out("DEMO#001.@MX").c_str(), out("DEMO#001.SMX").c_str()), 0);
  r = transfer("OUT/DEMO#001.SMX");
  EXPECT_EQ(r.samples, 2);
  ASSERT_EQ(SMSOpen(d, "DEMO", false), 1);
  long listed = 0;
  for (int list = 0; list < kLists; ++list) {
    SkipWalker w;
    SMSSubsample(d, kFirstMadeSubsample, kSubMustExist);
    for (uint32_t rr = SkipWalkFirst(d, list, w); rr != 0; rr = SkipWalkNext(d, w)) ++listed;
    SkipWalkEnd(d, w);
  }
  SMSClose(d);
  EXPECT_EQ(listed, 2);
}

// The demo menu's entries as they stand there: CAPIGET without an
// argument collects into the job's data directory, REVAVAR and RADEVOR
// ask for their pattern.
TEST_F(Collect, TheMenuEntriesRunWithTheirDialogs) {
  event(2, 1, records[0]);
  typed.clear();
  ASSERT_EQ(run(CAPIGET), 0) << testing::PrintToString(tab_shown);
  EXPECT_TRUE(there(dir.path() + "DEMO#001.SEQ"));
  typed = {{"DEMO#001.SEQ", "", "N", "N", "0"}};
  ASSERT_EQ(run(REVAVAR), 0) << testing::PrintToString(tab_shown);
  EXPECT_TRUE(was_shown(7142));  // the job holds the case it sent
  write_file(dir.path() + "NOTE.TCF", "MOVE DEMO#001.KEP SENT.KEP\n");
  typed = {{"*.TCF", "", "N", "N", "0"}};
  ASSERT_EQ(run(RADEVOR), 0) << testing::PrintToString(tab_shown);
  EXPECT_TRUE(there(dir.path() + "SENT.KEP"));
  EXPECT_FALSE(there(dir.path() + "DEMO#001.KEP"));
}

// What a job holds, as text: every case's answers, the sample records'
// identities and texts in their lists, the journal's records of the
// classes a collection carries.
std::string job_contents(int cases) {
  std::string out;
  QdtHandle& h = qdt_state().job_files[0];
  std::vector<std::string> a;
  for (int32_t c = 1; c <= cases; ++c) {
    h.current_case = c;
    if (qdt_case_to_rec(h, c) <= 0 || qdt_read_case(h, 0, 9, a) < 0) continue;
    out += "case " + std::to_string(c);
    for (size_t q = 1; q < a.size(); ++q) out += "|" + a[q];
    out += "\n";
  }
  SMSDesc d;
  if (SMSOpen(d, "DEMO", false) == 1) {
    std::vector<std::string> recs;
    for (int list = 0; list < kLists; ++list) {
      if (!SMSSubsample(d, kFirstMadeSubsample, kSubMayBeMissing)) break;
      SkipWalker w;
      for (uint32_t r = SkipWalkFirst(d, list, w); r != 0; r = SkipWalkNext(d, w)) {
        if (!SMSGetRec(d, r)) continue;
        std::string phone;
        SMSFileRec(d, kSecCati, phone);
        recs.push_back("sample " + std::to_string(rec_u32(d, kRecStampSerial)) + " " + std::to_string(rec_u32(d, 150)) +
                       " " + phone + "\n");
      }
      SkipWalkEnd(d, w);
    }
    SMSClose(d);
    std::sort(recs.begin(), recs.end());
    for (const std::string& r : recs) out += r;
  }
  TraFile j;
  tra_attach(j, "DEMO");
  TraEvent e;
  for (uint32_t n = 2; n < tra_next_record(j); ++n)
    if (tra_read(j, n, e) && (e.event_class == 2 || e.event_class == 1))
      out += "event " + std::to_string(e.event_class) + "/" + std::to_string(e.subtype) + " " +
             std::to_string(e.value[0]) + " at " + std::to_string(e.time) + "\n";
  tra_close(j);
  return out;
}

// CAPIGET on one installation, the files carried to a second one (a copy
// of the first without the job's cases, sample and journal), REVAVAR there
// in a process of its own: the second job holds what the first collected.
TEST_F(Collect, ACollectionMovesToAnotherInstallationWhole) {
  std::string b = dir.path().substr(0, dir.path().size() - 1) + "-second/";
  std::filesystem::remove_all(b);
  job_files_close();
  std::filesystem::copy(dir.path(), b, std::filesystem::copy_options::recursive);
  open_job_files();
  for (const char* f : {"DEMO.QDT", "DEMO.SMS", "DEMO.TRA", "DEMO.CMT"}) std::filesystem::remove(b + f);
  questionnaire_load(kLoadExport);
  event(2, 1, records[0]);
  event(2, 2, records[1]);
  event(1, 0, records[2]);
  std::vector<CollectedJob> got = collect();
  ASSERT_EQ(got[0].number, 1);
  // What the first installation would show of the collected: cases 3 and
  // 5, the three sample records, the three events (their value 1 the case
  // numbers now).
  std::string want;
  for (int c : {3, 5}) {
    std::vector<std::string> a = answers(c, 9);
    want += "case " + std::to_string(c);
    for (const std::string& t : a) want += "|" + t + "^";
    want += "\n";
  }
  for (uint32_t k = 0; k < 3; ++k)
    want += "sample " + std::to_string(100 + k) + " " + std::to_string(k == 0 ? 3 : k == 1 ? 5 : 0) + " 555-010" +
            std::to_string(k) + "\n";
  std::filesystem::create_directories(b + "IN");
  for (const std::string& f : got[0].files)
    std::filesystem::copy_file(f, b + "IN/" + f.substr(f.find_last_of('/') + 1));
  std::string report = b + "CONTENTS.TXT";
  pid_t p = fork_station(2, [&] {
    job_files_close();
    rt_config().config_dir = b;
    paths_reset();
    for (std::string& d : job_state().data_path)
      if (d.rfind(dir.path(), 0) == 0) d = b + d.substr(dir.path().size());
    job_kinds_derive();
    if (job_file_open(kKindQDT, 0, 1, "DEMO") != 1 || job_file_open(kKindVQ, 0, 0, "DEMO") != 1) return 2;
    questionnaire_load(kLoadExport);
    TransferChoice c;
    c.pattern = "IN/DEMO#001.*";
    c.rename = true;
    TransferResult r;
    if (!transfer_run(c, r) || r.files != 3) return 3;
    write_file(report, job_contents(20));
    return 0;
  });
  ASSERT_EQ(station_exit_code(p), 0);
  std::string there_now = read_file(report);
  EXPECT_EQ(there_now.substr(0, want.size()), want);
  // The events, with their times and the case numbers in value 1.
  std::string events = there_now.substr(there_now.find("event"));
  TraFile j;
  tra_attach(j, "DEMO");
  TraEvent e;
  std::string sent;
  for (uint32_t n = got[0].first; n < got[0].next; ++n)
    if (tra_read(j, n, e) && (e.event_class == 2 || e.event_class == 1)) {
      uint32_t case_number = e.value[0] == static_cast<int32_t>(records[0]) ? 3 : e.value[0] == static_cast<int32_t>(records[1]) ? 5 : 0;
      sent += "event " + std::to_string(e.event_class) + "/" + std::to_string(e.subtype) + " " +
              std::to_string(case_number) + " at " + std::to_string(e.time) + "\n";
    }
  tra_close(j);
  EXPECT_EQ(events, sent);
  std::filesystem::remove_all(b);
}

}  // namespace
}  // namespace zq::test
