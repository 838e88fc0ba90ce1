// What each kind of text-entry field takes when it is left: a number field a
// whole number within its variable's range and its modifier N, a date field
// (modifier D) a date. A value it does not take is refused where it was
// typed, with the range or the date's form in the message, and the field
// keeps the cursor; nothing is changed unseen.
#include <string>

#include "panel_screens.h"
#include "shell/panels/value_check.h"

namespace zq {
namespace {

using ValueCheck = FieldScreen;

struct Case {
  const char* text;   // the panel: one field
  const char* in;     // the value the field starts with
  const char* typed;  // typed over it, then Enter
  const char* said;   // part of the refusal ("": taken)
  const char* out;    // the value given back (after a refusal the field is restored)
};

// The cases of every kind: the typed value, the kind and its range, and the
// refusal or the value.
const Case kCases[] = {
    {"\x0B{t|$;___}", "1", "42", "", "42"},
    {"\x0B{t|$;___}", "1", "x9", "x9 is not taken here: type a whole number", "1"},
    {"\x0B{t|$;___}", "1", "-3x", "-3x is not taken here", "1"},
    {"\x0B{t|$;______}", "1", "40000", "from -32768 to 32767", "1"},
    {"\x0B{t|$;___}", "1", "-12", "", "-12"},
    {"\x0B{t|$;___}", "1", " ", "", "0"},                            // nothing typed counts as 0
    {"\x0B{t|$|N0,100;___}", "50", "150", "from 0 to 100", "50"},
    {"\x0B{t|$|N0,100;___}", "50", "100", "", "100"},
    {"\x0B{t|$|N0,100;___}", "50", "-1", "from 0 to 100", "50"},
    {"\x0B{t|$|N1,3;_}", "2", "7", "7 is not taken here: type a whole number", "2"},
    {"\x0B{t|$|N1,3;_}", "2", " ", "from 1 to 3", "2"},              // 0 is out of this range
    {"\x0B{t|$|N0,;___}", "5", "-3", "from 0 to 32767", "5"},       // a lower bound only
    {"\x0B{u;_____}", "5", "65535", "", "65535"},
    {"\x0B{u;_____}", "5", "-1", "from 0 to 65535", "5"},
    {"\x0B{L;__________}", "7", "2147483647", "", "2147483647"},
    {"\x0B{L;__________}", "7", "2147483648", "from -2147483648 to 2147483647", "7"},
    {"\x0B{l|$|N1,70000;_____}", "7", "70000", "", "70000"},
    {"\x0B{l|$|N1,70000;_____}", "7", "ab", "from 1 to 70000", "7"},
    {"\x0B{U|D;________}", "01/02/27", "28/02/27", "", "28/02/27"},
    {"\x0B{U|D;________}", "01/02/27", "31/02/27", "31/02/27 is no date: type it as DD/MM/YY", "01/02/27"},
    {"\x0B{U|D;________}", "01/02/27", "soon", "is no date", "01/02/27"},
    {"\x0B{U|D;________}", "01/02/27", " ", "", " "},               // no date at all is taken
    {"\x0B{U;________}", "old", "x9", "", "x9"},                     // a plain text takes anything
};

std::string given_back(char kind, StrVar& text, int16_t n16, int32_t n32) {
  if (kind == 't' || kind == 'u') return std::to_string(kind == 'u' ? static_cast<uint16_t>(n16) : n16);
  if (kind == 'L' || kind == 'l') return std::to_string(n32);
  return std::string(text.view());
}

TEST_F(ValueCheck, EachKindTakesWhatFitsAndRefusesTheRestWhereItIsTyped) {
  for (const Case& c : kCases) {
    taken_screens().blocks.clear();
    char kind = c.text[2];  // after the vertical tab and the brace
    bool number = kind == 't' || kind == 'u' || kind == 'L' || kind == 'l';
    StrVar text(vec_copy(c.in));
    int32_t n32 = number ? std::stoi(c.in) : 0;
    int16_t n16 = static_cast<int16_t>(n32);
    bool refused = c.said[0] != 0;
    // Home, then the end of the field cleared, so that what is typed is the whole value.
    logical_keys({kKeyLineStart, kKeyDeleteToEnd});
    type(c.typed);
    keys({kKeyEnter});
    if (refused) {
      keys({kSnap, kKeyEnter});     // the refusal, then its OK: back in the field
      logical_keys({kKeyRestore});  // the value the field had
      keys({kKeyEnter});
    }
    int r = 0;
    if (kind == 't' || kind == 'u') r = prompt_text(kPanelScreen, c.text, {n16});
    else if (kind == 'L' || kind == 'l') r = prompt_text(kPanelScreen, c.text, {n32});
    else r = prompt_text(kPanelScreen, c.text, {text});
    EXPECT_EQ(r, kPanelAccepted) << c.text << " " << c.typed;
    EXPECT_EQ(given_back(kind, text, n16, n32), c.out) << c.text << " " << c.typed;
    if (refused) {
      EXPECT_NE(taken_screens().blocks.find(c.said), std::string::npos) << c.text << " " << c.typed << "\n" << taken_screens().blocks;
    }
  }
}

TEST_F(ValueCheck, CancellingPutsBackTheValueTheFieldHad) {
  int16_t n = 50;
  logical_keys({kKeyLineStart, kKeyDeleteToEnd});
  type("150");
  keys({kKeyEsc});
  EXPECT_EQ(prompt_text(kPanelScreen, "\x0B{t|$|N0,100;___}", {n}), kPanelCancelled);
  EXPECT_EQ(n, 50);
}

TEST(ValueRange, ModifierNNarrowsTheVariablesRange) {
  struct RangeCase {
    char kind;
    const char* directive;
    int64_t lo, hi;
  } cases[] = {
      {'t', "t", -32768, 32767},      {'u', "u", 0, 65535},
      {'L', "L", -2147483648LL, 2147483647}, {'t', "t|N0,100", 0, 100},
      {'t', "t|N5,", 5, 32767},       {'t', "t|N,9", -32768, 9},
      {'t', "t|Nx,y", -32768, 32767},  // bounds that are no numbers leave the range as it was
  };
  for (const RangeCase& c : cases) {
    ValueRange r = field_number_range(c.kind, c.directive);
    EXPECT_EQ(r.lo, c.lo) << c.directive;
    EXPECT_EQ(r.hi, c.hi) << c.directive;
  }
}

}  // namespace
}  // namespace zq
