// CAT: assignment, reuse in place, append, overlapping sources and limits.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/strings_fixture.h"

namespace zq {
namespace {

using namespace test;

class Cat : public StringsTest {};

// Gives the size of the block as the heap rounded it, not the length of the string, so most checks
// below compare it with a bound instead of an exact size.
uint16_t capacity(StringVector v) { return heap_block_size(vec_data(v)); }

TEST_F(Cat, WithoutVariableMakesAnOwnedTemporary) {
  StringVector a = 0;
  cat_assign(&a, {"ab"});
  // The sources are a permanent variable, a literal and a temporary. The permanent one must
  // outlive the call, which is why one string is still in use at the end.
  StringVector t = cat_assign(nullptr, {a, "cd", vec_copy("ef")}, CatHeap::FarReserve, 500);
  EXPECT_TRUE(vec_type(t) == kVecTempFar || vec_type(t) == kVecTempNear);
  EXPECT_EQ(vec_view(t), "abcdef");
  EXPECT_EQ(vec_data(t)[6], '\0');
  // Six characters and the NUL need 7 bytes; a block that included the reserve would be over 500.
  EXPECT_LT(capacity(t), 16);  // the reserve is not used for temporaries
  EXPECT_EQ(take(t), "abcdef");
  EXPECT_EQ(in_use(), 1);  // the literal and the temporary were consumed
  strfree({&a});
  EXPECT_TRUE(all_sections_released());
}

TEST_F(Cat, AssigningNothingGivesAnEmptyPermanentWithAOneByteBlock) {
  release_vector(alloc_t2());  // the section exists before counting
  // Level 2000 turns on the counters that the check for a single malloc reads.
  rt_config().trace_level = 2000;
  StringVector v = 0;
  // The macro binds its arguments by reference, so v is read after the call has set it. The source
  // is spelled StringVector{0} to make it an empty handle and not a null character pointer.
  EXPECT_EQ(cat_assign(&v, {StringVector{0}}), v);
  EXPECT_NE(v, 0);
  EXPECT_FALSE(vec_type(v) & kVecTempBit);
  EXPECT_EQ(vec_length(v), 0);
  EXPECT_EQ(vec_data(v)[0], '\0');
  EXPECT_LE(capacity(v), 4);  // 1 byte asked, rounded by the heap
  EXPECT_EQ(vec_counters().mallocs, 1u);
  strfree({&v});
}

TEST_F(Cat, AppendInPlaceKeepsHandleAndBlock) {
  rt_config().trace_level = 2000;
  StringVector v = 0;
  // The reserve is added to the 3 characters, giving a block of at least 103 bytes. The 97 appends
  // below end at 100 characters and a NUL, 101 bytes, so none of them needs a new block.
  cat_assign(&v, {"abc"}, CatHeap::FarReserve, 100);
  StringVector h = v;
  char* block = vec_data(v);
  EXPECT_GE(capacity(v), 103);
  // Taken after the first assignment, so that its own allocation is not charged to the appends.
  uint32_t mallocs = vec_counters().mallocs;
  std::string model = "abc";
  for (int i = 0; i < 97; ++i) {
    cat_assign(&v, {v, "x"}, CatHeap::Far);
    model += 'x';
  }
  EXPECT_EQ(v, h);
  EXPECT_EQ(vec_data(v), block);
  EXPECT_EQ(vec_view(v), model);
  EXPECT_EQ(vec_counters().mallocs, mallocs);
  EXPECT_EQ(vec_counters().fastcats, 97u);
  strfree({&v});
}

TEST_F(Cat, AppendWithoutRoomKeepsTheHandleWithALargerBlock) {
  for (CatHeap heap : {CatHeap::Near, CatHeap::Far}) {
    StringVector v = 0;
    cat_assign(&v, {"abc"}, heap);
    StringVector h = v;
    // The result has 3 + 9 = 12 characters and needs 13 bytes with its NUL, more than the block
    // made for "abc". The handle must survive the change of block, since copies of it, like h,
    // would otherwise go stale.
    cat_assign(&v, {v, "defghijkl"}, heap);
    EXPECT_EQ(v, h);
    EXPECT_EQ(vec_view(v), "abcdefghijkl");
    EXPECT_EQ(vec_data(v)[12], '\0');
    EXPECT_GE(capacity(v), 13);
    strfree({&v});
  }
  EXPECT_TRUE(all_sections_released());
}

// With a reserve marker the block is sized as characters plus reserve, as 3 + 257 = 260 in the
// shrinking test further down. For "abcd" with a reserve of 0 that sum is 4, one byte short of the
// NUL, so this case needs a minimum of 5.
TEST_F(Cat, ReserveMarkerWithZeroReserveLeavesRoomForTheNul) {
  for (CatHeap heap : {CatHeap::NearReserve, CatHeap::FarReserve}) {
    StringVector v = 0;
    cat_assign(&v, {"abcd"}, heap, 0);
    EXPECT_GE(capacity(v), 5);
    EXPECT_EQ(vec_data(v)[4], '\0');
    strfree({&v});
  }
}

TEST_F(Cat, ReserveCountsOnlyForAnEmptyVariable) {
  StringVector v = 0;
  cat_assign(&v, {"abc"}, CatHeap::Far);
  // The variable already has a value, so the 1000 must be ignored: 3 + 20 characters and a NUL
  // take 24 bytes. The std::string behind c_str() lives until the end of the full statement, long
  // enough for the call.
  cat_assign(&v, {v, std::string(20, 'z').c_str()}, CatHeap::FarReserve, 1000);
  EXPECT_LT(capacity(v), 64);
  strfree({&v});
}

// Overlapping sources, with and without room in the variable's block.
struct OverlapCase {
  const char* name;
  // Runs on a variable holding "abcdefgh" and returns what cat_assign returned, which must be the
  // variable's unchanged handle.
  std::function<StringVector(StringVector*)> assign;
  const char* expected;
};

// Positions in vstr_mid count from 1 and a length of -1 takes the rest, so (3, -1) is "cdefgh".
// Copying front to back in place would fail for "rest then all": once "cdefgh" is written over the
// start, the variable reads "cdefghgh" and the second source is no longer "abcdefgh".
TEST_F(Cat, SourcesInsideTheDestinationGiveTheRightResult) {
  const OverlapCase cases[] = {
      {"rest then all", [](StringVector* v) { return cat_assign(v, {vstr_mid(*v, 3, -1), *v}, CatHeap::Far); },
       "cdefghabcdefgh"},
      {"rest", [](StringVector* v) { return cat_assign(v, {vstr_mid(*v, 3, -1)}, CatHeap::Far); }, "cdefgh"},
      {"prefix", [](StringVector* v) { return cat_assign(v, {"xy", *v}, CatHeap::Far); }, "xyabcdefgh"},
      {"append part", [](StringVector* v) { return cat_assign(v, {*v, vstr_mid(*v, 2, 3)}, CatHeap::Far); },
       "abcdefghbcd"},
      {"two parts", [](StringVector* v) { return cat_assign(v, {vstr_mid(*v, 2, 2), vstr_mid(*v, 5, 2)}, CatHeap::Far); },
       "bcef"},
      {"twice", [](StringVector* v) { return cat_assign(v, {*v, *v}, CatHeap::Far); }, "abcdefghabcdefgh"},
      {"head", [](StringVector* v) { return cat_assign(v, {vstr_left(*v, 4)}, CatHeap::Far); }, "abcd"},
      {"head literal tail",
       [](StringVector* v) { return cat_assign(v, {vstr_left(*v, 2), "--", vstr_right(*v, 2)}, CatHeap::Far); },
       "ab--gh"},
      {"swap halves", [](StringVector* v) { return cat_assign(v, {vstr_right(*v, 4), vstr_left(*v, 4)}, CatHeap::Far); },
       "efghabcd"},
      {"near heap", [](StringVector* v) { return cat_assign(v, {vstr_right(*v, 4), *v}); }, "efghabcdefgh"},
  };
  // With a reserve of 0 the longer results, up to 16 characters and a NUL, outgrow the block; with
  // 100 each result fits in it. Both ways must give the same text.
  for (uint16_t reserve : {0, 100}) {
    for (const OverlapCase& c : cases) {
      StringVector v = 0;
      cat_assign(&v, {"abcdefgh"}, CatHeap::FarReserve, reserve);
      StringVector h = v;
      EXPECT_EQ(c.assign(&v), h) << c.name;
      EXPECT_EQ(v, h) << c.name;
      EXPECT_EQ(vec_view(v), c.expected) << c.name << " reserve " << reserve;
      EXPECT_EQ(vec_data(v)[vec_length(v)], '\0') << c.name;
      // Just the variable remains, so whatever the substring calls made has been given back.
      EXPECT_EQ(in_use(), 1) << c.name;
      strfree({&v});
    }
  }
  EXPECT_TRUE(all_sections_released());
}

TEST_F(Cat, FifteenSourcesWorkSixteenAreError189) {
  StringVector v = 0;
  cat_assign(&v, {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o"});
  EXPECT_EQ(vec_view(v), "abcdefghijklmno");
  // The appended destination does not count.
  cat_assign(&v, {v, "1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "1", "2", "3", "4", "5"});
  EXPECT_EQ(vec_view(v), "abcdefghijklmno123456789012345");
  // None of these sixteen is the variable itself, so the allowance for an appended destination
  // does not apply. The count has to be refused before the variable is changed, because its old
  // value is checked afterwards.
  int error = error_of([&] {
    cat_assign(&v, {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p"});
  });
  EXPECT_EQ(error, 189);
  EXPECT_EQ(vec_view(v), "abcdefghijklmno123456789012345");  // left as it was
  strfree({&v});
}

TEST_F(Cat, ResultsAbove65535BytesAreAnAllocationErrorNotAWrap) {
  // Each half fits a 16-bit length but the sum does not: 80000 would wrap to 14464 and pass for a
  // valid, much too small size.
  std::string big(40000, 'b');
  EXPECT_EQ(error_of([&] { cat_assign(nullptr, {vec_borrow(big), vec_borrow(big)}); }), 82);
  StringVector v = 0;
  EXPECT_EQ(error_of([&] { cat_assign(&v, {vec_borrow(big), vec_borrow(big)}, CatHeap::Far); }), 82);
  // The failed first assignment must leave the variable empty, not holding a handle without a
  // value.
  EXPECT_EQ(v, 0);
  cat_assign(&v, {vec_borrow(big)}, CatHeap::Far);
  // The error number depends on the destination: 82 for a temporary or an empty variable, 83 for a
  // variable that already has a value.
  EXPECT_EQ(error_of([&] { cat_assign(&v, {v, vec_borrow(big)}, CatHeap::Far); }), 83);
  EXPECT_EQ(vec_view(v), big);  // the variable is intact
  strfree({&v});
}

TEST_F(Cat, AnInPlaceResultShrinksItsBlockWhenMoreThan256BytesIdle) {
  struct {
    // The reserve adds to the 3 characters of "abc". After the append 4 bytes count as used: 260 -
    // 4 leaves 256 idle, which is not more than the limit, while 264 - 4 leaves 260 and triggers
    // the shrink.
    uint16_t reserve;
    bool shrinks;
  } const cases[] = {{257, false}, {261, true}};  // blocks of 260 and 264 bytes, 4 bytes used
  for (auto c : cases) {
    StringVector v = 0;
    cat_assign(&v, {"abc"}, CatHeap::FarReserve, c.reserve);
    uint16_t before = capacity(v);
    StringVector h = v;
    uint8_t type = vec_type(v);
    cat_assign(&v, {v, "d"}, CatHeap::Far);
    EXPECT_EQ(v, h);
    EXPECT_EQ(vec_type(v), type);
    EXPECT_EQ(vec_view(v), "abcd");
    if (c.shrinks) {
      // Four characters and the NUL need 5 bytes; the bound of 8 allows for the heap's rounding.
      EXPECT_LE(capacity(v), 8) << c.reserve;
    } else {
      EXPECT_EQ(capacity(v), before) << c.reserve;
    }
    strfree({&v});
  }
}

TEST_F(Cat, TheTypeBitFollowsTheHeapTheBlockCameFrom) {
  StringVector n = 0, f = 0, s = 0;
  cat_assign(&n, {"near"}, CatHeap::Near);
  cat_assign(&f, {"far"}, CatHeap::Far);
  cat_assign_flagged(&s, {"small"});
  // The far bit is compared with the heap that really holds the block, not with the heap asked
  // for, so the check holds even if a request was served from elsewhere.
  for (StringVector v : {n, f, s}) {
    bool far = heap_kind_of(vec_data(v)) != kHeapNear;
    EXPECT_EQ((vec_type(v) & kVecFarBit) != 0, far);
    // Setting the far bit on both near and far types folds them into one value, which leaves the
    // check that the string is permanent.
    EXPECT_EQ(vec_type(v) | kVecFarBit, kVecPermFar);
  }
  // A variable in the other kind of heap gets a new block of the asked kind.
  cat_assign(&f, {"x"}, CatHeap::Near);
  EXPECT_EQ((vec_type(f) & kVecFarBit) != 0, heap_kind_of(vec_data(f)) != kHeapNear);
  EXPECT_EQ(vec_view(f), "x");
  strfree({&n, &f, &s});
  // With the own heaps off the flagged form takes the marker's heap.
  rt_config().msoft = true;
  // Blocks now report heap kind 0, so the expected type comes from the marker in each call: near
  // first, then far for the same variable.
  StringVector m = 0;
  cat_assign_flagged(&m, {"m"}, CatHeap::Near);
  EXPECT_EQ(heap_kind_of(vec_data(m)), 0);
  EXPECT_EQ(vec_type(m), kVecPermNear);
  cat_assign_flagged(&m, {"far"}, CatHeap::Far);
  EXPECT_EQ(vec_type(m), kVecPermFar);
  strfree({&m});
}

TEST_F(Cat, AReleasedSourceCountsAsEmpty) {
  StringVector v = 0, w = 0;
  cat_assign(&w, {"w"});
  StringVector gone = vec_copy("gone");
  vec_free_temp(gone);
  // The stale handle is not 0, so CAT has to notice the release itself. It prints its message,
  // treats that source as empty and still copies the source after it.
  cat_assign(&v, {gone, w});
  EXPECT_EQ(vec_view(v), "w");
  EXPECT_EQ(printed(), "\n CAT freetp2 vector argument zeroed");
  strfree({&v, &w});
}

TEST_F(Cat, ATemporaryFoundInTheVariableIsConsumed) {
  // The variable directly holds a temporary's handle. Assigning must release it and store a
  // permanent string; a leaked temporary would make the count below 2 instead of 1.
  StringVector v = vec_copy("temporary");
  cat_assign(&v, {"new"});
  EXPECT_FALSE(vec_type(v) & kVecTempBit);
  EXPECT_EQ(vec_view(v), "new");
  EXPECT_EQ(in_use(), 1);
  StringVector stale = 77;  // never handed out: the variable counts as empty
  cat_assign(&stale, {"x"});
  EXPECT_EQ(vec_view(stale), "x");
  strfree({&v, &stale});
  EXPECT_TRUE(all_sections_released());
}

// Assignments whose result fits the variable's block: the block and handle
// stay, temporaries among the sources are consumed, a released source counts
// as empty, and nothing is left in use.
TEST_F(Cat, AnAssignmentThatFitsKeepsTheBlockAndConsumesTemporaries) {
  StringVector v = 0, w = 0;
  // The 60 bytes of reserve leave room for the longest result below, "abcwdefgh" with 9 characters
  // and a NUL.
  cat_assign(&v, {"x"}, CatHeap::FarReserve, 60);
  cat_assign(&w, {"w"}, CatHeap::Far);
  char* block = vec_data(v);
  StringVector h = v;
  // Counts v and w alone, so a temporary left over by a step shows as a higher number.
  int before = in_use();
  // The steps run in order and build on each other: the second appends "gh" to the "abcwdef" left
  // by the first, and the fourth appends w to "one".
  struct Step {
    std::function<void()> cat;
    std::string expect;
  } steps[] = {
      {[&] { cat_assign(&v, {"abc", w, vec_copy("def")}, CatHeap::Far); }, "abcwdef"},
      {[&] { cat_assign(&v, {v, vec_copy("gh")}, CatHeap::Far); }, "abcwdefgh"},
      {[&] { cat_assign(&v, {vec_copy("one")}, CatHeap::Far); }, "one"},
      {[&] { cat_assign(&v, {v, StringVector{0}, w}, CatHeap::Far); }, "onew"},
      {[&] { cat_assign(&v, {StringVector{0}}, CatHeap::Far); }, ""},
  };
  for (const Step& s : steps) {
    s.cat();
    EXPECT_EQ(vec_view(v), s.expect);
    // The NUL matters most when a result gets shorter: "one" written over "abcwdefgh" needs it at
    // index 3 to cut off the old tail.
    EXPECT_EQ(vec_data(v)[s.expect.size()], '\0');
    EXPECT_EQ(v, h);
    EXPECT_EQ(vec_data(v), block);
    EXPECT_EQ(in_use(), before) << s.expect;
  }
  StringVector gone = vec_copy("gone");
  vec_free_temp(gone);
  cat_assign(&v, {w, gone}, CatHeap::Far);
  EXPECT_EQ(vec_view(v), "w");
  EXPECT_EQ(printed(), "\n CAT freetp2 vector argument zeroed");
  strfree({&v, &w});
  EXPECT_TRUE(all_sections_released());
}

// A result that outgrows the variable's block: a new block of the result's
// size replaces it under the same handle, temporaries among the sources are
// consumed, and the old block goes back to its heap.
TEST_F(Cat, AnAssignmentThatOutgrowsTheBlockTakesANewOneUnderTheSameHandle) {
  for (CatHeap heap : {CatHeap::Near, CatHeap::Far}) {
    StringVector v = 0, w = 0;
    cat_assign(&v, {"ab"}, heap);
    cat_assign(&w, {"0123456789"}, heap);
    StringVector h = v;
    int before = in_use();
    // The result is 10 + 6 + 10 = 26 characters, 27 bytes with the NUL. Since w appears twice and
    // is permanent, it has to be readable again after its first use.
    cat_assign(&v, {w, vec_copy("-temp-"), w}, heap);
    EXPECT_EQ(v, h);
    EXPECT_EQ(vec_view(v), "0123456789-temp-0123456789");
    EXPECT_EQ(vec_data(v)[26], '\0');
    EXPECT_GE(capacity(v), 27);
    // The upper bound shows that the new block is cut to the result, with no spare room beyond
    // rounding.
    EXPECT_LT(capacity(v), 32);
    EXPECT_EQ((vec_type(v) & kVecFarBit) != 0, heap_kind_of(vec_data(v)) != kHeapNear);
    EXPECT_EQ(in_use(), before);
    strfree({&v, &w});
  }
  EXPECT_TRUE(all_sections_released());
}

// The common CATs (a first value, an append, an assignment) are done at
// once; counting at trace level 2000 sends every CAT the whole way, which
// must give the same values in blocks of the same size and types, and
// consume the same temporaries.
TEST_F(Cat, TheQuickWaysGiveWhatTheWholeWayGives) {
  using Step = std::function<void(StringVector&, StringVector&)>;
  // Order matters, as each step starts from the value and block that the one before it left; those
  // that need an empty variable free it first.
  const std::pair<const char*, Step> steps[] = {
      {"a first value", [](StringVector& v, StringVector& w) { cat_assign(&v, {w}, CatHeap::Far); }},
      {"an append", [](StringVector& v, StringVector& w) { cat_assign(&v, {v, w}, CatHeap::Far); }},
      {"an append of a temporary", [](StringVector& v, StringVector&) { cat_assign(&v, {v, vec_copy("-t-")}, CatHeap::Far); }},
      {"the variable appended to itself", [](StringVector& v, StringVector&) { cat_assign(&v, {v, v}, CatHeap::Far); }},
      {"an append asking the other heap", [](StringVector& v, StringVector& w) { cat_assign(&v, {v, w}, CatHeap::Near); }},
      {"an append past the block", [](StringVector& v, StringVector& w) {
         for (int i = 0; i < 8; ++i) cat_assign(&v, {v, w}, CatHeap::Near);
       }},
      {"a first value with a reserve", [](StringVector& v, StringVector& w) {
         // Freed because a reserve counts only for an empty variable. The new block has room for
         // 10 + 200 bytes, and the twelve appends of the next step use 131 of them with the NUL.
         strfree({&v});
         cat_assign(&v, {w}, CatHeap::FarReserve, 200);
       }},
      {"appends into the reserve", [](StringVector& v, StringVector& w) {
         for (int i = 0; i < 12; ++i) cat_assign(&v, {v, w}, CatHeap::Far);
       }},
      {"a first value from a temporary", [](StringVector& v, StringVector&) {
         strfree({&v});
         cat_assign(&v, {vec_copy("a temporary")}, CatHeap::Near);
       }},
      {"a first value of nothing", [](StringVector& v, StringVector&) {
         strfree({&v});
         cat_assign(&v, {StringVector{0}}, CatHeap::Far);
       }},
  };
  // Performs the steps once at the given trace level and returns one line of text for each. The
  // level is raised after w is made and lowered before the strings are freed, so the two runs
  // differ just in how the steps are done.
  auto run = [&](int trace_level) {
    std::vector<std::string> seen;
    StringVector v = 0, w = 0;
    cat_assign(&w, {"0123456789"}, CatHeap::Far);
    rt_config().trace_level = trace_level;
    for (const auto& [what, step] : steps) {
      step(v, w);
      // Records value, block size, type and strings in use, but neither handles nor addresses,
      // which are not part of what must match.
      seen.push_back(std::string(what) + ": " + std::string(vec_view(v)) + " in " + std::to_string(capacity(v)) +
                     " bytes, type " + std::to_string(vec_type(v)) + ", " + std::to_string(in_use()) + " in use");
    }
    rt_config().trace_level = 0;
    strfree({&v, &w});
    return seen;
  };
  std::vector<std::string> quick = run(0), whole = run(2000);
  // Stops the test on a mismatch, since the loop below indexes both lists by the length of the
  // first.
  ASSERT_EQ(quick.size(), whole.size());
  for (size_t i = 0; i < quick.size(); ++i) EXPECT_EQ(quick[i], whole[i]);
  EXPECT_TRUE(all_sections_released());
}

TEST_F(Cat, SourcesMayBeAnyBytes) {
  const char bytes[] = {'a', '\0', '\xff', '\x7f'};
  StringVector v = 0;
  cat_assign(&v, {vec_borrow({bytes, 4}), vec_borrow({bytes, 4})});
  // The literal is split after \x7f because a hex escape takes as many hex digits as follow, and
  // the next "a" is one.
  EXPECT_EQ(vec_view(v), std::string_view("a\0\xff\x7f" "a\0\xff\x7f", 8));
  strfree({&v});
}

// An append copies short pieces in a few wide moves: each length from none
// to past the widest move lands whole, right after the characters, with its
// NUL, and no byte of the block after the NUL changes.
TEST_F(Cat, AnAppendOfEachLengthCopiesEveryByteAndNoMore) {
  std::string bytes;
  // Gives 48 different characters from 'A' upward. None is '#', so a misplaced byte differs both
  // from its neighbours and from the filler.
  for (int i = 0; i < 48; ++i) bytes += static_cast<char>('A' + i);
  for (uint32_t n = 0; n <= 40; ++n) {
    StringVector v = 0, part = 0;
    // The block has room for 2 + 120 bytes, while the longest result, 2 + 40 characters and a NUL,
    // needs 43, so each append stays in place.
    cat_assign(&v, {"<>"}, CatHeap::FarReserve, 120);
    cat_assign(&part, {vec_borrow(std::string_view(bytes).substr(0, n))}, CatHeap::Far);
    char* block = vec_data(v);
    uint16_t cap = capacity(v);
    std::memset(block + 3, '#', cap - 3u);  // past the NUL
    cat_assign(&v, {v, part}, CatHeap::Far);
    // Must end the test on failure: the checks below read through block, which would point at the
    // old memory if the string had moved.
    ASSERT_EQ(vec_data(v), block) << n;  // in place
    EXPECT_EQ(vec_view(v), "<>" + bytes.substr(0, n)) << n;
    EXPECT_EQ(block[2 + n], '\0') << n;
    // The filler must be intact from just after the new NUL. For n = 5 the NUL is at index 7 and
    // the filler starts at 8, so a wide move that wrote past its piece would show here.
    EXPECT_EQ(std::string(block + 3 + n, cap - 3 - n), std::string(cap - 3 - n, '#')) << n;
    strfree({&v, &part});
  }
  EXPECT_TRUE(all_sections_released());
}

}  // namespace
}  // namespace zq
