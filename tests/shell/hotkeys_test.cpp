// The hot keys: the table and its dispatch, and each built-in key pressed
// inside a form on the headless screen over a copy of the demo installation.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "runtime/core/rtconfig.h"
#include "shell/core/forms.h"
#include "shell/core/modules.h"
#include "shell/core/setting_names.h"
#include "shell/core/settings.h"
#include "shell/modules/hotkeys.h"
#include "shell/panels/panel_calls.h"
#include "tests/shell/shell_screen_fixture.h"
#include "tests/support/default_keymap.h"
#include "tests/support/fixed_clock.h"

namespace zq {
namespace {

class Hotkeys : public ShellModulesScreen {
 protected:
  // The leave question (Yes 1, No 0) with the keys given before its answer.
  int ask(std::initializer_list<int> keys) {
    for (int k : keys) scripted().keys.push_back(k);
    return form(kPanelLeave);
  }
  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

int g_calls = 0;
int consume() { return ++g_calls, 0; }
int enter_instead() { return ++g_calls, kKeyEnter; }
// A callback that presses its own key again: the inner press is a plain key.
int presses_itself() {
  ++g_calls;
  int k = kKeyStopwatch;
  return hotkey_dispatch(&k) == 1 && k == kKeyStopwatch ? 'n' : 0;
}

TEST_F(Hotkeys, TheTableTakesTenKeysAndFreesOneEntryAKey) {
  hotkey_register(kKeyKeyPopup, consume);
  hotkey_register(kKeyKeyPopup, consume);
  hotkey_register(kKeyKeyPopup, nullptr);
  EXPECT_NE(hotkey_find(kKeyKeyPopup), nullptr);
  hotkey_register(kKeyKeyPopup, nullptr);
  EXPECT_EQ(hotkey_find(kKeyKeyPopup), nullptr);
  for (int i = 0; i < kHotkeys + 2; ++i) hotkey_register(1000 + i, consume);
  EXPECT_NE(hotkey_find(1000 + kHotkeys - 1), nullptr);
  EXPECT_EQ(hotkey_find(1000 + kHotkeys), nullptr);  // a full table ignores the rest
}

TEST_F(Hotkeys, ACallbackConsumesReplacesOrIsAPlainKeyInsideItself) {
  struct Case {
    HotkeyCallback callback;
    int dispatched, key;
  } cases[] = {{consume, 0, kKeyStopwatch}, {enter_instead, 1, kKeyEnter}, {presses_itself, 1, 'n'}};
  for (const Case& c : cases) {
    hotkeys_reset();
    g_calls = 0;
    hotkey_register(kKeyStopwatch, c.callback);
    int k = kKeyStopwatch;
    EXPECT_EQ(hotkey_dispatch(&k), c.dispatched);
    EXPECT_EQ(k, c.key);
    EXPECT_EQ(g_calls, 1);
  }
  // A key nobody registered goes on as it is.
  int k = 'x';
  EXPECT_EQ(hotkey_dispatch(&k), 1);
  EXPECT_EQ(k, 'x');
}

int dump_instead() { return ++g_calls, kKeyScreenDump; }
int popup_instead() { return ++g_calls, kKeyKeyPopup; }
int stopwatch_instead() { return ++g_calls, kKeyStopwatch; }

TEST_F(Hotkeys, AKeyAHotKeyHandsBackActsAsIfPressed) {
  struct Case {
    const char* name;
    HotkeyCallback stopwatch, popup;
    int dispatched;
    int dumps;      // screen dumps written
    int calls_most; // callbacks run, at most
  } cases[] = {
      {"a built-in key: the screen dumped, nothing for the caller", dump_instead, nullptr, 0, 1, 1},
      {"a key of the table: its own callback runs", popup_instead, consume, 0, 0, 2},
      {"two keys that hand each other back stop after a few rounds", popup_instead, stopwatch_instead, 1, 0, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hotkeys_reset();
    std::remove(screen_dump_path().c_str());
    g_calls = 0;
    hotkey_register(kKeyStopwatch, c.stopwatch);
    if (c.popup) hotkey_register(kKeyKeyPopup, c.popup);
    if (c.dumps) scripted().keys.push_back(kKeyEnter);  // the notice that the screen is written
    int k = kKeyStopwatch;
    EXPECT_EQ(hotkey_dispatch(&k), c.dispatched);
    if (c.dispatched) {
      EXPECT_TRUE(k == kKeyStopwatch || k == kKeyKeyPopup) << k;
    }
    std::string dump = read(screen_dump_path());
    EXPECT_EQ(std::count(dump.begin(), dump.end(), '\f'), c.dumps);
    EXPECT_GE(g_calls, 1);
    EXPECT_LE(g_calls, c.calls_most);
    EXPECT_EQ(hotkeys_state().handed_on, 0);
  }
}

TEST_F(Hotkeys, ACallbackKeyReachesTheForm) {
  hotkey_register(kKeyStopwatch, enter_instead);
  // Enter on the first button (No) answers 0.
  g_calls = 0;
  EXPECT_EQ(ask({kKeyStopwatch}), 0);
  EXPECT_EQ(g_calls, 1);
}

TEST_F(Hotkeys, TheScreenDumpAppendsPagesReadableByTheInstallationOnly) {
  std::string path = screen_dump_path();
  {
    std::ofstream old(path);  // made before by someone, readable by everyone
  }
  chmod(path.c_str(), 0666);
  // Each dump says so, with the file's name; its OK goes back to the form.
  EXPECT_EQ(ask({kKeyScreenDump, kKeyEnter, kKeyScreenDump, kKeyEnter, kKeyCancel}), 0);
  bool said = false;
  for (const std::string& s : scripted().screens) said = said || s.find("The screen is written at the end of") != std::string::npos;
  EXPECT_TRUE(said);
  std::string dump = read(path);
  ASSERT_EQ(std::count(dump.begin(), dump.end(), '\f'), 2) << dump;
  EXPECT_EQ(dump.find("End the program?"), dump.rfind("End the program?") - dump.size() / 2) << dump;
  EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), 50);
  EXPECT_EQ(dump.find(" \n"), std::string::npos);  // trailing blanks dropped
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0660u);
}

TEST_F(Hotkeys, AScreenDumpThatCannotBeWrittenIsSaidAndTheFormGoesOn) {
  job_state().data_path[8] = "C:\\NOWHERE\\";
  EXPECT_EQ(ask({kKeyScreenDump, kKeyEnter, kKeyCancel}), 0);
  bool said = false;
  for (const std::string& s : scripted().screens) said = said || s.find("cannot be dumped") != std::string::npos;
  EXPECT_TRUE(said);
}

TEST_F(Hotkeys, TheMessageWindowShowsWhatWasTypedUntilItIsClosed) {
  EXPECT_EQ(ask({kKeyMessageOpen, 'h', 'i', kKeyEnter, 'x', kKeyMessageOpen, kKeyMessageClose, kKeyCancel}), 0);
  const std::vector<std::string>& s = scripted().screens;
  // The screen as the close key is read: the window over the form, low down.
  std::string open = screen_rows(s[s.size() - 2], 20, 24);
  EXPECT_NE(open.find("Message"), std::string::npos) << open;
  EXPECT_NE(open.find("hi"), std::string::npos) << open;
  EXPECT_EQ(screen_rows(s.back(), 20, 24).find("hi"), std::string::npos) << s.back();
}

TEST_F(Hotkeys, AMessageWithAPlaceIsShownThere) {
  for (int k : std::initializer_list<int>{kKeyMessageOpen, '?', '5', ',', '1', '0', 'h', 'e', 'y', kKeyMessageOpen})
    scripted().keys.push_back(k);
  scripted().keys.push_back(kKeyCancel);
  form(kPanelLeave);
  std::string shown = screen_rows(scripted().screens.back(), 0, 24);
  // Inside the frame from row 5, column 10.
  EXPECT_EQ(screen_rows(shown, 5, 5).rfind(std::string(9, ' ') + "│hey", 0), 0u) << shown;
  EXPECT_EQ(shown.find("?5,10"), std::string::npos);
}

TEST_F(Hotkeys, LeavingAsksAndNoGoesOn) {
  // The leave key inside the form: No, the first button, keeps the program
  // and the form, so that Enter alone never ends it.
  EXPECT_EQ(ask({kKeyLeave, kKeyEnter, kKeyCancel}), 0);
}

TEST_F(Hotkeys, LeavingAsksAndYesEndsTheProgramWithStatusThree) {
  EXPECT_EXIT(ask({kKeyLeave, kKeyRight, kKeyEnter}), ::testing::ExitedWithCode(3), "");
  EXPECT_EXIT(ask({kKeyLeave, 'y', kKeyEnter}), ::testing::ExitedWithCode(3), "");
}

TEST_F(Hotkeys, TheOutsideShellNeedsTheSettingAndTheRightToEveryModule) {
  struct Case {
    bool setting, register_exists;
    std::string rights;
    bool allowed;
  } cases[] = {
      {true, false, "", true},            // a single-user installation
      {false, false, "", false},          // the station's setting is off
      {true, true, std::string(1, '\x01'), true},   // the administrators' right
      {true, true, std::string(1, '\x02'), false},  // some modules only
      {true, true, "", false},            // no rights at all
  };
  for (const Case& c : cases) {
    set_setting_flag(kLayerStation, kSettingOutsideShellKey, c.setting);
    dispatcher_state().register_exists = c.register_exists;
    dispatcher_state().rights = c.rights;
    EXPECT_EQ(outside_shell_allowed(), c.allowed) << c.setting << c.register_exists << c.rights.size();
  }
  // Refused inside a form: said, and the form goes on.
  EXPECT_EQ(ask({kKeyDos, kKeyEnter, kKeyCancel}), 0);
  bool said = false;
  for (const std::string& s : scripted().screens) said = said || s.find("not open to you") != std::string::npos;
  EXPECT_TRUE(said);
}

TEST_F(Hotkeys, TheKeyPopupListsOnlyTheBoundKeysAndScrollsALongList) {
  // The demo map binds F2, Alt T and F9 and others; the interview's keys
  // make the list longer than the screen.
  KeyPopupExtra& x = hotkeys_state().popup;
  for (char c = 'a'; c <= 'z'; ++c) {
    x.allowed += c;
    x.texts.push_back(std::string("Answer ") + c);
  }
  for (int i = 0; i < 40; ++i) scripted().keys.push_back(kKeyDown);
  scripted().keys.push_back(kKeyEnter);
  EXPECT_EQ(key_popup(), 'z');
  const std::string& shown = scripted().screens.back();
  EXPECT_NE(shown.find("Answer z"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("Answer a"), std::string::npos) << shown;  // scrolled
  EXPECT_NE(scripted().screens.front().find("Dump the screen"), std::string::npos);
  EXPECT_NE(scripted().screens.front().find("Write a message"), std::string::npos);
  // The stopwatch is bound in the interview's context only, which is not on the stack.
  EXPECT_EQ(scripted().screens.front().find("The stopwatch"), std::string::npos);
}

TEST_F(Hotkeys, TheInterviewTimerCountsWhileItRuns) {
  test::FixedClock clock(1700000000);
  EXPECT_EQ(interview_timer(6), 1);
  interview_timer(2);
  clock.at.seconds += 90;
  EXPECT_EQ(interview_timer(4), 90);
  interview_timer(3);
  clock.at.seconds += 30;
  EXPECT_EQ(interview_timer(4), 90);
  EXPECT_EQ(interview_timer(6), 3);
  interview_timer(1);
  EXPECT_EQ(interview_timer(4), 0);
}

}  // namespace
}  // namespace zq
