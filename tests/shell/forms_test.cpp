// The shell's forms through the panel engine on the headless screen, over a
// copy of the demo installation: message windows and their buttons, the
// job chooser with its dialogs, the table-specification picker, the reports
// of a module that cannot run; and the same forms without a screen, printed
// and answered from the standard input.
#include "shell/core/forms.h"

#include <gtest/gtest.h>

#include <tuple>

#include "runtime/files/msgfile.h"
#include "runtime/platform/timers.h"
#include "shell/core/program.h"
#include "shell/input/keycodes.h"
#include "shell/panels/panel_calls.h"
#include "shell/panels/panel_state.h"
#include "tests/shell/shell_screen_fixture.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/run_process.h"

namespace zq {
namespace {

class ShellForms : public ShellScreen {
 protected:
  void SetUp() override {
    ShellScreen::SetUp();
    panels_reset();
    job_register();
    genset_register();
    panels_state().hooks.current_name = job_current_name;
    dispatcher_state().main_window = form_window_open(271);
  }
  void TearDown() override {
    panels_reset();
    panels_state().hooks = PanelHooks{};
    ShellScreen::TearDown();
  }
  static void type(const std::string& text) {
    for (char c : text) scripted().keys.push_back(static_cast<unsigned char>(c));
  }
};

TEST_F(ShellForms, MessageWindowsWaitForTheirButtons) {
  StrVar name(vec_copy("STATS"));
  scripted().keys = {kKeyEnter};
  EXPECT_EQ(form_window(kPanelNotAvailable, {name}), kPanelAccepted);
  ASSERT_EQ(scripted().screens.size(), 1u);
  EXPECT_EQ(screen_rows(scripted().screens[0], 7, 15), R"(       ╔═══════════════════════════ Message ════════════════════════════╗
       ║                                                                ║
       ║ The module STATS is not available yet.                         ║
       ║                                                                ║
       ║                               OK                               ║
       ║                                                                ║
       ║                                                                ║
       ║                                                                ║
       ╚════════════════════════════════════════════════════════════════╝
)") << scripted().screens[0];
  // The screen is put back.
  EXPECT_EQ(screen_text().find("Message"), std::string::npos);
  scripted().keys = {kKeyCancel};
  EXPECT_EQ(form_window(kPanelNotAvailable, {name}), kPanelCancelled);
  // Replacing a table specification: Enter on Yes accepts, on No refuses.
  StrVar letter(vec_copy("A")), old(vec_copy("Old")), now(vec_copy("New"));
  scripted().keys = {kKeyEnter};
  EXPECT_EQ(form_window(kPanelReplaceSpec, {letter, old, now}), kPanelAccepted);
  scripted().keys = {kKeyRight, kKeyEnter};
  EXPECT_EQ(form_window(kPanelReplaceSpec, {letter, old, now}), kPanelCancelled);
  EXPECT_NE(scripted().screens.back().find("Replace it by \"New\"?"), std::string::npos) << scripted().screens.back();
}

// A list that shows what changes by itself is filled and drawn again by
// its timer while the key reader waits: here the clock moves past the
// refresh before the key is read, and the new line is on the screen.
test::FixedClock* g_list_clock = nullptr;
int key_after_a_wait(int show_cursor) {
  g_list_clock->at.seconds += 3;
  timers_run();
  return scripted_key(show_cursor);
}

TEST_F(ShellForms, AListThatRefreshesIsFilledAndDrawnAgainWhileNoKeyIsTyped) {
  test::FixedClock clock;
  g_list_clock = &clock;
  std::vector<std::string> lines{"first line"};
  FormListPlace place;
  place.refresh = [](void* data) { static_cast<std::vector<std::string>*>(data)->push_back("a line read anew"); };
  place.refresh_data = &lines;
  place.refresh_seconds = 2;
  event_loop_state().keymap_get_key = key_after_a_wait;
  scripted().keys = {kKeyDown, kKeyEnter};
  int selected = 0;
  EXPECT_EQ(form_list(place, lines, &selected, {}), kKeyEnter);
  event_loop_state().keymap_get_key = scripted_key;
  ASSERT_GE(scripted().screens.size(), 2u);
  EXPECT_NE(scripted().screens[0].find("a line read anew"), std::string::npos) << scripted().screens[0];
  EXPECT_EQ(selected, 1);
  // The timer went with the list.
  EXPECT_EQ(timers_run(), 0);
  clock.at.seconds += 10;
  EXPECT_EQ(timers_run(), 0);
}

// The shell's windows from message texts: their geometry and title, in the
// shell's colours, closed with the screen put back.
TEST_F(ShellForms, WindowsFromMessageTextsTakeTheirGeometry) {
  std::string before = screen_text();
  int w = form_window_open(1183);
  ASSERT_GT(w, 0);
  const WindowRec& r = windows_state().win[w];
  EXPECT_EQ((std::vector<int>{r.top, r.left, r.bottom, r.right, r.type}), (std::vector<int>{8, 10, 15, 69, kWinSingle}));
  EXPECT_EQ(windows_state().colour_set[w], 3);
  EXPECT_NE(screen_rows(screen_text(), 7, 7).find(" Parameter "), std::string::npos) << screen_text();
  form_window_close(w);
  EXPECT_EQ(screen_text(), before);
}

TEST_F(ShellForms, WhatACallerPassesMustBeWhatItsPanelIsDeclaredWith) {
  EXPECT_EQ(error_of([] { form_window(kPanelNotAvailable); }), 273);
  screen_end();
  EXPECT_EQ(error_of([] { form(kPanelNotAvailable); }), 273);
}

// JOB: the list under its heading with the keys below it; Ins asks a name
// in a dialog, then the new job's names, and makes the job current.
TEST_F(ShellForms, JobChooserListsTheJobsAndInsMakesANewOne) {
  scripted().keys = {kKeyIns};
  type("newjob");
  scripted().keys.push_back(kKeyEnter);
  type("Alt");
  scripted().keys.push_back(kKeyEnter);
  type("A new survey");
  scripted().keys.push_back(kKeyEnter);
  EXPECT_EQ(run_module(kModuleJob, ""), 1);
  EXPECT_EQ(job_state().job_name, "NEWJOB");
  EXPECT_EQ(dir.read("NEWJOB.CFG").substr(0, 128), "Alt" + std::string(14, ' ') + "A new survey" + std::string(99, ' '));
  ASSERT_GE(scripted().screens.size(), 9u);
  EXPECT_EQ(screen_rows(scripted().screens[0], 0, 24), R"(                                     Jobs

     Name     Alternate name   Description
     DEMO     Demo             Demonstration survey



















 Enter make it current   Ins add a job or change one   Esc leave

)");
  EXPECT_EQ(screen_rows(scripted().screens[1], 9, 16), R"(    ┌───────────────────────────────── Job ─────────────────────────────────┐
    │                                                                       │
    │ Job name  DEMO____                                                    │
    │                                                                       │
    │                                                                       │
    │ Enter or F10 go on   Esc cancel                                       │
    │                                                                       │
    └───────────────────────────────────────────────────────────────────────┘
)");
  EXPECT_EQ(screen_rows(scripted().screens[8], 9, 16), R"(    ┌───────────────────────────────── Job ─────────────────────────────────┐
    │ New job NEWJOB                                                        │
    │ F10 accept   Esc cancel   Tab next field                              │
    │ Alternate name  _________________                                     │
    │ Description                                                           │
    │  __________________________________________________________________   │
    │                                                                       │
    └───────────────────────────────────────────────────────────────────────┘
)");
}

// GENSET: the picker lists the job's table specifications and a line for a
// new one, and starts on the current one (else the first); a new one is
// asked in a dialog and made current; Del frees a letter, Enter makes one
// current.
TEST_F(ShellForms, PickerAddsDeletesAndChoosesTableSpecifications) {
  scripted().keys = {kKeyDown, kKeyEnter};
  type("b");
  scripted().keys.push_back(kKeyEnter);
  type("Brands");
  scripted().keys.push_back(kKeyEnter);
  EXPECT_EQ(run_module(kModuleGenset, ""), 1);
  EXPECT_EQ(job_state().table_letter, 'B');
  EXPECT_EQ(job_state().table_description, "Brands");
  EXPECT_EQ(dir.read("DEMO.CFG").substr(128 * 2, 6), "Brands");
  ASSERT_GE(scripted().screens.size(), 3u);
  EXPECT_EQ(screen_rows(scripted().screens[0], 3, 19), R"(         ┌─────────────────── Table specifications ───────────────────┐
         │ Job DEMO                                                   │
         │                                                            │
         │                                                            │
         │                                                            │
         │     │A - Demographics by region                         │↑ │
         │     │(a new table specification)                        │░ │
         │     │                                                   │░ │
         │     │                                                   │█ │
         │     │                                                   │█ │
         │     │                                                   │░ │
         │     │                                                   │░ │
         │     │                                                   │░ │
         │     │                                                   │↓ │
         │      Search:                                               │
         │                                                            │
         └────────────────────────────────────────────────────────────┘
)");
  EXPECT_EQ(screen_rows(scripted().screens[2], 9, 16), R"(    ┌─────────────────────── New table specification ───────────────────────┐
    │                                                                       │
    │ Letter       _                                                        │
    │ Description  ______________________________________________________   │
    │                                                                       │
    │ F10 accept   Esc cancel   Tab next field                              │
    │                                                                       │
    └───────────────────────────────────────────────────────────────────────┘
)");
  // Again: the picker starts on B; Del frees it, and Enter on the first
  // line makes A current.
  scripted().screens.clear();
  scripted().keys = {kKeyDel, kKeyEnter};
  EXPECT_EQ(run_module(kModuleGenset, ""), 1);
  EXPECT_EQ(job_state().table_letter, 'A');
  EXPECT_EQ(dir.read("DEMO.CFG").substr(128 * 2, 128), std::string(128, ' '));
  ASSERT_GE(scripted().screens.size(), 1u);
  EXPECT_EQ(screen_rows(scripted().screens[0], 3, 9), R"(         ┌─────────────────── Table specifications ───────────────────┐
         │ Job DEMO                                                   │
         │                                                            │
         │                                                            │
         │                                                            │
         │     │A - Demographics by region                         │↑ │
         │     │B - Brands                                         │░ │
)");
}

// A module that cannot run: its reports one under the other in the window
// of message 1185, the key prompt under them, and a key closes the window.
TEST_F(ShellForms, ReportsOfAModuleThatCannotRunStackInTheirWindow) {
  job_state().table_letter = 'A';
  job_state().table_name = "A";
  scripted().keys = {'x'};
  EXPECT_EQ(module_prereq(11), 0);  // TAB: the questionnaire and the table specification
  ASSERT_EQ(scripted().screens.size(), 1u);
  std::string shown = screen_rows(scripted().screens[0], 6, 6);
  EXPECT_NE(shown.find("\u2500 The module cannot run \u2500"), std::string::npos) << shown;
  // The rows inside the frame, without it and the blanks that end them.
  std::vector<std::string> inside;
  for (int r = 7; r <= 14; ++r) {
    std::string row = screen_rows(scripted().screens[0], r, r);
    row = row.substr(row.find("\u2502") + 3);
    row = row.substr(0, row.rfind("\u2502"));
    while (!row.empty() && row.back() == ' ') row.pop_back();
    inside.push_back(row);
  }
  EXPECT_EQ(inside, (std::vector<std::string>{" The file " + dir.path() + "DEMO.VQ is missing.",
                                              " The file " + dir.path() + "DEMOA.VT is missing.", "",
                                              " Press a key to go on.", "", "", "", ""}));
  EXPECT_EQ(screen_text().find("cannot run"), std::string::npos);
}

// ---- Without a screen ----

class PlainForms : public ShellInstall {
 protected:
  void SetUp() override {
    ShellInstall::SetUp();
    load_install();
  }
};

TEST_F(PlainForms, FormsArePrintedAndTheirEntriesReadFromTheInput) {
  // Each entry: the form so far and the value offered; an empty answer keeps it.
  auto r = test::run_in_child(
      [] {
        StrVar name(vec_copy("NEWJOB")), alt(vec_copy("Old alt")), description(vec_copy("Old description"));
        int result = form(kPanelNewJob, {name, alt, description});
        return result == kPanelAccepted && alt.view() == "New alt" && description.view() == "Old description" ? 0 : 1;
      },
      "New alt\n\n");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  // Each answer follows its question on its line, so that the output reads
  // as a transcript.
  EXPECT_EQ(r.output, " New job NEWJOB\n Alternate name [Old alt] New alt\n Description\n [Old description] \n");
  // The end of the input at an entry ends the run, naming the question;
  // asked for, it is the caller's to say so.
  r = test::run_in_child([] {
    StrVar name(vec_copy("DEMO"));
    try {
      form(kPanelJobName, {name});
    } catch (const RunTimeError& e) {
      return e.number == 292 && e.args.at(0).text == "Job name [DEMO]" ? 0 : 1;
    }
    return 2;
  });
  EXPECT_EQ(r.exit_code, 0) << r.output;
  r = test::run_in_child([] {
    StrVar name(vec_copy("DEMO"));
    return form_or_input_end(kPanelJobName, {name}) == kFormInputEnded && name.view() == "DEMO" ? 0 : 1;
  });
  EXPECT_EQ(r.exit_code, 0) << r.output;
  // A masked field shows neither its value nor the answer.
  r = test::run_in_child([] {
    panels_state().hooks.message_text = [](int) { return vec_copy("\x0B Code {U|*|L8;________}"); };
    StrVar code(vec_copy("old"));
    form(PanelCall{9999, "s", "test"}, {code});
    return code.view() == "secret" ? 0 : 1;
  }, "secret\n");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(r.output, " Code \n");
  // Numbers are read into numbers.
  r = test::run_in_child([] {
    StrVar prompt(vec_copy("Count")), answer;
    form(kPanelParameter, {prompt, answer});
    return answer.view() == "42" ? 0 : 1;
  }, "42\n");
  EXPECT_EQ(r.exit_code, 0) << r.output;
}

// An answer its field does not take is said and the question is asked
// again, so that the answer typed next follows its question in the
// transcript as the first one did.
TEST_F(PlainForms, ARefusedAnswerIsSaidAndItsQuestionAskedAgain) {
  auto r = test::run_in_child(
      [] {
        panels_state().hooks.message_text = [](int n) {
          return n == 9999 ? vec_copy("\x0B Name {U|L3;___}") : msg_text(static_cast<uint16_t>(n));
        };
        StrVar value;
        form(PanelCall{9999, "s", "test"}, {value});
        return value.view() == "abc" ? 0 : 1;
      },
      "abcd\nabc\n");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(r.output, " Name abcd\n abcd is too long here: type at most 3 characters.\n Name abc\n");
}

// A file name field has no file selection to open without a screen: its
// name is typed as any other entry's, and one longer than the field refused.
TEST_F(PlainForms, AFileNameIsTypedWithoutATerminal) {
  auto r = test::run_in_child(
      [] {
        panels_state().hooks.message_text = [](int n) {
          return n == 9999 ? vec_copy("\x0B File {F|$|L8|M;________}") : msg_text(static_cast<uint16_t>(n));
        };
        StrVar value;
        form(PanelCall{9999, "s", "test"}, {value});
        return value.view() == "MINE" ? 0 : 1;
      },
      "TOOLONGNAME\nMINE\n");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(r.output, " File TOOLONGNAME\n TOOLONGNAME is too long here: type at most 8 characters.\n File MINE\n");
}

// A question (buttons and no entry) reads its answer without a screen as
// every other question does: an answer that begins a label, ignoring case,
// chooses that button; another is asked again; the end of the input ends
// the run naming the question. form_report only prints it.
TEST_F(PlainForms, AYesOrNoQuestionReadsItsAnswer) {
  struct Case {
    const char* input;
    int result;
    const char* transcript;
  } cases[] = {
      {"y\n", kPanelAccepted, "Yes / No: y\n"},
      {"NO\n", kPanelCancelled, "Yes / No: NO\n"},
      {"\nmaybe\nYes\n", kPanelAccepted, "Yes / No: \nYes / No: maybe\nYes / No: Yes\n"},
  };
  StrVar letter(vec_copy("A")), old(vec_copy("Demographics")), now(vec_copy("Ages"));
  for (const Case& c : cases) {
    auto r = test::run_in_child([&] { return form_window(kPanelReplaceSpec, {letter, old, now}) == c.result ? 0 : 1; },
                                c.input);
    EXPECT_EQ(r.exit_code, 0) << c.input << r.output;
    EXPECT_EQ(r.output, std::string(" Table specification A is \"Demographics\".\n Replace it by \"Ages\"?\n") +
                            c.transcript)
        << c.input;
  }
  auto r = test::run_in_child([&] {
    try {
      form_window(kPanelReplaceSpec, {letter, old, now});
    } catch (const RunTimeError& e) {
      return e.number == 292 && e.args.at(0).text == "Replace it by \"Ages\"? (Yes / No)" ? 0 : 1;
    }
    return 2;
  });
  EXPECT_EQ(r.exit_code, 0) << r.output;
  r = test::run_in_child([&] { return form_report(kPanelReplaceSpec, {letter, old, now}) == kPanelAccepted ? 0 : 1; });
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(r.output.find("Yes / No"), std::string::npos) << r.output;
}

TEST_F(PlainForms, MessagesWindowsAndListsArePrintedAsLines) {
  auto r = test::run_in_child([] {
    int16_t alt = 17, description = 111;
    int32_t value = -5;
    int16_t setting = 12;
    int a = form_window(kPanelNamesCut, {alt, description});
    int b = form_window(kPanelNotNumberSetting, {setting, value});
    form_window_close(form_window_open(1183));
    return a == kPanelAccepted && b == kPanelAccepted ? 0 : 1;
  });
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(r.output,
            " The alternate name keeps 17 characters and\n the description 111; the rest is left out.\n"
            " Setting 12 is not a number setting:\n -5 is not stored.\n"
            "\nParameter\n");
  // A list: its lines numbered, then a number, which the transcript shows;
  // one that is no line is said as the list is left, while 0 and an empty
  // line leave it without a word; the end of the input ends the run.
  for (auto [answer, result, chosen, shown] :
       {std::tuple{"2\n", 13, 1, "> 2\n"}, {"9\n", 0, 0, "> 9\n 9 is no line of the list (1 to 2): the list is left.\n"},
        {"0\n", 0, 0, "> 0\n"}, {"\n", 0, 0, "> \n"}, {"", 292, 0, "> \n"}}) {
    r = test::run_in_child(
        [&, result = result, chosen = chosen] {
          int selected = 0;
          try {
            int k = form_list({}, {"first", "second"}, &selected, {});
            return k == result && selected == chosen ? 0 : 1;
          } catch (const RunTimeError& e) {
            return e.number == result ? 0 : 1;
          }
        },
        answer);
    EXPECT_EQ(r.exit_code, 0) << answer << r.output;
    EXPECT_EQ(r.output, std::string("  1 first\n  2 second\n") + shown);
  }
}

}  // namespace
}  // namespace zq
