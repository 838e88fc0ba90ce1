#include <cstring>
#include <random>

#include "tests/support/heap_fixture.h"

namespace zq::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

char* alloc(int kind, uint32_t n) { return static_cast<char*>(heap_alloc(kind, n)); }

TEST_F(Heaps, RequestsRoundUpToMultiplesOfFourAndDataIsAligned) {
  struct Case {
    uint32_t asked, size;
  } cases[] = {{0, 4}, {1, 4}, {4, 4}, {5, 8}, {8, 8}, {13, 16}, {1001, 1004}};
  for (const Case& c : cases) {
    for (int kind : {kHeapNear, kHeapFar, kHeapSmall}) {
      char* p = alloc(kind, c.asked);
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(heap_block_size(p), c.size) << c.asked;
      EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 4, 0u);
      free_(p);
    }
  }
  EXPECT_EQ(heaps_in_use(), 0);
}

TEST_F(Heaps, EachKindMakesHeapsOfItsSize) {
  struct Case {
    int kind;
    uint32_t size;
  } cases[] = {{kHeapNear, 32768}, {kHeapFar, 64992}, {kHeapSmall, 4000}};
  for (const Case& c : cases) {
    char* p = alloc(c.kind, 4);
    const HeapSlot& h = heaps_state().heap[0];
    EXPECT_EQ(h.type, c.kind);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(h.base) % 4, 2u);
    EXPECT_EQ(p, h.base + kFirstBlock + 2);
    EXPECT_EQ(heapblk::size_of(h.base), c.size);
    EXPECT_EQ(heapblk::avail(h.base), c.size - 18 - 8);
    EXPECT_EQ(heap_kind_of(p), c.kind);
    free_(p);
  }
  EXPECT_STREQ(heap_name(kHeapNear), "NEAR");
  EXPECT_STREQ(heap_name(kHeapFar), "FAR");
  EXPECT_STREQ(heap_name(kHeapSmall), "FAR");
}

// The released heap is not touched again (a sanitizer run sees any write).
TEST_F(Heaps, FreeingTheOnlyBlockReleasesTheHeapAndItsSlot) {
  char* p = alloc(kHeapSmall, 3000);
  char* q = alloc(kHeapSmall, 3000);  // no room left in the first heap
  ASSERT_EQ(heapblk::heap_of(q), 1);
  free_(p);
  EXPECT_EQ(heaps_state().heap[0].type, 0);
  EXPECT_EQ(heaps_state().count, 2);
  EXPECT_EQ(heap_kind_of(p), 0);
  char* r = alloc(kHeapSmall, 3000);
  EXPECT_EQ(heapblk::heap_of(r), 0);  // the free slot is taken again
  free_(q);
  EXPECT_EQ(heaps_state().count, 1);
  free_(r);
  EXPECT_EQ(heaps_state().count, 0);
  EXPECT_EQ(heaps_in_use(), 0);
}

TEST_F(Heaps, NeighboursMergeIntoOneFreeBlock) {
  rt_config().heap_checks = true;
  char* a = alloc(kHeapFar, 40);
  char* b = alloc(kHeapFar, 20);
  char* c = alloc(kHeapFar, 8);
  char* d = alloc(kHeapFar, 4);
  free_(a);
  free_(c);
  EXPECT_EQ(blocks(0), (std::vector<uint16_t>{41, 20, 9, 4}));
  free_(b);
  EXPECT_EQ(blocks(0), (std::vector<uint16_t>{(40 + 20 + 8 + 8) | 1, 4}));
  EXPECT_EQ(heap_verify(0), 1);
  EXPECT_THAT(printed(), Not(HasSubstr("consecFree")));
  EXPECT_EQ(printed(), "");
  EXPECT_EQ(alloc(kHeapFar, 76), a);  // the rover is on the merged block
  free_(a);
  free_(d);  // merges with the free block and the tail: the heap goes
  EXPECT_EQ(heaps_in_use(), 0);
}

TEST_F(Heaps, FreedSpaceIsServedFromTheRoverAndSplit) {
  char* a = alloc(kHeapFar, 4);
  char* b = alloc(kHeapFar, 40);
  alloc(kHeapFar, 4);
  free_(b);
  EXPECT_EQ(alloc(kHeapFar, 8), b);  // the rest stays free at the rover
  EXPECT_EQ(blocks(0), (std::vector<uint16_t>{4, 8, 29, 4}));
  char* c = alloc(kHeapFar, 24);  // 28 free: the block keeps all of it
  EXPECT_EQ(c, b + 12);
  EXPECT_EQ(heap_block_size(c), 28);
  EXPECT_EQ(blocks(0), (std::vector<uint16_t>{4, 8, 28, 4}));
  EXPECT_EQ(heap_verify(0), 1);
  EXPECT_EQ(a + 8, b);
}

TEST_F(Heaps, AFullHeapIsSkippedUntilAFreeGivesRoom) {
  char* big = alloc(kHeapSmall, 3900);
  char* small = alloc(kHeapSmall, 40);  // 78 bytes were left
  char* other = alloc(kHeapSmall, 100);  // no room: a walk marks heap 0 full
  EXPECT_EQ(heapblk::heap_of(other), 1);
  EXPECT_TRUE(heaps_state().heap[0].type & kHeapFullBit);
  free_(big);
  EXPECT_EQ(alloc(kHeapSmall, 3000), big);
  EXPECT_FALSE(heaps_state().heap[0].type & kHeapFullBit);
  EXPECT_EQ(heapblk::heap_of(small), 0);
}

struct FallbackCase {
  int asked;
  std::vector<int> cannot_grow;
  int served;  // 0: none
};

TEST_F(Heaps, KindsFallBackInTheirOrder) {
  const FallbackCase cases[] = {
      {kHeapFar, {}, kHeapFar},
      {kHeapFar, {kHeapFar}, kHeapSmall},
      {kHeapFar, {kHeapFar, kHeapSmall}, kHeapNear},
      {kHeapFar, {kHeapFar, kHeapSmall, kHeapNear}, 0},
      {kHeapSmall, {kHeapSmall}, kHeapNear},
      {kHeapSmall, {kHeapSmall, kHeapNear}, kHeapFar},
      {kHeapSmall, {kHeapSmall, kHeapNear, kHeapFar}, 0},
      {kHeapNear, {}, kHeapNear},
      {kHeapNear, {kHeapNear}, 0},
  };
  for (const FallbackCase& c : cases) {
    heaps_reset();
    printed().clear();
    rt_config().heap_checks = true;
    for (int k : c.cannot_grow) heaps_state().max_heaps[k] = 0;
    char* p = alloc(c.asked, 100);
    EXPECT_EQ(p ? heap_kind_of(p) : 0, c.served) << c.asked << " " << c.cannot_grow.size();
    bool other = c.served && c.served != c.asked;
    EXPECT_EQ(printed().find("\nMEMORY ERROR 5") != std::string::npos, other);
    EXPECT_EQ(printed().find("\nMEMORY ERROR 6") != std::string::npos, c.served == 0);
  }
}

TEST_F(Heaps, AFallbackSkipsKindsTooSmallForTheRequest) {
  heaps_state().max_heaps[kHeapFar] = 0;
  char* p = alloc(kHeapFar, 5000);  // above the small heaps' limit
  EXPECT_EQ(heap_kind_of(p), kHeapNear);
  EXPECT_EQ(heaps_in_use(), 1);
  heaps_state().max_heaps[kHeapFar] = -1;
  char* q = alloc(kHeapFar, 40000);  // above the near heaps' limit too
  EXPECT_EQ(heap_kind_of(q), kHeapFar);
}

struct LimitCase {
  int kind;
  uint32_t largest;
};
const LimitCase kLimits[] = {{kHeapNear, 32764}, {kHeapFar, 64996}, {kHeapSmall, 3996}};

TEST_F(Heaps, ARequestAboveTheLimitIsError231) {
  for (const LimitCase& c : kLimits) {
    try {
      heap_alloc(c.kind, c.largest + 1);
      ADD_FAILURE() << "no error for kind " << c.kind;
    } catch (const RunTimeError& e) {
      EXPECT_EQ(e.number, 231);
      ASSERT_EQ(e.args.size(), 3u);
      EXPECT_EQ(e.args[0].i, c.largest + 1);
      EXPECT_EQ(e.args[1].i, c.kind);
      EXPECT_EQ(e.args[2].i, c.largest);
    }
  }
  EXPECT_EQ(heaps_in_use(), 0);
}

// A fresh heap of the kind's size holds 18 bytes less than the heap; a
// request between that and the limit gets a heap large enough for it.
TEST_F(Heaps, ARequestUpToTheLimitGetsAHeapLargeEnough) {
  for (const LimitCase& c : kLimits) {
    char* p = alloc(c.kind, c.largest);
    ASSERT_NE(p, nullptr) << c.kind;
    EXPECT_EQ(heap_kind_of(p), c.kind);
    EXPECT_EQ(heap_block_size(p), c.largest);
    EXPECT_EQ(heaps_in_use(), 1);
    std::memset(p, 'x', c.largest);
    EXPECT_EQ(heap_verify(heapblk::heap_of(p)), 1);
    free_(p);
    EXPECT_EQ(heaps_in_use(), 0);
  }
}

TEST_F(Heaps, NoMemoryForAHeapFailsWithoutLeavingAnEmptyHeap) {
  rt_config().heap_checks = true;
  heaps_state().max_heap_bytes = 1000;
  EXPECT_EQ(heap_alloc(kHeapFar, 2000), nullptr);
  EXPECT_EQ(heaps_in_use(), 0);
  EXPECT_THAT(printed(), HasSubstr("\nMEMORY ERROR 1"));
  EXPECT_THAT(printed(), HasSubstr("\nMEMORY ERROR 6"));
}

TEST_F(Heaps, HeapCreationHalvesWhileMemoryIsShort) {
  heaps_state().max_heap_bytes = 20000;
  char* p = alloc(kHeapFar, 100);
  EXPECT_EQ(heapblk::size_of(heaps_state().heap[heapblk::heap_of(p)].base), 16240u);
  // Halving stops at what the request needs: no heap can hold 17000 bytes.
  EXPECT_EQ(heap_alloc(kHeapFar, 17000), nullptr);
  EXPECT_EQ(heaps_in_use(), 1);
}

TEST_F(Heaps, The257thHeapIsError111) {
  std::vector<void*> kept;
  for (int i = 0; i < kMaxHeaps; ++i) kept.push_back(alloc(kHeapSmall, 3980));  // fills a heap
  EXPECT_EQ(heaps_state().count, kMaxHeaps);
  try {
    heap_alloc(kHeapSmall, 4);
    ADD_FAILURE() << "no error";
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.number, 111);
    ASSERT_EQ(e.args.size(), 1u);
    EXPECT_EQ(e.args[0].i, 256);
  }
  for (void* p : kept) free_(p);
  EXPECT_EQ(heaps_state().count, 0);
}

// Blocks spread over many heaps of every kind, some heaps released between
// them: each block is found in its own heap, the released ones in none, and
// new blocks go to the first heap of their kind with room.
TEST_F(Heaps, EachBlockIsFoundInItsHeapAmongMany) {
  std::vector<char*> blocks;
  std::vector<int> kinds;
  for (int i = 0; i < 90; ++i) {
    int kind = i % 3 == 0 ? kHeapNear : i % 3 == 1 ? kHeapFar : kHeapSmall;
    uint32_t n = kind == kHeapSmall ? 2000 : kind == kHeapNear ? 32000 : 64000;  // one heap each
    blocks.push_back(alloc(kind, n));
    kinds.push_back(kind);
  }
  for (size_t i = 0; i < blocks.size(); i += 4) {
    free_(blocks[i]);
    blocks[i] = nullptr;
  }
  for (size_t i = 0; i < blocks.size(); ++i) {
    if (!blocks[i]) continue;
    EXPECT_EQ(heap_kind_of(blocks[i]), kinds[i]) << i;
    EXPECT_EQ(heap_kind_of(blocks[i] + heap_block_size(blocks[i]) - 1), kinds[i]) << i;
    int j = heapblk::heap_of(blocks[i]);
    ASSERT_GE(j, 0);
    EXPECT_EQ(heaps_state().heap[j].base + kFirstBlock + 2, blocks[i]) << i;
  }
  int stack_value = 0;
  EXPECT_EQ(heap_kind_of(&stack_value), 0);
  // A small block goes into the first small heap that has room at its rover.
  int first_small = -1;
  for (int j = 0; j < heaps_state().count && first_small < 0; ++j)
    if ((heaps_state().heap[j].type & kHeapKindMask) == kHeapSmall && heapblk::avail(heaps_state().heap[j].base) >= 4)
      first_small = j;
  ASSERT_GE(first_small, 0);
  char* s = alloc(kHeapSmall, 4);
  EXPECT_EQ(heapblk::heap_of(s), first_small);
  free_(s);
  for (char* p : blocks)
    if (p) free_(p);
  EXPECT_EQ(heaps_in_use(), 0);
}

// However many heaps are in use, taken and given back, a block comes from
// the first heap of its kind (in slot order) whose rover offers its size,
// as a look at every heap's descriptor finds it.
TEST_F(Heaps, ABlockComesFromTheFirstHeapWhoseRoverOffersItsSize) {
  std::mt19937 rng(7);
  std::vector<char*> live;
  int checked = 0;
  for (int op = 0; op < 8000; ++op) {
    if (!live.empty() && rng() % 5 < 2) {
      size_t i = rng() % live.size();
      free_(live[i]);
      live[i] = live.back();
      live.pop_back();
      continue;
    }
    uint32_t n = 4 + rng() % 300;
    int expected = -1;
    for (int j = 0; j < heaps_state().count && expected < 0; ++j) {
      const HeapSlot& h = heaps_state().heap[j];
      if ((h.type & kHeapKindMask) == kHeapSmall && heapblk::avail(h.base) >= heapblk::rounded(n)) expected = j;
    }
    char* p = alloc(kHeapSmall, n);
    ASSERT_NE(p, nullptr);
    if (expected >= 0) {
      ASSERT_EQ(heapblk::heap_of(p), expected) << "operation " << op;
      ++checked;
    }
    live.push_back(p);
  }
  EXPECT_GT(checked, 3000);
  EXPECT_GT(heaps_state().count, 40);
  for (char* p : live) free_(p);
  EXPECT_EQ(heaps_in_use(), 0);
}

void fill(char* p, uint32_t n, char seed) {
  for (uint32_t i = 0; i < n; ++i) p[i] = static_cast<char>(seed + i * 7);
}
bool kept(const char* p, uint32_t n, char seed) {
  for (uint32_t i = 0; i < n; ++i)
    if (p[i] != static_cast<char>(seed + i * 7)) return false;
  return true;
}

TEST_F(Heaps, ReallocGrowsInPlaceUpToTheHeapsEnd) {
  char* p = alloc(kHeapFar, 100);
  fill(p, 100, 3);
  // 64992 bytes less descriptor, tags and end marker leave 64974: 64972 in blocks.
  EXPECT_EQ(heap_realloc(kHeapFar, p, 64972), p);
  EXPECT_EQ(heap_block_size(p), 64972);
  EXPECT_EQ(le_u16(heaps_state().heap[0].base, kFirstBlock + 4 + 64972), kHeapEndMarker);
  EXPECT_TRUE(kept(p, 100, 3));
  char* q = static_cast<char*>(heap_realloc(kHeapFar, p, 64976));  // one word more
  EXPECT_NE(q, p);
  EXPECT_EQ(heap_block_size(q), 64976);
  EXPECT_TRUE(kept(q, 100, 3));
  EXPECT_EQ(heaps_in_use(), 1);  // the old heap went with its only block
}

TEST_F(Heaps, ReallocInPlaceUsesAndLeavesFreeBlocks) {
  char* a = alloc(kHeapFar, 40);
  char* b = alloc(kHeapFar, 40);
  alloc(kHeapFar, 40);
  free_(b);
  fill(a, 40, 9);
  struct Step {
    uint32_t size;
    std::vector<uint16_t> after;
  } steps[] = {
      {60, {60, 21, 40}},  // 84 bytes of room, 24 left as a free block
      {80, {84, 40}},      // 4 left over: kept by the block
      {20, {20, 61, 40}},  // shrunk: the rest is free
      {16, {16, 65, 40}},  // the free block after grows with it
  };
  for (const Step& s : steps) {
    EXPECT_EQ(heap_realloc(kHeapFar, a, s.size), a);
    EXPECT_EQ(blocks(0), s.after) << s.size;
    EXPECT_EQ(heap_verify(0), 1);
  }
  EXPECT_TRUE(kept(a, 16, 9));
}

TEST_F(Heaps, ReallocMovesWhenThereIsNoRoomAndKeepsTheContent) {
  char* a = alloc(kHeapFar, 40);
  alloc(kHeapFar, 40);
  fill(a, 40, 1);
  char* q = static_cast<char*>(heap_realloc(kHeapFar, a, 200));
  EXPECT_NE(q, a);
  EXPECT_TRUE(kept(q, 40, 1));
  EXPECT_EQ(blocks(0), (std::vector<uint16_t>{41, 40, 200}));
  EXPECT_EQ(heap_realloc(kHeapFar, nullptr, 10) != nullptr, true);
}

TEST_F(Heaps, ReallocAboveTheLimitReturnsNull) {
  char* p = alloc(kHeapSmall, 100);
  EXPECT_EQ(heap_realloc(kHeapSmall, p, 3997), nullptr);
  EXPECT_THAT(printed(), HasSubstr("\nMEMORY ERROR 11"));
  EXPECT_EQ(heap_block_size(p), 100);
  EXPECT_NE(heap_realloc(kHeapSmall, p, 3996), nullptr);
}

TEST_F(Heaps, ReallocThatMustMoveWithoutMemoryIsError82) {
  char* p = alloc(kHeapNear, 100);
  alloc(kHeapNear, 4);
  heaps_state().max_heaps[kHeapNear] = 1;
  try {
    heap_realloc(kHeapNear, p, 32700);
    ADD_FAILURE() << "no error";
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.number, 82);
    ASSERT_EQ(e.args.size(), 2u);
    EXPECT_EQ(e.args[0].text, "NEAR");
    EXPECT_EQ(e.args[1].i, 32700);
  }
  EXPECT_EQ(heap_block_size(p), 100);
}

TEST_F(Heaps, TraceLevel2000CountsAllocationsAndFrees) {
  void* p = alloc(kHeapFar, 10);
  free_(p);
  EXPECT_EQ(heaps_state().allocs, 0u);
  rt_config().trace_level = 2000;
  p = alloc(kHeapFar, 10);
  void* q = alloc(kHeapSmall, 10);
  free_(p);
  rt_config().msoft = true;
  free_(alloc(kHeapNear, 10));
  EXPECT_EQ(heaps_state().allocs, 3u);
  EXPECT_EQ(heaps_state().frees, 2u);
  free_(q);
}

TEST_F(Heaps, MsoftBlocksComeFromTheStandardAllocatorWithTheSizeWord) {
  rt_config().msoft = true;
  char* p = alloc(kHeapFar, 10);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(heap_kind_of(p), 0);
  EXPECT_EQ(heap_block_size(p), 12);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 4, 0u);
  EXPECT_EQ(heaps_in_use(), 0);
  fill(p, 12, 5);
  char* q = static_cast<char*>(heap_realloc(kHeapFar, p, 100000));
  ASSERT_NE(q, nullptr);
  EXPECT_TRUE(kept(q, 12, 5));
  EXPECT_EQ(heap_block_size(q), 0xFFFC);  // capacity shown as the most a word holds
  free_(q);
  free_(nullptr);
  EXPECT_TRUE(heaps_state().msoft_blocks.empty());
}

TEST_F(Heaps, HugeBlocksAreZeroFilled) {
  auto* p = static_cast<unsigned char*>(huge_alloc(3, 70000));
  ASSERT_NE(p, nullptr);
  for (uint32_t i = 0; i < 210000; ++i) ASSERT_EQ(p[i], 0);
  far_free(p);
  EXPECT_EQ(huge_alloc(65536, 65536), nullptr);  // the total does not fit 32 bits
  far_free(nullptr);
}

// Random allocations, frees and resizes of every kind; after each step every
// heap verifies, its rover offers only what is there, every live block keeps
// its content and the heaps hold exactly the live blocks.
TEST_F(Heaps, RandomAllocFreeReallocKeepsEveryHeapSound) {
  struct Live {
    char* p;
    uint32_t size;
    char seed;
  };
  std::vector<Live> live;
  std::mt19937 rng(20240611);
  auto pick_size = [&](int kind) {
    uint32_t largest = kind == kHeapNear ? 32764 : kind == kHeapFar ? 64996 : 3996;
    return rng() % 20 == 0 ? rng() % (largest + 1) : rng() % 300;
  };
  for (int step = 0; step < 6000; ++step) {
    int kind = 1 + static_cast<int>(rng() % 3);
    int op = static_cast<int>(rng() % 10);
    char seed = static_cast<char>(step);
    int allocs = step < 3000 ? 5 : 2;  // grow, then shrink so that heaps go again
    if (op < allocs || live.empty()) {
      uint32_t n = pick_size(kind);
      char* p = alloc(kind, n);
      ASSERT_NE(p, nullptr);
      fill(p, n, seed);
      live.push_back({p, n, seed});
    } else {
      size_t i = rng() % live.size();
      Live& l = live[i];
      ASSERT_TRUE(kept(l.p, l.size, l.seed)) << step;
      if (op < 8) {
        free_(l.p);
        live.erase(live.begin() + static_cast<long>(i));
      } else {
        uint32_t n = pick_size(kind);
        char* q = static_cast<char*>(heap_realloc(kind, l.p, n));
        ASSERT_NE(q, nullptr);
        ASSERT_TRUE(kept(q, std::min(n, l.size), l.seed)) << step;
        fill(q, n, seed);
        l = {q, n, seed};
      }
    }
    size_t used = 0;
    for (int j = 0; j < heaps_state().count; ++j) {
      if (!heaps_state().heap[j].type) continue;
      ASSERT_EQ(heap_verify(j), 1) << step;
      ASSERT_TRUE(rover_sound(j)) << step << " heap " << j;
      for (uint16_t h : blocks(j)) used += !(h & 1);
    }
    ASSERT_EQ(used, live.size()) << step;
    ASSERT_EQ(printed(), "") << step;
    for (const Live& l : live) ASSERT_GE(heap_block_size(l.p), l.size);
  }
  for (const Live& l : live) {
    ASSERT_TRUE(kept(l.p, l.size, l.seed));
    free_(l.p);
  }
  EXPECT_EQ(heaps_in_use(), 0);
}

}  // namespace
}  // namespace zq::test
