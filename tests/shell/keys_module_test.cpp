// KEYS over a copy of the demo installation on the headless screen: a
// source compiled into its map (written whole, and only without errors),
// each error said with its line, and a damaged map refused on loading
// while the map in use stays.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <variant>

#include "shell/input/kbd.h"
#include "shell/input/keymap.h"
#include "shell/modules/install.h"
#include "shell/modules/small.h"
#include "tests/shell/shell_screen_fixture.h"
#include "tests/shell/texteditor_fixture.h"
#include "tests/support/default_keymap.h"

namespace zq {
namespace {

class Keys : public ShellModulesScreen {
 protected:
  void write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir.path() + "/" + name, std::ios::binary) << bytes;
  }
  std::string read(const std::string& name) {
    std::ifstream in(dir.path() + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool said(const std::string& text) {
    for (const std::string& s : scripted().screens)
      if (s.find(text) != std::string::npos) return true;
    return false;
  }
  // KEYS with the name it offers changed to name, then the button.
  void run_keys(const std::string& name, int button, std::initializer_list<int> after) {
    auto& k = scripted().keys;
    k.push_back(kKeyLineEnd);
    for (int i = 0; i < 8; ++i) k.push_back(kKeyBs);
    for (char c : name) k.push_back(static_cast<unsigned char>(c));
    for (int i = 0; i < button; ++i) k.push_back(kKeyNext);  // past the name, to the button
    k.push_back(kKeyEnter);
    for (int a : after) k.push_back(a);
    k.push_back(kKeyCancel);  // the name is asked again: leave
    run_module(kModuleKeys, "");
  }
};

TEST_F(Keys, CompilesASourceIntoItsMapAndLoadsIt) {
  write("MINE.KBD", "[F2] [K_HELP]\n");
  run_keys("MINE", 1, {kKeyEnter});  // Compile, then OK under "compiled"
  EXPECT_TRUE(said("The key map is compiled")) << scripted().screens.back();
  KbdResult expected = kbd_compile("[F2] [K_HELP]\n");
  EXPECT_EQ(read("MINE.KMP"), expected.kmp);
  run_keys("MINE", 3, {});  // Load
  EXPECT_EQ(keymap_state().name, "MINE");
}

TEST_F(Keys, ASourceWithErrorsSaysEachWithItsLineAndWritesNothing) {
  struct Case {
    std::string source;
    std::string said;
  } cases[] = {
      {"[F2] [K_HELP]\n[F2] [K_ACCEPT]\n", "line 2"},
      {"* a comment\n[NOSUCH] a\n", "Invalid key [NOSUCH]"},
      {std::string(), ""},
      {std::string(), ""},
  };
  // 10,000 lines: more keys than the compiler's tables take.
  // Twenty errors: ten are said one by one, then how many more there are.
  for (int i = 0; i < 20; ++i) cases[2].source += "[F2] a\n";
  cases[2].said = "9 more errors";
  for (int i = 0; i < 10000; ++i) cases[3].source += "\"" + std::to_string(100000 + i) + "\" a\n";
  cases[3].said = "at most 300 keys";
  for (const Case& c : cases) {
    write("MINE.KMP", "old map");
    write("MINE.KBD", c.source);
    scripted() = ScriptedKeys{};
    auto& k = scripted().keys;
    k.push_back(kKeyLineEnd);
    for (int i = 0; i < 8; ++i) k.push_back(kKeyBs);
    for (char ch : std::string("MINE")) k.push_back(ch);
    k.push_back(kKeyNext);
    k.push_back(kKeyEnter);
    // OK under each error shown: the first ten, then the count of the rest.
    size_t errors = kbd_compile(c.source).errors.size();
    ASSERT_GT(errors, 0u) << c.said;
    for (size_t i = 0; i < std::min<size_t>(errors, 10) + (errors > 10); ++i) k.push_back(kKeyEnter);
    k.push_back(kKeyCancel);
    run_module(kModuleKeys, "");
    EXPECT_TRUE(said(c.said)) << c.said;
    EXPECT_EQ(read("MINE.KMP"), "old map");
  }
}

TEST_F(Keys, ADamagedMapIsRefusedAndTheMapInUseStays) {
  KbdResult good = kbd_compile("[F2] [K_HELP]\n");
  write("MINE.KBD", "[F2] [K_HELP]\n");
  write("MINE.KMP", good.kmp.substr(0, good.kmp.size() - 3));  // truncated
  std::string before = keymap_state().name;
  run_keys("MINE", 3, {kKeyEnter});
  EXPECT_TRUE(said("cannot be loaded")) << scripted().screens.back();
  EXPECT_EQ(keymap_state().name, before);
  // A source that is not there is said, and the name asked again.
  run_keys("NONE", 3, {kKeyEnter});
  EXPECT_TRUE(said("NONE.KBD is not there"));
}

// A key map is a file of the configuration directory by its name: a name
// that climbs out of it or names a path is refused and nothing is written
// beside the file it would name.
TEST_F(Keys, ANameThatIsNoPlainNameIsRefused) {
  std::filesystem::create_directories(dir.path() + "/SUB");
  write("SUB/MINE.KBD", "[F2] [K_HELP]\n");
  for (const char* name : {"SUB/MINE", "../MINE", "A.B"}) {
    scripted() = ScriptedKeys{};
    run_keys(name, 1, {kKeyEnter});  // Compile, then OK under what is said
    EXPECT_TRUE(said("is not the name of a key map")) << name << "\n" << scripted().screens.back();
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/SUB/MINE.KMP"));
}

// The keys that set KEYS' name field to name and press its button (1
// Compile, 2 Edit, 3 Load).
void press_button(const std::string& name, int button) {
  auto& k = scripted().keys;
  k.push_back(kKeyLineEnd);
  for (int i = 0; i < 8; ++i) k.push_back(kKeyBs);
  for (char c : name) k.push_back(static_cast<unsigned char>(c));
  for (int i = 0; i < button; ++i) k.push_back(kKeyNext);
  k.push_back(kKeyEnter);
}
void type_keys(std::initializer_list<std::variant<int, const char*>> keys) {
  for (int code : test::Keys(keys).codes) scripted().keys.push_back(code);
}

// Edit opens the source in the editor and comes back to the name: an
// error typed there is said by Compile, which keeps the old map; a second
// edit puts it right, Compile writes the map and Load makes it the
// station's.
TEST_F(Keys, EditOpensTheSourceAndCompileAndLoadWorkOnTheEditedText) {
  write("MINE.KBD", "[F2] [K_HELP]\n");
  write("MINE.KMP", "old map");
  scripted() = ScriptedKeys{};
  press_button("MINE", 2);
  type_keys({"[F3] [NOSUCH]", kKeyEnter, kKeyAccept, kKeyEnter});  // a line before the first, saved
  press_button("MINE", 1);
  type_keys({kKeyEnter});                                           // OK under its error
  press_button("MINE", 2);
  type_keys({kKeyLineEnd, kKeyBs, kKeyBs, kKeyBs, kKeyBs, kKeyBs, kKeyBs, kKeyBs, kKeyBs, "[K_ACCEPT]",
             kKeyAccept, kKeyEnter});
  press_button("MINE", 1);
  type_keys({kKeyEnter});  // OK under "compiled"
  press_button("MINE", 3);
  type_keys({kKeyEnter});  // OK under "loaded"
  run_module(kModuleKeys, "");
  EXPECT_TRUE(scripted().keys.empty()) << scripted().screens.back();
  // The editor showed the source under its name.
  EXPECT_TRUE(said("MINE.KBD ")) << scripted().screens.at(1);
  EXPECT_TRUE(said("Invalid key [NOSUCH]"));
  EXPECT_EQ(read("MINE.KBD"), "[F3] [K_ACCEPT]\n[F2] [K_HELP]\n");
  EXPECT_EQ(read("MINE.KMP"), kbd_compile("[F3] [K_ACCEPT]\n[F2] [K_HELP]\n").kmp);
  EXPECT_EQ(keymap_state().name, "MINE");
}

// A source the user leaves with control bytes or cut short in a line: the
// error names the file and the line, and the map stays.
TEST_F(Keys, ASourceLeftWithControlBytesOrCutShortIsSaidWithItsLine) {
  struct Case {
    std::string source;
    const char* said;
  } cases[] = {
      {"[F2] [K_HELP]\n\"\x01\x02\x1b[2J\n", "line 2"},
      {"[F2] [K_HE", "line 1"},
  };
  for (const Case& c : cases) {
    write("MINE.KBD", c.source);
    write("MINE.KMP", "old map");
    scripted() = ScriptedKeys{};
    press_button("MINE", 2);
    type_keys({kKeyAccept, kKeyEnter});  // left unchanged
    press_button("MINE", 1);
    type_keys({kKeyEnter, kKeyCancel});
    run_module(kModuleKeys, "");
    EXPECT_TRUE(said(c.said)) << c.said << "\n" << scripted().screens.back();
    EXPECT_TRUE(said("MINE.KBD")) << c.said;
    EXPECT_EQ(read("MINE.KMP"), "old map");
  }
}

}  // namespace
}  // namespace zq
