// Quota cells and tables in the case data file: lists of cells, conditions,
// making and reading cells and tables, counting a finished case, wrapping
// counters, tables whose text disagrees with their dimensions, conditions
// that do not parse, and two stations counting the same cells at once.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <random>

#include "runtime/core/bytes.h"
#include "sample/dialog/record_dialog.h"
#include "tests/sample/quota_fixture.h"

namespace zq::test {
namespace {

TEST(QuotaLists, OneFormTheNewestFirst) {
  struct Case {
    std::vector<int> added;
    std::string list;
  } cases[] = {
      {{}, ""},
      {{3}, ",3,"},
      {{3, 7}, ",7,3,"},
      {{3, 7, 3}, ",7,3,"},  // a cell is listed once
      {{12, 1, 123}, ",123,1,12,"},
  };
  for (const Case& c : cases) {
    std::string list;
    for (int n : c.added) list = quota_list_add(list, n);
    EXPECT_EQ(list, c.list);
    std::vector<int> back(c.list.empty() ? 0 : 0);
    std::vector<int> expect;
    for (int n : c.added)
      if (std::find(expect.begin(), expect.end(), n) == expect.end()) expect.insert(expect.begin(), n);
    EXPECT_EQ(quota_list_cells(list), expect) << c.list;
  }
}

TEST(QuotaLists, ACellIsInAListOnlyByItsWholeToken) {
  std::string list = ",12,3,";
  EXPECT_TRUE(quota_list_has(list, 12));
  EXPECT_TRUE(quota_list_has(list, 3));
  EXPECT_FALSE(quota_list_has(list, 1));
  EXPECT_FALSE(quota_list_has(list, 2));
  EXPECT_FALSE(quota_list_has(list, 123));
  EXPECT_FALSE(quota_list_has("", 1));
  // Damaged lists give what whole tokens they hold.
  EXPECT_EQ(quota_list_cells(",5,x,9"), std::vector<int>{5});
  EXPECT_EQ(quota_list_cells("5,6,"), std::vector<int>{6});
}

TEST(QuotaConditions, NumberedAndMultipleConditionsAreRewrittenOneWay) {
  struct Case {
    std::string written;
    bool counting;
    std::string tested;
  } cases[] = {
      {"", true, ""},
      {"1(1)", true, "1(1)"},
      {"L4=1(1)", false, "1(1)"},
      {"L12N=1(2)&2(3)", true, "1(2)&2(3)"},
      {"m=3(1)", true, "M+3(1)"},
      {"m=3(1)", false, "m=3(1)"},
      {"Lm", true, "Lm"},  // no "=": not a numbered quota
  };
  for (const Case& c : cases) EXPECT_EQ(quota_condition(c.written, c.counting), c.tested) << c.written;
}

class Quota : public QuotaFile {};

TEST_F(Quota, CellsAreNumberedOnAndReadBackInChainOrder) {
  uint32_t a = quota_cell_add(h_, kQuotaInterview, "1(1)", 10, "Men");
  uint32_t b = quota_cell_add(h_, kQuotaSample, "2(1)", 20);
  uint32_t c = quota_cell_add(h_, kQuotaInterview, "1(2)", 30);
  ASSERT_NE(a, 0u);
  QuotaHeads q = quota_heads(h_);
  EXPECT_EQ(q.interview_cells, a);
  EXPECT_EQ(q.sample_cells, b);
  std::vector<QuotaCell> all = quota_cells(h_);
  ASSERT_EQ(all.size(), 3u);
  // The sample chain first, then the interview chain.
  EXPECT_EQ(all[0].record, b);
  EXPECT_EQ(all[1].record, a);
  EXPECT_EQ(all[2].record, c);
  EXPECT_EQ(all[1].number, 1);
  EXPECT_EQ(all[0].number, 2);
  EXPECT_EQ(all[2].number, 3);
  EXPECT_EQ(all[1].next, c);
  EXPECT_EQ(all[2].back, a);
  EXPECT_EQ(all[2].condition, "1(2)");
  EXPECT_EQ(all[2].target, 30);
  EXPECT_NE(all[1].description, 0u);
  EXPECT_EQ(all[0].description, 0u);
  // A fresh handle (another station) sees the same.
  QdtHandle other;
  ASSERT_EQ(qdt_open_file(other, file_, 0), 1);
  EXPECT_EQ(quota_cells(other).size(), 3u);
  qdt_close(other);
}

TEST_F(Quota, ACellIsFullByItsCompleteCountOrWithItsPendingOnesByTheModeWord) {
  QuotaCell c;
  c.target = 5;
  struct Case {
    int32_t pending, complete;
    uint8_t flags;
    uint16_t mode;
    bool full;
  } cases[] = {
      {0, 4, 0, 0, false}, {0, 5, 0, 0, true},  {3, 4, 0, 0, false}, {1, 4, 0, 1, true},
      {0, 4, 0, 1, false}, {0, 0, 1, 0, true},  {INT_MAX, INT_MAX, 0, 1, true},
  };
  for (const Case& k : cases) {
    c.pending = k.pending;
    c.complete = k.complete;
    c.flags = k.flags;
    EXPECT_EQ(quota_cell_full(c, k.mode), k.full) << k.pending << " " << k.complete << " " << k.mode;
  }
  quota_mode_set(h_, 1);
  EXPECT_EQ(quota_heads(h_).mode, 1);
}

TEST_F(Quota, AFinishedCaseIsCountedInTheCellsItsAnswersQualifyFor) {
  quota_cell_add(h_, kQuotaInterview, "1(1)", 10);
  quota_cell_add(h_, kQuotaInterview, "1(2)", 10);
  quota_cell_add(h_, kQuotaInterview, "", 10);  // every case
  quota_cell_add(h_, kQuotaSample, "1(1)", 10);  // the server's, not the interview's
  quota_cell_add(h_, kQuotaInterview, "L7=1(1)&2(3)", 10);
  answer(1, "1");
  answer(2, "2,3");
  std::string list = quota_case_cells(h_);
  EXPECT_EQ(list, ",5,3,1,");
  EXPECT_EQ(quota_count(h_, list, 1, 0), 3);
  EXPECT_EQ(quota_count(h_, list, -1, 1), 3);
  EXPECT_EQ(quota_count(h_, list, 0, 1), 3);
  for (int n : {1, 3, 5}) {
    EXPECT_EQ(cell(n).pending, 0) << n;
    EXPECT_EQ(cell(n).complete, 2) << n;
  }
  for (int n : {2, 4}) EXPECT_EQ(cell(n).complete, 0) << n;
  EXPECT_EQ(quota_count(h_, "", 1, 1), 0);
  EXPECT_EQ(quota_count(h_, list, 0, 0), 0);
}

TEST_F(Quota, AMultipleConditionHoldsInOneLoopIteration) {
  quota_cell_add(h_, kQuotaInterview, "m=3(1)&4(2)", 1);
  answer(3, "1^2^");
  answer(4, "1^2^");
  EXPECT_EQ(quota_case_cells(h_), "");  // no iteration has 3 = 1 and 4 = 2
  answer(4, "2^1^");
  EXPECT_EQ(quota_case_cells(h_), ",1,");
}

TEST_F(Quota, CountersAreSigned32BitAndWrap) {
  quota_cell_add(h_, kQuotaInterview, "", 1);
  ASSERT_EQ(quota_count(h_, ",1,", INT_MAX, INT_MAX), 1);
  EXPECT_EQ(cell(1).pending, INT_MAX);
  ASSERT_EQ(quota_count(h_, ",1,", 1, 2), 1);
  EXPECT_EQ(cell(1).pending, INT_MIN);
  EXPECT_EQ(cell(1).complete, INT_MIN + 1);
  ASSERT_EQ(quota_count(h_, ",1,", -1, -2), 1);
  EXPECT_EQ(cell(1).pending, INT_MAX);
  EXPECT_EQ(cell(1).complete, INT_MAX);
  // The bytes in the file: little-endian at 36 and 40.
  std::vector<unsigned char> rec;
  ASSERT_TRUE(qdt_record_get(h_, cell(1).record, rec));
  EXPECT_EQ(le_u32(rec.data(), kCellPending), 0x7FFFFFFFu);
}

// ---- Tables ----

class QuotaTables : public QuotaFile {
 protected:
  // Sex by three age groups: cells 1 to 6, the first dimension slowest.
  uint32_t add() {
    uint32_t t = quota_table_add(h_, kQuotaInterview, 4, {{"1(1)", "1(2)"}, {"2(1)", "2(2),2(3)", "2(4)"}}, 50);
    EXPECT_NE(t, 0u);
    return t;
  }
  // Changes the table's text: a little-endian field of width bytes at
  // offset at (the text begins at 16 in the table's first record).
  void patch(uint32_t table, size_t at, uint32_t value, int width) {
    std::vector<unsigned char> rec;
    ASSERT_TRUE(qdt_record_get(h_, table, rec));
    le_put_uint(rec.data(), kQdtTextData + at, width, value);
    qdt_record_put(h_, table, rec);
  }
};

TEST_F(QuotaTables, ACaseFallsInTheCellOfItsLevels) {
  uint32_t t = add();
  QuotaTable table;
  ASSERT_TRUE(quota_table_read(h_, t, table));
  EXPECT_EQ(table.number, 4);
  EXPECT_EQ(table.levels, (std::vector<uint16_t>{2, 3}));
  ASSERT_EQ(table.slots.size(), 6u);
  EXPECT_EQ(table.conditions[1][1], "2(2),2(3)");
  QuotaCell c = cell(6);
  EXPECT_EQ(c.table, 4);
  EXPECT_EQ(c.back, t);
  EXPECT_EQ(c.condition, "1(2)&2(4)");
  EXPECT_EQ(cell(5).condition, "1(2)&(2(2),2(3))");  // an OR level is bracketed
  struct Case {
    std::string sex, age, list;
  } cases[] = {
      {"1", "1", ",1,"}, {"1", "3", ",2,"}, {"2", "2", ",5,"}, {"2", "4", ",6,"},
      {"3", "1", ""},    {"2", "", ""},
  };
  for (const Case& k : cases) {
    answer(1, k.sex);
    answer(2, k.age);
    EXPECT_EQ(quota_case_cells(h_), k.list) << k.sex << " " << k.age;
  }
  answer(1, "2");
  answer(2, "3");
  EXPECT_EQ(quota_count(h_, quota_case_cells(h_), 0, 1), 1);
  EXPECT_EQ(cell(5).complete, 1);
  EXPECT_EQ(cell(4).complete, 0);
}

TEST_F(QuotaTables, TablesThatDoNotMakeATableAreNotMade) {
  EXPECT_EQ(quota_table_add(h_, kQuotaInterview, 0, {{"1(1)"}}, 1), 0u);
  EXPECT_EQ(quota_table_add(h_, kQuotaInterview, 100, {{"1(1)"}}, 1), 0u);
  EXPECT_EQ(quota_table_add(h_, kQuotaInterview, 1, {}, 1), 0u);
  EXPECT_EQ(quota_table_add(h_, kQuotaInterview, 1, {{"1(1)"}, {}}, 1), 0u);
  EXPECT_EQ(quota_table_add(h_, kQuotaInterview, 1, {{"1(1)", ""}}, 1), 0u);  // would read as padding
  EXPECT_EQ(quota_table_add(h_, kQuotaInterview, 1, std::vector<std::vector<std::string>>(11, {"1(1)"}), 1), 0u);
  EXPECT_EQ(quota_cells(h_).size(), 0u);
}

TEST_F(QuotaTables, ATableWhoseTextDisagreesWithItsDimensionsIsRefusedNeverReadPast) {
  struct Case {
    const char* what;
    size_t at;
    uint32_t value;
    int width;
    const char* reason;
  } cases[] = {
      {"no dimension", kTableDimensions, 0, 2, "its number of dimensions is not 1 to 10"},
      {"eleven dimensions", kTableDimensions, 11, 2, "its number of dimensions is not 1 to 10"},
      {"a dimension without levels", kTableLevels + 6, 0, 2, "one of its dimensions has no levels"},
      {"a cell count that is not the product", kTableCells, 7, 2, "its cell count is not the product of its level counts"},
      // Levels whose product agrees with a cell count the text is too short for.
      {"more cells than the text holds", kTableLevels + 6, 30000, 2, "its cell count is not the product of its level counts"},
      {"a level list that is no list", kTableLevels + 2, 1, 4, "one of its level lists is damaged"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    QdtHandle& h = h_;
    qdt_close(h);
    std::filesystem::remove(file_);
    ASSERT_EQ(qdt_open_file(h, file_, 0), 1);
    uint32_t t = add();
    patch(t, k.at, k.value, k.width);
    QuotaTable table;
    EXPECT_FALSE(quota_table_read(h_, t, table));
    answer(1, "1");
    answer(2, "1");
    EXPECT_EQ(quota_case_cells(h_), "");  // its cells are not counted
    EXPECT_EQ(quota_count(h_, ",1,", 0, 1), 0);
    EXPECT_NE(error_log().find(k.reason), std::string::npos) << error_log();
  }
}

TEST_F(QuotaTables, TextTooShortAndTooFewLevelConditionsAreRefused) {
  uint32_t t = add();
  // Cell count and level product agree (2 x 3000), the text holds 6 cells.
  patch(t, kTableLevels + 6, 3000, 2);
  patch(t, kTableCells, 6000, 2);
  QuotaTable table;
  EXPECT_FALSE(quota_table_read(h_, t, table));
  EXPECT_NE(error_log().find("its text is too short for its cells"), std::string::npos) << error_log();
  // The first dimension's list holds two conditions; three are asked for.
  patch(t, kTableLevels + 6, 3, 2);
  patch(t, kTableCells, 9, 2);
  patch(t, kTableLevels, 3, 2);
  EXPECT_FALSE(quota_table_read(h_, t, table));
  EXPECT_NE(error_log().find("a level list has fewer conditions"), std::string::npos) << error_log();
}

// ---- Conditions that do not parse ----

TEST_F(Quota, AConditionThatDoesNotParseIsReportedAndCountsNothing) {
  quota_cell_add(h_, kQuotaInterview, "1(1", 5);
  quota_cell_add(h_, kQuotaInterview, "1(1)", 5);
  answer(1, "1");
  EXPECT_EQ(quota_case_cells(h_), ",2,");
  std::string log = error_log();
  EXPECT_NE(log.find("Quota cell 1: the condition 1(1 does not parse at character"), std::string::npos) << log;
  // Reported once a walk, and again by the next walk.
  EXPECT_EQ(log.find("Quota cell 1:"), log.rfind("Quota cell 1:"));
  quota_case_cells(h_);
  EXPECT_NE(error_log().find("Quota cell 1:"), error_log().rfind("Quota cell 1:"));
  quota_table_add(h_, kQuotaInterview, 3, {{"2(1", "2(2)"}}, 5);
  answer(2, "2");
  EXPECT_EQ(quota_case_cells(h_), ",4,2,");
  EXPECT_NE(error_log().find("Quota table 3: the condition 2(1 does not parse"), std::string::npos) << error_log();
}

// ---- A sample record's status moves ----

class QuotaRecords : public QuotaFile {
 protected:
  void SetUp() override {
    QuotaFile::SetUp();
    ASSERT_EQ(SMSFileOpen(d_, kSmsSample, path("JOB.SMS"), 256), 0);
    // Records 2 to 9 are the file's own, as a sample file makes them.
    while (SMSAllocRec(d_) < 9) {
    }
  }
  void TearDown() override {
    SMSFileClose(d_);
    QuotaFile::TearDown();
  }
  std::string section(int n) {
    std::string s;
    EXPECT_TRUE(SMSFileRec(d_, n, s));
    return s;
  }
  SMSDesc d_;
};

TEST_F(QuotaRecords, StatusMovesCountTheSampleCellsAndTheCasesInterviewCellsAlike) {
  quota_cell_add(h_, kQuotaInterview, "1(1)", 10);  // 1: the interview found it
  quota_cell_add(h_, kQuotaSample, "2(2)", 10);     // 2: the record's second item is 2
  quota_cell_add(h_, kQuotaSample, "2(3)", 10);     // 3: it is not 3
  quota_table_add(h_, kQuotaSample, 1, {{"2(1)", "2(2)"}}, 10);  // 4 and 5
  uint32_t r = new_record(d_, 1, 0, "5551234^2^");
  ASSERT_NE(r, 0u);
  ASSERT_TRUE(quota_parm_cells_put(d_, ",1,"));
  put_dat(d_, r);
  EXPECT_EQ(quota_parm_cells(d_), ",1,");
  struct Step {
    int from, to;
    int32_t pending, complete;  // of cells 1, 2 and 5 after the move
    std::string quota;          // the record's QUOTA_ section
  } steps[] = {
      {0, 22, 1, 0, ",5,2,"},  // pending
      {22, 19, 0, 1, ",5,2,"}, // complete
      {19, 23, 1, 0, ",5,2,"}, // taken back to pending
      {23, 23, 1, 0, ",5,2,"}, // no move
      {23, 5, 0, 0, ""},       // out of the quota
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::to_string(s.from) + " to " + std::to_string(s.to));
    ASSERT_EQ(SMSGetRec(d_, r), 1);
    QuotaRecount(d_, h_, s.from, s.to, r);
    for (int n : {1, 2, 5}) {
      EXPECT_EQ(cell(n).pending, s.pending) << n;
      EXPECT_EQ(cell(n).complete, s.complete) << n;
    }
    for (int n : {3, 4}) EXPECT_EQ(cell(n).pending + cell(n).complete, 0) << n;
    ASSERT_EQ(SMSGetRec(d_, r), 1);
    EXPECT_EQ(section(kSecQuota), s.quota);
    EXPECT_EQ(quota_parm_cells(d_), ",1,");
  }
}

// The record dialog's save counts a record whose list it changes, as the
// server's moves do, and leaves the counts of a save that keeps the list.
TEST_F(QuotaRecords, ADialogSaveThatChangesTheListCountsTheRecordAgain) {
  quota_cell_add(h_, kQuotaSample, "2(2)", 10);  // 1: the record's second item is 2
  quota_cell_add(h_, kQuotaSample, "2(3)", 10);  // 2: it is not 3
  uint32_t r = new_record(d_, 1, 0, "5551234^2^");
  ASSERT_NE(r, 0u);
  struct Step {
    int list;  // the list the save gives the record
    int32_t pending, complete;  // of cell 1 after the save
    const char* quota;
  } steps[] = {
      {22, 1, 0, ",1,"}, {22, 1, 0, ",1,"}, {19, 0, 1, ",1,"}, {0, 0, 0, ""}, {0, 0, 0, ""},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE("to list " + std::to_string(s.list));
    RecordWork w;
    ASSERT_TRUE(record_work_load(d_, r, w));
    w.fields[0] = s.list;
    w.sections[kSecComm] = "Saved at list " + std::to_string(s.list);
    RecordSaveContext c;
    c.qdt = &h_;
    c.now = 1;
    record_work_save(d_, w, c);
    EXPECT_EQ(cell(1).pending, s.pending);
    EXPECT_EQ(cell(1).complete, s.complete);
    EXPECT_EQ(cell(2).pending + cell(2).complete, 0);
    ASSERT_EQ(SMSGetRec(d_, r), 1);
    EXPECT_EQ(static_cast<unsigned char>(d_.rec[kRecList]), s.list);
    EXPECT_EQ(section(kSecQuota), s.quota);
    EXPECT_EQ(section(kSecComm), "Saved at list " + std::to_string(s.list));
  }
  // Without the case data file nothing is counted.
  RecordWork w;
  ASSERT_TRUE(record_work_load(d_, r, w));
  w.fields[0] = 19;
  RecordSaveContext c;
  c.now = 1;
  record_work_save(d_, w, c);
  EXPECT_EQ(cell(1).complete, 0);
}

// ---- The server's counting and tests ----

class QuotaServer : public QuotaRecords {
 protected:
  // Sets a cell's counters and flags in its record, as another station
  // would have left them.
  void set_cell(int number, int32_t pending, int32_t complete, uint8_t flags = 0) {
    std::vector<unsigned char> rec;
    ASSERT_TRUE(qdt_record_get(h_, cell(number).record, rec));
    le_put_u32(rec.data(), kCellPending, static_cast<uint32_t>(pending));
    le_put_u32(rec.data(), kCellComplete, static_cast<uint32_t>(complete));
    rec[kCellFlags] = flags;
    qdt_record_put(h_, cell(number).record, rec);
  }
  std::vector<int32_t> pendings(int last) {
    std::vector<int32_t> out;
    for (int n = 1; n <= last; ++n) out.push_back(cell(n).pending);
    return out;
  }
  uint32_t record(const std::string& cati) {
    uint32_t r = new_record(d_, 1, 0, cati);
    EXPECT_NE(r, 0u);
    return r;
  }
};

TEST_F(QuotaServer, ARecordThatMovesBetweenCellsGivesBackWhatItLeavesAndKeepsWhatItStaysIn) {
  for (int n = 1; n <= 9; ++n) quota_cell_add(h_, kQuotaSample, n == 7 || n == 9 ? "1(1)" : "1(2)", 10);
  record("1^");
  // It was counted in 3 and 7; it now matches 7 and 9.
  set_cell(3, 1, 0);
  set_cell(7, 1, 0);
  EXPECT_EQ(quota_update(d_, h_, kQuotaUpdatePending, ",7,3,", "1^"), ",9,7,");
  EXPECT_EQ(pendings(9), (std::vector<int32_t>{0, 0, 0, 0, 0, 0, 1, 0, 1}));
  EXPECT_EQ(quota_update(d_, h_, kQuotaResetPending, ",9,7,", "1^"), "");
  EXPECT_EQ(pendings(9), (std::vector<int32_t>(9, 0)));
}

TEST_F(QuotaServer, InterviewCellsMoveOnlyByTheListAfterTheBar) {
  quota_cell_add(h_, kQuotaInterview, "", 10);                    // 1
  quota_table_add(h_, kQuotaInterview, 2, {{"1(1)", "1(2)"}}, 10);  // 2 and 3
  quota_table_add(h_, kQuotaSample, 3, {{"1(1)", "1(2)"}, {"2(1)"}}, 10);  // 4 and 5
  record("2^2^");
  // No bar: no interview cell is touched, and the record falls in no cell of
  // the sample table (no level of its second dimension holds).
  EXPECT_EQ(quota_update(d_, h_, kQuotaUpdatePending, ",5,", "2^2^"), "");
  EXPECT_EQ(pendings(5), (std::vector<int32_t>{0, 0, 0, 0, -1}));
  EXPECT_EQ(quota_update(d_, h_, kQuotaUpdateComplete, "|,3,1,", "2^1^"), ",5,");
  EXPECT_EQ(cell(1).complete, 1);
  EXPECT_EQ(cell(2).complete, 0);
  EXPECT_EQ(cell(3).complete, 1);
  EXPECT_EQ(cell(5).complete, 1);
  EXPECT_EQ(quota_update(d_, h_, kQuotaResetComplete, ",5,|,3,1,", "2^1^"), "");
  for (int n = 1; n <= 5; ++n) EXPECT_EQ(cell(n).complete, 0) << n;
}

TEST_F(QuotaServer, ARecordIsRefusedWhenACellItMatchesIsFull) {
  quota_cell_add(h_, kQuotaSample, "1(1)", 10);  // 1
  quota_cell_add(h_, kQuotaSample, "", 0);       // 2: full, but empty conditions never refuse
  quota_table_add(h_, kQuotaSample, 1, {{"2(1)", "2(2)"}}, 10);  // 3 and 4
  struct Case {
    const char* what;
    int cell;
    int32_t pending, complete;
    uint8_t flags;
    uint16_t mode;
    std::string cati;
    int result;
  } cases[] = {
      {"nine of ten complete", 1, 5, 9, 0, 0, "1^1^", 1},
      {"with the pending ones", 1, 5, 9, 0, 1, "1^1^", 0},
      {"complete", 1, 0, 10, 0, 0, "1^1^", 0},
      {"a full cell it does not match", 1, 0, 10, 0, 0, "2^1^", 1},
      {"disabled", 1, 0, 0, kCellDisabled, 0, "1^1^", 0},
      {"a full table cell", 4, 0, 10, 0, 0, "2^2^", 0},
      {"another table cell full", 4, 0, 10, 0, 0, "2^1^", 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    for (int n = 1; n <= 4; ++n) set_cell(n, 0, 0);
    set_cell(k.cell, k.pending, k.complete, k.flags);
    quota_mode_set(h_, k.mode);
    record(k.cati);
    EXPECT_EQ(QuotaTestRecord(d_, h_, k.cati), k.result);
  }
}

TEST_F(QuotaServer, ANumberedQuotaIsFullWhenOneOfItsCellsIs) {
  EXPECT_EQ(QuotaCellCheck(h_, 300), 1);  // above 255: nothing read
  EXPECT_EQ(QuotaCellCheck(h_, 4), 0);    // no numbered quota at all, remembered
  quota_cell_add(h_, kQuotaSample, "L4=1(1)", 1);   // 1
  quota_cell_add(h_, kQuotaSample, "L4N=1(2)", 1);  // 2
  quota_cell_add(h_, kQuotaSample, "L5=1(3)", 1);   // 3
  set_cell(1, 0, 1);
  set_cell(2, 0, 1);
  EXPECT_EQ(QuotaCellCheck(h_, 4), 0);  // the memo until the server forgets it
  quota_check_forget();
  EXPECT_EQ(QuotaCellCheck(h_, 4), 3);
  EXPECT_EQ(QuotaCellCheck(h_, 5), 0);
  EXPECT_EQ(QuotaCellCheck(h_, 44), 0);
  set_cell(1, 0, 0);
  EXPECT_EQ(QuotaCellCheck(h_, 4), 3);  // remembered
  quota_check_forget();
  EXPECT_EQ(QuotaCellCheck(h_, 4), 2);
}

// ---- Stations ----

TEST_F(Quota, TwoStationsCountingTheSameCellsLoseAndDoubleNothing) {
  quota_cell_add(h_, kQuotaInterview, "", 0);
  quota_table_add(h_, kQuotaInterview, 1, {{"", "1(9)"}}, 0);  // cells 2 and 3
  const int k = kSanitized ? 50 : 300;
  auto work = [&](int s) {
    QdtHandle h;
    if (qdt_open_file(h, file_, 0) != 1) return 2;
    for (int i = 0; i < k; ++i)
      if (quota_count(h, s == 1 ? ",2,1," : ",1,2,", 1, s == 1 ? 1 : -1) != 2) return 3;
    qdt_close(h);
    return 0;
  };
  pid_t a = station(2, [&] { return work(1); });
  pid_t b = station(3, [&] { return work(2); });
  EXPECT_EQ(finish(a), 0);
  EXPECT_EQ(finish(b), 0);
  for (int n : {1, 2}) {
    EXPECT_EQ(cell(n).pending, 2 * k) << n;
    EXPECT_EQ(cell(n).complete, 0) << n;
  }
  EXPECT_EQ(cell(3).pending, 0);
}

TEST_F(Quota, AStationKilledWhileCountingLeavesEveryCellOfTheCaseCountedOrNone) {
  quota_cell_add(h_, kQuotaInterview, "", 0);
  quota_table_add(h_, kQuotaInterview, 1, {{"1(1)", "1(2)"}}, 0);  // cells 2 and 3
  const int runs = kSanitized ? 15 : 60;
  std::mt19937 random(77);
  int32_t last = 0, interrupted = 0;
  std::string file = file_;
  for (int run = 0; run < runs; ++run) {
    Signal started;
    pid_t counter = station(2, [&] {
      QdtHandle h;
      if (qdt_open_file(h, file, 0) != 1) return 2;
      // One whole count before the kill can land, so that the counts grow
      // however slowly the station runs (a sanitized build on a loaded
      // machine may not finish one in the kill's window).
      if (quota_count(h, ",3,1,", 1, 2) != 2) return 3;
      started.notify();
      for (;;)
        if (quota_count(h, ",3,1,", 1, 2) != 2) return 3;
    });
    started.wait();
    usleep(std::uniform_int_distribution<useconds_t>(0, 5000)(random));
    kill_station(counter);
    if (!read_file(path("ZQTTS002.SYS")).empty()) ++interrupted;
    // The next lock taken rolls back what the dead station left half done.
    QuotaCell one = cell(1), three = cell(3);
    ASSERT_EQ(one.pending, three.pending) << "run " << run;
    ASSERT_EQ(one.complete, 2 * one.pending) << "run " << run;
    ASSERT_EQ(three.complete, 2 * three.pending) << "run " << run;
    ASSERT_GE(one.pending, last) << "run " << run;
    last = one.pending;
  }
  EXPECT_EQ(cell(2).pending, 0);
  EXPECT_GT(last, 0);
  EXPECT_GT(interrupted, 0);  // some kills land inside a count
}

}  // namespace
}  // namespace zq::test
