// Keystroke files: recording and replay by hot key, replay holds, menu
// macro blocks, and what is never recorded, through the key reader over a
// copy of the demo installation on the headless screen.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/core/bytes.h"
#include "shell/core/chooser.h"
#include "shell/core/hooks.h"
#include "shell/modules/install.h"
#include "shell/modules/macros.h"
#include "shell/screen/window.h"
#include "tests/shell/shell_screen_fixture.h"
#include "tests/support/default_keymap.h"

namespace zq {
namespace {

class Macros : public ShellScreen {
 protected:
  void SetUp() override {
    ShellScreen::SetUp();
    ASSERT_TRUE(test::load_default_keymap());  // the real key reader, the demo's map
    shell_modules_install();
  }
  // Physical keys typed (the logical record and replay keys as the map binds them).
  void press(std::initializer_list<int> keys) {
    for (int k : keys) backend.add_code(physical(k));
  }
  void type(const std::string& text) { backend.add_text(text); }
  static int physical(int k) {
    switch (k) {
      case kKeyRecord: return key_code_of("[Alt R]");
      case kKeyReplay: return key_code_of("[Alt P]");
      case kKeyRecordNamed: return key_code_of("[Alt N]");
      case kKeyReplayNamed: return key_code_of("[Alt O]");
      default: return k;
    }
  }
  // The keys get_key gives until the typed keys and the replays are done
  // (a read past them stops the test's key script).
  static std::vector<int> read_all() {
    std::vector<int> out;
    try {
      for (int i = 0; i < 100; ++i) out.push_back(get_key(0));
    } catch (const std::exception&) {
    }
    return out;
  }
  static std::vector<uint16_t> records(const std::string& path) {
    std::vector<uint16_t> keys;
    EXPECT_EQ(keystroke_file_read(path, keys), "") << path;
    return keys;
  }
  static void write_records(const std::string& path, std::initializer_list<uint16_t> keys) {
    std::string bytes;
    for (uint16_t k : keys) le_append_u16(bytes, k);
    std::ofstream(path, std::ios::binary) << bytes;
  }
};

TEST_F(Macros, RecordingIntoALetterFileHoldsWhatWasTypedAndNotTheKeyThatStopsIt) {
  // The start and the end are said (each notice answered with Enter, which
  // is not recorded).
  press({kKeyRecord, 'a', kKeyEnter, 'x', 'y', kKeyEnter, kKeyRecord, kKeyEnter, 'z'});
  EXPECT_EQ(read_all(), (std::vector<int>{'x', 'y', kKeyEnter, 'z'}));
  std::string path = macro_letter_path('A', true);
  EXPECT_NE(path.find("DEMOA.MAC"), std::string::npos) << path;
  EXPECT_EQ(records(path), (std::vector<uint16_t>{'x', 'y', kKeyEnter}));
}

// The screens as each key was read, through the key reader there is.
std::string g_seen;
int (*g_reader)(int) = nullptr;
int seeing_reader(int show_cursor) {
  g_seen += screen_text() + "\n";
  return g_reader(show_cursor);
}

TEST_F(Macros, RecordingSaysWhenItStartsAndEndsWithTheFilesName) {
  g_seen.clear();
  g_reader = event_loop_state().keymap_get_key;
  event_loop_state().keymap_get_key = seeing_reader;
  press({kKeyRecord, 'b', kKeyEnter, 'x', kKeyRecord, kKeyEnter});
  read_all();
  event_loop_state().keymap_get_key = g_reader;
  EXPECT_NE(g_seen.find("The keys typed from now on are recorded into"), std::string::npos) << g_seen;
  EXPECT_NE(g_seen.find("Recording has ended: the keys are in"), std::string::npos) << g_seen;
}

TEST_F(Macros, ARecordedFileReplaysAndTheUnseenIsNeverRecorded) {
  press({kKeyRecordNamed});
  type("TRIAL");
  press({kKeyEnter, kKeyEnter, 'o', 'k'});
  EXPECT_EQ(read_all(), (std::vector<int>{'o', 'k'}));
  {
    UnseenKeys code;
    press({'s', 'e', 'c', 'r', 'e', 't'});
    EXPECT_EQ(read_all().size(), 6u);
  }
  press({kKeyRecordNamed, kKeyEnter, kKeyReplay, '9'});  // stop; replay a letter file that is not there
  read_all();
  EXPECT_EQ(records(macro_named_path("trial")), (std::vector<uint16_t>{'o', 'k'}));
  press({kKeyReplayNamed});
  type("trial");
  press({kKeyEnter});
  EXPECT_EQ(read_all(), (std::vector<int>{'o', 'k'}));
}

TEST_F(Macros, ReplaySkipsTheInterviewsReferencesAndStopsAtAZeroRecord) {
  struct Case {
    std::initializer_list<uint16_t> file;
    std::vector<int> keys;
  } cases[] = {
      {{0, 'a'}, {}},
      {{kKeyQuestion, 7, 'A', 0, 'b'}, {'A'}},
      {{kKeyQtime, 'x' | ('y' << 8), 'z', 'q'}, {'q'}},  // "xyz" and its end byte
      {{'a', kKeyEnter, 'b'}, {'a', kKeyEnter, 'b'}},
  };
  for (const Case& c : cases) {
    write_records(macro_letter_path('1', true), c.file);
    press({kKeyReplay, '1'});
    EXPECT_EQ(read_all(), c.keys);
    EXPECT_FALSE(macro_state().replay.open);
  }
}

TEST_F(Macros, AHoldHandsTheKeysToTheUserUntilItEnds) {
  write_records(macro_letter_path('H', true), {kKeyHoldModule, '1', kKeyEnter, 'a'});
  press({kKeyReplay, 'h', 'u'});
  EXPECT_EQ(read_all(), std::vector<int>{'u'});  // from the keyboard: the 1 and the Enter are dropped
  EXPECT_EQ(windows_state().replay_hold, kKeyHoldModule);
  EXPECT_EQ(popup_close(kKeyHoldModule), 1);  // as the chooser does before the next module
  EXPECT_EQ(read_all(), std::vector<int>{'a'});
}

TEST_F(Macros, AFileThatCannotBeReplayedIsSaidOrRefused) {
  std::ofstream(macro_letter_path('O', true), std::ios::binary) << "abc";  // odd length
  // The screen as each key is read.
  event_loop_state().keymap_get_key = [](int show_cursor) {
    scripted().screens.push_back(screen_text());
    return keymap_get_key(show_cursor);
  };
  press({kKeyReplay, 'o', kKeyEnter});
  read_all();
  bool said = false;
  for (const std::string& s : scripted().screens) said = said || s.find("its length is odd") != std::string::npos;
  EXPECT_TRUE(said);
  EXPECT_FALSE(macro_state().replay.open);
  for (const char* name : {"../X", "A/B", "TOOLONGNAME", ""}) EXPECT_FALSE(macro_name_valid(name)) << name;
}

TEST_F(Macros, AMenuMacroBlockReplaysItsLinesWithEnterBetweenAndTheParameters) {
  chooser_state().params[1] = "42";
  for (const std::string& line : {std::string("ab"), std::string("c[!1]"), std::string("\\[!1]"), std::string("\"q\"bad[K_NOSUCH]")})
    EXPECT_EQ(menu_macro_line(&line), 1);
  EXPECT_EQ(menu_macro_line(nullptr), 0);
  EXPECT_EQ(read_all(), (std::vector<int>{'a', 'b', kKeyEnter, 'c', '4', '2', kKeyEnter, '[', '!', '1', ']'}));
  macro_temp_close();
  std::ifstream gone(macro_menu_path());
  EXPECT_FALSE(gone.good());
}

}  // namespace
}  // namespace zq
