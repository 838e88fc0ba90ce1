// Pop-up lists "P" and "p": where their window stands (the placement rules
// at the screen's edges), the value in, keys, the value out, and how they
// look.
#include <string>
#include <vector>

#include "panel_screens.h"
#include "shell/input/keys.h"
#include "shell/panels/popup_place.h"

namespace zq {
namespace {

struct PlaceCase {
  const char* what;
  PopupRequest q;
  PopupGeometry want;
};

TEST(PopupPlace, PlacementRules) {
  auto req = [](int choices, int row, int col, int width, int cw, int columns) {
    PopupRequest q;
    q.choices = choices, q.field_row = row, q.field_col = col, q.field_width = width;
    q.column_width = cw, q.columns = columns;
    return q;
  };
  PopupRequest status = req(12, 9, 10, 8, 9, 1);
  status.status_rows = 1;
  PopupRequest no_room = req(14, 5, 10, 8, 9, 1);
  no_room.top = 16;
  PopupRequest fixed = req(5, 20, 10, 8, 9, 1);
  fixed.fixed = true;
  PopupRequest given = req(5, 3, 10, 8, 9, 1);
  given.top = 6, given.left = 30;
  const PlaceCase cases[] = {
      // below the field, right of it
      {"beside", req(5, 3, 10, 8, 9, 1), {5, 19, 5, 1, 10, 10}},
      // 30 choices in 3 columns of 16: ten rows, 48 wide
      {"columns", req(30, 1, 2, 8, 15, 3), {3, 11, 10, 3, 16, 48}},
      // columns wider than 65 in all: fewer columns
      {"too wide", req(30, 1, 2, 8, 30, 3), {3, 6, 14, 2, 31, 62}},
      // no modifier width: 10
      {"no width", req(3, 3, 10, 8, 0, 1), {5, 19, 3, 1, 10, 10}},
      // running below the usable rows: shortened to what is left above row 18
      {"shortened", req(12, 9, 10, 8, 9, 1), {11, 19, 7, 1, 10, 10}},
      // too low to shorten: above the field
      {"above", req(5, 20, 10, 8, 9, 1), {8, 19, 5, 1, 10, 10}},
      // above would pass the top: from row 1, with what fits there
      {"squeezed", req(14, 15, 10, 8, 9, 1), {1, 19, 7, 1, 10, 10}},
      // rows the rules make 0 or fewer: still one row, on the screen
      {"no room", no_room, {1, 19, 1, 1, 10, 10}},
      {"long list", req(14, 3, 10, 8, 9, 1), {5, 19, 13, 1, 10, 10}},
      // passing column 68: left of the field, or at 68 less its width
      {"right edge", req(5, 3, 60, 8, 9, 1), {5, 39, 5, 1, 10, 10}},
      {"left edge", req(5, 3, 20, 50, 29, 2), {5, 8, 3, 2, 30, 60}},
      {"status rows", status, {11, 19, 6, 1, 10, 10}},
      {"fixed", fixed, {2, 61, 5, 1, 10, 10}},
      {"given", given, {6, 30, 5, 1, 10, 10}},
      {"no choices", req(0, 3, 10, 8, 9, 4), {5, 19, 1, 1, 10, 10}},
  };
  for (const PlaceCase& c : cases) {
    PopupGeometry g = popup_place(c.q);
    EXPECT_EQ(g.top, c.want.top) << c.what;
    EXPECT_EQ(g.left, c.want.left) << c.what;
    EXPECT_EQ(g.rows, c.want.rows) << c.what;
    EXPECT_EQ(g.columns, c.want.columns) << c.what;
    EXPECT_EQ(g.column_width, c.want.column_width) << c.what;
    EXPECT_EQ(g.total_width, c.want.total_width) << c.what;
    // Always on the screen with its frame, within the usable rows.
    EXPECT_GE(g.top - 1, 0) << c.what;
    EXPECT_LE(g.top + g.rows + 6, 24 - c.q.status_rows) << c.what;
    EXPECT_GE(g.left - 1, 0) << c.what;
    EXPECT_LE(g.left + g.total_width + 8, 79) << c.what;
  }
}

class Popups : public KindScreen {
 protected:
  void SetUp() override {
    KindScreen::SetUp();
    window_open(0, 0, 23, 79, kWinPlain, 0, 0);
  }
};

constexpr const char* kSports =
    "\x0B{P|=|L20|W10;Sports;Golf|R1;Tennis|R2;Chess|R3;Rowing|R4}"
    "{p|=|L20|W10;Town;Oslo|R10;Bergen|R20;Tromso|R30}"
    "Sports {=1}\nTown   {=2}\nName   {U;________}";

struct PopupCase {
  const char* sports;
  const char* town;
  std::vector<int> keys;  // negative: a logical key
  const char* sports_out;
  const char* town_out;
};

TEST_F(Popups, ValuesTable) {
  const int look = -kKeyLookup;
  const PopupCase cases[] = {
      {"", "", {kKeyEnter, kKeyEnter, kKeyEnter}, "", ""},                         // untouched
      {"3,1", "20", {kKeyEnter, kKeyEnter, kKeyEnter}, "1,3", "20"},              // in item order
      {"", "", {look, kKeyDown, kKeyIns, kKeyDown, kKeyIns, kKeyEnter, kKeyEnter, kKeyEnter, kKeyEnter}, "2,3", ""},
      {"2", "", {look, kKeyDel, kKeyF10, kKeyEnter, kKeyEnter, kKeyEnter}, "", ""},  // accept keeps the marks
      {"2", "", {look, kKeyDel, kKeyEsc, kKeyEnter, kKeyEnter, kKeyEnter}, "2", ""},  // cancel undoes them
      {"", "10", {kKeyTab, look, kKeyDown, kKeyEnter, kKeyEnter, kKeyEnter}, "", "20"},  // the mark follows the cursor
      {"", "10", {kKeyTab, look, kKeyDown, kKeyEsc, kKeyEnter, kKeyEnter}, "", "10"},
      {"", "", {look, 't', kKeyEnter, kKeyEnter, kKeyEnter, kKeyEnter}, "2", ""},     // search by typing
  };
  for (const PopupCase& c : cases) {
    StrVar s(vec_copy(c.sports)), t(vec_copy(c.town)), n;
    for (int k : c.keys) backend.add_code(k < 0 ? logical(-k) : k);
    EXPECT_EQ(prompt_text(kPanelScreen, kSports, {s, t, n}), kPanelAccepted) << c.sports << "/" << c.town;
    EXPECT_EQ(s.view(), c.sports_out) << c.sports << "/" << c.town;
    EXPECT_EQ(t.view(), c.town_out) << c.sports << "/" << c.town;
  }
}

TEST_F(Popups, ListsThatOpenAtOnce) {
  constexpr const char* kText =
      "\x0B{U;____}{p|=|F|L10;Town;Oslo|R10;Bergen|R20}{=1}{U;____}";
  struct Case {
    std::vector<int> keys;
    const char* town;
    const char* first;
    const char* last;
  };
  const Case cases[] = {
      {{kKeyTab, kKeyDown, kKeyEnter, 'b', kKeyEnter}, "20", "", "b"},  // chosen: on to the next field
      // cancelled: back to the one before, where Enter comes back to the list
      {{kKeyTab, kKeyEsc, 'a', kKeyEnter, kKeyEnter, kKeyEnter}, "10", "a", ""},
  };
  for (const Case& c : cases) {
    StrVar a, t, b;
    for (int k : c.keys) backend.add_code(k);
    EXPECT_EQ(prompt_text(kPanelScreen, kText, {a, t, b}), kPanelAccepted);
    EXPECT_EQ(t.view(), c.town);
    EXPECT_EQ(a.view(), c.first);
    EXPECT_EQ(b.view(), c.last);
  }
}

TEST_F(Popups, AClickOpensTheList) {
  StrVar s, t, n;
  click(0, 9);  // on the field "Sports": the list opens
  keys({kKeyDown, kKeyIns, kKeyEnter, kKeyEnter, kKeyEnter, kKeyEnter});
  EXPECT_EQ(prompt_text(kPanelScreen, kSports, {s, t, n}), kPanelAccepted);
  EXPECT_EQ(s.view(), "2");
}

TEST_F(Popups, HowTheyLookAndWhereTheListOpens) {
  StrVar s(vec_copy("1,3")), t(vec_copy("30")), n;
  keys({kSnap});
  logical_keys({kKeyLookup});
  keys({kSnap, kKeyEsc, kKeyTab, kSnap, kKeyEnter, kKeyEnter});
  prompt_text(kPanelScreen, kSports, {s, t, n});
  expect_screens("popups");
}

TEST_F(Popups, AListNearTheBottomOpensAboveTheField) {
  StrVar t;
  keys({kSnap, kKeyEsc, kKeyEnter});
  logical_keys({kKeyLookup});
  std::string text = "\x0B{p|=|L10;Town;Oslo|R10;Bergen|R20;Tromso|R30}";
  for (int i = 0; i < 21; ++i) text += "\n";
  text += "Town {=1}";
  // The lookup comes first, then the screen, Esc and Enter.
  backend.script.push_front(backend.script.back());
  backend.script.pop_back();
  prompt_text(kPanelScreen, text, {t});
  expect_screens("popup_above");
}

}  // namespace
}  // namespace zq
