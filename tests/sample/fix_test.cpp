// FIX's checks and repairs on real sample files damaged from short text
// descriptions: each damage is found, repaired and counted, the file is
// whole afterwards (every record in the list it names, once), and a second
// run finds nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "sample/index/textindex.h"
#include "shell/journal/journal.h"
#include "sample/modules/fix.h"
#include "shell/panels/panel_state.h"
#include "tests/sample/sample_fixture.h"
#include "tests/support/sms_damage.h"
#include "tests/support/sms_dump.h"

namespace zq::test {
namespace {

// Each finding's line names its message and values.
StringVector numbered_texts(int n) { return vec_copy(std::to_string(n) + " %1 %2 %3"); }

class Fix : public SampleFiles {
 protected:
  void SetUp() override {
    SampleFiles::SetUp();
    panels_state().hooks.message_text = numbered_texts;
    job_state().data_path[2] = dir_ + "/";
    file_ = path("JOB1.SMS");
    SMSDesc d;
    ASSERT_EQ(SMSOpen(d, "JOB1", false), 1);
    SMSSubsample(d, 1, kSubCreate);
    SMSSubsample(d, 2, kSubCreate);
    {
      SmsTransaction t(d);
      for (int i = 0; i < 30; ++i) {
        uint32_t r = new_record(d, 1, 1721030400 + 60 * static_cast<uint32_t>(i), "0777 1000" + std::to_string(10 + i));
        link(d, r, i < 20 ? 0 : 16);
        all_.push_back(r);
      }
      // A record of two physical records, and one with a PARM_ section.
      long_ = new_record(d, 2, 1721030400, "0777 2000;" + std::string(400, 'x'));
      link(d, long_, 0);
      all_.push_back(long_);
    }
    SMSClose(d);
    // The records' unique ids (the tests have no user register to draw
    // them from when the records are made).
    run(fix_lists);
    ASSERT_EQ(run(fix_lists), 0);
  }

  // Runs an operation on the file: its findings.
  int run(void (*op)(FixRun&)) {
    SMSDesc d;
    FixRun f(d);
    try {
      if (SMSOpen(d, "JOB1", false) != 1) return -1;
      fix_header(f);
      op(f);
    } catch (const RunTimeError& e) {
      ADD_FAILURE() << "run-time error " << e.number << ": " << e.message;
    }
    SMSClose(d);
    if (getenv("FIX_DEBUG")) for (auto& l : f.lines) fprintf(stderr, "LINE %s\n", l.c_str());
    return f.findings;
  }

 public:
  // Read from the file's bytes (the damage rows use them too).
  std::vector<uint32_t> level0(int list, uint16_t id = 1) {
    SmsImage f(file_);
    for (auto [r, sid] : sms_subsamples(f))
      if (sid == id && f.u32(r, kSubHeads + 4 * list)) return sms_level(f, f.u32(r, kSubHeads + 4 * list), 0);
    return {};
  }
  uint32_t subsample_record(uint16_t id) {
    SmsImage f(file_);
    for (auto [r, sid] : sms_subsamples(f))
      if (sid == id) return r;
    return 0;
  }
  uint32_t head(int list, uint16_t id = 1) { return SmsImage(file_).u32(subsample_record(id), kSubHeads + 4 * list); }
  // Every sample record that is in a list.
  size_t listed() {
    SmsImage f(file_);
    size_t n = 0;
    for (auto [r, id] : sms_subsamples(f))
      for (int list = 0; list < kLists; ++list)
        if (uint32_t h = f.u32(r, kSubHeads + 4 * list)) n += sms_level(f, h, 0).size();
    return n;
  }
  void damage(const std::string& text) { ASSERT_EQ(sms_damage(file_, text), ""); }
  // The repair events (class 38, by subtype) and the re-insertions (34/0)
  // the job's journal holds from its event `from` on; from is moved past
  // the last.
  struct Journalled {
    std::vector<int> repairs;
    int reinserted = 0;
  };
  Journalled journalled(uint32_t& from) {
    TraFile journal;
    tra_attach(journal, "JOB1");
    Journalled out;
    uint32_t end = tra_next_record(journal);
    for (uint32_t at = std::max<uint32_t>(from, 2); at < end; ++at) {
      TraEvent e;
      if (!tra_read(journal, at, e)) continue;
      if (e.event_class == kTraRepair) out.repairs.push_back(e.subtype);
      if (e.event_class == kTraListInsert && e.subtype == 0) ++out.reinserted;
    }
    tra_close(journal);
    from = end;
    return out;
  }
  void TearDown() override {
    panels_state().hooks.message_text = nullptr;
    SampleFiles::TearDown();
  }

  std::string file_;
  std::vector<uint32_t> all_;
  uint32_t long_ = 0;
};

// Each row: the damage made to the file, as text from the file as built.
struct ListDamage {
  const char* what;
  std::function<std::string(Fix&)> damage;
  bool loses_one = false;  // a record that can no longer stand is left out
  bool seen_by_check = true;  // the file's check sees the damage
  int event = 0;  // the repair's journal subtype (class 38); 0: the list is only cut
};

TEST_F(Fix, TheFullListCheckRepairsEachDamage) {
  const std::vector<ListDamage> rows = {
      {"a list whose keys fall",
       [](Fix& t) { return "key " + std::to_string(t.level0(0)[5]) + " 1"; }, false, true, 21},
      {"a record in two lists",
       [](Fix& t) {
         std::vector<uint32_t> a = t.level0(0), b = t.level0(16);
         return "link " + std::to_string(b[1]) + " 0 " + std::to_string(a[3]);
       },
       false, true, 20},
      {"a link out of range", [](Fix& t) { return "link " + std::to_string(t.level0(0)[7]) + " 0 99999"; }},
      {"a link to the list head", [](Fix& t) { return "link " + std::to_string(t.level0(0)[2]) + " 0 " + std::to_string(t.head(0)); }},
      {"a dangling link above level 0",
       [](Fix& t) {
         // The last member of level 1 links back to the first.
         SmsImage f(t.file_);
         std::vector<uint32_t> a = t.level0(0), up;
         for (uint32_t r : a)
           if (f.n16(r, kRecDepth) >= 2) up.push_back(r);
         return "link " + std::to_string(up.back()) + " 1 " + std::to_string(up.front());
       },
       false, true, 24},
      {"a record of another list", [](Fix& t) { return "list " + std::to_string(t.level0(0)[1]) + " 16"; }, false, true,
       19},
      {"a record of another sub-sample",
       [](Fix& t) { return "word " + std::to_string(t.level0(0)[4]) + " " + std::to_string(kSmsHead + kRecSubsample) + " 2"; },
       false, true, 1},
      {"a record without its unique id",
       [](Fix& t) {
         std::string r = std::to_string(t.level0(16)[2]);
         return "long " + r + " " + std::to_string(kSmsHead + kRecStampSerial) + " 0\nword " + r + " " +
                std::to_string(kSmsHead + kRecStampWord) + " 0";
       },
       false, false, 25},
      {"a free record in a list", [](Fix& t) { return "type " + std::to_string(t.level0(0)[6]) + " 0"; }, true, true,
       18},
      {"random bytes in a member", [](Fix& t) { return "random " + std::to_string(t.level0(16)[3]) + " 7"; }, true, true,
       20},
  };
  std::string built = read_file(file_);
  for (const ListDamage& row : rows) {
    SCOPED_TRACE(row.what);
    write_file(file_, built);
    damage(row.damage(*this));
    EXPECT_EQ(sms_check(file_).empty(), !row.seen_by_check);
    uint32_t from = 0;
    journalled(from);
    EXPECT_GT(run(fix_lists), 0);
    // The repair's own event, once; each record put back into its list
    // (38/0 beside its 34/0).
    Journalled j = journalled(from);
    std::vector<int> own;
    for (int e : j.repairs)
      if (e != 0) own.push_back(e);
    EXPECT_EQ(own, row.event ? std::vector<int>{row.event} : std::vector<int>{});
    EXPECT_EQ(std::count(j.repairs.begin(), j.repairs.end(), 0), j.reinserted);
    std::vector<std::string> left = sms_check(file_);
    // A record that is no sample record any more stays out.
    if (row.loses_one) {
      EXPECT_EQ(listed(), all_.size() - 1);
      for (const std::string& p : left) EXPECT_NE(p.find("is lost"), std::string::npos) << p;
    } else {
      EXPECT_TRUE(left.empty()) << left.front();
      EXPECT_EQ(listed(), all_.size());
    }
    EXPECT_EQ(run(fix_lists), 0);
  }
}

TEST_F(Fix, AKeyThatFallsCutsTheListAndItsRestComesBackAsOrphans) {
  std::vector<uint32_t> before = level0(0);
  damage("key " + std::to_string(before[5]) + " 1");
  EXPECT_GT(run(fix_lists), 0);
  // The members before the cut stay; the rest come back at the head.
  std::vector<uint32_t> after = level0(0);
  EXPECT_EQ(after.size(), before.size());
  EXPECT_TRUE(std::equal(before.begin(), before.begin() + 5, after.end() - 5));
}

TEST_F(Fix, ARecordInTwoListsStaysInTheFirst) {
  std::vector<uint32_t> a = level0(0), b = level0(16);
  damage("link " + std::to_string(b[1]) + " 0 " + std::to_string(a[3]));
  run(fix_lists);
  EXPECT_EQ(level0(0), a);
  EXPECT_EQ(level0(16), b);
}

TEST_F(Fix, ASubsampleChainThatLoopsIsCutAndTheRestAppended) {
  uint32_t first = subsample_record(256), one = subsample_record(1), two = subsample_record(2);
  damage("chain " + std::to_string(first) + " 3");  // 3 -> 256 -> 3
  EXPECT_EQ(sms_subsamples(SmsImage(file_)).size(), 2u);
  uint32_t from = 0;
  journalled(from);
  EXPECT_GT(run(fix_chain), 0);
  // The chain cut at the record met again (38/8, then 38/9), the two left
  // out appended (38/10 each).
  EXPECT_EQ(journalled(from).repairs, (std::vector<int>{8, 9, 10, 10}));
  std::vector<uint32_t> chain;
  for (auto [r, id] : sms_subsamples(SmsImage(file_))) chain.push_back(r);
  EXPECT_EQ(chain.size(), 4u);
  EXPECT_NE(std::find(chain.begin(), chain.end(), one), chain.end());
  EXPECT_NE(std::find(chain.begin(), chain.end(), two), chain.end());
  EXPECT_TRUE(sms_check(file_).empty());
  EXPECT_EQ(run(fix_chain), 0);
}

TEST_F(Fix, ASubsampleLinkedToItselfAndABadHead) {
  uint32_t two = subsample_record(2);
  damage("chain " + std::to_string(two) + " " + std::to_string(two) + "\nhead " + std::to_string(subsample_record(1)) +
         " 5 " + std::to_string(level0(0)[0]));
  uint32_t from = 0;
  journalled(from);
  EXPECT_GT(run(fix_chain), 0);
  std::vector<int> repairs = journalled(from).repairs;
  // The head that is no list head set to 0 (38/22), the link to itself cut
  // (38/9).
  EXPECT_EQ(std::count(repairs.begin(), repairs.end(), 22), 1);
  EXPECT_EQ(std::count(repairs.begin(), repairs.end(), 9), 1);
  EXPECT_EQ(SmsImage(file_).link(two), 0u);
  EXPECT_EQ(head(5), 0u);
  EXPECT_EQ(run(fix_chain), 0);
}

TEST_F(Fix, TheLevelWalkEndsALoopAndCutsABrokenContinuation) {
  std::vector<uint32_t> a = level0(0);
  SmsImage f(file_);
  uint32_t continuation = f.link(long_);
  ASSERT_NE(continuation, 0u);
  damage("link " + std::to_string(a[8]) + " 0 " + std::to_string(a[2]) + "\nchain " + std::to_string(long_) + " 99999");
  uint32_t from = 0;
  journalled(from);
  EXPECT_GT(run(fix_levels), 0);
  // The link back cut (38/17), the continuation chain cut (38/13).
  EXPECT_EQ(journalled(from).repairs, (std::vector<int>{17, 13}));
  SmsImage g(file_);
  EXPECT_EQ(g.nlink(a[8], 0), 0u);
  EXPECT_EQ(g.link(long_), 0u);
  EXPECT_EQ(run(fix_levels), 0);
  // The full check puts back what the cut left out, and sets aside the
  // record that no longer reads whole.
  run(fix_lists);
  EXPECT_EQ(listed(), all_.size() - 1);
  EXPECT_EQ(SmsImage(file_).type(long_), kTypeFirst | kTypeSetAside);
  EXPECT_EQ(run(fix_lists), 0);
}

TEST_F(Fix, ADamagedParameterSectionIsCut) {
  SMSDesc d;
  ASSERT_EQ(SMSOpen(d, "JOB1", false), 1);
  uint32_t r = level0(0)[3];
  SMSGetRec(d, r);
  sms_section_put(d, kSecParm, std::string("\x08\x00\x0E\x00" "DEMO" "\x40\x00\x03\x00" "xy", 14));
  put_dat(d, r);
  SMSClose(d);
  uint32_t from = 0;
  journalled(from);
  EXPECT_EQ(run(fix_lists), 1);
  EXPECT_EQ(journalled(from).repairs, std::vector<int>{26});
  ASSERT_EQ(SMSOpen(d, "JOB1", false), 1);
  SMSGetRec(d, r);
  std::string parm;
  SMSFileRec(d, kSecParm, parm);
  EXPECT_EQ(parm, std::string("\x08\x00\x0E\x00" "DEMO", 8));
  SMSClose(d);
  EXPECT_EQ(run(fix_lists), 0);
}

TEST_F(Fix, OrphansArePutBackIntoTheirLists) {
  // Record a[0] unlinked by hand: the head skips it at every level.
  std::vector<uint32_t> a = level0(0);
  SmsImage f(file_);
  std::string text;
  for (int k = 0; k < f.n16(a[0], kRecDepth); ++k)
    text += "link " + std::to_string(head(0)) + " " + std::to_string(k) + " " + std::to_string(f.nlink(a[0], k)) + "\n";
  damage(text);
  EXPECT_EQ(level0(0).size(), a.size() - 1);
  run(fix_orphans);
  EXPECT_EQ(level0(0).size(), a.size());
  EXPECT_TRUE(sms_check(file_).empty());
}

TEST_F(Fix, ACutShortFileIsRefusedAndLeftAsItIs) {
  SmsImage f(file_);
  damage("records " + std::to_string(f.records() - 3));
  std::string cut = read_file(file_);
  for (auto op : {fix_lists, fix_levels, fix_chain, fix_orphans}) EXPECT_EQ(run(op), -1);
  EXPECT_EQ(read_file(file_), cut);
}

TEST_F(Fix, EmptyingEveryListAndPuttingEachRecordBack) {
  SMSDesc d;
  ASSERT_EQ(SMSOpen(d, "JOB1", false), 1);
  FixRun f(d);
  fix_header(f);
  for (uint32_t s : fix_subsamples(f)) {
    FixRaw sub;
    fix_read(f, s, sub);
    for (int list = 0; list < kLists; ++list) {
      FixRaw h;
      if (!sub.head(list) || !fix_read(f, sub.head(list), h)) continue;
      for (int k = 0; k < 10; ++k) h.set_link(k, 0);
      fix_write(f, sub.head(list), h);
    }
  }
  EXPECT_EQ(fix_orphans_reinsert(f, false), static_cast<int>(all_.size()));
  SMSClose(d);
  EXPECT_TRUE(sms_check(file_).empty());
  EXPECT_EQ(listed(), all_.size());
}

TEST_F(Fix, ShufflingKeepsTheMembers) {
  std::vector<uint32_t> before = level0(0);
  auto shuffle = [](FixRun& f) { fix_shuffle_ids(f, {1, 2}); };
  run(shuffle);
  std::vector<uint32_t> after = level0(0);
  EXPECT_EQ(after.size(), before.size());
  std::vector<uint32_t> a = before, b = after;
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  EXPECT_EQ(a, b);
  EXPECT_TRUE(sms_check(file_).empty());
  // A list of one record stays as it is.
  std::vector<uint32_t> one = level0(0, 2);
  run(shuffle);
  EXPECT_EQ(level0(0, 2), one);
}

TEST_F(Fix, TheIndexesAreRebuiltFromTheRecords) {
  SMSDesc d;
  ASSERT_EQ(SMSOpen(d, "JOB1", false), 1);
  index_add(d, 0, "stale", all_[0]);
  SMSClose(d);
  run(fix_indexes);
  ASSERT_EQ(SMSOpen(d, "JOB1", false), 1);
  EXPECT_EQ(index_lookup(d, 0, "stale", 0), 0u);
  EXPECT_EQ(index_lookup(d, 0, "0777 100015", 0), all_[5]);
  SMSClose(d);
  EXPECT_TRUE(sms_check(file_).empty());
}

}  // namespace
}  // namespace zq::test
