/*
 * Tests the string store from its bare slots up to assignment, freeing and diagnostics. alloc_t2
 * hands out handles from sections made on demand, and release_vector puts them on a small stack
 * from which they are reused first; vector_stack_flush empties that stack and lets unused sections
 * go. Literals and copies are temporaries that the routine receiving them uses up, while
 * cat_assign gives a variable a permanent vector that strfree releases. Many tests expect exact
 * handle numbers and exact printed text, so they depend on a store that is empty at the start.
 */
#include "runtime/strings/vstore.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tests/support/strings_fixture.h"

namespace zq {
namespace {

using namespace test;

class Store : public StringsTest {};

// ---- Handles, sections and the free-handle stack ----

TEST_F(Store, HandlesComeFromSectionsCreatedOnFirstUse) {
  EXPECT_EQ(strings_state().types[0], nullptr);
  StringVector a = alloc_t2();
  // Numbering starts at 1 because handle 0 is the empty string and owns no slot.
  EXPECT_EQ(a, 1);
  EXPECT_EQ(vec_type(a), kVecFresh);
  EXPECT_NE(strings_state().types[0], nullptr);
  EXPECT_EQ(strings_state().use[0], 1);
  EXPECT_EQ(highest_handle(), 1);
  EXPECT_EQ(vec_length(a), 0);
  EXPECT_STREQ(vec_data(a), "");
  release_vector(a);
  EXPECT_EQ(vec_type(a), kVecTypeFree);
  EXPECT_EQ(strings_state().use[0], 1);  // stacked handles still count
  EXPECT_EQ(alloc_t2(), a);              // reused first
  release_vector(a);
  EXPECT_TRUE(all_sections_released());
}

TEST_F(Store, TheThirtiethReleaseLowersTheSectionCount) {
  StringVector h[30];
  for (auto& v : h) v = alloc_t2();
  // These 29 releases fill the stack and leave the use count at 30, since stacked handles still
  // count. The next one finds no room and frees its slot in the section directly, giving 29. The
  // flush then takes off the other 29, and the empty section loses its arrays.
  for (int i = 0; i < 29; ++i) release_vector(h[i]);
  EXPECT_EQ(strings_state().stacked, kVecFreeStack);
  EXPECT_EQ(strings_state().use[0], 30);
  release_vector(h[29]);
  EXPECT_EQ(strings_state().stacked, kVecFreeStack);
  EXPECT_EQ(strings_state().use[0], 29);
  vector_stack_flush();
  EXPECT_EQ(strings_state().use[0], 0);
  EXPECT_EQ(strings_state().types[0], nullptr);
  EXPECT_EQ(strings_state().descs[0], nullptr);
  // A later allocation makes the section again and starts from its first slot.
  EXPECT_EQ(alloc_t2(), 1);
  EXPECT_NE(strings_state().types[0], nullptr);
}

TEST_F(Store, TheSecondSectionStartsAtHandle1025) {
  // This uses up handles 1 to 1024. The second section is made by the allocation that needs it,
  // not when the first becomes full.
  for (int i = 0; i < kVecSectionSlots; ++i) alloc_t2();
  EXPECT_EQ(strings_state().descs[1], nullptr);
  StringVector h = alloc_t2();
  EXPECT_EQ(h, 1025);
  EXPECT_EQ(strings_state().use[1], 1);
  // A slot freed in section 0 (stack empty, full stack bypassed) is found again.
  for (int i = 0; i < kVecFreeStack; ++i) release_vector(static_cast<StringVector>(100 + i));
  // The stack is full with handles 100 to 128, so 7 goes straight back to its section. After the
  // flush the search finds 7, the lowest free slot.
  release_vector(7);
  vector_stack_flush();
  EXPECT_EQ(alloc_t2(), 7);
}

TEST_F(Store, EveryHandleInUseIsAFatalError) {
  // Handles are 16 bits wide and 0 is taken, which leaves 65535. One more request raises error
  // 191.
  for (int i = 0; i < 65535; ++i) alloc_t2();
  EXPECT_EQ(highest_handle(), 65535);
  EXPECT_EQ(error_of([] { alloc_t2(); }), 191);
}

TEST_F(Store, DuplicateReleaseIsReportedAndNotStackedTwice) {
  StringVector a = alloc_t2();
  release_vector(a);
  // The second release is only reported. Stacking the handle twice would let two later allocations
  // return the same one, which the last two checks rule out.
  release_vector(a);
  EXPECT_EQ(printed(), "\nduplicate release of vector = 1");
  EXPECT_EQ(strings_state().stacked, 1);
  EXPECT_EQ(alloc_t2(), a);
  EXPECT_NE(alloc_t2(), a);
}

TEST_F(Store, HeapChecksCountStackReusesAndScannedBytes) {
  rt_config().heap_checks = true;
  StringVector a = alloc_t2();
  StringVector b = alloc_t2();
  // Each of the two allocations looked at one type byte. The later one takes its handle from the
  // stack without a search, so the count stays at 2.
  EXPECT_EQ(strings_state().bytes_scanned, 2u);
  release_vector(a);
  alloc_t2();
  EXPECT_EQ(strings_state().stack_retrieves, 1u);
  // The heap audit reads them through its hooks.
  ASSERT_NE(heaps_state().bytes_scanned, nullptr);
  EXPECT_EQ(heaps_state().bytes_scanned(), 2u);
  EXPECT_EQ(heaps_state().stack_retrieves(), 1u);
  (void)b;
}

// ---- Literals, views and owned temporaries ----

TEST_F(Store, LiteralsAreBorrowedTemporaries) {
  static const char text[] = "hello";
  StringVector h = vec_literal(text);
  EXPECT_EQ(vec_type(h), kVecFresh);
  // The pointer is the literal itself, not a copy, so the text must live as long as the handle.
  EXPECT_EQ(vec_data(h), text);
  EXPECT_EQ(vec_length(h), 5);
  EXPECT_EQ(vec_near_data(h), text);
  StringVector f = vec_literal_far(text);
  EXPECT_EQ(vec_type(f), kVecFresh | kVecFarBit);
  // Asking for a near pointer to a far vector is error 7, even though both kinds hold the same
  // address here.
  EXPECT_EQ(error_of([f] { vec_near_data(f); }), 7);
  // A null pointer is accepted and acts as the empty string.
  StringVector n = vec_literal(nullptr);
  EXPECT_EQ(vec_length(n), 0);
  EXPECT_STREQ(vec_data(n), "");
  for (StringVector v : {h, f, n}) vec_free_temp(v);
  EXPECT_EQ(in_use(), 0);
}

TEST_F(Store, HandleZeroIsTheEmptyString) {
  EXPECT_EQ(vec_length(0), 0);
  EXPECT_STREQ(vec_data(0), "");
  EXPECT_EQ(vec_type(0), 0);
  EXPECT_EQ(vec_free_temp(0), 0);
  EXPECT_EQ(vec_view(0), "");
}

TEST_F(Store, FreeTempReleasesOnlyTemporaries) {
  StringVector v = 0;
  cat_assign(&v, {"perm"});
  uint8_t t = vec_type(v);
  // For a permanent vector the call only returns its type, so callers can pass any source without
  // knowing its kind.
  EXPECT_EQ(vec_free_temp(v), t);
  EXPECT_EQ(vec_type(v), t);
  EXPECT_EQ(vec_view(v), "perm");

  StringVector c = vstr_chr('x');
  // The address is kept because the handle cannot be asked for it once released. The buffer
  // belongs to the store and outlives the vector.
  const char* buffer = vec_data(c);
  EXPECT_EQ(buffer[0], 'x');
  EXPECT_EQ(vec_free_temp(c), kVecFresh);
  EXPECT_EQ(buffer[0], 0);  // the one-character buffer is free again

  StringVector o = vec_copy("owned");
  EXPECT_TRUE(vec_type(o) & kVecOwnedBit);
  vec_free_temp(o);
  strfree({&v});
  EXPECT_TRUE(all_sections_released());
}

TEST_F(Store, SetTempOwnedHandsABlockToATemporary) {
  StringVector h = alloc_t2();
  // The block has to come from the heap, because after vec_set_temp_owned the store frees it
  // together with the slot.
  char* p = static_cast<char*>(heap_alloc(kHeapFar, 4));
  p[0] = 'a';
  *vec_descriptor(h) = VectorDescriptor{1, p};
  EXPECT_EQ(vec_set_temp_owned(h), h);
  EXPECT_EQ(vec_type(h), kVecTempNear);
  EXPECT_EQ(take(h), "a");  // frees the block with the slot
  EXPECT_EQ(in_use(), 0);
}

// ---- strfree and its relatives ----

TEST_F(Store, StrfreeReleasesEveryListedVariable) {
  StringVector a = 0, b = 0, none = 0;
  cat_assign(&a, {"one"});
  cat_assign(&b, {"two"});
  // A variable that holds 0 may stand in the list; it is passed over without a message.
  strfree({&a, &none, &b});
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 0);
  EXPECT_TRUE(printed().empty());
  EXPECT_TRUE(all_sections_released());
}

TEST_F(Store, StrfreeOfATemporaryIsReportedAndReleasesIt) {
  StringVector t = vec_copy("abc");
  // strfree is meant for permanent vectors. A temporary is reported with its type and content, but
  // is still released and its variable set to 0.
  strfree_far({&t});
  EXPECT_EQ(t, 0);
  EXPECT_EQ(printed(), "\nstrfree of type 2, content=abc");
  EXPECT_TRUE(all_sections_released());
}

TEST_F(Store, ReleaseListKeepsTheBlocks) {
  StringVector a = 0;
  cat_assign(&a, {"kept"});
  char* p = vec_data(a);
  // Only the slot is released here. The caller takes over the block and must free it, so its
  // address is fetched beforehand.
  vstr_release_list({&a});
  EXPECT_EQ(a, 0);
  EXPECT_EQ(std::string(p), "kept");
  free_(p);
  EXPECT_TRUE(all_sections_released());
}

TEST_F(Store, ArraysAreZeroFilledAndFreedWithTheirStrings) {
  StringVector* names = nullptr;
  // The size is the highest index, not a count: 3 gives elements 0 to 3, and the loop finds one
  // more zeroed element behind them. vstr_array_free takes the same highest index, so the string
  // in names[3] is freed too.
  dim_near(names, 3);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(names[i], 0);
  cat_assign(&names[0], {"a"});
  cat_assign(&names[3], {"d"});
  vstr_array_free(names, 3);
  EXPECT_EQ(names, nullptr);
  EXPECT_TRUE(all_sections_released());

  auto* far = static_cast<StringVector*>(dim_far_block(10 * sizeof(StringVector)));
  for (int i = 0; i < 10; ++i) EXPECT_EQ(far[i], 0);
  cat_assign(&far[9], {"z"});
  // Ten elements were allocated by size in bytes, but the free call takes the highest index, 9.
  vstr_array_free_far(far, 9);
  EXPECT_EQ(far, nullptr);
  EXPECT_TRUE(all_sections_released());

  uint16_t* numbers = nullptr;
  dim_near(numbers, 0);
  EXPECT_EQ(numbers[0] | numbers[1], 0);
  near_free(numbers);
  // A null pointer is accepted and nothing happens.
  near_free(nullptr);
}

// ---- Diagnostics ----

TEST_F(Store, VectorDumpListsTheHandlesInUse) {
  StringVector v = 0;
  cat_assign(&v, {"abc"}, CatHeap::Far);
  // The dump prints a short content, such as "abc", but leaves out this one of 30 characters, so
  // the second line ends after the address.
  std::string long_text(30, 'x');
  StringVector w = 0;
  cat_assign(&w, {long_text.c_str()}, CatHeap::Far);
  vector_dump(0);
  std::regex line(
      "\nsection=0,index=1,type= (far|near) perm ptr, len=3,address=0x[0-9a-f]+,abc"
      "\nsection=0,index=2,type= (far|near) perm ptr, len=30,address=0x[0-9a-f]+");
  EXPECT_TRUE(std::regex_match(printed(), line)) << printed();
  printed().clear();
  // While 0 lists both kinds, -1 leaves out far vectors and -2 near ones. The kind is read from
  // the handle because either may have been given.
  vector_dump((vec_type(v) & kVecFarBit) ? -1 : -2);  // the other kind only
  EXPECT_EQ(printed(), "");
  strfree({&v, &w});
}

TEST_F(Store, LeakReportListsAndReleasesEverySection) {
  StringVector v = 0;
  cat_assign(&v, {"left over"}, CatHeap::Far);
  // The report releases slots and sections but not the text blocks, so the address is kept to free
  // the block at the end.
  char* block = vec_data(v);
  StringVector stacked = alloc_t2();
  // A handle waiting on the free stack is not a leak, and the pattern allows no second line for
  // it.
  release_vector(stacked);
  vector_leak_report();
  std::regex line("\nsection = 0, index = 1, type= (far|near) perm ptr, len=9,address=0x[0-9a-f]+,content=left over");
  EXPECT_TRUE(std::regex_match(printed(), line)) << printed();
  EXPECT_TRUE(all_sections_released());
  free_(block);
}

TEST_F(Store, WatchedHandleIsTracedOnEveryChange) {
  // The watch follows the number, not the variable. Handle 1 serves first the literal and then,
  // once that is consumed, the variable, so both show up in the trace.
  rt_config().watch_vector = 1;
  StringVector v = 0;
  cat_assign(&v, {"ab"});
  release_vector(alloc_t2());  // handle 2: not watched
  strfree({&v});
  EXPECT_EQ(printed(),
            "alloc_t2 vector 1, stackv=0\n"    // the literal's slot
            "Release of vector 1,index=0\n"    // the literal, consumed
            "alloc_t2 vector 1, stackv=0\n"    // the variable's slot
            "cat assignment to vector 1,len=2,data=ab\n"
            "Release of vector 1,index=0\n");
}

TEST_F(Store, WatchedVariableIsTracedOnAssignment) {
  StringVector v = 0, other = 0;
  // Here the address of the variable is watched, so assigning to another one prints nothing,
  // whichever handle it gets.
  rt_config().watch_variable = &v;
  cat_assign(&other, {"x"});
  EXPECT_EQ(printed(), "");
  cat_assign(&v, {"x"});
  // Only the start of the line is compared; rfind with position 0 is a prefix test.
  EXPECT_EQ(printed().rfind("\nCAT Modifying ", 0), 0u);
  strfree({&v, &other});
}

TEST_F(Store, CountersRunAtTraceLevel2000Only) {
  StringVector v = 0;
  cat_assign(&v, {"abc"}, CatHeap::Far);
  EXPECT_EQ(vec_counters().cats, 0u);
  // The first assignment ran before this level was set and is not counted. "x" then fits the block
  // of "abc" and is the one fast assignment. The 40 characters need a new block, which makes one
  // malloc and one free of the old block; strfree adds the second free.
  rt_config().trace_level = 2000;
  cat_assign(&v, {"x"}, CatHeap::Far);                           // fits: in place
  cat_assign(&v, {std::string(40, 'y').c_str()}, CatHeap::Far);  // a new block
  strfree({&v});
  const VecCounters& c = vec_counters();
  EXPECT_EQ(c.cats, 2u);
  EXPECT_EQ(c.fastcats, 1u);
  EXPECT_EQ(c.mallocs, 1u);
  EXPECT_EQ(c.frees, 2u);
}

}  // namespace
}  // namespace zq
