// The text entry kinds and modifiers added to "T" and "U": file names ("F",
// always upper case), the multi-line editor (modifier ^), the definition
// editors (modifier Z, not part of the program yet), and a click, which
// opens the pen window where there is a pen driver and nothing without one.
#include <algorithm>
#include <sstream>
#include <string>

#include "panel_screens.h"
#include "shell/panels/pen.h"
#include "shell/panels/text_choices.h"

namespace zq {
namespace {

using TextKinds = FieldScreen;

struct Case {
  const char* text;
  const char* in;
  const char* typed;
  const char* out;
};

TEST_F(TextKinds, FileNamesAreUpperCase) {
  const Case cases[] = {
      {"\x0B{F;____________}", "old.spc", "health.spc", "HEALTH.SPC"},
      {"\x0B{F;____________}", "old.spc", "", ""},           // without "$" the field starts empty
      {"\x0B{F|$;____________}", "old.spc", "", "old.spc"},  // with it, the value as it came
      {"\x0B{F|$|L4;____}", "", "abcdef", "ABCD"},           // as long as modifier L allows
  };
  for (const Case& c : cases) {
    StrVar v(vec_copy(c.in));
    type(c.typed);
    keys({kKeyEnter});
    EXPECT_EQ(prompt_text(kPanelScreen, c.text, {v}), kPanelAccepted) << c.text;
    EXPECT_EQ(v.view(), c.out) << c.text;
  }
}

TEST_F(TextKinds, TheMultiLineEditorKeepsTheSeparators) {
  const Case cases[] = {
      {"\x0B{U|^;________}", "one|two", "!", "one|two!"},
      {"\x0B{U|^;________}", "one|two", "\rthree", "one|two|three"},  // Enter starts a line: a separator
      {"\x0B{U|^/;________}", "one/two", "\rthree", "one/two/three"},  // the modifier's own separator
  };
  for (const Case& c : cases) {
    StrVar v(vec_copy(c.in));
    logical_keys({kKeyLookup});
    type(c.typed);
    keys({kKeyEsc, kKeyEnter});
    EXPECT_EQ(prompt_text(kPanelScreen, c.text, {v}), kPanelAccepted) << c.text << " " << c.typed;
    EXPECT_EQ(v.view(), c.out) << c.text << " " << c.typed;
  }
}

// The choices a caller offers: the lookup key opens them beside the field;
// one choice takes the code chosen, several the codes marked (in the
// entries' order); an entry without a code empties the field; cancelling
// keeps the value, and typing still works as on any text field.
TEST_F(TextKinds, TheLookupKeyOffersTheCallersChoices) {
  struct ChoiceCase {
    bool several;
    const char* in;
    std::vector<int> keys;  // negative: a logical key
    const char* out;
  };
  const int look = -kKeyLookup, accept = kKeyF10;
  const ChoiceCase cases[] = {
      {false, "", {look, kKeyDown, kKeyEnter, kKeyEnter}, "4"},
      {false, "7", {look, kKeyEnter, kKeyEnter}, "7"},                 // the list opens on the value's entry
      {false, "7", {look, kKeyUp, kKeyUp, kKeyEnter, kKeyEnter}, ""},  // the entry without a code
      {false, "4", {look, kKeyEsc, kKeyEnter}, "4"},
      {false, "", {'1', '2', kKeyEnter}, "12"},                        // typed as typed
      {true, "", {look, kKeyDown, kKeyIns, kKeyDown, kKeyDown, kKeyEnter, kKeyEnter}, "4,12"},
      {true, "12, 4", {look, accept, kKeyEnter}, "4,12"},             // the value's codes marked
      {true, "12,4", {look, kKeyDel, accept, kKeyEnter}, "12"},
      {true, "12", {look, kKeyUp, kKeyUp, kKeyUp, kKeyEnter, kKeyEnter}, ""},  // the entry without a code
      {true, "12", {look, kKeyUp, kKeyIns, kKeyEsc, kKeyEnter}, "12"},
  };
  for (const ChoiceCase& c : cases) {
    StrVar v(vec_copy(c.in)), other;
    TextChoices offered({{&v, "Operators", {"Anyone;", "Ann;4", "Bob;7", "Cleo;12"}, c.several}});
    for (int k : c.keys) backend.add_code(k < 0 ? logical(-k) : k);
    EXPECT_EQ(prompt_text(kPanelScreen, "\x0B{T|$|L20;____________}", {v}), kPanelAccepted) << c.in;
    EXPECT_EQ(v.view(), c.out) << c.in << (c.several ? " several" : " one");
    // A field of another variable offers nothing.
    backend.add_code(logical(kKeyLookup));
    keys({kKeyEnter});
    EXPECT_EQ(prompt_text(kPanelScreen, "\x0B{T|$|L20;____________}", {other}), kPanelAccepted);
    EXPECT_EQ(other.view(), "");
  }
  // Codes that do not fit the field's length are left out whole.
  StrVar narrow;
  {
    TextChoices offered({{&narrow, "Operators", {"Ann;4", "Bob;7", "Cleo;12"}, true}});
    backend.add_code(logical(kKeyLookup));
    keys({kKeyIns, kKeyDown, kKeyIns, kKeyDown, kKeyIns, kKeyF10, kKeyEnter});
    prompt_text(kPanelScreen, "\x0B{T|$|L5;_____}", {narrow});
  }
  EXPECT_EQ(narrow.view(), "4,7");
  StrVar after(vec_copy("7"));
  backend.add_code(logical(kKeyLookup));
  keys({kKeyEnter});
  prompt_text(kPanelScreen, "\x0B{T|$|L20;____________}", {after});
  EXPECT_EQ(after.view(), "7");  // the choices went with their owner
}

TEST_F(TextKinds, DefinitionEditorsSayTheyAreNotThereYet) {
  StrVar v(vec_copy("CARDS.DEF"));
  keys({kKeyIns, kSnap, kKeyEnter, kKeyEnter});
  EXPECT_EQ(prompt_text(kPanelScreen, "\x0B{F|$|ZD;____________}", {v}), kPanelAccepted);
  EXPECT_EQ(v.view(), "CARDS.DEF");
  EXPECT_NE(taken_screens().blocks.find("The module CARDDEF is not available yet."), std::string::npos);
}

TEST_F(TextKinds, AnEntryFieldKeepsABlankBeforeTheWindowsEdge) {
  // The window is 59 columns wide: a guide that would reach its last column
  // is drawn one column shorter and scrolls, and still takes its whole
  // length.
  struct Edge {
    int guide;
    int drawn;
  };
  for (Edge c : {Edge{60, 57}, Edge{58, 57}, Edge{57, 57}}) {
    // Typed to its whole length after the screen is taken.
    std::string full(static_cast<size_t>(c.guide), 'x');
    StrVar v(vec_copy(""));
    keys({kSnap});
    type(full);
    keys({kKeyEnter});
    std::string text = "\x0B{U;" + std::string(static_cast<size_t>(c.guide), '_') + "}";
    EXPECT_EQ(prompt_text(kPanelScreen, text, {v}), kPanelAccepted);
    EXPECT_EQ(v.view(), full) << c.guide;
    // The field's row among the attribute rows: its cells in the field's
    // colour, from screen column 3 on; the window's last column (60) not.
    std::istringstream rows(taken_screens().blocks.substr(taken_screens().blocks.find("attributes")));
    std::string row;
    for (int k = 0; k < 4; ++k) std::getline(rows, row);
    ASSERT_GT(row.size(), 61u);
    char field = row[3];
    EXPECT_EQ(static_cast<int>(std::count(row.begin(), row.end(), field)), c.drawn) << c.guide << "\n" << row;
    EXPECT_NE(row[60], field) << c.guide;
    taken_screens().blocks.clear();
  }
}

TEST_F(TextKinds, AClickOpensNoPenWindow) {
  StrVar v(vec_copy("kept"));
  click(2, 4);
  keys({kKeyEnter});
  EXPECT_EQ(prompt_text(kPanelScreen, "\x0B{U;________}", {v}), kPanelAccepted);
  EXPECT_EQ(v.view(), "kept");
  EXPECT_EQ(pen_open(), -1);   // there is no pen driver here
  EXPECT_EQ(pen_close(), -1);  // so nothing is open
}

// With a pen driver a click on the field opens the pen window, and what is
// written there is the field's value.
TEST_F(TextKinds, AClickWithAPenDriverTakesWhatIsWritten) {
  static int events = 0;
  events = 0;
  PenDriver& d = pen_state().driver;
  d.open = [] { return 0; };
  d.open_window = [](const PenWindow&) { return 0; };
  d.command = [](const PenCommand&) { return 0; };
  d.event = [] {
    ++events;
    if (events == 1) return PenEvent{.kind = kPenTap, .control = 1};  // Clr
    if (events <= 3) return PenEvent{.kind = kPenTap, .control = 0, .character = events == 2 ? 'o' : 'k'};
    return PenEvent{.kind = kPenTap, .control = 2};  // End
  };
  StrVar v(vec_copy("kept"));
  click(2, 4);
  keys({kKeyEnter});
  EXPECT_EQ(prompt_text(kPanelScreen, "\x0B{U;________}", {v}), kPanelAccepted);
  EXPECT_EQ(v.view(), "ok");
  EXPECT_EQ(events, 4);
  pen_reset();
}

TEST(Pen, WindowGeometry) {
  struct PenCase {
    int length;
    bool double_byte;
    PenGeometry want;
  };
  const PenCase cases[] = {
      {8, false, {38, 8, false}},   // 8 x 3 + 14
      {60, false, {78, 18, true}},  // wider than the screen: scroll buttons and 18 cells
      {1, false, {31, 1, false}},   // never narrower than 31
      {8, true, {54, 8, false}},
      {40, true, {74, 10, true}},
  };
  for (const PenCase& c : cases) {
    PenGeometry g = pen_geometry(c.length, c.double_byte);
    EXPECT_EQ(g.width, c.want.width) << c.length;
    EXPECT_EQ(g.cells, c.want.cells) << c.length;
    EXPECT_EQ(g.scroll_buttons, c.want.scroll_buttons) << c.length;
  }
}

}  // namespace
}  // namespace zq
