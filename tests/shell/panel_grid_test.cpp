// Computed fields over grouped fields, and grids in form mode: scrolling
// over a longer table, leaving it, and counts that the form's values and
// lines do not have.
#include <string>
#include <vector>

#include "panel_screens.h"
#include "shell/panels/kinds.h"

namespace zq {
namespace {

using Computed = FieldScreen;

struct ComputedCase {
  const char* expression;
  const char* a;
  const char* b;
  const char* c;
  const char* shown;
};

TEST_F(Computed, ExpressionsOverGroups) {
  const ComputedCase cases[] = {
      {"1+2", "3", "4", "5", "7"},
      {"1-2", "3", "4", "5", "-1"},
      {"1+2*3", "3", "4", "5", "35"},  // left to right: (3 + 4) x 5
      {"1/2", "3", "0", "5", "0"},     // a division by 0 gives 0
      {"1/2", "3", "4", "5", "0.75"},
      {"3", "", "", "2.5", "2.5"},
      {"9", "3", "4", "5", "0"},       // a group without fields sums to 0
  };
  for (const ComputedCase& c : cases) {
    StrVar a(vec_copy(c.a)), b(vec_copy(c.b)), d(vec_copy(c.c));
    window_cls();
    keys({kKeyEnter, kKeyEnter, kKeyEnter});
    std::string text = std::string("\x0B{U|:1;____} {U|:2;____} {U|:3;____} = {@") + c.expression + ";________}";
    EXPECT_EQ(prompt_text(kPanelScreen, text, {a, b, d}), kPanelAccepted);
    std::string row = rows(2, 2);
    std::string shown = row.substr(row.find("= ") + 2);
    shown = shown.substr(shown.find_first_not_of(' '));
    EXPECT_EQ(shown.substr(0, shown.find_first_of(" \n")), c.shown) << c.expression;
  }
}

TEST_F(Computed, ShownAgainWhenAGroupedFieldIsLeft) {
  StrVar a(vec_copy("1")), b(vec_copy("2"));
  keys({kSnap});
  type("10");
  keys({kKeyTab, kSnap, kKeyEnter});
  prompt_text(kPanelScreen, "\x0B{U|:1;____} + {U|:2;____} = {@1+2;_____}", {a, b});
  expect_screens("computed");
}

class Grids : public KindScreen {
 protected:
  void SetUp() override {
    KindScreen::SetUp();
    window_open(2, 2, 20, 70, kWinPlain, 0, 0);
  }
  // A form with a name field before a grid of `visible` rows over the
  // table's lines (two columns, "r<row>c<col>" values).
  int form(int visible, int rows, int lines, std::vector<StrVar>& values, bool end_field = true) {
    std::vector<std::string> text = {"Name {U;______}",
                                     "{H" + std::to_string(visible) + "," + std::to_string(rows) +
                                         ",2}{U|=| |L4;____}{U|=| |L4;____}"};
    for (int r = 0; r < lines; ++r) text.push_back("  {=1} {=2}");
    if (end_field) text.push_back("End {U;______}");
    return prompt_form(kPanelForm, text, values);
  }
  static std::vector<StrVar> table(int cells) {
    std::vector<StrVar> v(static_cast<size_t>(cells + 2));
    for (int i = 0; i < cells; ++i) v[static_cast<size_t>(i + 1)] = vec_copy("r" + std::to_string(i / 2) + "c" + std::to_string(i % 2));
    return v;
  }
};

TEST_F(Grids, ScrollsOverTheTableAndStopsAtItsEnd) {
  std::vector<StrVar> v = table(10);
  keys({kKeyTab, kSnap});
  type("A");                                    // table row 0, column 0
  keys({kKeyDown, kKeyDown, kKeyDown, kSnap});  // past the third visible row: one row down
  type("B");                                    // the bottom row is table row 3 now
  keys({kKeyDown, kSnap, kKeyDown});            // row 4 is the last: the next move leaves the grid
  type("E");                                    // in the field below it
  keys({kKeyF10});
  form(3, 5, 5, v);
  EXPECT_EQ(v[1].view(), "A");
  EXPECT_EQ(v[7].view(), "B");
  EXPECT_EQ(v[11].view(), "E");
  EXPECT_EQ(v[5].view(), "r2c0");
  expect_screens("grid_scroll");
}

TEST_F(Grids, UpFromTheTopRowScrollsBackAndLeaves) {
  std::vector<StrVar> v = table(10);
  keys({kKeyTab, kKeyDown, kKeyDown, kKeyDown, kKeyDown});  // row 4, rows 2 to 4 shown
  keys({kKeyUp, kKeyUp, kKeyUp, kKeyUp});                   // rows 3, 2, then scrolled back to 1 and 0
  type("Q");
  keys({kKeyUp});  // above the table's first row: the field above the grid
  type("N");
  keys({kKeyF10});
  form(3, 5, 5, v);
  EXPECT_EQ(v[1].view(), "Q");
  EXPECT_EQ(v[0].view(), "N");
}

TEST_F(Grids, CancelInsideTheGridGoesToTheFieldBeforeIt) {
  std::vector<StrVar> v = table(10);
  keys({kKeyTab, kKeyEsc});
  type("N");
  keys({kKeyF10});
  form(3, 5, 5, v);
  EXPECT_EQ(v[0].view(), "N");
}

TEST_F(Grids, FinishingInsideTheGridGoesOnAfterIt) {
  std::vector<StrVar> v = table(10);
  keys({kKeyTab, kKeyF10});  // finish in the grid: the field after it
  type("E");
  keys({kKeyF10});
  form(3, 5, 5, v);
  EXPECT_EQ(v[11].view(), "E");
}

TEST_F(Grids, CountsTheFormDoesNotHaveAreHeldToWhatItHas) {
  {
    // Ten table rows asked for, five lines after the grid's: five rows.
    std::vector<StrVar> v = table(20);
    keys({kKeyTab, kKeyDown, kKeyDown, kKeyDown, kKeyDown});
    type("Z");
    keys({kKeyDown, kKeyF10});  // below the last row: nothing more
    EXPECT_EQ(error_of([&] { form(3, 10, 5, v, false); }), 0);
    EXPECT_EQ(v[9].view(), "Z");   // row 4, column 0
  }
  {
    // Values for two rows only: the name, four cells and the last field's.
    std::vector<StrVar> v(6);
    keys({kKeyTab, kKeyDown});
    type("Y");
    keys({kKeyDown});
    type("E");
    keys({kKeyF10});
    EXPECT_EQ(error_of([&] { form(3, 5, 5, v); }), 0);
    EXPECT_EQ(v[3].view(), "Y");
    EXPECT_EQ(v[5].view(), "E");
  }
  {
    // No visible rows, and more visible rows than table rows.
    std::vector<StrVar> v = table(10);
    keys({kKeyF10});
    EXPECT_EQ(error_of([&] { form(0, 5, 5, v); }), 0);
    keys({kKeyF10});
    EXPECT_EQ(error_of([&] { form(9, 5, 5, v); }), 0);
  }
}

TEST_F(Grids, AGridWiderThanTheWindowShowsWhatFits) {
  std::vector<std::string> text = {"{H2,2,20}"};
  for (int c = 0; c < 20; ++c) text[0] += "{U|=|L6;______}";
  text.push_back("");
  text.push_back("");
  for (int c = 0; c < 20; ++c) {
    text[1] += "{=" + std::to_string(c + 1) + "}";
    text[2] += "{=" + std::to_string(c + 1) + "}";
  }
  std::vector<StrVar> v(40);
  keys({kKeyF10});
  EXPECT_EQ(error_of([&] { prompt_form(kPanelForm, text, v); }), 0);
}

TEST_F(Grids, OutsideFormModeAGridTakesNothing) {
  keys({kKeyF10});
  StrVar a, b;
  EXPECT_EQ(prompt_text(kPanelScreen, "\x0B{H2,3,1}{U|=;__}\n{=1}\n{U;__}", {a, b}), kPanelAccepted);
}

}  // namespace
}  // namespace zq
