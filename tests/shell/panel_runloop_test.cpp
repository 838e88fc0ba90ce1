// The run loop: moving between fields by keys and the mouse, the panel's
// results, the find-field command, raw and non-interactive calls, the
// language switch and the exit-button feedback.
#include <string>

#include "shell/input/keymap.h"
#include "panel_fixture.h"

namespace zq {
namespace {

// Control letters stand for the logical keys the default key map does not give.
constexpr int kFind = 6, kLanguage = 12, kOther = 11;
// The default key map does the reading and only its result is swapped, so ordinary keys pass
// through as they are; a scripted 6, for example, reaches the panel as 635.
int test_keys(int show_cursor) {
  int k = keymap_get_key(show_cursor);
  switch (k) {
    case kFind: return 635;
    case kLanguage: return 670;
    case kOther: return 600;
    default: return k;
  }
}

class RunLoop : public PanelScreen {
 protected:
  // The key read is replaced after the base set-up, so this one is in force when a test starts.
  // The window's corner is at screen row 2, column 2, which is why clicks and attribute checks add
  // 2 to a window column.
  void SetUp() override {
    PanelScreen::SetUp();
    event_loop_state().keymap_get_key = test_keys;
    window_open(2, 2, 12, 70, kWinPlain, 0, 0);
  }
};

// Reading order gives f[0] to f[2] on the first row, f[3] and f[4] on the second and f[5] on the
// third. f[4] stands roughly under f[2], with nothing under f[1].
constexpr const char* kGrid =
    "\x0B{U;__} {U;__} {U;__}\n"
    "{U;__}       {U;__}\n"
    "{U;__}";

// Tab goes to f[1], Down to f[4] ("x"), Up to f[2] ("y"), Down twice through f[4] to f[5] ("z"),
// and the last Down wraps to f[0] ("w"). f[1] and f[3] stay empty.
TEST_F(RunLoop, CursorDownAndUpFollowRowsAndColumns) {
  StrVar f[6];
  keys({kKeyTab, kKeyDown});
  type("x");
  keys({kKeyUp});
  type("y");
  keys({kKeyDown, kKeyDown});
  type("z");
  keys({kKeyDown});
  type("w");
  keys({kKeyF10});
  EXPECT_EQ(prompt_text(kPanelScreen, kGrid, {f[0], f[1], f[2], f[3], f[4], f[5]}), kPanelAccepted);
  const char* want[6] = {"w", "", "y", "", "x", "z"};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(f[i].view(), want[i]) << i;
}

TEST_F(RunLoop, EnterOnTheLastFieldAccepts) {
  StrVar a, b;
  type("a");
  keys({kKeyEnter});
  type("b");
  keys({kKeyEnter});
  EXPECT_EQ(prompt_text(kPanelScreen, "\x0B{U;__}{U;__}", {a, b}), kPanelAccepted);
  EXPECT_EQ(a.view(), "a");
  EXPECT_EQ(b.view(), "b");
}

TEST_F(RunLoop, ShiftTabWrapsToTheLastField) {
  StrVar a, b;
  keys({kKeyShiftTab});
  type("b");
  keys({kKeyF10});
  prompt_text(kPanelScreen, "\x0B{U;__}{U;__}", {a, b});
  EXPECT_EQ(b.view(), "b");
}

// Both clicks land on row 5, away from the field on row 2, so the result comes from the button
// alone.
TEST_F(RunLoop, RightButtonCancelsMiddleButtonAccepts) {
  StrVar a;
  click(5, 5, kDrvRightPress);
  EXPECT_EQ(prompt_text(kPanelScreen, "\x0B{U;__}", {a}), kPanelCancelled);
  click(5, 5, kDrvMiddlePress);
  EXPECT_EQ(prompt_text(kPanelScreen, "\x0B{U;__}", {a}), kPanelAccepted);
}

TEST_F(RunLoop, AClickEntersTheFieldUnderIt) {
  StrVar a, b;
  click(2, 2 + 8);  // the second field: window column 8
  type("b");
  keys({kKeyF10});
  prompt_text(kPanelScreen, "\x0B{U;__}   {U;__}", {a, b});
  EXPECT_EQ(a.view(), "");
  EXPECT_EQ(b.view(), "b");
}

TEST_F(RunLoop, ADoubleClickIsAClickToo) {
  clock_step() = 1;
  StrVar a, b;
  click(2, 10);
  click(2, 10);
  type("b");
  keys({kKeyF10});
  prompt_text(kPanelScreen, "\x0B{U;__}   {U;__}", {a, b});
  EXPECT_EQ(b.view(), "b");
}

// The text before the colon finds the label without regard to case, and the text after it becomes
// that field's value: "age:42" puts 42 into the field labelled "Age".
TEST_F(RunLoop, FindFieldMovesToTheLabelAndSetsItsValue) {
  StrVar name{"Ann"};
  int16_t age = 0;
  keys({kFind});
  type("age:42");
  keys({kKeyEnter, kKeyF10});
  EXPECT_EQ(prompt_text(kPanelScreen, "\x0B{?Name}{U;____}{?Age}{t|$;___}", {name, age}), kPanelAccepted);
  EXPECT_EQ(age, 42);
  EXPECT_EQ(name.view(), "Ann");
  // Nothing found: the alarm, and the form goes on.
  int tones = backend.tones;
  keys({kFind});
  type("weight");
  keys({kKeyEnter, kKeyF10});
  prompt_text(kPanelScreen, "\x0B{?Name}{U;____}", {name});
  // The alarm sounds as two tones, counted from the total before this prompt.
  EXPECT_EQ(backend.tones, tones + 2);
}

TEST_F(RunLoop, RawCallsReturnTheLoopsCodeAndKeepTheField) {
  StrVar a, b;
  keys({kKeyTab});
  type("x");
  keys({kKeyEnter});
  EXPECT_EQ(prompt_text(kPanelScreen | kPanelRaw, "\x0B{U;__}{U;__}", {a, b}), kRunDown);
  EXPECT_EQ(b.view(), "x");
  // The first raw call ended in the second field and the next one starts there, so "y" replaces
  // "x" in b and a stays empty.
  type("y");
  keys({kKeyF10});
  EXPECT_EQ(prompt_text(kPanelScreen | kPanelRaw, "\x0B{U;__}{U;__}", {a, b}), kRunFinish);
  EXPECT_EQ(a.view(), "");
  EXPECT_EQ(b.view(), "y");
}

// No key is queued, so the acceptance cannot come from input.
TEST_F(RunLoop, NonInteractiveFormsAreAcceptedAsDrawn) {
  StrVar a{"kept"};
  int32_t n = 12;
  EXPECT_EQ(prompt_text(kPanelScreen | kPanelNonInteractive, "\x0B{U;____}{L;____}", {a, n}), kPanelAccepted);
  EXPECT_EQ(a.view(), "kept");
  EXPECT_EQ(n, 12);
  EXPECT_TRUE(backend.script_empty());
}

// A kind that hands every key back as its code.
void plain_input(int field) { panel_record(field).flags |= kFieldInput; }
// Wrapping the key as an exit code ends the field with it: a scripted 11 is read as 600, and 600
// is what the prompt returns.
int any_key(int, bool) { return field_exit_code(panel_key(0)); }
const FieldKind kAnyKey{.draw = plain_input, .run = any_key};

TEST_F(RunLoop, AKeyThePanelDoesNotHandleIsItsResult) {
  field_kind_register('K', &kAnyKey);
  keys({kOther});
  EXPECT_EQ(prompt_text(kPanelScreen, "{K}"), 600);
}

std::string g_help;
// The context is copied while the field runs, because it is empty again once the panel has ended.
int note_help(int, bool) {
  g_help = std::string(vec_view(panels_state().help_context));
  return kRunFinish;
}
const FieldKind kHelpNote{.draw = plain_input, .run = note_help};

// The hook's "99.28." and the field's modifier H "name" are joined into "99.28.name".
TEST_F(RunLoop, TheFieldsHelpContextFollowsTheEntryContext) {
  field_kind_register('K', &kHelpNote);
  panels_state().hooks.help_key = [] { return std::string_view("99.28."); };
  prompt_text(kPanelScreen, "{K|Hname;x}");
  EXPECT_EQ(g_help, "99.28.name");
  EXPECT_EQ(vec_view(panels_state().help_context), "");
}

// Work string 3 holds "2", counted from 1 over the entry fields without the DV directive, so
// typing starts in b. Ending there leaves "2" in the string.
TEST_F(RunLoop, DisplayLetterVNamesTheStartAndEndField) {
  work_string_set(3, "2");
  StrVar a, b;
  type("x");
  keys({kKeyF10});
  prompt_text(kPanelScreen, "\x0B{DV3}{U;__}{U;__}", {a, b});
  EXPECT_EQ(b.view(), "x");
  EXPECT_EQ(work_string(3), "2");
}

TEST_F(RunLoop, TheLanguageKeyDrawsTheFormAgainInTheOtherLanguage) {
  // Static, so that the lambdas can use it without a capture.
  static int variants = 1;
  panels_state().hooks.variants = [] { return variants; };
  panels_state().hooks.set_variants = [](int n) { variants = n; };
  texts()[9001] = "\x0B{?Name}{U;____}";
  panels_state().hooks.message_text = [](int n) {
    if (n != 9001) return StringVector{0};
    return vec_copy(variants ? "\x0BName {U;____}" : "\x0BNavn {U;____}");
  };
  constexpr PanelCall kCall{9001, "s", "test"};
  StrVar v{"old"};
  // Typed before the switch, this is dropped when the form is drawn again; only "new" reaches the
  // variable.
  type("lost");
  keys({kLanguage});
  type("new");
  keys({kKeyF10});
  EXPECT_EQ(prompt(kPanelScreen, kCall, {v}), kPanelAccepted);
  EXPECT_EQ(rows(2, 2), "  Navn  new\n");
  EXPECT_EQ(v.view(), "new");
  EXPECT_EQ(variants, 0);
}

// Esc gives the cancelled result, which belongs to the button with R0; the button with R1 goes
// back to the normal colour.
TEST_F(RunLoop, TheButtonForTheWayTheFormEndedKeepsItsColour) {
  StrVar a;
  keys({kKeyEsc});
  EXPECT_EQ(prompt_text(kPanelScreen, "\x0B{U;__} {E;OK|R1} {E;Cancel|R0}", {a}), kPanelCancelled);
  EXPECT_EQ(vid_attr(2, 2 + 6), 0x07);   // OK: the normal colour
  EXPECT_EQ(vid_attr(2, 2 + 11), 0x0F);  // Cancel: the field colour
}

TEST_F(RunLoop, ButtonsAreReachedByTheirFirstLetter) {
  keys({'c', 'c', kKeyEnter});
  EXPECT_EQ(prompt_text(kPanelScreen, "\x0B{E;OK} {E;Cancel} {E;Copy}"), 2);
  int tones = backend.tones;
  // No button starts with "z", so the alarm sounds and the cursor stays on OK, whose modifier R
  // makes Enter return 7.
  keys({'z', kKeyEnter});
  EXPECT_EQ(prompt_text(kPanelScreen, "\x0B{E;OK|R7} {E;Cancel}"), 7);
  EXPECT_EQ(backend.tones, tones + 2);
}

// Neither button stands for cancelling here, so the result has to come from Esc itself and not
// from the button the cursor is on.
TEST_F(RunLoop, CancelNeverPressesTheFirstButton) {
  keys({kKeyEsc});
  EXPECT_EQ(prompt_text(kPanelScreen, "\x0B{E;OK|R1} {E;No|R2}"), kPanelCancelled);
}

}  // namespace
}  // namespace zq
