// Check boxes and rating scales: the value in, keys, the value out and the
// panel's result, the check-box hint and how they look.
#include <string>
#include <vector>

#include "panel_screens.h"
#include "shell/input/keys.h"

namespace zq {
namespace {

using Boxes = FieldScreen;

struct BoxCase {
  const char* text;
  int16_t in;
  std::vector<int> keys;
  int16_t out;
  int result = kPanelAccepted;
};

TEST_F(Boxes, CheckBoxesTable) {
  const BoxCase cases[] = {
      {"\x0B{b;4} four", 0, {' ', kKeyEnter}, 4},    // item 0 is the number a set box stores
      {"\x0B{b;4} four", 4, {' ', kKeyEnter}, 0},
      {"\x0B{b} yes", 0, {' ', kKeyEnter}, 1},       // without items: 1
      {"\x0B{b} yes", 0, {' ', ' ', kKeyEnter}, 0},
      {"\x0B{b;0} zero", 0, {' ', kKeyEnter}, 1},    // item 0 that is 0 is no number of its own
      {"\x0B{b} yes", 7, {kKeyEnter}, 1},            // a set box stores its own number
      {"\x0B{b} yes", 0, {' ', kKeyEsc}, 1, kPanelCancelled},
      {"\x0B{*}{b} yes", 0, {' ', kKeyF10}, 1, 1},  // accept in a box ends on its field
  };
  for (const BoxCase& c : cases) {
    int16_t v = c.in;
    for (int k : c.keys) backend.add_code(k);
    EXPECT_EQ(prompt_text(kPanelScreen, c.text, {v}), c.result) << c.text << " " << c.in;
    EXPECT_EQ(v, c.out) << c.text << " " << c.in;
  }
}

TEST_F(Boxes, AClickOnTheBoxTicksIt) {
  int16_t a = 0, b = 0;
  // The second box: "[ ]" from one column left of the cursor, at column 6.
  click(2, 2 + 7);
  keys({kKeyEnter});
  EXPECT_EQ(prompt_text(kPanelScreen, "\x0B{b} a {b} b", {a, b}), kPanelAccepted);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
}

TEST_F(Boxes, TheFindCommandSetsABoxFromItsNumber) {
  int16_t a = 0;
  StrVar t;
  logical_keys({kKeyFindField});
  type("Tick:1");
  keys({kKeyEnter, kKeyEnter});
  EXPECT_EQ(prompt_text(kPanelScreen, "\x0B{U;___} {?Tick}{b}", {t, a}), kPanelAccepted);
  EXPECT_EQ(a, 1);
}

TEST_F(Boxes, TheHintShowsWhileTheBoxIsCurrent) {
  int16_t a = 0;
  StrVar t;
  keys({kSnap, kKeyTab, kSnap, ' ', kKeyTab, kSnap, kKeyF10});
  prompt_text(kPanelScreen, "\x0BName {U;______} {b} Member", {t, a});
  expect_screens("check_box");
  EXPECT_EQ(row(0).find("Space ticks"), std::string::npos);  // closed again
}

struct ScaleCase {
  const char* in;
  std::vector<int> keys;
  const char* out;
};

// Five items: a title and four points, on a bar 21 cells wide.
constexpr const char* kScale = "\x0B{G|=|L21;Rating;1;2;3;4}Rating {=1}";

std::vector<int> times(int key, int n) { return std::vector<int>(static_cast<size_t>(n), key); }
std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(Boxes, RatingScalesTable) {
  const ScaleCase cases[] = {
      {"4", {kKeyEnter}, "4"},                              // untouched: the value as it came
      {"7", {kKeyEnter}, "7"},                            // even one that is no point
      {"", {kKeyEnter}, ""},
      {"4", {kKeyLeft, kKeyRight, kKeyEnter}, "4"},             // moved away and back: the same point
      {"2", {kKeyLeft, kKeyRight, kKeyEnter}, "2"},
      {"1", times(kKeyRight, 30) + std::vector<int>{kKeyEnter}, "4"},  // the last cell is the highest point
      {"4", times(kKeyLeft, 30) + std::vector<int>{kKeyEnter}, "1"},   // cell 0 the lowest
      {"2", times(kKeyRight, 3) + std::vector<int>{kKeyEnter}, "2"},   // nearer to 2 than to 3
      {"2", times(kKeyRight, 4) + std::vector<int>{kKeyEnter}, "3"},
  };
  for (const ScaleCase& c : cases) {
    StrVar v(vec_copy(c.in));
    for (int k : c.keys) backend.add_code(k);
    EXPECT_EQ(prompt_text(kPanelScreen, kScale, {v}), kPanelAccepted) << c.in;
    EXPECT_EQ(v.view(), c.out) << c.in;
  }
  StrVar v(vec_copy("2"));
  keys({kKeyRight, kKeyRight, kKeyRight, kKeyRight, kKeyF10});  // accept in a scale ends on its field (record 1)
  EXPECT_EQ(prompt_text(kPanelScreen, kScale, {v}), 1);
  EXPECT_EQ(v.view(), "3");
}

// Every point of scales of several sizes comes back as itself when the
// marker is moved off it and back.
TEST_F(Boxes, EveryPointDrawnIsThePointStored) {
  for (int points : {2, 3, 4, 7, 10}) {
    for (int width : {points, 13, 21, 40}) {
      std::string text = "\x0B{G|=|L" + std::to_string(width) + ";T";
      for (int p = 1; p <= points; ++p) text += ";" + std::to_string(p);
      text += "}{=1}";
      for (int p = 1; p <= points; ++p) {
        StrVar v(vec_copy(std::to_string(p)));
        keys({p == 1 ? kKeyRight : kKeyLeft, p == 1 ? kKeyLeft : kKeyRight, kKeyEnter});
        prompt_text(kPanelScreen, text, {v});
        EXPECT_EQ(v.view(), std::to_string(p)) << points << " points, width " << width;
      }
    }
  }
}

TEST_F(Boxes, AClickMovesTheMarker) {
  StrVar v(vec_copy("1"));
  // "Rating " then a blank: the bar starts at column 8 of the window.
  click(2, 2 + 8 + 20);
  keys({kKeyEnter});
  EXPECT_EQ(prompt_text(kPanelScreen, kScale, {v}), kPanelAccepted);
  EXPECT_EQ(v.view(), "4");
}

TEST_F(Boxes, HowAScaleLooks) {
  StrVar v(vec_copy("3"));
  keys({kSnap, kKeyRight, kKeyRight, kSnap, kKeyEnter});
  prompt_text(kPanelScreen, kScale, {v});
  expect_screens("scale");
}

}  // namespace
}  // namespace zq
