// The quota administration's changes to the files: the cells with their
// kinds and descriptions, the mode word written, the counts zeroed where
// the cells lie, every cell and table deleted, and the recount of a real
// sample file into the twin sub-samples and back.
#include <gtest/gtest.h>

#include <algorithm>

#include "runtime/core/bytes.h"
#include "sample/files/subsample.h"
#include "sample/lists/skiplist.h"
#include "tests/sample/quota_fixture.h"

namespace zq::test {
namespace {

class QuotaAdmin : public QuotaFile {
 protected:
  // Three single cells and a table of two: cells 1 to 5.
  void make() {
    quota_cell_add(h_, kQuotaInterview, "1(1)", 10, "Men");
    quota_cell_add(h_, kQuotaSample, "2(1)", 20);
    quota_cell_add(h_, kQuotaInterview, "1(2)", 30, "Women");
    quota_table_add(h_, kQuotaInterview, 4, {{"3(1)", "3(2)"}}, 7);
  }
  uint32_t free_head() {
    qdt_reread_header(h_);
    std::vector<unsigned char> rec;
    EXPECT_TRUE(qdt_record_get(h_, 1, rec));
    return le_u32(rec.data(), 8);
  }
};

TEST_F(QuotaAdmin, EntriesCarryTheirKindAndDescriptionUpToTheLimit) {
  make();
  std::vector<QuotaEntry> all = quota_entries(h_, 100);
  ASSERT_EQ(all.size(), 5u);
  struct Want {
    int number, kind;
    const char* description;
    int table;
  } want[] = {{2, kQuotaSample, "", 0},
              {1, kQuotaInterview, "Men", 0},
              {3, kQuotaInterview, "Women", 0},
              {4, kQuotaInterview, "", 4},
              {5, kQuotaInterview, "", 4}};
  for (size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(all[i].cell.number, want[i].number) << i;
    EXPECT_EQ(all[i].kind, want[i].kind) << i;
    EXPECT_EQ(all[i].description, want[i].description) << i;
    EXPECT_EQ(all[i].cell.table, want[i].table) << i;
  }
  EXPECT_EQ(quota_entries(h_, 2).size(), 2u);
  EXPECT_TRUE(quota_entries(h_, 0).empty());
}

TEST_F(QuotaAdmin, ZeroingSetsTheCountsWhereTheCellsLie) {
  make();
  quota_count(h_, ",1,4,", 3, 2);
  std::vector<QuotaCell> before = quota_cells(h_);
  EXPECT_EQ(quota_zero_counts(h_), 2);
  std::vector<QuotaCell> after = quota_cells(h_);
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(after[i].record, before[i].record) << i;  // not moved
    EXPECT_EQ(after[i].target, before[i].target) << i;
    EXPECT_EQ(after[i].pending, 0) << i;
    EXPECT_EQ(after[i].complete, 0) << i;
  }
  // A count after the zero lands on the same records.
  quota_count(h_, ",1,", 1, 0);
  EXPECT_EQ(cell(1).pending, 1);
  EXPECT_EQ(quota_zero_counts(h_), 1);
}

TEST_F(QuotaAdmin, DeletingTakesEveryCellAndTableOffAndFreesTheirRecords) {
  make();
  quota_mode_write(h_, 1);
  EXPECT_EQ(free_head(), 0u);
  std::vector<int> shown;
  int released = quota_delete_all(h_, [&](int n) { shown.push_back(n); });
  EXPECT_EQ(shown, (std::vector<int>{2, 1, 3, 4, 5}));
  // Five cells, two descriptions, the table's text and its level list.
  EXPECT_EQ(released, 9);
  QuotaHeads q = quota_heads(h_);
  EXPECT_EQ(q.sample_cells, 0u);
  EXPECT_EQ(q.interview_cells, 0u);
  EXPECT_EQ(q.sample_tables, 0u);
  EXPECT_EQ(q.interview_tables, 0u);
  EXPECT_EQ(q.mode, 1);  // the mode word stays
  EXPECT_TRUE(quota_cells(h_).empty());
  EXPECT_NE(free_head(), 0u);
  // New cells reuse the freed records and number from 1 again.
  quota_cell_add(h_, kQuotaSample, "", 5);
  ASSERT_EQ(quota_cells(h_).size(), 1u);
  EXPECT_EQ(quota_cells(h_)[0].number, 1);
  EXPECT_EQ(quota_delete_all(h_, nullptr), 1);
}

// A save while the job is not busy: every cell on new records, in the
// entries' order by kind, with its flags, counts and description; the
// tables built again from their cells' conditions; the old records freed.
// A table cell whose condition has more parts than its table's first is
// said and not stored.
TEST_F(QuotaAdmin, ASaveMovesEveryCellToNewRecordsAndRebuildsTheTables) {
  make();
  quota_count(h_, ",1,4,", 3, 2);
  std::vector<QuotaEntry> entries = quota_entries(h_, 100);
  std::vector<QuotaCell> before = quota_cells(h_);
  entries[1].cell.target = 11;                  // cell 1
  entries[1].cell.flags = kCellDisabled;
  entries[2].description = "Women, all ages";  // cell 3
  entries[4].cell.condition = "3(2)&4(1)";      // cell 5: two parts
  QuotaEntry added;
  added.cell.number = 6;
  added.cell.table = 4;
  added.cell.condition = "3(3)";
  added.cell.target = 9;
  added.kind = kQuotaInterview;
  entries.push_back(added);
  std::vector<int> left_out;
  quota_save(h_, entries, [&](const QuotaEntry& e) { left_out.push_back(e.cell.number); }, nullptr);
  EXPECT_EQ(left_out, std::vector<int>{5});
  std::vector<QuotaEntry> after = quota_entries(h_, 100);
  struct Want {
    int number, kind;
    std::string condition, description;
    int table;
    int32_t target, pending, complete;
    uint8_t flags;
  } want[] = {{2, kQuotaSample, "2(1)", "", 0, 20, 0, 0, 0},
              {1, kQuotaInterview, "1(1)", "Men", 0, 11, 3, 2, kCellDisabled},
              {3, kQuotaInterview, "1(2)", "Women, all ages", 0, 30, 0, 0, 0},
              {4, kQuotaInterview, "3(1)", "", 4, 7, 3, 2, 0},
              {6, kQuotaInterview, "3(3)", "", 4, 9, 0, 0, 0}};
  ASSERT_EQ(after.size(), std::size(want));
  for (size_t i = 0; i < after.size(); ++i) {
    const QuotaCell& c = after[i].cell;
    EXPECT_EQ(c.number, want[i].number) << i;
    EXPECT_EQ(after[i].kind, want[i].kind) << i;
    EXPECT_EQ(c.condition, want[i].condition) << i;
    EXPECT_EQ(after[i].description, want[i].description) << i;
    EXPECT_EQ(c.table, want[i].table) << i;
    EXPECT_EQ(c.target, want[i].target) << i;
    EXPECT_EQ(c.pending, want[i].pending) << i;
    EXPECT_EQ(c.complete, want[i].complete) << i;
    EXPECT_EQ(c.flags, want[i].flags) << i;
    for (const QuotaCell& old : before) EXPECT_NE(c.record, old.record) << i;
  }
  // The new cell is counted by its number.
  EXPECT_EQ(quota_count(h_, ",6,", 1, 0), 1);
  EXPECT_EQ(cell(6).pending, 1);
  EXPECT_NE(free_head(), 0u);
  // Saved again as they are, nothing changes but the records.
  entries = quota_entries(h_, 100);
  quota_save(h_, entries, nullptr, nullptr);
  std::vector<QuotaEntry> again = quota_entries(h_, 100);
  ASSERT_EQ(again.size(), entries.size());
  for (size_t i = 0; i < again.size(); ++i) {
    EXPECT_EQ(again[i].cell.number, entries[i].cell.number);
    EXPECT_EQ(again[i].cell.pending, entries[i].cell.pending);
  }
}

// A save while the job is busy: only targets and flags, written where the
// cells lie, so counts added after the cells were loaded stay.
TEST_F(QuotaAdmin, ABusySaveWritesTargetsAndFlagsWhereTheCellsLie) {
  make();
  std::vector<QuotaEntry> entries = quota_entries(h_, 100);
  std::vector<QuotaCell> before = quota_cells(h_);
  quota_count(h_, ",1,", 2, 1);
  entries[1].cell.target = 99;
  entries[1].cell.pending = 0;
  entries[3].cell.flags = kCellDisabled;
  entries[0].cell.condition = "9(9)";
  EXPECT_EQ(quota_save_busy(h_, entries), 2);
  std::vector<QuotaCell> after = quota_cells(h_);
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].record, before[i].record);
  EXPECT_EQ(cell(1).target, 99);
  EXPECT_EQ(cell(1).pending, 2);
  EXPECT_EQ(cell(1).complete, 1);
  EXPECT_EQ(cell(4).flags, kCellDisabled);
  EXPECT_EQ(cell(2).condition, "2(1)");
}

TEST_F(QuotaAdmin, TheModeWordIsWrittenForOtherStationsToSee) {
  quota_mode_write(h_, 3);
  QdtHandle other;
  ASSERT_EQ(qdt_open_file(other, file_, 0), 1);
  EXPECT_EQ(quota_heads(other).mode, 3);
  qdt_close(other);
}

// ---- The recount into the twin sub-samples ----

class QuotaRecountFile : public QuotaFile {
 protected:
  void SetUp() override {
    QuotaFile::SetUp();
    job_state().data_path[2] = dir_ + "/";
    ASSERT_EQ(SMSOpen(d_, "JOB", false), 1);
    SMSSubsample(d_, 3, kSubCreate);
    struct Made {
      const char* cati;
      int list;
    } made[] = {{"1^", 0}, {"2^", 0}, {"1^", 17}, {"1^2^", 16}, {"2^", 19}};
    for (const Made& m : made) {
      uint32_t r = new_record(d_, 3, 1721030400, m.cati);
      link(d_, r, m.list);
      records_.push_back(r);
    }
  }
  void TearDown() override {
    SMSClose(d_);
    QuotaFile::TearDown();
  }
  // The records of a list of a sub-sample, in record order.
  std::vector<uint32_t> in(uint16_t id, int list) {
    std::vector<uint32_t> out;
    if (!SMSSubsample(d_, id, kSubMayBeMissing)) return out;
    SkipWalker w;
    for (uint32_t r = SkipWalkFirst(d_, list, w); r != 0; r = SkipWalkNext(d_, w)) out.push_back(r);
    SkipWalkEnd(d_, w);
    std::sort(out.begin(), out.end());
    return out;
  }
  void set_full(int number, bool full) {
    QuotaCell c = cell(number);
    std::vector<unsigned char> rec;
    ASSERT_TRUE(qdt_record_get(h_, c.record, rec));
    le_put_u32(rec.data(), kCellComplete, full ? static_cast<uint32_t>(c.target) : 0);
    qdt_record_put(h_, c.record, rec);
  }
  std::vector<QuotaCell> full_cells() {
    std::vector<QuotaCell> out;
    for (const QuotaEntry& e : quota_entries(h_, 100))
      if (e.kind == kQuotaSample && quota_cell_full(e.cell, 0)) out.push_back(e.cell);
    return out;
  }
  SMSDesc d_;
  std::vector<uint32_t> records_;
};

TEST_F(QuotaRecountFile, RecordsOfAFullCellGoToTheTwinAndComeBack) {
  quota_cell_add(h_, kQuotaSample, "L1=1(1)", 5);  // 1: the records whose first item is 1
  quota_cell_add(h_, kQuotaSample, "2(9)", 5);     // 2: none
  quota_cell_add(h_, kQuotaSample, "", 5);         // 3: an empty condition moves nothing
  set_full(1, true);
  set_full(3, true);
  std::vector<QuotaRecountNotice> said;
  EXPECT_EQ(quota_recount(d_, h_, full_cells(), [&](const QuotaRecountNotice& n) { said.push_back(n); }), 3);
  const std::vector<uint32_t>& r = records_;
  EXPECT_EQ(in(3, 0), std::vector<uint32_t>{r[1]});
  EXPECT_EQ(in(259, 0), std::vector<uint32_t>{r[0]});
  EXPECT_EQ(in(259, 17), std::vector<uint32_t>{r[2]});
  EXPECT_EQ(in(259, 16), std::vector<uint32_t>{r[3]});
  EXPECT_EQ(in(3, 19), std::vector<uint32_t>{r[4]});  // list 19 is not walked
  SMSGetRec(d_, r[0]);
  EXPECT_EQ(rec_u16(d_, kRecSubsample), 259);
  // Each list walked (lists 0, 17 and 16 of every sub-sample), then each
  // record moved, in record order.
  std::vector<uint32_t> walked, moved;
  for (const QuotaRecountNotice& n : said) (n.list < 0 ? moved : walked).push_back(n.count);
  EXPECT_EQ(moved, (std::vector<uint32_t>{r[0], r[2], r[3]}));
  EXPECT_EQ(walked.size() % 3, 0u);
  EXPECT_EQ(std::count(walked.begin(), walked.end(), 2u), 1);  // sub-sample 3's list 0
  // Again: nothing more to move.
  EXPECT_EQ(quota_recount(d_, h_, full_cells(), nullptr), 0);
  // The cell is no longer full: they come back into their lists.
  set_full(1, false);
  EXPECT_EQ(quota_recount(d_, h_, full_cells(), nullptr), 3);
  EXPECT_EQ(in(3, 0), (std::vector<uint32_t>{r[0], r[1]}));
  EXPECT_EQ(in(3, 17), std::vector<uint32_t>{r[2]});
  EXPECT_EQ(in(3, 16), std::vector<uint32_t>{r[3]});
  EXPECT_TRUE(in(259, 0).empty());
  SMSGetRec(d_, r[2]);
  EXPECT_EQ(rec_u16(d_, kRecSubsample), 3);
}

}  // namespace
}  // namespace zq::test
