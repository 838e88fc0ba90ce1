// StrVar: the string variable that owns its permanent vector.
#include <gtest/gtest.h>

#include <type_traits>
#include <utility>
#include <vector>

#include "tests/support/strings_fixture.h"

namespace zq {
namespace {

using namespace test;

class StrVarTest : public StringsTest {};

// Only a value typed as a handle becomes one without being asked: a count or
// a character passed where a string goes does not compile, nor does a
// variable read as a number.
static_assert(std::is_convertible_v<StringVector, CatSource>);
static_assert(!std::is_convertible_v<int, CatSource>);
static_assert(!std::is_convertible_v<char, CatSource>);
static_assert(!std::is_convertible_v<StringVector, StrVar>);
static_assert(std::is_constructible_v<StrVar, StringVector>);
static_assert(!std::is_convertible_v<StrVar, StringVector>);
static_assert(!std::is_convertible_v<StrVar, int>);

TEST_F(StrVarTest, StartsEmptyAndOwnsWhatItIsGiven) {
  {
    StrVar empty;
    EXPECT_EQ(empty.get(), 0);
    EXPECT_TRUE(empty.empty());
    StrVar a("text");
    EXPECT_EQ(a.view(), "text");
    EXPECT_EQ(a.length(), 4);
    EXPECT_FALSE(vec_type(a.get()) & kVecTempBit);
    StrVar b(vstr_mid(a.get(), 2, 2));  // a temporary is consumed
    EXPECT_EQ(b.view(), "ex");
    EXPECT_EQ(in_use(), 2);
  }
  EXPECT_TRUE(all_sections_released());
}

TEST_F(StrVarTest, CopiesAreIndependent) {
  {
    StrVar a("one");
    StrVar b(a);
    EXPECT_NE(a.get(), b.get());
    b += "!";
    EXPECT_EQ(a.view(), "one");
    EXPECT_EQ(b.view(), "one!");
    StrVar c;
    c = a;
    a = "changed";
    EXPECT_EQ(c.view(), "one");
    c = c;  // self-assignment keeps the value
    EXPECT_EQ(c.view(), "one");
  }
  EXPECT_TRUE(all_sections_released());
}

TEST_F(StrVarTest, MovesHandTheVectorOver) {
  {
    StrVar a("moved");
    StringVector h = a.get();
    StrVar b(std::move(a));
    EXPECT_EQ(a.get(), 0);
    EXPECT_EQ(b.get(), h);
    StrVar c("old");
    c = std::move(b);
    EXPECT_EQ(c.get(), h);
    EXPECT_EQ(c.view(), "moved");
    EXPECT_EQ(in_use(), 1);  // "old" was released
    StrVar& same = c;
    c = std::move(same);
    EXPECT_EQ(c.view(), "moved");
    std::vector<StrVar> many;
    for (int i = 0; i < 50; ++i) many.emplace_back("x");  // regrowth moves them
    EXPECT_EQ(in_use(), 51);
  }
  EXPECT_TRUE(all_sections_released());
}

TEST_F(StrVarTest, AssignsAndAppendsFromItselfAndItsViews) {
  {
    StrVar a("abcdef");
    a = a.get();
    EXPECT_EQ(a.view(), "abcdef");
    a += a;
    EXPECT_EQ(a.view(), "abcdefabcdef");
    a = vstr_mid(a.get(), 4, 6);
    EXPECT_EQ(a.view(), "defabc");
    a += vstr_left(a.get(), 2);
    EXPECT_EQ(a.view(), "defabcde");
    a = vstr_upper(a.get());
    EXPECT_EQ(a.view(), "DEFABCDE");
    EXPECT_EQ(in_use(), 1);
  }
  EXPECT_TRUE(all_sections_released());
}

TEST_F(StrVarTest, ClearAndAddressWorkWithTheStoreRoutines) {
  StrVar a("x");
  a.clear();
  EXPECT_EQ(a.get(), 0);
  a.clear();
  cat_assign(a.addr(), {"via cat"}, CatHeap::FarReserve, 40);
  EXPECT_EQ(a.view(), "via cat");
  strfree({a.addr()});
  EXPECT_EQ(a.get(), 0);
  a = "";
  EXPECT_TRUE(a.empty());
  a.clear();
  EXPECT_TRUE(all_sections_released());
}

}  // namespace
}  // namespace zq
