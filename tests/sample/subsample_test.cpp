// Sample files and their sub-samples: a new file's records, the chain and
// its directory, the three modes, the walks, the pick-list text, and two
// stations adding the same sub-sample.
#include <gtest/gtest.h>

#include "runtime/strings/vstr.h"
#include "sample/files/subsample.h"
#include "sample/index/textindex.h"
#include "shell/panels/panel_state.h"
#include "tests/sample/sample_fixture.h"

namespace zq::test {
namespace {

// The fixture keeps one descriptor, d_, on JOB1.SMS and reads the file's bytes back past it
// through rec(), so a test can compare what the calls report with what reached the file. SetUp
// only forms the path: each test opens the file itself, and that first open creates it.
class Subsamples : public SampleFiles {
 protected:
  void SetUp() override {
    SampleFiles::SetUp();
    file_ = path("JOB1.SMS");
  }
  // This runs after a failed ASSERT too, so d_ may be open or closed here. The message hook is
  // global state and would carry the pick-list texts into the next test if it were not cleared.
  void TearDown() override {
    SMSClose(d_);
    panels_state().hooks.message_text = nullptr;
    SampleFiles::TearDown();
  }
  std::string rec(uint32_t r) { return physical(file_, r); }

  std::string file_;
  SMSDesc d_;
};

TEST_F(Subsamples, ANewFileHasItsOwnRecordsIndexAndSubsample256) {
  ASSERT_EQ(SMSOpen(d_, "JOB1", false), 1);
  EXPECT_EQ(long_at(rec(1), kHdrNextNew), 11u);  // records 2 to 9, then sub-sample 256 in 10
  EXPECT_EQ(word_at(rec(3), 0), 0);              // sub-sample 0 keeps type 0
  EXPECT_EQ(word_at(rec(3), kSubId), 0);
  // The chain starts at record 3 and goes on through each record's kSubLink: 3, then 10, whose
  // link of 0 ends it.
  EXPECT_EQ(long_at(rec(3), kSubLink), 10u);
  EXPECT_EQ(word_at(rec(10), 0), kTypeSubsample);
  EXPECT_EQ(word_at(rec(10), kSubId), 256);
  EXPECT_EQ(long_at(rec(10), kSubLink), 0u);
  for (uint32_t r : {2u, 4u, 6u, 7u, 8u, 9u}) EXPECT_EQ(rec(r), std::string(256, '\0')) << r;
  IndexDesc phone;
  ASSERT_EQ(SMSIndexDescGet(d_, 0, phone), 1);
  EXPECT_EQ(phone.name, "Phone #");
  EXPECT_EQ(phone.flags, 1);
  ASSERT_EQ(d_.dir.size(), 2u);
  EXPECT_EQ(d_.dir[0].record, 3u);
  EXPECT_EQ(d_.dir[1].id, 256);
  // current is an index into dir, not a record number or an id: 0 means the entry of record 3.
  EXPECT_EQ(d_.current, 0);
  // Opened again it is the same file.
  std::string before = read_file(file_);
  // An open of an existing file must write nothing, hence the comparison of the whole file and not
  // of single records.
  SMSClose(d_);
  ASSERT_EQ(SMSOpen(d_, "JOB1", true), 1);
  EXPECT_EQ(read_file(file_), before);
}

TEST_F(Subsamples, TheThreeModes) {
  ASSERT_EQ(SMSOpen(d_, "JOB1", false), 1);
  EXPECT_EQ(SMSSubsample(d_, 256, kSubMustExist), 10u);
  EXPECT_EQ(d_.current_entry()->id, 256);
  EXPECT_EQ(SMSSubsample(d_, 300, kSubMayBeMissing), 0u);
  // A miss does not keep the earlier selection: current leaves sub-sample 256 and goes back to
  // entry 0.
  EXPECT_EQ(d_.current, 0);
  EXPECT_EQ(error_of([&] { SMSSubsample(d_, 300, kSubMustExist); }), 210);
  uint32_t r300 = SMSSubsample(d_, 300, kSubCreate);
  // 11 is the header's next new record in a fresh file. The new sub-sample takes it and is linked
  // behind record 10, the last of the chain.
  EXPECT_EQ(r300, 11u);
  EXPECT_EQ(long_at(rec(10), kSubLink), r300);
  EXPECT_EQ(word_at(rec(r300), kSubId), 300);
  EXPECT_EQ(d_.current_entry()->id, 300);
  EXPECT_EQ(SMSSubsample(d_, 300, kSubCreate), r300);
  // The header moved on by one only, so the second create found sub-sample 300 and used no further
  // record.
  EXPECT_EQ(long_at(rec(1), kHdrNextNew), 12u);
}

TEST_F(Subsamples, WalksComeRoundAndIterationEndsAtRecord3) {
  ASSERT_EQ(SMSOpen(d_, "JOB1", false), 1);
  uint32_t r300 = SMSSubsample(d_, 300, kSubCreate);
  uint32_t r7 = SMSSubsample(d_, 7, kSubCreate);
  EXPECT_EQ(SMSSubsampleFirst(d_), 3u);
  std::vector<uint32_t> seen;
  for (uint32_t r; (r = SMSSubsampleIter(d_)) != 0;) seen.push_back(r);
  // The order is that of the chain, not of the ids: 7 was added last and comes last. Record 3 is
  // not in the list because SMSSubsampleFirst already stood on it.
  EXPECT_EQ(seen, (std::vector<uint32_t>{10, r300, r7}));
  EXPECT_EQ(SMSSubsampleNext(d_), 10u);  // after record 3 again
  // Without the made ids, lists empty everywhere: back at the stop record.
  SMSSubsampleFirst(d_);
  // From record 3 the walk passes over 256 and 300 and stops at 7. With list 4 empty in every
  // sub-sample, the next two calls find nothing and give back their last argument, r7 and then 0.
  EXPECT_EQ(SMSSubsampleNextWith(d_, false, -1, 0), r7);
  EXPECT_EQ(SMSSubsampleNextWith(d_, false, 4, r7), r7);
  EXPECT_EQ(SMSSubsampleNextWith(d_, true, 4, 0), 0u);
}

// A plain open cuts the chain before the bad link and carries on with what it has, while a strict
// one fails with error 209. Neither may change the file. The last link, 3, would make the walk go
// 3, 10, 3 without end if it were followed.
TEST_F(Subsamples, BadLinksEndTheChainOrStopAStrictOpen) {
  struct Case {
    const char* name;
    uint32_t link;
  } cases[] = {{"a record of the file's own", 5}, {"the next new record", 11}, {"past it", 90},
               {"back into the chain", 3}};
  ASSERT_EQ(SMSOpen(d_, "JOB1", false), 1);
  SMSClose(d_);
  std::string good = read_file(file_);
  for (const Case& c : cases) {
    // Each case starts from the good bytes again, so that damage does not add up.
    write_file(file_, good);
    patch(file_, 10, kSubLink, c.link, 4);
    std::string before = read_file(file_);
    ASSERT_EQ(SMSOpen(d_, "JOB1", false), 1) << c.name;
    EXPECT_EQ(d_.dir.size(), 2u) << c.name;
    SMSClose(d_);
    EXPECT_EQ(error_of([&] { SMSOpen(d_, "JOB1", true); }), 209) << c.name;
    SMSClose(d_);
    EXPECT_EQ(read_file(file_), before) << c.name;
  }
  // A record in the chain that is no sub-sample.
  write_file(file_, good);
  patch(file_, 10, 0, kTypeFirst, 2);
  ASSERT_EQ(SMSOpen(d_, "JOB1", false), 1);
  // The link from record 3 is in range, but record 10 no longer has the sub-sample type, so only
  // sub-sample 0 is left.
  EXPECT_EQ(d_.dir.size(), 1u);
}

// Stands in for the message texts. The blank that ends 2800 separates it from the id. Of 2656, the
// part after ";;" is shown alone when there is nothing to pick, and the whole text heads a real
// list.
StringVector texts(int n) {
  switch (n) {
    case 2800: return vec_copy("Sub-sample ");
    case 2656: return vec_copy("Sub-samples;;No sub-sample has a name");
    default: return vec_copy("");
  }
}

TEST_F(Subsamples, ThePickListText) {
  panels_state().hooks.message_text = texts;
  ASSERT_EQ(SMSOpen(d_, "JOB1", false), 1);
  std::string out;
  // -1 tells that there was nothing to pick from, though out is filled all the same; 0 comes with
  // a real list, in which the number after each R is the sub-sample's id.
  EXPECT_EQ(SMSSubsampleList(d_, out, 0), -1);
  EXPECT_EQ(out, "C;No sub-sample has a name|=|R");
  EXPECT_EQ(SMSSubsampleList(d_, out, kListNoneText), -1);
  EXPECT_EQ(out, "C;Sub-sample 0        |=|R");
  SMSSubsample(d_, 300, kSubCreate);
  EXPECT_EQ(SMSSubsampleList(d_, out, kListUnnamed | kListPicked), 0);
  EXPECT_EQ(out, "P|C1|L20|=1|$Sub-samples;;No sub-sample has a name;Sub-sample 0|R0;Sub-sample 256|R256;"
                 "Sub-sample 300|R300");
  EXPECT_EQ(SMSSubsampleList(d_, out, kListUnnamed | kListLowIdsOnly), 0);
  EXPECT_EQ(out.find("R300"), std::string::npos);
  EXPECT_EQ(SMSSubsampleName(d_, 300), "Sub-sample 300");
  // The name is made from the id alone when there is no such sub-sample.
  EXPECT_EQ(SMSSubsampleName(d_, 999), "Sub-sample 999");
}

// Two stations that both find a sub-sample missing add it once between
// them, and neither's new record is lost from the chain.
TEST_F(Subsamples, TwoStationsAddingOneSubsampleMakeItOnce) {
  ASSERT_EQ(SMSOpen(d_, "JOB1", false), 1);
  // The file is made and closed first, so that the stations race over the sub-samples and not over
  // creating it.
  SMSClose(d_);
  Signal ready[2], go;
  std::vector<pid_t> stations;
  for (int s = 0; s < 2; ++s) {
    stations.push_back(station(2 + s, [&, s] {
      SMSDesc d;
      if (SMSOpen(d, "JOB1", false) != 1) return 1;
      ready[s].notify();
      // Both stations have opened the file before either adds anything, so each starts from a
      // directory without 400. The ids 500 and 501 differ, which makes both append to the end of
      // the same chain.
      go.wait();
      uint32_t r = SMSSubsample(d, uint16_t{400}, kSubCreate);
      uint32_t other = SMSSubsample(d, static_cast<uint16_t>(500 + s), kSubCreate);
      SMSClose(d);
      return r != 0 && other != 0 ? 0 : 2;
    }));
  }
  for (Signal& r : ready) ASSERT_EQ(r.wait(), '!');
  // One notify for each waiting station.
  go.notify();
  go.notify();
  for (pid_t p : stations) EXPECT_EQ(finish(p), 0);
  // A new strict open reads the chain from the file. A second 400 would show as an extra entry and
  // a lost append as a missing 500 or 501. The ids are sorted because their order depends on which
  // station came first.
  ASSERT_EQ(SMSOpen(d_, "JOB1", true), 1);
  std::vector<uint16_t> ids;
  for (const SubsampleEntry& e : d_.dir) ids.push_back(e.id);
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<uint16_t>{0, 256, 400, 500, 501}));
}

}  // namespace
}  // namespace zq::test

namespace zq::test {
namespace {

// The search index: keys lead to records, each key to one record.
TEST_F(Subsamples, TheIndexLeadsFromKeysToRecords) {
  ASSERT_EQ(SMSOpen(d_, "JOB1", false), 1);
  EXPECT_EQ(index_lookup(d_, 0, "5551234", 0), 0u);
  EXPECT_EQ(index_add(d_, 0, "5551234", 40), 1);
  EXPECT_EQ(index_add(d_, 0, "5551234", 40), 1);  // already there
  EXPECT_EQ(index_add(d_, 0, "5551234", 41), 0);  // another record's key
  EXPECT_EQ(index_add(d_, 0, "5559999", 41), 1);
  EXPECT_EQ(index_lookup(d_, 0, "5551234", 0), 40u);
  // The last argument is a record to leave out: the key leads to 40, so leaving out 40 finds
  // nothing.
  EXPECT_EQ(index_lookup(d_, 0, "5551234", 40), 0u);
  EXPECT_EQ(index_lookup(d_, 0, "5559999", 0), 41u);
  index_remove(d_, 0, "5551234", 41);  // not its record: kept
  EXPECT_EQ(index_lookup(d_, 0, "5551234", 0), 40u);
  index_remove(d_, 0, "5551234", 40);
  EXPECT_EQ(index_lookup(d_, 0, "5551234", 0), 0u);
  EXPECT_EQ(index_add(d_, 3, "x", 40), 0);  // no such index
  IndexDesc town;
  town.field = 3;
  town.name = "Town";
  ASSERT_EQ(SMSIndexDescPut(d_, 3, town), 1);
  EXPECT_EQ(index_add(d_, 3, "Leeds", 40), 1);
  EXPECT_EQ(index_lookup(d_, 3, "Leeds", 0), 40u);
  // Indexes run from 0 to the count less one, so the count itself is refused.
  EXPECT_EQ(SMSIndexDescPut(d_, SMSIndexCount(d_), town), 0);
  // Many keys over several records of the index, read back after a new open.
  for (int i = 0; i < 60; ++i) ASSERT_EQ(index_add(d_, 0, "01632" + std::to_string(i), 100u + i), 1);
  SMSClose(d_);
  ASSERT_EQ(SMSOpen(d_, "JOB1", true), 1);
  // Key "01632" + "59" was added with i = 59, hence record 100 + 59.
  EXPECT_EQ(index_lookup(d_, 0, "0163259", 0), 159u);
  EXPECT_EQ(index_lookup(d_, 0, "5559999", 0), 41u);
}

}  // namespace
}  // namespace zq::test
