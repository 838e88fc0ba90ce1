// Choice fields "C", "c", "S" and "M": the value in, keys, the value out and
// the panel's result, and how they look.
#include <string>
#include <vector>

#include "panel_screens.h"
#include "shell/input/keys.h"

namespace zq {
namespace {

using Choices = FieldScreen;

struct TextCase {
  const char* text;
  const char* in;
  std::vector<int> keys;  // negative: a logical key (-code)
  const char* out;
  int result = kPanelAccepted;
};

constexpr const char* kColours = "\x0B{C|$;Red|R10;Green|R20;Blue|R30}";
constexpr const char* kPlain = "\x0B{C|$;Red;Green;Blue}";
constexpr const char* kTwoRows = "\x0B{C|$;Aa|R1;Bb|R2}\n{/;Cc|R3;Dd|R4}";

TEST_F(Choices, TextChoicesTable) {
  const TextCase cases[] = {
      {kColours, "20", {kKeyRight, kKeyF10}, "30"},             // starts on Green, moves to Blue
      {kColours, "20", {kKeyF10}, "20"},                     // untouched: the same code
      {"\x0B{C;Red|R10;Green|R20}", "20", {kKeyF10}, "10"},  // without "$" the field starts empty
      {kColours, "99", {kKeyF10}, "99"},                     // a code of no item is kept
      {kColours, "", {'b', kKeyF10}, "30"},                  // type-ahead by label
      {kColours, "", {'G', kKeyF10}, "20"},                  // ignoring case
      {kColours, "", {'3', kKeyF10}, "30"},                  // by code when no label begins so
      {kColours, "", {'x', kKeyF10}, "10"},                  // nothing found: the alarm, no move
      {kColours, "10", {kKeyLeft, kKeyF10}, "30"},              // wraps before the first
      {kColours, "30", {' ', kKeyF10}, "10"},                // and after the last
      {kPlain, "1", {kKeyRight, kKeyF10}, "Blue"},              // without codes: the label
      {kTwoRows, "1", {kKeyDown, kKeyF10}, "3"},                // down: the item below
      {kTwoRows, "2", {kKeyDown, kKeyF10}, "4"},
      {kTwoRows, "4", {kKeyUp, kKeyF10}, "2"},
      {kColours, "20", {kKeyEnter}, "20"},                   // Enter on the last field accepts
      {kColours, "20", {kKeyRight, kKeyEsc}, "30", kPanelCancelled},
  };
  for (const TextCase& c : cases) {
    StrVar v(vec_copy(c.in));
    for (int k : c.keys) backend.add_code(k < 0 ? logical(-k) : k);
    EXPECT_EQ(prompt_text(kPanelScreen, c.text, {v}), c.result) << c.text << " " << c.in;
    EXPECT_EQ(v.view(), c.out) << c.text << " " << c.in;
  }
}

TEST_F(Choices, NumberChoicesStoreTheCodeOrTheIndex) {
  struct Case {
    const char* text;
    int16_t in;
    std::vector<int> keys;
    int16_t out;
  };
  const Case cases[] = {
      {"\x0B{c|$;Red|R10;Green|R20;Blue|R30}", 20, {kKeyRight, kKeyF10}, 30},
      {"\x0B{c|$;Red;Green;Blue}", 0, {kKeyLeft, kKeyF10}, 2},
      {"\x0B{c;Red;Green;Blue}", 2, {kKeyF10}, 0},  // without "$" the variable is not read
      {"\x0B{c|$;Red|R10;Green|R20}", 77, {kKeyF10}, 77},
  };
  for (const Case& c : cases) {
    int16_t v = c.in;
    for (int k : c.keys) backend.add_code(k);
    EXPECT_EQ(prompt_text(kPanelScreen, c.text, {v}), kPanelAccepted) << c.text;
    EXPECT_EQ(v, c.out) << c.text;
  }
}

TEST_F(Choices, MarksOfSingleAndMultipleChoices) {
  constexpr const char* kMulti = "\x0B{M;One|R1;Two|R2;Three|R3}";
  constexpr const char* kSingle = "\x0B{S;One|R1;Two|R2;Three|R3}";
  const TextCase cases[] = {
      {kMulti, "3,1", {kKeyRight, kKeyIns, kKeyF10}, "1,2,3"},   // insert adds the cursor item
      {kMulti, "1,2", {kKeyDel, kKeyF10}, "2"},               // delete takes the first off
      {kMulti, "", {kKeyF10}, ""},
      {kMulti, "x2yy3", {kKeyF10}, "2,3"},                    // any non-digits separate numbers
      {kMulti, "7", {kKeyF10}, ""},                           // a code of no item marks nothing
      {kSingle, "2", {kKeyRight, kKeyF10}, "3"},                 // the item left on is the mark
      {kSingle, "", {kKeyF10}, "1"},
      {kSingle, "3", {kKeyEnter}, "3"},
  };
  for (const TextCase& c : cases) {
    StrVar v(vec_copy(c.in));
    for (int k : c.keys) backend.add_code(k);
    EXPECT_EQ(prompt_text(kPanelScreen, c.text, {v}), c.result) << c.text << " " << c.in;
    EXPECT_EQ(v.view(), c.out) << c.text << " " << c.in;
  }
}

TEST_F(Choices, ModifierDLeavesInsteadOfWrapping) {
  constexpr const char* kText = "\x0B{U;___} {C|D|$;A|R1;B|R2} {U;___}";
  struct Case {
    std::vector<int> keys;
    const char* first;
    const char* choice;
    const char* last;
  };
  const Case cases[] = {
      {{kKeyTab, kKeyRight, kKeyRight, 'z', kKeyF10}, "", "2", "z"},  // right on the last: the next field
      {{kKeyTab, kKeyLeft, 'z', kKeyF10}, "z", "1", ""},          // left on the first: the previous field
      {{kKeyShiftTab, kKeyShiftTab, kKeyBs, 'z', kKeyF10}, "z", "1", ""},  // backspace: the first field
  };
  for (const Case& c : cases) {
    StrVar a, v(vec_copy("1")), b;
    for (int k : c.keys) backend.add_code(k);
    EXPECT_EQ(prompt_text(kPanelScreen, kText, {a, v, b}), kPanelAccepted);
    EXPECT_EQ(a.view(), c.first);
    EXPECT_EQ(v.view(), c.choice);
    EXPECT_EQ(b.view(), c.last);
  }
}

TEST_F(Choices, AClickChoosesAnItem) {
  StrVar v(vec_copy("10"));
  // Row 0 of the window (screen row 2), items after a blank each: " Red ",
  // " Green " from column 2 + 6.
  click(2, 2 + 7);
  keys({kKeyF10});
  EXPECT_EQ(prompt_text(kPanelScreen, kColours, {v}), kPanelAccepted);
  EXPECT_EQ(v.view(), "20");
}

TEST_F(Choices, ContinuedItemsTakeTheCodeOnce) {
  // The code 3 names an item of the continued part: it becomes index 2.
  StrVar v(vec_copy("3"));
  keys({kKeyF10});
  EXPECT_EQ(prompt_text(kPanelScreen, kTwoRows, {v}), kPanelAccepted);
  EXPECT_EQ(v.view(), "3");
}

TEST_F(Choices, NoItemsOrTooManyItems) {
  StrVar v(vec_copy("x")), w;
  keys({'a', kKeyF10});
  // A choice without items is no input field: the text field is the only one.
  EXPECT_EQ(prompt_text(kPanelScreen, "\x0B{C|$} {U;___}", {v, w}), kPanelAccepted);
  EXPECT_EQ(v.view(), "x");
  EXPECT_EQ(w.view(), "a");
  std::string many = "\x0B{M";
  for (int i = 1; i <= 1000; ++i) many += ";I" + std::to_string(i) + "|R" + std::to_string(i);
  many += "}";
  window_open(0, 0, 23, 79, kWinPlain, 0, 0);
  EXPECT_EQ(error_of([&] { prompt_text(kPanelScreen, many, {v}); }), 186);
  EXPECT_EQ(panels_state().depth, 0);
}

TEST_F(Choices, HowTheyLook) {
  StrVar c(vec_copy("20")), m(vec_copy("1,3"));
  keys({kSnap, kKeyTab, kKeyRight, kSnap, kKeyF10});
  prompt_text(kPanelScreen, "\x0B" "Colour {C|$;Red|R10;Green|R20;Blue|R30}\nSports {M;Golf|R1;Tennis|R2;Chess|R3}",
              {c, m});
  expect_screens("choices");
}

}  // namespace
}  // namespace zq
