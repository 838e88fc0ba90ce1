// The one-line field and the text area on the headless screen.
#include <string>
#include <vector>

#include "panel_fixture.h"
#include "shell/input/keymap.h"
#include "runtime/strings/vstr.h"

namespace zq {
namespace {

class Fields : public PanelScreen {
 protected:
  void SetUp() override {
    PanelScreen::SetUp();
    window_open(5, 10, 9, 39, kWinPlain, 0, 0);
  }
};

TEST_F(Fields, LineFieldAcceptsAnEvenNumberOfQuotes) {
  StrVar t;
  type("a\"b\"");
  keys({kKeyEnter});
  EXPECT_EQ(line_input_field(t), 13);
  EXPECT_EQ(t.view(), "a\"b\"");
  // Three quotes: the alarm, the cursor to the start, editing goes on.
  int tones = backend.tones;
  type("\"");
  keys({kKeyEnter, kKeyDel, kKeyDel, kKeyEnter});
  EXPECT_EQ(line_input_field(t), 13);
  EXPECT_EQ(t.view(), "b\"\"");
  EXPECT_EQ(backend.tones, tones + 2);
}

TEST_F(Fields, LineFieldEditsAtTheCursor) {
  StrVar t{"abc"};
  keys({kKeyLeft, kKeyBs, 327, kKeyDel, 335, kKeyDel, kKeyEnter});  // Home, End
  EXPECT_EQ(line_input_field(t), 13);
  EXPECT_EQ(t.view(), "c");
  StrVar empty;
  keys({kKeyBs, kKeyDel, kKeyEnter});
  EXPECT_EQ(line_input_field(empty), 13);
  EXPECT_EQ(empty.view(), "");
}

// The bytes that mark texts and the keys that are no text go in nowhere;
// the cancel key cancels and the variable keeps its value.
TEST_F(Fields, LineFieldRefusesMarksAndCanBeCancelled) {
  event_loop_state().keymap_get_key = nullptr;  // Esc and Tab as they are
  StrVar t{"keep"};
  int tones = backend.tones;
  keys({27, 9, 3, 127, 315, kKeyEnter});
  EXPECT_EQ(line_input_field(t), 13);
  EXPECT_EQ(t.view(), "keep");
  EXPECT_EQ(backend.tones, tones + 10);
  event_loop_state().keymap_get_key = keymap_get_key;
  type("more");
  keys({kKeyEsc});
  EXPECT_EQ(line_input_field(t), kKeyCancel);
  EXPECT_EQ(t.view(), "keep");
}

TEST_F(Fields, AltDigitsInsertCodeCharactersShownHighlighted) {
  input_fields_state().code_base = 128;
  input_fields_state().code_count = 90;
  StrVar t;
  type("x");
  keys({378, kKeyEnter});  // Alt+3
  EXPECT_EQ(line_input_field(t), 13);
  EXPECT_EQ(t.view(), std::string("x") + static_cast<char>(128 + 66));
  EXPECT_EQ(rows(5, 5), "          xB\n");
  EXPECT_EQ(vid_attr(5, 11), window_pair_attr(2));
  EXPECT_EQ(vid_attr(5, 10), window_pair_attr(0));
}

TEST_F(Fields, DoubleByteCharactersAreOneUnit) {
  string_functions_state().dbcs = true;
  string_functions_state().lead_byte[0x81] = 1;
  StrVar t{vec_copy(std::string("a\x81\x40") + "b")};
  keys({kKeyLeft, kKeyLeft, kKeyBs, kKeyEnter});
  EXPECT_EQ(line_input_field(t), 13);
  EXPECT_EQ(t.view(), "\x81\x40" "b");
  keys({kKeyLeft, kKeyBs, kKeyEnter});
  EXPECT_EQ(line_input_field(t), 13);
  EXPECT_EQ(t.view(), "b");
  string_functions_state().dbcs = false;
  string_functions_state().lead_byte[0x81] = 0;
}

// A display line narrower than a double-byte character still takes it (the
// layout used to go round for ever on it).
TEST_F(Fields, TextAreaOneColumnWideTakesADoubleByteCharacter) {
  string_functions_state().dbcs = true;
  string_functions_state().lead_byte[0x81] = 1;
  window_open(5, 50, 9, 50, kWinPlain, 0, 0);
  StrVar t{vec_copy(std::string("\x81\x40") + "b")};
  keys({kKeyLeft, kKeyBs, kKeyEsc});
  EXPECT_EQ(text_area_input(t, true, false), 13);
  EXPECT_EQ(t.view(), "b");
  string_functions_state().dbcs = false;
  string_functions_state().lead_byte[0x81] = 0;
}

// Codes as the key map hands them on, whatever the keyboard can type.
std::vector<int> g_mapped;
int mapped_key(int) {
  int k = g_mapped.front();
  g_mapped.erase(g_mapped.begin());
  return k;
}

// The two places where double-byte characters begin: the text area takes
// every code from the end of the logical keys as two bytes; the one-line
// field only codes above the editor's mark codes, refusing the rest.
TEST_F(Fields, DoubleByteCodesBeginAtTheirThresholds) {
  struct Case {
    int code;
    bool area_inserts, field_inserts;
  };
  const Case cases[] = {{kKeyDoubleByte - 1, false, false},      {kKeyDoubleByte + 0x41, true, false},
                        {kKeyTextDoubleByte - 1, true, false},   {kKeyTextDoubleByte, true, false},
                        {kKeyTextDoubleByte + 0x41, true, true}, {0x4081, true, true}};
  event_loop_state().keymap_get_key = mapped_key;
  for (const Case& c : cases) {
    const std::string two{static_cast<char>(c.code & 0xFF), static_cast<char>(c.code >> 8)};
    StrVar area;
    g_mapped = {c.code, kKeyCancel};
    EXPECT_EQ(text_area_input(area, true, false), kKeyEnter) << c.code;
    EXPECT_EQ(area.view(), c.area_inserts ? two : "") << c.code;
    StrVar field;
    int tones = backend.tones;
    g_mapped = {c.code, kKeyEnter};
    EXPECT_EQ(line_input_field(field), kKeyEnter) << c.code;
    EXPECT_EQ(field.view(), c.field_inserts ? two : "") << c.code;
    EXPECT_EQ(backend.tones, tones + (c.field_inserts ? 0 : 2)) << c.code;  // the alarm: two tones
  }
  event_loop_state().keymap_get_key = keymap_get_key;
}

TEST_F(Fields, TextAreaEndsWithASecondLineFeed) {
  input_fields_state().lf_ends = true;
  StrVar t;
  type("one");
  keys({kKeyEnter, kKeyEnter});
  EXPECT_EQ(text_area_input(t, true, false), 13);
  EXPECT_EQ(t.view(), "one");
  StrVar u;
  keys({kKeyEnter});
  type("a");
  keys({kKeyEnter, kKeyEnter});
  EXPECT_EQ(text_area_input(u, true, false), 13);
  EXPECT_EQ(u.view(), "\na");
  // The cancel key ends only an empty text, and says so.
  StrVar v{"x"};
  keys({kKeyEsc, kKeyBs, kKeyEsc});
  EXPECT_EQ(text_area_input(v, true, false), kKeyCancel);
  EXPECT_EQ(v.view(), "");
}

// A text area with a limit takes no more bytes than it: the keys past it
// sound the alarm and put nothing in, a text given longer can still be
// shortened, and at the limit the line feed ends the input.
TEST_F(Fields, TextAreaTakesNoMoreThanItsLimit) {
  StrVar t;
  type("abcdef");
  keys({kKeyTab, kKeyEsc});
  int tones = backend.tones;
  EXPECT_EQ(text_area_input(t, true, false, 4), 13);
  EXPECT_EQ(t.view(), "abcd");  // the tab finds no room either
  EXPECT_EQ(backend.tones, tones + 4);  // e and f refused: two tones each
  StrVar longer{"abcdef"};
  keys({kKeyBs, 'x', 'y', kKeyEsc});
  EXPECT_EQ(text_area_input(longer, true, false, 4), 13);
  EXPECT_EQ(longer.view(), "abcde");
  input_fields_state().lf_ends = true;
  StrVar full;
  type("ab");
  keys({kKeyEnter});
  EXPECT_EQ(text_area_input(full, true, false, 2), 13);
  EXPECT_EQ(full.view(), "ab");
}

TEST_F(Fields, TextAreaWithoutTheSettingEndsAtTheCancelKey) {
  StrVar t{"ab"};
  keys({kKeyEnter});
  type("c");
  keys({kKeyEsc});
  EXPECT_EQ(text_area_input(t, true, false), 13);
  EXPECT_EQ(t.view(), "ab\nc");
  EXPECT_EQ(rows(5, 6), "          ab\n          c\n");
}

// Keys the area does not handle insert nothing: not the low byte of Ins
// ('R') or F1 (';').
TEST_F(Fields, TextAreaInsertsNothingForOtherKeys) {
  StrVar t;
  int tones = backend.tones;
  keys({338, 315, 'z', kKeyEsc});
  EXPECT_EQ(text_area_input(t, true, false), 13);
  EXPECT_EQ(t.view(), "z");
  EXPECT_EQ(backend.tones, tones + 4);
}

TEST_F(Fields, TextAreaLinesWrapAndTheCursorMovesByLines) {
  StrVar t{vec_copy(std::string(35, 'a'))};  // 30 columns: one full line and 5 more
  keys({kKeyUp});
  type("X");
  keys({kKeyDown});
  type("Y");
  keys({kKeyEsc});
  EXPECT_EQ(text_area_input(t, true, false), 13);
  EXPECT_EQ(t.view(), std::string(5, 'a') + "X" + std::string(30, 'a') + "Y");
  EXPECT_EQ(rows(5, 6), "          aaaaaXaaaaaaaaaaaaaaaaaaaaaaaa\n          aaaaaaY\n");
}

TEST_F(Fields, TabInsertsBlanksToTheNextStopAndQuotesAreRefused) {
  StrVar t{"ab"};
  keys({kKeyTab, '"'});
  type("c");
  keys({kKeyEsc});
  EXPECT_EQ(text_area_input(t, true, false), 13);
  EXPECT_EQ(t.view(), "ab  c");
}

TEST_F(Fields, ReadOnlyAreaMovesButNeverChanges) {
  StrVar t{"abc"};
  keys({kKeyBs, 'x', kKeyDel, kKeyEnter});
  EXPECT_EQ(text_area_input(t, false, false), 13);
  EXPECT_EQ(t.view(), "abc");
}

TEST_F(Fields, CursorStepWrapsBetweenRows) {
  locate(1, 28);
  cursor_step(4, 5);
  EXPECT_EQ(window_cursor_row(), 2);
  EXPECT_EQ(window_col_rel(), 3);
  cursor_step(3, 4);
  EXPECT_EQ(window_cursor_row(), 1);
  EXPECT_EQ(window_col_rel(), 29);
  cursor_step(1, 1);
  EXPECT_EQ(window_cursor_row(), 0);
}

}  // namespace
}  // namespace zq
