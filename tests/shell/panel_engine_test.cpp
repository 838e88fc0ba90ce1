// The panel engine: records and their limits, the caller's variables, the
// text layout, display directives, references and results.
#include <string>
#include <vector>

#include "shell/input/keymap.h"
#include "panel_fixture.h"
#include "runtime/core/rtconfig.h"
#include "tests/support/fixed_clock.h"
#include "shell/panels/directive.h"
#include "shell/panels/panel_calls.h"

namespace zq {
namespace {

using Engine = PanelScreen;

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// ---- Field records and positions ----

TEST_F(Engine, The151stRecordIsAcceptedThe152ndIsError186) {
  EXPECT_EQ(error_of([] { prompt_text(kPanelScreen, repeat("{*}", 151)); }), 0);
  EXPECT_EQ(error_of([] { prompt_text(kPanelScreen, repeat("{*}", 152)); }), 186);
}

// A kind whose handler runs a panel of n empty records inside the running one.
int g_inner = 0;
int nested_run(int, bool) {
  prompt_text(kPanelScreen, repeat("{*}", g_inner));
  return kRunFinish;
}
void nesting_draw(int field) { panel_record(field).flags |= kFieldInput; }
const FieldKind kNestingKind{.draw = nesting_draw, .run = nested_run};

TEST_F(Engine, NestedPanelsShareTheRecordStack) {
  field_kind_register('N', &kNestingKind);
  std::string outer = repeat("{*}", 100) + "{N}";  // 101 records
  g_inner = 50;
  EXPECT_EQ(error_of([&] { EXPECT_EQ(prompt_text(kPanelScreen, outer), kPanelAccepted); }), 0);
  EXPECT_EQ(panels_state().depth, 0);
  g_inner = 51;
  EXPECT_EQ(error_of([&] { prompt_text(kPanelScreen, outer); }), 186);
  // The error leaves no panel open: the next one starts at the bottom again.
  EXPECT_EQ(panels_state().depth, 0);
  EXPECT_EQ(panels_state().frame.base, 0);
  EXPECT_EQ(error_of([] { prompt_text(kPanelScreen, repeat("{*}", 151)); }), 0);
}

TEST_F(Engine, PositionEntriesEndAt150) {
  window_open(0, 0, 23, 79, kWinPlain, 0, 0);
  StrVar v;
  keys({kKeyF10});
  EXPECT_EQ(error_of([&] { prompt_text(kPanelScreen, "{U| " + repeat(";x", 150) + "}", {v}); }), 0);
  EXPECT_EQ(error_of([&] { prompt_text(kPanelScreen, "{U| " + repeat(";x", 151) + "}", {v}); }), 186);
}

// ---- The caller's variables ----

struct BadCase {
  const char* name;
  std::string text;
  int vars;  // how many string variables are passed
  int error;
};

TEST_F(Engine, BadTextsShowWhatTheyCanAndNameTheFault) {
  const BadCase cases[] = {
      {"unclosed brace", "\x0BName {U;_____", 1, 0},
      {"unknown directive", "\x0B{Z;x}{U;___}", 1, 0},
      {"fewer variables than directives", "\x0B{U;___}{U;___}", 1, 271},
      {"more variables than directives", "\x0B{U;___}", 3, 272},
      {"field wider than the screen", "\x0B{U;" + std::string(200, '_') + "}", 1, 0},
      {"reference to a missing definition", "\x0B{=3;a}{U;_}", 1, 0},
      {"continued items with no field", "\x0B{/;a;b}{U;_}", 1, 0},
      {"empty directive", "\x0B{}{U;_}", 1, 0},
      {"empty text", "", 0, 0},
  };
  for (const BadCase& c : cases) {
    window_open(2, 2, 20, 77, kWinSingle, 0, 0);
    StrVar a{"a"}, b{"b"}, d{"d"};
    keys({kKeyF10});
    int e = error_of([&] {
      if (c.vars == 0) prompt_text(kPanelScreen, c.text);
      if (c.vars == 1) prompt_text(kPanelScreen, c.text, {a});
      if (c.vars == 3) prompt_text(kPanelScreen, c.text, {a, b, d});
    });
    EXPECT_EQ(e, c.error) << c.name;
    EXPECT_EQ(panels_state().depth, 0) << c.name;
    backend.script.clear();
    windows_reset();
    panels_reset();
  }
}

TEST_F(Engine, AVariableOfAnotherKindIsNeverWritten) {
  int16_t n = 5;
  try {
    keys({kKeyF10});
    prompt_text(kPanelScreen, "\x0B{U;___}", {n});
    FAIL() << "no error";
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.number, 270);
    EXPECT_EQ(e.args[2].text, "text");
    EXPECT_EQ(e.args[3].text, "16-bit integer");
  }
  EXPECT_EQ(n, 5);
}

TEST_F(Engine, TheFormIsDrawnBeforeItsVariablesAreFaulted) {
  StrVar a;
  EXPECT_EQ(error_of([&] { prompt_text(kPanelScreen, "\x0BShown first {U;__} {U;__}", {a}); }), 271);
  EXPECT_EQ(rows(0, 0), "Shown first  __   __\n");
}

TEST_F(Engine, DeclaredCallsPassTheKindsTheyDeclare) {
  StrVar s;
  int16_t i = 0;
  try {
    prompt(kPanelScreen, kPanelFindField, {i});
    FAIL() << "no error";
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.number, 273);
    EXPECT_EQ(e.args[2].text, "s");
    EXPECT_EQ(e.args[3].text, "i");
  }
  (void)s;
}

// The arrow symbols take no variable: the variable after them goes to the
// field after them, when drawn and when stored alike.
TEST_F(Engine, ArrowSymbolsTakeNoVariable) {
  StrVar first{"one"}, second{"two"};
  type("X");
  keys({kKeyTab, kKeyF10});
  EXPECT_EQ(prompt_text(kPanelScreen, "\x0B{U;___}{AUDr}{U;___}", {first, second}), kPanelAccepted);
  EXPECT_EQ(first.view(), "X");
  EXPECT_EQ(second.view(), "two");
}

}  // namespace
}  // namespace zq

namespace zq {
namespace {

// ---- Text layout ----

TEST_F(Engine, EveryLineStartsWithALineBreakUnlessItBeginsWithVerticalTab) {
  window_open(3, 0, 10, 79, kWinPlain, 0, 0);
  prompt_text(kPanelScreen, "first\n\x0B and on\nsecond");
  EXPECT_EQ(rows(3, 6), "\nfirst and on\nsecond\n\n");
}

// Lines that scroll the window take the fields' positions with them: the
// click finds the second field where it now shows.
TEST_F(Engine, PositionsFollowTheScrollingWindow) {
  window_open(10, 0, 12, 79, kWinPlain, 0, 0);
  StrVar a, b;
  click(10, 2);
  type("b");
  keys({kKeyF10});
  prompt_text(kPanelScreen, "\x0B{U;__}\n{U;__}\nthree", {a, b});
  EXPECT_EQ(rows(10, 12), " b\nthree\n\n");
  EXPECT_EQ(a.view(), "");
  EXPECT_EQ(b.view(), "b");
}

// A field that scrolled off the top of its window is still a field, but
// colouring and editing it leave the frame and the screen around alone.
TEST_F(Engine, AFieldScrolledOffItsWindowWritesNothingOutsideIt) {
  window_open(5, 10, 7, 40, kWinSingle, 0, 0);
  std::string frame = row(4);
  std::vector<std::string> attrs = screen_attr_lines();
  StrVar a, b;
  type("a");
  keys({kKeyTab, kKeyF10});
  prompt_text(kPanelScreen, "\x0B{U;___}\n{U;___}\ntwo", {a, b});
  EXPECT_EQ(row(4), frame);
  EXPECT_EQ(screen_attr_lines()[4], attrs[4]);
  EXPECT_EQ(a.view(), "a");
}

TEST_F(Engine, ItemsThatDoNotFitContinueOnTheNextRow) {
  window_open(0, 0, 5, 9, kWinPlain, 0, 0);
  keys({kKeyF10});
  StrVar v{"x"};
  prompt_text(kPanelScreen, "\x0B" "abcdefgh{U;___}", {v});
  EXPECT_EQ(rows(0, 1), "abcdefgh\n x\n");
}

// A word that would run past the window's edge starts the next row; one
// wider than the window is cut at the edge as before.
TEST_F(Engine, TextBreaksAtBlanksNotInsideWords) {
  struct Case {
    const char* text;
    const char* shown;
  } cases[] = {
      {"\x0B" "it is passed over.", "it is\npassed\nover.\n"},
      {"\x0B" "compiled now", "compiled\nnow\n\n"},
      {"\x0B" "abcdefghijkl", "abcdefghij\nkl\n\n"},
      {"\x0B" "ab  cdefghij", "ab\ncdefghij\n\n"},
      {"\x0B" "abcd efghi", "abcd efghi\n\n\n"},
  };
  for (const Case& c : cases) {
    int w = window_open(0, 0, 3, 9, kWinPlain, 0, 0);
    prompt_text(kPanelScreen, c.text);
    EXPECT_EQ(rows(0, 2), c.shown) << c.text;
    window_close_restore(w);
  }
}

// ---- Display directives ----

TEST_F(Engine, DisplayLettersPrintTheirValues) {
  StrVar s{"abcdefgh"};
  int16_t neg = -3, seven = 7, big = -1, flag = 1;
  int32_t l = 123456;
  double f = 2.5;
  prompt_text(kPanelScreen, "\x0B[{DS<5}][{DiI}][{DU}][{Du}][{Dl}][{DF}][{Dc}]", {s, neg, seven, big, big, l, f, flag});
  EXPECT_EQ(rows(0, 0), "[abcde][-3 7 ][ 65535 ][65535][123456][ 2.5 ][√]\n");
}

// The date and time letters read the station clock, file server offset and
// all, in the date order.
TEST_F(Engine, DateAndTimeLettersShowTheStationClock) {
  test::FixedClock fixed(test::local_seconds(2031, 7, 4, 9, 5, 7));
  clock_state().server_offset = 3600;
  prompt_text(kPanelScreen, "\x0B[{Dd}][{Dt}]");
  EXPECT_EQ(rows(0, 0), "[04/07/31][10:05:07]\n");
  rt_config().date_format = 1;
  prompt_text(kPanelScreen, "\x0B{Dd}");
  rt_config().date_format = 0;
  EXPECT_NE(rows(0, 2).find("07/04/31"), std::string::npos) << rows(0, 2);
}

TEST_F(Engine, ColumnsLabelsAndReverseText) {
  window_open(0, 0, 5, 79, kWinPlain, 0, 0);
  prompt_text(kPanelScreen, "\x0B" "0123456789ab{>10}X{<2}Y{.rev}\n{?Name}");
  EXPECT_EQ(rows(0, 2), "0123456789ab\n  Yrev    X\n←Name→\n");
  EXPECT_EQ(vid_attr(1, 3), 0x70);  // reverse video
  EXPECT_EQ(vid_attr(1, 6), 0x07);
}

TEST_F(Engine, ConstantsAndTheFixedResult) {
  StrVar text;
  int32_t q = 0;
  int16_t r = 0;
  EXPECT_EQ(prompt_text(kPanelScreen, "{R:abc}{q:70000}{r:-12}{e:5}", {text, q, r}), 5);
  EXPECT_EQ(text.view(), "abc");
  EXPECT_EQ(q, 70000);
  EXPECT_EQ(r, -12);
}

TEST_F(Engine, DirectiveFromAVariable) {
  StrVar directive{"U;____"}, value{"v"};
  type("w");
  keys({kKeyF10});
  EXPECT_EQ(prompt_text(kPanelScreen, "\x0B{X}", {directive, value}), kPanelAccepted);
  EXPECT_EQ(value.view(), "w");
}

TEST_F(Engine, DefinitionsAndReferences) {
  // A definition takes no variable and shows nothing; each reference takes
  // one and shows the definition's items.
  StrVar a{"1"}, b{"2"};
  keys({kKeyF10});
  prompt_text(kPanelScreen, "\x0B{U|=;___}{U|=;_____}[{=2}][{=1}]", {a, b});
  EXPECT_EQ(rows(0, 0), "[ 1     ][ 2   ]\n");
  EXPECT_EQ(panel_record_count(), 0);  // the records are gone after the panel
}

TEST_F(Engine, ContinuedItemsJoinTheFieldBefore) {
  window_open(0, 0, 5, 79, kWinPlain, 0, 0);
  keys({kKeyF10});
  prompt_text(kPanelScreen, "\x0B{E| ;OK;Help}\n{/;Cancel}");
  EXPECT_EQ(rows(0, 1), "OKHelp\nCancel\n");
}

TEST_F(Engine, SharedWorkStringsGiveAndTakeValues) {
  work_string_set(4, "from work");
  StrVar v{"from the caller"};
  keys({kKeyF10});
  prompt_text(kPanelScreen, "\x0B{U|V4;______________}", {v});
  EXPECT_EQ(rows(0, 0), " from work\n");
  type("new");
  keys({kKeyF10});
  prompt_text(kPanelScreen, "\x0B{U|V4;______________}", {v});
  EXPECT_EQ(work_string(4), "new");
  EXPECT_EQ(v.view(), "new");
}

}  // namespace
}  // namespace zq

namespace zq {
namespace {

// ---- Keys in texts ----

TEST_F(Engine, ConditionalBlocksShowOnlyWhatABoundKeyAllows) {
  key_names_state().table = {{"ACCEPT", 513}, {"NOKEY", 700}};
  const char* text = "\x0B" "a{IK_ACCEPT}b{IE}c{IK_NOKEY}d{IK_ACCEPT}e{IE}f{IE}g";
  prompt_text(kPanelScreen, text);
  EXPECT_EQ(rows(0, 0), "abcg\n");
  // A key map that binds no logical key to a real key.
  key_names_state().keymap_key_text = key_name;
  event_loop_state().keymap_get_key = read_raw_key;
  prompt_text(kPanelScreen, text);
  EXPECT_EQ(rows(1, 1), "acg\n");
}

TEST_F(Engine, KeyNamesAndSymbolsAreClickable) {
  key_names_state().table = {{"ACCEPT", 513}};
  window_open(4, 0, 8, 79, kWinPlain, 0, 0);
  StrVar a;
  click(4, 6);  // on "[F10]"
  EXPECT_EQ(prompt_text(kPanelScreen, "\x0B{U;__} {+K_ACCEPT}", {a}), kPanelAccepted);
  EXPECT_EQ(rows(4, 4), " __  [F10]\n");  // the field, left empty, shows its guide as the form drew it
  click(5, 5);  // on the corner of the Enter symbol
  EXPECT_EQ(prompt_text(kPanelScreen, "\x0B{U;__}{Ar}", {a}), kPanelAccepted);
  EXPECT_EQ(rows(5, 5), " __ ←┘\n");
}

// ---- Printing ----

std::string g_printed;
void capture(int channel, std::string_view text) { g_printed += std::to_string(channel) + ":" + std::string(text) + "|"; }

TEST_F(Engine, PrintedPanelsGoToTheirChannel) {
  panels_state().hooks.channel_write = capture;
  int16_t n = 5;
  g_printed.clear();
  prompt_text(1, "\x0BTotal {DI}", {n});
  EXPECT_EQ(g_printed, "1:Total |1: 5 |1:\n|");
  EXPECT_EQ(rows(0, 1), "\n\n");
  g_printed.clear();
  prompt_text(-4, "\x0BTotal {DI}", {n});
  EXPECT_EQ(g_printed, "4:Total |4: 5 |4:\n|");
  EXPECT_EQ(rows(0, 0), "Total  5\n");
  g_printed.clear();
  prompt_text(5, "\x0BTotal {DI}", {n});  // no such channel: nothing anywhere
  EXPECT_EQ(g_printed, "");
}

// ---- Message references and message windows ----

TEST_F(Engine, MessageReferencesNameTheGroupAndNumber) {
  EXPECT_EQ(vec_take(message_ref(5)), "A5");
  EXPECT_EQ(vec_take(message_ref(930)), "D30");
  EXPECT_EQ(vec_take(message_ref(2400)), "J0");
  EXPECT_EQ(vec_take(message_ref(3500)), "L100");
}

TEST_F(Engine, PromptWindowShowsTheFormUnderTheMessageHeading) {
  texts()[275] = "Message";
  texts()[9002] = "\x0BIn a window";
  constexpr PanelCall kCall{9002, "", "test"};
  // The screen row of the window's top while the form runs (message 275
  // gives no geometry: the default window).
  panels_state().hooks.keymap_context_push = [](int) { texts()[1] = screen_lines()[4]; };
  prompt_window(kCall);
  EXPECT_NE(texts()[1].find("╔"), std::string::npos);
  EXPECT_NE(texts()[1].find(" Message "), std::string::npos) << texts()[1];
  EXPECT_EQ(texts()[1].find("L5602"), std::string::npos) << texts()[1];  // no reference for the user
  EXPECT_EQ(rows(4, 6), "\n\n\n");  // closed again, the screen put back
}

}  // namespace
}  // namespace zq
