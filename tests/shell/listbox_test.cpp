// List boxes on the headless screen: paging, type-ahead, marking, clicks
// and the caller's callbacks.
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "panel_fixture.h"
#include "shell/input/listbox.h"

namespace zq {
namespace {

// Item texts the list reads (permanent vectors; the list copies nothing).
struct Items {
  // vars owns the texts and handles only refers to them, and the list is given a pointer into
  // handles, so an Items object must outlive every use of the list started on it.
  std::vector<StrVar> vars;
  std::vector<StringVector> handles;
  explicit Items(const std::vector<std::string>& texts) {
    vars.reserve(texts.size());
    for (const std::string& t : texts) vars.emplace_back(vec_copy(t));
    // Handles are collected in a second pass, once vars has stopped growing.
    for (const StrVar& v : vars) handles.push_back(v.get());
  }
};

// format must take exactly one int. A text longer than 31 characters would be cut by snprintf;
// "Respondent 09999" takes 16.
std::vector<std::string> numbered(int n, const char* format = "Item %02d") {
  std::vector<std::string> out;
  char buf[32];
  for (int i = 0; i < n; ++i) {
    std::snprintf(buf, sizeof buf, format, i);
    out.push_back(buf);
  }
  return out;
}

class List : public PanelScreen {
 protected:
  void SetUp() override {
    PanelScreen::SetUp();
    // Columns 10 to 49 leave 40 columns for the list. With three list columns each cell is 12 wide
    // plus one for the separator, so cells start at offsets 0, 13 and 26.
    window_open(2, 10, 10, 49, kWinSingle, 0, 0);
  }
  void start(ListWindow& l, const Items& items, int columns = 3, int rows = 4) {
    l.items = items.handles.data();
    l.count = static_cast<int>(items.handles.size());
    // With the default 3 columns and 4 rows a page holds 12 items, the number the paging tests
    // count on.
    list_window_init(l, 0, 0, -rows, 0, columns);
    list_window_keys(0, l);
  }
  // The items shown, in order (blank cells left out).
  static std::vector<std::string> shown(const ListWindow& l) {
    std::vector<std::string> out;
    const WindowRec& w = windows_state().win[l.window];
    for (int r = l.first_row; r <= l.last_row; ++r)
      for (int c = 0; c < l.columns; ++c) {
        // Rows and columns of the list are relative to its window, so the window's top and left
        // are added to find the cell on the screen.
        std::string cell = screen_row_bytes(w.top + r, false)
                               .substr(static_cast<size_t>(w.left + l.first_col + c * (l.item_width + 1)),
                                       static_cast<size_t>(l.item_width));
        while (!cell.empty() && cell.back() == ' ') cell.pop_back();
        // An item with an empty text would be left out too, so the tests give every item a visible
        // text.
        if (!cell.empty()) out.push_back(cell);
      }
    return out;
  }
};

TEST_F(List, PageDownShowsTheNextPageThenTheLastFullPage) {
  Items items(numbered(25));
  ListWindow l;
  start(l, items);
  EXPECT_EQ(l.item_width, 12);
  list_window_keys(kKeyPgDn, l);
  // The second page starts at 12. Another full step would start at 24 and show one item, so top
  // stops at 25 - 12 = 13 while current still moves by 12, to 24.
  EXPECT_EQ(l.top, 12);
  EXPECT_EQ(l.current, 12);
  EXPECT_EQ(shown(l).front(), "Item 12");
  EXPECT_EQ(shown(l).back(), "Item 23");
  list_window_keys(kKeyPgDn, l);
  EXPECT_EQ(l.top, 13);
  EXPECT_EQ(l.current, 24);
  EXPECT_EQ(shown(l).front(), "Item 13");
  EXPECT_EQ(shown(l).back(), "Item 24");
  list_window_free(l);
}

TEST_F(List, MovesStopAtTheEnds) {
  Items items(numbered(5));
  ListWindow l;
  start(l, items);
  list_window_keys(kKeyLeft, l);
  EXPECT_EQ(l.current, 0);
  list_window_keys(521, l);
  list_window_keys(kKeyRight, l);
  EXPECT_EQ(l.current, 4);
  list_window_keys(kKeyUp, l);
  // Up goes back one row, which is three items: 4 - 3 = 1.
  EXPECT_EQ(l.current, 1);
  // The current item in the current colour, the others in the normal one.
  const WindowRec& w = windows_state().win[l.window];
  EXPECT_EQ(vid_attr(w.top, w.left + 13), window_pair_attr(2));
  EXPECT_EQ(vid_attr(w.top, w.left), window_pair_attr(0));
}

TEST_F(List, TypeAheadNarrowsAndBackspaceWidens) {
  Items items({"apple", "banana", "grape", "cabbage", "abbot", "Lab"});
  ListWindow l;
  start(l, items, 1, 6);
  list_window_keys('a', l);
  // All six texts hold an "a", so the first letter hides nothing. Matching ignores case and looks
  // anywhere in the text, which is why "Lab" stays for "ab".
  EXPECT_EQ(shown(l), (std::vector<std::string>{"apple", "banana", "grape", "cabbage", "abbot", "Lab"}));
  list_window_keys('b', l);
  EXPECT_EQ(shown(l), (std::vector<std::string>{"cabbage", "abbot", "Lab"}));
  // current is the index in the whole list, not among the matches: "cabbage" is item 3 although it
  // is shown first.
  EXPECT_EQ(l.current, 3);
  list_window_keys(kKeyBs, l);
  // filtered counts the matches while a filter is on. Here "a" is still typed and matches all 6; 0
  // after the next backspace means no filter, not no matches.
  EXPECT_EQ(l.filtered, 6);
  list_window_keys(kKeyBs, l);
  EXPECT_EQ(l.filtered, 0);
  EXPECT_EQ(shown(l).size(), 6u);
  // Nothing holds "z": the alarm, and with one character the filter goes.
  int tones = backend.tones;
  list_window_keys('z', l);
  EXPECT_EQ(backend.tones, tones + 2);
  EXPECT_EQ(l.filtered, 0);
  list_window_free(l);
}

TEST_F(List, SearchLimitOneKeepsPrefixesOnly) {
  Items items({"Bread", "crumb", "bun", "Abba"});
  ListWindow l;
  l.search_limit = 1;
  start(l, items, 1, 4);
  list_window_keys('b', l);
  // "crumb" and "Abba" hold a b only further in, so they go; "Bread" shows that case is still
  // ignored.
  EXPECT_EQ(shown(l), (std::vector<std::string>{"Bread", "bun"}));
  list_window_free(l);
}

TEST_F(List, TenThousandItemsSearchAndScroll) {
  Items items(numbered(10000, "Respondent %05d"));
  ListWindow l;
  start(l, items, 2, 5);
  for (char c : std::string("9999")) list_window_keys(c, l);
  EXPECT_EQ(l.filtered, 1);
  EXPECT_EQ(l.current, 9999);
  list_window_keys(kKeyBs, l);
  // Ten numbers end in 999 and ten have it just before the last digit; 09999 is in both groups, so
  // 10 + 10 - 1 = 19.
  EXPECT_EQ(l.filtered, 19);  // the numbers that hold 999
  list_window_keys(kKeyBs, l);
  list_window_keys(kKeyBs, l);
  list_window_keys(kKeyBs, l);
  list_window_keys(521, l);
  EXPECT_EQ(l.current, 9999);
  // Two columns of five rows make a page of 10, so the last full page starts at 9990.
  EXPECT_EQ(l.top, 10000 - 10);
  list_window_free(l);
}

std::set<int> g_marked;
// Operation 1 marks and 2 unmarks; any other value changes nothing. The answer is the state after
// the operation, so one callback serves both changing and asking.
int mark(int item, int op, const void*) {
  if (op == 1) g_marked.insert(item);
  if (op == 2) g_marked.erase(item);
  return g_marked.count(item) ? 1 : 0;
}

TEST_F(List, MarkingThroughTheCallerAndByClicks) {
  // The marks live outside the list, so those of an earlier run must be cleared first.
  g_marked.clear();
  Items items(numbered(6));
  ListWindow l;
  l.mark = mark;
  start(l, items);
  list_window_keys(338, l);  // Ins marks
  list_window_keys(kKeyRight, l);
  EXPECT_EQ(g_marked, (std::set<int>{0}));
  const WindowRec& w = windows_state().win[l.window];
  // Item 0 is marked but no longer current, which gives it colour pair 1. An item both marked and
  // current, as item 4 below, has pair 2 with bit 0x08 added.
  EXPECT_EQ(vid_attr(w.top, w.left), window_pair_attr(1));
  // Offset 14 lies in the second cell (13 to 24) of the second row: 1 * 3 + 1 = 4.
  click(w.top + 1, w.left + 14);  // item 4
  keys({'q'});
  // get_key_list only reports the click; passing kKeyMouse on to list_window_keys makes the item
  // current and marks it.
  EXPECT_EQ(get_key_list(0, l), kKeyMouse);
  list_window_keys(kKeyMouse, l);
  EXPECT_EQ(l.current, 4);
  EXPECT_EQ(g_marked, (std::set<int>{0, 4}));
  EXPECT_EQ(vid_attr(w.top + 1, w.left + 14), static_cast<uint8_t>(window_pair_attr(2) | 0x08));
  list_window_keys(kKeyDel, l);
  EXPECT_EQ(g_marked, (std::set<int>{0}));
  list_window_free(l);
}

int g_seen = 0;
int redraw_answer(int key, int current, const void*) {
  // Key and current item are packed into one number, here 315001; this stays readable while
  // current is below 1000.
  g_seen = key * 1000 + current;
  return 610;
}

TEST_F(List, AKeyCallbackCanAskForARedraw) {
  Items items(numbered(6));
  ListWindow l;
  l.key = redraw_answer;
  start(l, items);
  list_window_keys(kKeyRight, l);
  // The callback's answer comes back as the result of list_window_keys. Without a callback the
  // same key gives 0, as the second list shows.
  EXPECT_EQ(list_window_keys(315, l), 610);
  EXPECT_EQ(g_seen, 315 * 1000 + 1);
  EXPECT_EQ(l.current, 1);
  ListWindow none;
  start(none, items);
  EXPECT_EQ(list_window_keys(315, none), 0);
}

TEST_F(List, ClicksAroundTheGridPageAndChoose) {
  Items items(numbered(40));
  ListWindow l;
  start(l, items);
  const WindowRec& w = windows_state().win[l.window];
  click(w.top + l.last_row + 1, w.left + 3);  // just below the grid
  click(w.top, w.left + 3, kDrvRightPress);
  keys({'q'});
  EXPECT_EQ(get_key_list(0, l), 337);
  EXPECT_EQ(get_key_list(0, l), kKeyCancel);
  EXPECT_EQ(get_key_list(0, l), 'q');
  clock_step() = 1;
  click(w.top, w.left + 3);
  click(w.top, w.left + 3);
  keys({'q'});
  // Two clicks on the same cell are answered by a single call with 13, not by kKeyMouse twice.
  EXPECT_EQ(get_key_list(0, l), 13);
}

TEST_F(List, FramedListWithScrollBarGolden) {
  Items items(numbered(8));
  ListWindow l;
  l.items = items.handles.data();
  l.count = 8;
  list_window_setup(l, 1, 1, -3, 1, 2, 1);
  list_window_keys(0, l);
  // Down moves by a row of two items, from 0 to 2. The bar is three rows high with an arrow at
  // each end, so the block has only the middle row to stand on.
  list_window_keys(kKeyDown, l);
  EXPECT_EQ(rows(1, 7), R"(         ┌────────────────────────────────────────┐
         │╔══════════════════════════════════════╗│
         │║Item 00           │Item 01            ↑│
         │║Item 02           │Item 03            █│
         │║Item 04           │Item 05            ↓│
         │╚══════════════════════════════════════╝│
         │                                        │
)");
  EXPECT_EQ(l.current, 2);
}

// The scroll bar marks where the current item stands: the first track row
// for the first item, the last for the last, in proportion between.
TEST_F(List, TheScrollBarMarksTheCurrentItem) {
  Items items(numbered(25));
  ListWindow l;
  l.items = items.handles.data();
  l.count = 25;
  list_window_init(l, 0, 0, -8, 1, 1);
  list_window_keys(0, l);
  const WindowRec& w = windows_state().win[l.window];
  // All rows holding the block are returned, so a missing block or an old one left on the screen
  // fails the comparison as well.
  auto mark_rows = [&] {
    std::vector<int> rows;
    for (int r = l.first_row; r <= l.last_row; ++r)
      if (vid_char(w.top + r, w.left + l.first_col + l.item_width + 1) == 0xDB) rows.push_back(r - l.first_row);
    return rows;
  };
  // The cases run in order on one list, each from where the last one left it: kKeyPgUp goes from
  // 24 back a page of 8 to 16. The track is rows 1 to 6, between the arrows; 16 of 24 is two
  // thirds of its five steps, about 3.3, hence row 4.
  struct Case {
    int key, current, row;
  } cases[] = {{0, 0, 1}, {kKeyDown, 1, 1}, {kKeyLast, 24, 6}, {kKeyPgUp, 16, 4}, {kKeyFirst, 0, 1}};
  for (const Case& c : cases) {
    list_window_keys(c.key, l);
    EXPECT_EQ(l.current, c.current) << c.key;
    EXPECT_EQ(mark_rows(), std::vector<int>{c.row}) << c.key;
  }
}

}  // namespace
}  // namespace zq
