// Tagged item lists.
#include <gtest/gtest.h>

#include "runtime/core/bytes.h"
#include "runtime/strings/taglist.h"
#include "tests/support/strings_fixture.h"

namespace zq {
namespace {

using test::take;

class TagListTest : public test::StringsTest {};

// Builds the expected bytes of one item by hand: a 16-bit little-endian length, a 16-bit tag, then
// the data. The length counts its own 4 header bytes, so tag 0x0102 with "xy" gives 6, 0, 2, 1,
// 'x', 'y'. Data beyond 65531 bytes would overflow the length.
std::string item(uint16_t tag, std::string_view data) {
  std::string s;
  uint16_t len = static_cast<uint16_t>(data.size() + 4);
  le_append_u16(s, len);
  le_append_u16(s, tag);
  s.append(data);
  return s;
}

TEST_F(TagListTest, ItemLayout) {
  EXPECT_EQ(take(taglist_item(0x0102, vec_copy("xy"))), item(0x0102, "xy"));
  EXPECT_EQ(take(taglist_item(5, 0)), item(5, ""));
  // With no data the nonempty form returns an empty string, where taglist_item still returns the
  // bare 4-byte header.
  EXPECT_EQ(take(taglist_item_nonempty(5, 0)), "");
  EXPECT_EQ(take(taglist_item_nonempty(5, vec_copy("a"))), item(5, "a"));
}

TEST_F(TagListTest, GetFindsTheFirstItemOfATag) {
  StrVar list(vec_copy(item(1, "one") + item(2, "two") + item(1, "uno")));
  EXPECT_EQ(take(taglist_get(1, list.get())), "one");
  EXPECT_EQ(take(taglist_get(2, list.get())), "two");
  EXPECT_EQ(take(taglist_get(3, list.get())), "");
  EXPECT_EQ(take(taglist_get(1, 0)), "");
}

TEST_F(TagListTest, PutReplacesEveryItemOfTheTag) {
  StrVar list(vec_copy(item(1, "one") + item(2, "two") + item(1, "uno")));
  // Both items of tag 1 go and the new one is added at the end, not in the old place. The list is
  // a permanent vector, so it survives the call and serves the next lines unchanged.
  EXPECT_EQ(take(taglist_put(list.get(), taglist_item(1, vec_copy("new")))), item(2, "two") + item(1, "new"));
  EXPECT_EQ(take(taglist_put(list.get(), taglist_item(1, 0))), item(2, "two"));  // a 4-byte item only removes
  EXPECT_EQ(take(taglist_delete(2, list.get())), item(1, "one") + item(1, "uno"));
  // Three bytes cannot hold the 4-byte header, so the item is refused with error 92.
  EXPECT_EQ(error_of([&] { taglist_put(list.get(), vec_copy("abc")); }), 92);
}

TEST_F(TagListTest, SetCopiesOneTagAcross) {
  StrVar from(vec_copy(item(7, "seven") + item(8, "eight")));
  StrVar to(vec_copy(item(7, "old") + item(9, "nine")));
  EXPECT_EQ(take(taglist_set(8, from.get(), to.get())), item(7, "old") + item(9, "nine") + item(8, "eight"));
  EXPECT_EQ(take(taglist_set(6, from.get(), to.get())), item(7, "old") + item(9, "nine"));
  EXPECT_EQ(take(taglist_set(9, from.get(), to.get())), item(7, "old"));  // from has none: removed
}

TEST_F(TagListTest, ListsEndAtALengthOfZeroOrAShortItem) {
  // The four raw bytes are a header with length 0 and tag 2. Reading stops there, so the item "b"
  // behind it is not found.
  std::string zero_end = item(1, "a") + std::string("\0\0\x02\0", 4) + item(2, "b");
  StrVar list(vec_copy(zero_end));
  EXPECT_EQ(take(taglist_get(2, list.get())), "");
  EXPECT_EQ(take(taglist_get(1, list.get())), "a");
  // The length says 0x50, or 80 bytes, but six are left. The get ignores such an item, and a
  // delete of an absent tag returns the list without the damaged tail.
  StrVar damaged(vec_copy(item(1, "a") + std::string("\x50\0\x02\0zz", 6)));  // runs past the end
  EXPECT_EQ(take(taglist_get(2, damaged.get())), "");
  EXPECT_EQ(take(taglist_delete(9, damaged.get())), item(1, "a"));
}

TEST_F(TagListTest, TemporariesAreConsumed) {
  int before = test::in_use();
  vec_free_temp(taglist_set(1, taglist_item(1, vec_copy("x")), vec_copy(item(2, "y"))));
  EXPECT_EQ(test::in_use(), before);
}

}  // namespace
}  // namespace zq
