// Status lists: heads made on first use, keys counted down at the head,
// time-key order with its tie-break, random places in list 0, locating and
// unlinking, the walker and the cursor.
#include <gtest/gtest.h>

#include <set>

#include "tests/sample/sample_fixture.h"
#include "tests/support/sms_dump.h"

namespace zq::test {
namespace {

// Builds status lists in a sample file through d_ and checks them from two sides: by walking them
// with the list functions, and by reading the links out of a fresh image of the file. A record
// from new_record stands in no list until link puts it into one under its lock. Locating a record
// or moving a cursor leaves locks in the table shared by the process, so several tests end by
// checking that the table is empty. The tests with a second station use signals to fix which side
// acts first.
class SkipLists : public SampleFiles {
 protected:
  void SetUp() override {
    SampleFiles::SetUp();
    file_ = path("JOB1.SMS");
    ASSERT_EQ(SMSOpen(d_, "JOB1", false), 1);
  }
  void TearDown() override {
    SMSClose(d_);
    SampleFiles::TearDown();
  }

  // Gives 0 both for an unknown sub-sample and for a list that has no head yet. The heads are four
  // bytes apart, so list 4 is read at kSubHeads + 16.
  uint32_t head_of(uint16_t id, int list) {
    SmsImage f(file_);
    for (auto [r, sid] : sms_subsamples(f))
      if (sid == id) return f.u32(r, kSubHeads + 4 * list);
    return 0;
  }
  // Level 0 links all members of a list, whatever their depth, so it alone gives the complete
  // list. The head itself is not among the results.
  std::vector<uint32_t> members(uint16_t id, int list) {
    uint32_t head = head_of(id, list);
    return head ? sms_level(SmsImage(file_), head, 0) : std::vector<uint32_t>{};
  }
  std::vector<uint32_t> walked(int list) {
    SkipWalker w;
    std::vector<uint32_t> out;
    for (uint32_t r = SkipWalkFirst(d_, list, w); r; r = SkipWalkNext(d_, w)) out.push_back(r);
    SkipWalkClose(d_, w);
    return out;
  }
  void expect_consistent() {
    // One failure for each problem found, without stopping, so a damaged file shows all its
    // problems at once.
    for (const std::string& p : sms_check(file_)) ADD_FAILURE() << p;
  }

  std::string file_;
  SMSDesc d_;
};

TEST_F(SkipLists, TheFirstRecordLinkedMakesTheHead) {
  uint32_t r = new_record(d_, 256, 0, "1");
  EXPECT_EQ(head_of(256, 4), 0u);
  link(d_, r, 4);
  uint32_t head = head_of(256, 4);
  ASSERT_NE(head, 0u);
  std::string h = physical(file_, head);
  EXPECT_EQ(word_at(h, 0), kTypeListHead);
  EXPECT_EQ(long_at(h, kSmsHead + kRecKey), 0u);
  // The head has the greatest depth a record can draw, so there is a predecessor at whatever level
  // a new record reaches.
  EXPECT_EQ(word_at(h, kSmsHead + kRecDepth), 10);
  EXPECT_EQ(long_at(h, kSmsHead + kRecLinks), r);
  EXPECT_EQ(members(256, 4), std::vector<uint32_t>{r});
  expect_consistent();
}

TEST_F(SkipLists, TheLevelComesFromTheLowOneBitsOfTheRandomValue) {
  for (uint32_t seed : {1u, 2u, 3u, 77u, 1000u, 31337u, 4242u, 99u}) {
    for (int draw = 0; draw < 50; ++draw) {
      skip_srand(seed + static_cast<uint32_t>(draw) * 7919u);
      // The remainder by 512 keeps the low nine bits, and the one bits are counted from the bottom
      // up to the first zero: 7 has three and gives depth 4, 8 has none and gives depth 1, 511 has
      // nine and gives depth 10.
      int r = skip_rand() % 512;
      int ones = 0;
      while (ones < 9 && (r >> ones) & 1) ++ones;
      // The same seed again, so that SkipRandomLevel draws the very value examined above.
      skip_srand(seed + static_cast<uint32_t>(draw) * 7919u);
      int depth = SkipRandomLevel();
      EXPECT_EQ(depth, ones + 1) << r;
      if (r % 2 == 0) {
        EXPECT_EQ(depth, 1);
      }
      if (r == 511) {
        EXPECT_EQ(depth, 10);
      }
    }
  }
}

TEST_F(SkipLists, RecordsLinkedAtTheHeadGetKeysCountedDown) {
  std::vector<uint32_t> rs;
  for (int i = 0; i < 6; ++i) rs.push_back(new_record(d_, 256, 0, std::to_string(i)));
  for (uint32_t r : rs) link(d_, r, 5);
  // In a list that isn't sorted by time a new record goes to the front, so the order is the
  // reverse of linking.
  std::vector<uint32_t> expected(rs.rbegin(), rs.rend());
  EXPECT_EQ(members(256, 5), expected);
  EXPECT_EQ(walked(5), expected);
  SmsImage f(file_);
  // Six keys counted down from 0xFFFFFFFF end at 0xFFFFFFFA. The counter in the header holds the
  // key given last, not the next one to give.
  EXPECT_EQ(f.u32(1, kHdrKeyCounter), 0xFFFFFFFFu - 5);
  EXPECT_EQ(f.n32(rs.back(), kRecKey), 0xFFFFFFFFu - 5);
  EXPECT_EQ(f.n32(rs.back(), kRecTieBreak), 0u);
  expect_consistent();
}

TEST_F(SkipLists, SortedListsFollowTheTimeKeyAndTiesTheirTieBreak) {
  // 300 occurs three times and 100 twice, so the order of equal keys is tested along with that of
  // different ones.
  const uint32_t times[] = {500, 100, 300, 300, 900, 100, 300, 50};
  std::vector<uint32_t> rs;
  for (uint32_t t : times) {
    rs.push_back(new_record(d_, 256, t, "x"));
    link(d_, rs.back(), 12);
  }
  std::vector<uint32_t> got = walked(12);
  ASSERT_EQ(got.size(), rs.size());
  SmsImage f(file_);
  for (size_t i = 1; i < got.size(); ++i) {
    uint32_t a = got[i - 1], b = got[i];
    ASSERT_LE(f.n32(a, kRecKey), f.n32(b, kRecKey));
    if (f.n32(a, kRecKey) == f.n32(b, kRecKey)) {
      // Strictly less: two neighbours with the same key and the same tie-break would have no
      // defined order for a search to follow.
      EXPECT_LT(f.n32(a, kRecTieBreak), f.n32(b, kRecTieBreak));
    }
  }
  EXPECT_EQ(f.n32(got.front(), kRecTimeKey), 50u);
  EXPECT_EQ(f.n32(got.back(), kRecTimeKey), 900u);
  expect_consistent();
}

TEST_F(SkipLists, ListMinusOneLandsInListZeroAboveTheKeyCounter) {
  for (int i = 0; i < 20; ++i) link(d_, new_record(d_, 256, 0, "r"), i % 2 ? -1 : 0);
  SmsImage f(file_);
  std::vector<uint32_t> got = members(256, 0);
  EXPECT_EQ(got.size(), 20u);
  uint32_t counter_seen = 0xFFFFFFFFu;
  // The record stores list 0 even when it was linked with -1, which only asks for a random place.
  for (uint32_t r : got) EXPECT_EQ(f.at(r)[kSmsHead + kRecList], 0);
  for (uint32_t r : got) counter_seen = std::min(counter_seen, f.n32(r, kRecKey));
  // A key below the counter would collide with those still to be handed out at the head.
  EXPECT_GE(counter_seen, f.u32(1, kHdrKeyCounter));
  expect_consistent();
}

TEST_F(SkipLists, LocatedRecordsAreUnlinkedAndRelinked) {
  std::vector<uint32_t> rs;
  for (int i = 0; i < 40; ++i) {
    // The product stays below 300 for 40 records, so the times fall from 1000 to 727 without
    // repeating, and each record is linked in front of those before it.
    rs.push_back(new_record(d_, 256, static_cast<uint32_t>(1000 - i * 7 % 300), "n"));
    link(d_, rs.back(), 16);
  }
  for (size_t i = 0; i < rs.size(); i += 3) ASSERT_TRUE(relink(d_, rs[i], 16, static_cast<uint32_t>(i)));
  // Some records, such as number 6, were moved in the loop above and now leave list 16 for list 7.
  // The total over both lists must still be 40.
  for (size_t i = 1; i < rs.size(); i += 5) ASSERT_TRUE(relink(d_, rs[i], 7, 0));
  expect_consistent();
  EXPECT_EQ(members(256, 16).size() + members(256, 7).size(), rs.size());
  // A record out of every list is not found.
  SkipPreds preds;
  // The call takes no list number; this record was moved to list 7 above and is found there.
  ASSERT_EQ(SkipLockLocate(d_, rs[1], preds), 1);
  ASSERT_EQ(SkipUnlink(d_, rs[1], preds), 1);
  EXPECT_EQ(SkipLockLocate(d_, rs[1], preds), 0);
  EXPECT_EQ(preds, SkipPreds{});
  SmsImage f(file_);
  EXPECT_EQ(f.n16(rs[1], kRecFlags) & kFlagOutOfList, kFlagOutOfList);
  expect_consistent();
  // Neither the successful unlink nor the failed locate may leave a lock behind.
  for (const SmsLockEntry& e : sample_state().locks) EXPECT_EQ(e.record, 0u);
}

// A located record holds only the predecessors at the levels it stands on
// (and itself): those above, the head among them, are free for the next
// station while this one unlinks.
TEST_F(SkipLists, ALocatedRecordHoldsOnlyThePredecessorsOfItsLevels) {
  std::vector<uint32_t> rs;
  for (int i = 0; i < 60; ++i) {
    // The times wrap round at 500 without repeating, so later records land between earlier ones
    // instead of at one end.
    rs.push_back(new_record(d_, 256, static_cast<uint32_t>(100 + i * 13 % 500), "h"));
    link(d_, rs.back(), 16);
  }
  uint32_t head = head_of(256, 16);
  int head_free = 0;
  for (uint32_t r : rs) {
    SkipPreds preds;
    ASSERT_EQ(SkipLocate(d_, r, preds), 1) << r;
    int depth = SmsImage(file_).n16(r, kRecDepth);
    // Sets, because one predecessor may stand at several levels and is then locked once.
    std::set<uint32_t> want{r}, held;
    for (int k = 0; k < kSkipLevels; ++k) {
      uint32_t p = preds[static_cast<size_t>(k)];
      if (k < depth) {
        EXPECT_NE(p, 0u) << r << " level " << k;
        EXPECT_EQ(SmsImage(file_).nlink(p, k), r) << r << " level " << k;
        want.insert(p);
      } else {
        EXPECT_EQ(p, 0u) << r << " level " << k;
      }
    }
    for (const SmsLockEntry& e : sample_state().locks)
      if (e.record != 0) held.insert(e.record);
    EXPECT_EQ(held, want) << r;
    // Counts the records whose predecessors don't include the head. The fixture seeds the random
    // levels, so the count is the same from run to run.
    head_free += want.count(head) == 0;
    // The predecessors and the located record are released by separate calls; a lock left over
    // would appear in the next record's held set.
    SkipReleasePreds(d_, preds);
    SMSUnlock(d_, r);
  }
  EXPECT_GT(head_free, 30);
  for (const SmsLockEntry& e : sample_state().locks) EXPECT_EQ(e.record, 0u);
  expect_consistent();
}

TEST_F(SkipLists, AnotherStationTakingARecordOutKeepsItFromThisOne) {
  uint32_t r = new_record(d_, 256, 5, "n");
  link(d_, r, 12);
  Signal located, done;
  pid_t other = station(2, [&] {
    SMSDesc o;
    SMSOpen(o, "JOB1", false);
    SkipPreds preds;
    int got = SkipLockLocate(o, r, preds);
    located.notify();
    done.wait();
    int unlinked = got ? SkipUnlink(o, r, preds) : 0;
    SMSClose(o);
    return got + unlinked;
  });
  // The attempt below must fall between the other station's locate and its unlink; the two signals
  // keep it there.
  ASSERT_EQ(located.wait(), '!');
  SkipPreds preds;
  EXPECT_EQ(SkipLockLocate(d_, r, preds), 0);
  done.notify();
  // One for the locate and one for the unlink: the refused attempt did not disturb the station
  // that held the record.
  EXPECT_EQ(finish(other), 2);
  expect_consistent();
}

// A walk reads the levels above those it changes under shared locks, and
// holds nothing for a moment where it takes the record it stands on
// exclusively. Another station takes that very record out and puts it back
// elsewhere meanwhile: the walk must start again from the head, not change
// the record as if it still led to the one located (which would leave the
// located record marked out and still linked from its true predecessor).
TEST_F(SkipLists, AWalkWhoseRecordMovedWhileItHeldNothingStartsAgain) {
  std::vector<uint32_t> rs;
  for (int i = 0; i < 60; ++i) {
    rs.push_back(new_record(d_, 256, static_cast<uint32_t>(1000 + i * 10), "w"));
    link(d_, rs.back(), 12);
  }
  // A record of depth 1 behind a taller one: the walk to it comes down to
  // level 0 standing on that one, its predecessor.
  SmsImage f(file_);
  std::vector<uint32_t> level0 = sms_level(f, head_of(256, 12), 0);
  uint32_t located = 0, before = 0;
  // Starts at 1 so that the predecessor is a record and not the head, which couldn't be moved
  // away.
  for (size_t i = 1; i < level0.size() && !located; ++i)
    if (f.n16(level0[i], kRecDepth) == 1 && f.n16(level0[i - 1], kRecDepth) >= 2) {
      located = level0[i];
      before = level0[i - 1];
    }
  ASSERT_NE(located, 0u);
  // The hook's lambda captures nothing, so it reaches the signals and the list of records through
  // these statics.
  static Signal* at_hook;
  static Signal* go_on;
  static std::vector<uint32_t>* stood_on;
  Signal at, go;
  std::vector<uint32_t> stood;
  at_hook = &at;
  go_on = &go;
  stood_on = &stood;
  pid_t walker = station(2, [&] {
    SMSDesc o;
    // Outside the range 0 to 15 of the sum returned below, so a failed open can't pass for a
    // result of the walk.
    if (SMSOpen(o, "JOB1", false) != 1) return 100;
    skip_walk_test_hook = [](uint32_t record) {
      stood_on->push_back(record);
      // Only the first stop waits. Later ones are just noted, or the walk that starts again would
      // wait for a signal that doesn't come.
      if (stood_on->size() > 1) return;
      at_hook->notify();
      go_on->wait();
    };
    SkipPreds preds;
    int got = SkipLockLocate(o, located, preds);
    int unlinked = got ? SkipUnlink(o, located, preds) : 0;
    SMSClose(o);
    // 1 located, 2 unlinked, 4 stood first on the taller record, 8 walked
    // again.
    return got + 2 * unlinked + 4 * (stood[0] == before) + 8 * (stood.size() > 1);
  });
  ASSERT_EQ(at.wait(), '!');
  // The key 5 lies below the 1000 of the first record. That relink succeeds at all shows that the
  // waiting walker holds no lock on this record.
  ASSERT_TRUE(relink(d_, before, 12, 5));  // to the front of the list
  go.notify();
  EXPECT_EQ(finish(walker), 15);
  expect_consistent();
  // Only the located record has left the list; the one moved to the front is still a member.
  EXPECT_EQ(members(256, 12).size(), rs.size() - 1);
  EXPECT_TRUE(SmsImage(file_).n16(located, kRecFlags) & kFlagOutOfList);
  link(d_, located, 12);
  expect_consistent();
}

TEST_F(SkipLists, TheCursorHoldsThePredecessorsToUnlinkOnTheWay) {
  std::vector<uint32_t> rs;
  for (int i = 0; i < 30; ++i) {
    rs.push_back(new_record(d_, 256, static_cast<uint32_t>(i * 10), "c"));
    link(d_, rs.back(), 17);
  }
  SkipCursor c;
  std::vector<uint32_t> seen, taken;
  for (uint32_t r = SkipCursorFirst(d_, 17, c); r; r = SkipCursorNext(d_, c)) {
    seen.push_back(r);
    if (seen.size() % 3 != 0) continue;
    // Works with the predecessors the cursor already holds in c.path, so no second search is
    // needed.
    ASSERT_EQ(SkipUnlinkLocked(d_, r, c.path), 1);
    taken.push_back(r);
    // Ends the stop at the unlinked record, not the cursor: the loop goes on with SkipCursorNext
    // and still meets all 30 records in order.
    SkipCursorEnd(d_, c);
  }
  SkipCursorClose(d_, c);
  EXPECT_EQ(seen, rs);
  EXPECT_EQ(members(256, 17).size(), rs.size() - taken.size());
  for (const SmsLockEntry& e : sample_state().locks) EXPECT_EQ(e.record, 0u);
  for (uint32_t r : taken) link(d_, r, 17);
  expect_consistent();
}

TEST_F(SkipLists, AListOutsideTheTableIsRefused) {
  uint32_t r = new_record(d_, 256, 0, "n");
  std::string before = read_file(file_);
  SMSLockExcl(d_, r);
  // The nearest numbers refused on either side; -1 is valid and stands for a random place in list
  // 0.
  SkipMoveLink(d_, r, 34);
  SkipMoveLink(d_, r, -2);
  SMSUnlock(d_, r);
  // Byte for byte the same, so no head was made and no key counted down before the refusal.
  EXPECT_EQ(read_file(file_), before);
  // SkipHead raises an error for a bad list, whereas SkipMoveLink above returns without one.
  EXPECT_EQ(error_of([&] { SkipHead(d_, 40, r, true); }), 208);
}

}  // namespace
}  // namespace zq::test
