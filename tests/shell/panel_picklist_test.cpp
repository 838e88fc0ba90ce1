// The pick list: search, paging, marks, insert and delete, clicks, an
// empty list and a list of 10,000 items.
#include <algorithm>
#include <string>
#include <vector>

#include "panel_screens.h"
#include "shell/input/keys.h"
#include "shell/panels/form_hooks.h"
#include "shell/panels/panel_state.h"
#include "shell/panels/picklist.h"

namespace zq {
namespace {

class PickListTest : public KindScreen {
 protected:
  // A window of 12 list rows (6 more for the frame lines) and 50 columns.
  void SetUp() override {
    KindScreen::SetUp();
    window_open(2, 10, 19, 59, kWinSingle, 0, vec_copy("Pick"));
  }
  static std::vector<std::string> numbered(int n) {
    std::vector<std::string> v;
    for (int i = 1; i <= n; ++i) v.push_back("Item " + std::to_string(i));
    return v;
  }
  int pick(const std::vector<std::string>& items, int flags = 0, int columns = 1, int start = 1,
           std::vector<int16_t>* marks = nullptr) {
    PickList l;
    l.count = static_cast<int>(items.size()) + 1;
    l.start = start;
    l.flags = flags;
    l.strings = &items;
    l.marks = marks;
    l.columns = columns;
    return list_search(l);
  }
};

const std::vector<std::string> kFruit = {"Apple", "Banana", "Blueberry", "Cherry"};

struct SearchCase {
  const char* typed;
  int chosen;
};

TEST_F(PickListTest, TypingSearchesFromTheStartOfTheItems) {
  const SearchCase cases[] = {
      {"b", 2},     // Banana
      {"bl", 3},    // Blueberry
      {"bb", 3},    // b again steps to the next item that begins with b
      {"bbb", 2},   // and round to the first
      {"B", 2},     // case does not matter
      {"x", 1},     // nothing matches: the cursor stays
      {"blx", 3},   // the x is refused, bl stays
      {"c", 4},
  };
  for (const SearchCase& c : cases) {
    type(c.typed);
    keys({kKeyEnter});
    EXPECT_EQ(pick(kFruit), c.chosen) << c.typed;
  }
}

TEST_F(PickListTest, BackspaceShortensTheSearchAndClearKeyEmptiesIt) {
  type("bl");
  keys({kKeyBs, kKeyEnter});  // "b": the first item from 1 that begins with b
  EXPECT_EQ(pick(kFruit), 2);
  type("bl");
  logical_keys({kKeyDeleteToEnd});  // the search text is empty: down moves by one again
  keys({kKeyDown, kKeyEnter});
  EXPECT_EQ(pick(kFruit), 4);
}

TEST_F(PickListTest, CancelReturnsZeroAcceptTheCursorItem) {
  keys({kKeyDown, kKeyDown, kKeyEsc});
  EXPECT_EQ(pick(kFruit), 0);
  keys({kKeyDown, kKeyDown, kKeyF10});
  EXPECT_EQ(pick(kFruit), 3);
  logical_keys({kKeyLast});
  keys({kKeyEnter});
  EXPECT_EQ(pick(kFruit), 4);
  logical_keys({kKeyLast, kKeyFirst});
  keys({kKeyEnter});
  EXPECT_EQ(pick(kFruit), 1);
}

TEST_F(PickListTest, CursorRightMovesAColumnUnlessSearching) {
  std::vector<std::string> items = numbered(99);  // 3 columns of 12 rows: 36 a page
  keys({kKeyRight, kKeyEnter});
  EXPECT_EQ(pick(items, 0, 3), 13);
  type("Item 2");
  keys({kKeyRight, kKeyEnter});  // the next item that begins with "Item 2" after Item 2
  EXPECT_EQ(pick(items, 0, 3), 20);
  keys({kKeyPgDn, kKeyEnter});
  EXPECT_EQ(pick(items, 0, 3), 37);
  keys({kKeyPgDn, kKeyPgDn, kKeyPgDn, kKeyEnter});  // clamped to the last item
  EXPECT_EQ(pick(items, 0, 3), 99);
}

TEST_F(PickListTest, TheLastPageEndsAtTheLastItem) {
  std::vector<std::string> items = numbered(99);
    keys({kSnap, kKeyPgDn, kKeyPgDn, kKeyPgDn, kSnap, kKeyEnter});
  EXPECT_EQ(pick(items, kPickSearchLine, 3), 99);
  expect_screens("picklist_pages");
}

TEST_F(PickListTest, InsertMarksAndMovesOnWithMarkFlags) {
  std::vector<std::string> items = numbered(10);
  std::vector<int16_t> marks(11, 0);
  keys({kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyIns, kKeyEnter});  // insert on 5, Enter on 6
  EXPECT_EQ(pick(items, kPickMarks | kPickMarkMoves, 1, 1, &marks), 6);
  EXPECT_EQ(marks[5], 1);
  EXPECT_EQ(marks[6], 1);  // Enter marks the item it chooses
  keys({kKeyUp, kKeyDel, kKeyEsc});  // delete on 5 takes its mark off and moves on
  pick(items, kPickMarks | kPickMarkMoves, 1, 6, &marks);
  EXPECT_EQ(marks[5], 0);
}

TEST_F(PickListTest, OneMarkFollowsTheCursor) {
  std::vector<std::string> items = numbered(5);
  std::vector<int16_t> marks(6, 0);
  keys({kKeyDown, kKeyDown, kKeyEnter});
  EXPECT_EQ(pick(items, kPickOneMark, 1, 1, &marks), 3);
  EXPECT_EQ(marks, (std::vector<int16_t>{0, 0, 0, 1, 0, 0}));
}

TEST_F(PickListTest, InsertAndDeleteEndTheListWithTheirFlags) {
  PickList l;
  l.count = static_cast<int>(kFruit.size()) + 1;
  l.strings = &kFruit;
  l.flags = kPickInsert | kPickDelete;
  keys({kKeyDown, kKeyIns});
  EXPECT_EQ(list_search(l), 5);
  EXPECT_EQ(l.inserted, 2);
  keys({kKeyDown, kKeyDown, kKeyDel});
  EXPECT_EQ(list_search(l), -3);
  keys({kKeyIns, kKeyDel, kKeyEnter});  // without the flags both keys do nothing
  l.flags = 0;
  EXPECT_EQ(list_search(l), 1);
}

TEST_F(PickListTest, AnEmptyListEndsAtOnce) {
  std::vector<std::string> none;
  keys({kKeyDown, kKeyEnter});
  EXPECT_EQ(pick(none), 0);
  keys({kKeyIns});
  EXPECT_EQ(pick(none, kPickInsert), 1);
  keys({kKeyDel});
  EXPECT_EQ(pick(none, kPickDelete), 0);
}

TEST_F(PickListTest, ClicksChooseCellsAndTheScrollBarSteps) {
  std::vector<std::string> items = numbered(30);
  // The window's inner area starts at row 2, column 10: the first item row
  // is 4 below it, the first cell's line at column 5, its item after it.
  click(2 + 4 + 2, 10 + 7);  // the third row: item 3
  keys({kKeyEnter});
  EXPECT_EQ(pick(items), 3);
  // One column of 12 rows: 41 cells wide, the bar 2 columns after the last line.
  int bar = 10 + 5 + 42 + 1;
  click(2 + 4 + 11, bar);    // the bar's last row: one down
  keys({kKeyEnter});
  EXPECT_EQ(pick(items), 2);
  click(2 + 4 + 4, 10 + 7);  // a click on a cell with marks toggles the mark
  std::vector<int16_t> marks(31, 0);
  keys({kKeyEnter});
  EXPECT_EQ(pick(items, kPickMarks, 1, 1, &marks), 5);
  EXPECT_EQ(marks[5], 1);
}

TEST_F(PickListTest, TenThousandItemsAreSearched) {
  std::vector<std::string> items = numbered(10000);
    type("Item 9999");
  keys({kSnap});
  type("x");  // no item begins with Item 9999x: refused, the cursor stays
  keys({kSnap, kKeyEnter});
  EXPECT_EQ(pick(items, kPickSearchLine | kPickFullText, 2), 9999);
  EXPECT_EQ(backend.tones, 2);  // the refused x sounded the alarm
  expect_screens("picklist_10000");
}

TEST_F(PickListTest, SearchColumnsAreSeparatedBy255) {
  std::vector<std::string> items = {"A\xFF" "zebra", "B\xFF" "apple", "C\xFF" "mango"};
  keys({kKeyTab});  // search the second column
  type("m");
  keys({kKeyEnter});
  EXPECT_EQ(pick(items), 3);
}

TEST_F(PickListTest, ItemModes) {
  std::vector<std::string> strings = {"zero", "one", "two", "three"};
  std::vector<int16_t> marks = {2, 0, 1, 3};
  PickList l;
  l.count = 4;
  l.strings = &strings;
  l.marks = &marks;
  l.mode = kPickStrings;
  EXPECT_EQ(list_item(l, 1), "zero");
  l.mode = kPickIndexed;
  EXPECT_EQ(list_item(l, 1), "two");
  l.mode = kPickMarked;
  EXPECT_EQ(list_item(l, 2), "two");
  l.mode = kPickDirective;
  l.text = "P|=;Title;Red|R1;Green|R2";
  EXPECT_EQ(list_item(l, 2), "Green");
  l.mode = 4;
  l.text = "AAAABBBBCC";
  EXPECT_EQ(list_item(l, 2), "BBBB");
  EXPECT_EQ(list_item(l, 3), "CC");
  EXPECT_EQ(list_item(l, 9), "");
}

}  // namespace
}  // namespace zq

namespace zq {
namespace {

// In form mode: the items with a comment show the check mark, and the
// comment key edits the cursor item's comment (the list is drawn again).
std::vector<int> g_commented;
bool item_comment(int, int item) { return std::find(g_commented.begin(), g_commented.end(), item) != g_commented.end(); }
void comment_edit(int, int item) { g_commented.push_back(item); }

TEST_F(PickListTest, FormModeMarksTheItemsWithAComment) {
  panels_state().frame.form_mode = true;
  form_hooks().item_comment = item_comment;
  form_hooks().comment_edit = comment_edit;
  g_commented = {2};
  keys({kSnap, kKeyDown, kKeyDown});
  logical_keys({kKeyComment});
  keys({kSnap, kKeyEnter});
  EXPECT_EQ(pick(kFruit), 3);
  EXPECT_EQ(g_commented, (std::vector<int>{2, 3}));
  expect_screens("picklist_comments");
  form_hooks().item_comment = nullptr;
  form_hooks().comment_edit = nullptr;
  panels_state().frame.form_mode = false;
}

}  // namespace
}  // namespace zq
