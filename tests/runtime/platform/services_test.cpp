/*
 * Checks the timer table, the stable sort and the small list helpers. The timer tests move a fixed
 * clock by hand and call timers_run themselves, so nothing waits for real time. The callback
 * counts its calls in a global array, at the index its data points to, and tests that read the
 * counts clear them first.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "runtime/core/errors.h"
#include "runtime/core/rtconfig.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/lists.h"
#include "runtime/platform/sort.h"
#include "runtime/platform/timers.h"
#include "tests/support/fixed_clock.h"

namespace zq {
namespace {

class Timers : public ::testing::Test {
 protected:
  test::FixedClock clock;
  void SetUp() override { timers_reset(); }
  void TearDown() override { timers_reset(); }
};

int g_fired[8];
void count(void* data) { ++g_fired[*static_cast<int*>(data)]; }

// A negative time means seconds from now, and a timer is due once its second is reached: nothing
// at 4, fired at 5.
TEST_F(Timers, RelativeTimerFiresOnceItsSecondsHavePassed) {
  std::memset(g_fired, 0, sizeof g_fired);
  int which = 0;
  uint32_t id = timer_add(-5, &which, count);
  EXPECT_NE(id, 0u);
  clock.at.seconds += 4;
  EXPECT_EQ(timers_run(), 0);
  clock.at.seconds += 1;
  EXPECT_EQ(timers_run(), 1);
  EXPECT_EQ(g_fired[0], 1);
  EXPECT_EQ(timers_run(), 0);  // one-shot
}

// The low 16 bits of an identifier are the slot and the rest tells apart its successive users.
// Removing with the stale identifier must therefore leave the second timer in place.
TEST_F(Timers, RemovedTimerNeverFiresAndOldIdentifiersMissNewTimers) {
  std::memset(g_fired, 0, sizeof g_fired);
  int a = 1, b = 2;
  uint32_t first = timer_add(-5, &a, count);
  timer_remove(first);
  uint32_t second = timer_add(-5, &b, count);  // the same slot, a new generation
  EXPECT_NE(first, second);
  EXPECT_EQ(first & 0xFFFF, second & 0xFFFF);
  timer_remove(first);
  clock.at.seconds += 5;
  EXPECT_EQ(timers_run(), 1);
  EXPECT_EQ(g_fired[1], 0);
  EXPECT_EQ(g_fired[2], 1);
}

TEST_F(Timers, TimeZeroFiresAtTheNextRun) {
  std::memset(g_fired, 0, sizeof g_fired);
  int a = 3;
  EXPECT_NE(timer_add(0, &a, count), 0u);
  EXPECT_EQ(timers_run(), 1);
  EXPECT_EQ(g_fired[3], 1);
}

// Read as a signed 32-bit number, 0x90000010 would be negative and pass for a relative time. It
// must stay an absolute one, 16 seconds ahead.
TEST_F(Timers, AbsoluteTimesPast2038) {
  std::memset(g_fired, 0, sizeof g_fired);
  int a = 4;
  clock.at.seconds = 0x90000000ll;
  timer_add(0x90000010ll, &a, count);
  EXPECT_EQ(timers_run(), 0);
  clock.at.seconds = 0x90000010ll;
  EXPECT_EQ(timers_run(), 1);
}

TEST_F(Timers, TableFullAndBusy) {
  int a = 5;
  for (int i = 0; i < kTimerSlots; ++i) EXPECT_NE(timer_add(-1, &a, count), 0u);
  // Identifier 0 means that no slot was free.
  EXPECT_EQ(timer_add(-1, &a, count), 0u);
  clock.at.seconds += 1;
  busy_enter();
  // While the busy count is up nothing fires, but due timers are kept for a later run.
  EXPECT_EQ(timers_run(), 0);
  busy_leave();
  busy_leave();  // never below 0
  EXPECT_EQ(timers_state().busy, 0);
  std::memset(g_fired, 0, sizeof g_fired);
  // The result is 1 although kTimerSlots timers fire, so it says that something fired and not how
  // many.
  EXPECT_EQ(timers_run(), 1);
  EXPECT_EQ(g_fired[5], kTimerSlots);
}

uint32_t g_readded = 0;
void readd(void* data) {
  // Inside a callback the busy count is up and the slot is already free.
  EXPECT_EQ(timers_run(), 0);
  g_readded = timer_add(-1, data, count);
}

// The slot is freed before the callback runs, so the new timer takes the same one. Being due a
// second later, it does not fire in this run, and TearDown drops it.
TEST_F(Timers, CallbackMayAddATimerInItsOwnSlot) {
  int a = 6;
  uint32_t id = timer_add(0, &a, readd);
  EXPECT_EQ(timers_run(), 1);
  EXPECT_NE(g_readded, 0u);
  EXPECT_EQ(g_readded & 0xFFFF, id & 0xFFFF);
}

// seq records the place before sorting, which makes a swap of records with equal keys visible.
struct Rec {
  int key;
  int seq;
};
int g_compares = 0;
int by_key(const void* a, const void* b) {
  ++g_compares;
  // The subtraction cannot overflow, as the tests use only small keys.
  return static_cast<const Rec*>(a)->key - static_cast<const Rec*>(b)->key;
}
int by_key_desc(const void* a, const void* b, void* ctx) {
  ++*static_cast<int*>(ctx);
  return static_cast<const Rec*>(b)->key - static_cast<const Rec*>(a)->key;
}

TEST(FarSort, StableAndCorrectForManyShapes) {
  for (int n : {0, 1, 2, 3, 7, 64, 1000}) {
    std::vector<Rec> v;
    unsigned x = 12345;
    for (int i = 0; i < n; ++i) {
      // A fixed seed gives the same data on each run. The shift skips the low bits, which vary
      // poorly in such a generator, and only ten different keys ensure many equal ones among 1000
      // records.
      x = x * 1103515245 + 12345;
      v.push_back({static_cast<int>((x >> 16) % 10), i});
    }
    far_sort(v.data(), v.size(), sizeof(Rec), by_key);
    for (int i = 1; i < n; ++i) {
      ASSERT_LE(v[i - 1].key, v[i].key);
      if (v[i - 1].key == v[i].key) {
        ASSERT_LT(v[i - 1].seq, v[i].seq) << "equal records reordered";
      }
    }
  }
}

TEST(FarSort, AnArrayInOrderIsOnlyCompared) {
  std::vector<Rec> v = {{1, 0}, {1, 1}, {2, 2}, {5, 3}};
  std::vector<Rec> before = v;
  g_compares = 0;
  far_sort(v.data(), v.size(), sizeof(Rec), by_key);
  // Four records in order need one comparison per neighbouring pair, three in all.
  EXPECT_EQ(g_compares, 3);
  EXPECT_EQ(std::memcmp(v.data(), before.data(), sizeof(Rec) * v.size()), 0);
}

TEST(FarSort, WithContext) {
  std::vector<Rec> v = {{1, 0}, {3, 1}, {2, 2}, {3, 3}};
  int calls = 0;
  far_sort_with(v.data(), v.size(), sizeof(Rec), by_key_desc, &calls);
  EXPECT_GT(calls, 0);
  EXPECT_EQ(v[0].seq, 1);
  EXPECT_EQ(v[1].seq, 3);
  EXPECT_EQ(v[2].seq, 2);
  EXPECT_EQ(v[3].seq, 0);
}

// The result is the 1-based position of the bar before the letter, so 0 is free to mean not found.
TEST(Lists, MarkerFind) {
  EXPECT_EQ(marker_find_text("ab|x|yc", 'y'), 5);
  EXPECT_EQ(marker_find_text("ab|x", 'x'), 3);
  EXPECT_EQ(marker_find_text("ab|", 'x'), 0);
  EXPECT_EQ(marker_find_text("", 'x'), 0);
}

TEST(Lists, SplitAt) {
  using V = std::vector<std::string>;
  EXPECT_EQ(split_at("a,,b", ','), (V{"a", "", "b"}));
  EXPECT_EQ(split_at("", ','), (V{""}));
  EXPECT_EQ(split_at(",x,", ','), (V{"", "x", ""}));
}

// list[0] is the capacity on entry and the position found on return, or 0, so it must be set again
// before a call. list[1] is the word sought, list[2] the count, and the entries start at list[3].
TEST(Lists, WordListFindOrAdd) {
  int16_t list[3 + 3] = {3, 10, 0};
  EXPECT_EQ(word_list_find_or_add(list), 10);
  EXPECT_EQ(list[2], 1);
  EXPECT_EQ(list[3], 10);
  list[0] = 2, list[1] = 20;
  word_list_find_or_add(list);
  EXPECT_EQ(list[2], 2);
  list[0] = 5, list[1] = 10;
  word_list_find_or_add(list);
  EXPECT_EQ(list[0], 1);  // found at position 1
  // A capacity of 1 is below the 2 entries already held, so 30 is neither found nor added.
  list[0] = 1, list[1] = 30;
  word_list_find_or_add(list);
  EXPECT_EQ(list[0], 0);
  EXPECT_EQ(list[2], 2);  // no room: not appended
  list[1] = 40;
  word_list_find_or_add(list);  // room already gone: still nothing written
  EXPECT_EQ(list[2], 2);
  EXPECT_EQ(list[5], 0);
}

}  // namespace
}  // namespace zq
