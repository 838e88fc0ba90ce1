// MACRO: the text form of keystroke files (read by a person, compiled back
// record for record), and the module over a copy of the demo installation
// on the headless screen: a file turned into text and back, a new name, and
// damaged files and texts said with their file and line, nothing replaced.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <random>
#include <string>
#include <vector>

#include "shell/input/keycodes.h"
#include "shell/modules/macro_text.h"
#include "shell/modules/macros.h"
#include "shell/modules/small.h"
#include "tests/shell/shell_screen_fixture.h"

namespace zq {
namespace {

using Keys = std::vector<uint16_t>;

class MacroText : public ::testing::Test {
 protected:
  void SetUp() override { key_names_from_catalogue(); }
  void TearDown() override { key_names_reset(); }
  static Keys back(const Keys& keys) {
    MacroCompiled c = macro_text_compile(macro_text_form(keys));
    EXPECT_TRUE(c.errors.empty()) << macro_text_form(keys) << (c.errors.empty() ? "" : c.errors[0].text);
    return c.keys;
  }
};

TEST_F(MacroText, ReadsAsAPersonWouldWriteIt) {
  struct Case {
    Keys keys;
    const char* text;
  } cases[] = {
      {{}, ""},
      {{'x', 'y', kKeyEnter}, "xy\n\n"},  // the last line is the empty one after the Enter
      {{kKeyEnter}, "\n\n"},
      {{'a', kKeyEnter, kKeyEnter, 'b'}, "a\n\nb\n"},
      {{kKeyQuestion, 7, 'A'}, "[K_QUESTION 7]A\n"},
      {{kKeyQtime, 'T' | '1' << 8, 0}, "[K_QTIME T1]\n"},
      {{kKeyQloop, 'L' | 0 << 8}, "[K_QLOOP L]\n"},
      {{kKeyF1, kKeyHelp, 1, '[', '"', ' ', 'z'}, "[F1][K_HELP]^A\\[\\\" z\n"},
      {{'a', ' '}, "a\\ \n"},                  // a last blank survives an editor that trims lines
      {{330, 0xFFFF, 'q'}, "[#330]q\n"},       // a code without a name; a record -1 is no key
      {{kKeyQtime, 'a' | ']' << 8, 0}, "[#674][#23905]^@\n"},  // a text no bracket can hold
  };
  for (const Case& c : cases) {
    EXPECT_EQ(macro_text_form(c.keys), c.text);
    Keys expected;
    for (uint16_t k : c.keys)
      if (k != 0xFFFF) expected.push_back(k);
    EXPECT_EQ(back(c.keys), expected) << c.text;
  }
}

TEST_F(MacroText, EveryCodeAndRandomFilesComeBackRecordForRecord) {
  Keys all;
  for (int code = 0; code < 0xFFFF; code += code < 1200 ? 1 : 97)
    if (code != kKeyEnter) all.push_back(static_cast<uint16_t>(code));
  EXPECT_EQ(back(all), all);
  std::mt19937 random(19);
  for (int round = 0; round < 200; ++round) {
    Keys keys;
    int n = static_cast<int>(random() % 40);
    for (int i = 0; i < n; ++i) {
      uint32_t pick = random() % 10;
      uint16_t k = pick < 5 ? static_cast<uint16_t>(random() % 256)
                   : pick < 7 ? kKeyEnter
                   : pick < 9 ? static_cast<uint16_t>(random() % 1000)
                              : static_cast<uint16_t>(random() % 0xFFFF);
      keys.push_back(k);
    }
    EXPECT_EQ(back(keys), keys) << macro_text_form(keys);
  }
}

TEST_F(MacroText, BadLinesAreErrorsWithTheirLinesAndGiveNoKeys) {
  struct Case {
    const char* text;
    std::vector<int> lines;
    const char* first;
  } cases[] = {
      {"ok\n[NOSUCH]\n", {2}, "Invalid key [NOSUCH]"},
      {"[F1\n", {1}, "Invalid key [F1"},
      {"a\n\"open\nb\n[F99]x\n", {2, 4}, "Missing \"."},
      {"\x01\x02\xff\n", {1}, "A control character: not a line of keys"},
      {"tab\there\r\n", {1}, "A control character: not a line of keys"},
  };
  for (const Case& c : cases) {
    MacroCompiled r = macro_text_compile(c.text);
    std::vector<int> lines;
    for (const KbdError& e : r.errors) lines.push_back(e.line);
    EXPECT_EQ(lines, c.lines) << c.text;
    ASSERT_FALSE(r.errors.empty());
    EXPECT_EQ(r.errors[0].text + (r.errors[0].name.empty() ? "" : " " + r.errors[0].name), c.first);
    EXPECT_TRUE(r.keys.empty());
  }
  // Windows line ends are read as line ends.
  EXPECT_EQ(macro_text_compile("a\r\nb\r\n").keys, (Keys{'a', kKeyEnter, 'b'}));
}

// ---- The module ----

class Macro : public ShellModulesScreen {
 protected:
  std::string path(const std::string& name) { return dir / name; }
  void write(const std::string& name, const std::string& bytes) { dir.write(name, bytes); }
  std::string read(const std::string& name) { return dir.read(name); }
  bool said(const std::string& text) {
    for (const std::string& s : scripted().screens)
      if (s.find(text) != std::string::npos) return true;
    return false;
  }
  // MACRO on a name, then the button of what to do (1 To text, 2 Edit,
  // 3 From text) and the keys after it.
  void run_macro(const std::string& name, int button, std::initializer_list<int> after = {kKeyEnter}) {
    scripted() = ScriptedKeys{};
    auto& k = scripted().keys;
    for (char c : name) k.push_back(static_cast<unsigned char>(c));
    k.push_back(kKeyEnter);
    for (int i = 1; i < button; ++i) k.push_back(kKeyNext);
    k.push_back(kKeyEnter);
    for (int a : after) k.push_back(a);
    run_module(kModuleMacro, "");
    EXPECT_TRUE(scripted().keys.empty()) << scripted().screens.back();
  }
};

TEST_F(Macro, AKeystrokeFileGoesToTextAndComesBackEdited) {
  write("DEMOA.MAC", keystroke_file_bytes({'j', kKeyEnter, kKeyF1}));
  run_macro("DEMOA", 1);
  EXPECT_TRUE(said("as text (lines: 2)")) << scripted().screens.back();
  EXPECT_EQ(read("DEMOA.MTX"), "j\n[F1]\n");
  EXPECT_EQ(read("DEMOA.MAC"), keystroke_file_bytes({'j', kKeyEnter, kKeyF1}));  // untouched
  write("DEMOA.MTX", "j\n[F1][K_CANCEL]x\n");
  run_macro("DEMOA", 3);
  EXPECT_TRUE(said("are compiled into")) << scripted().screens.back();
  EXPECT_EQ(read("DEMOA.MAC"), keystroke_file_bytes({'j', kKeyEnter, kKeyF1, kKeyCancel, 'x'}));
  // A text there already is written again only when the user says so.
  write("DEMOA.MTX", "mine\n");
  run_macro("DEMOA", 1, {kKeyNext, kKeyEnter});  // No
  EXPECT_EQ(read("DEMOA.MTX"), "mine\n");
  run_macro("DEMOA", 1, {kKeyEnter, kKeyEnter});  // Yes, then OK
  EXPECT_EQ(read("DEMOA.MTX"), "j\n[F1][K_CANCEL]x\n");
}

TEST_F(Macro, ANewNameStartsWithAnEmptyTextAndItsKeysAreWrittenWhole) {
  run_macro("FRESH", 1);
  EXPECT_EQ(read("FRESH.MTX"), "");
  EXPECT_FALSE(file_present(path("FRESH.MAC")));
  write("FRESH.MTX", "hello\n");
  run_macro("FRESH", 1);  // the text stays: there is no keystroke file to write it from
  EXPECT_TRUE(said("There is no keystroke file FRESH.MAC yet"));
  EXPECT_EQ(read("FRESH.MTX"), "hello\n");
  run_macro("FRESH", 3);
  EXPECT_EQ(read("FRESH.MAC"), keystroke_file_bytes({'h', 'e', 'l', 'l', 'o'}));
  struct stat st;
  ASSERT_EQ(::stat(path("FRESH.MAC").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0007, 0u);  // the installation's, not everyone's
}

TEST_F(Macro, DamagedFilesAndBadTextsAreSaidAndReplaceNothing) {
  // A keystroke file of odd length is not turned into text.
  write("ODD.MAC", std::string("abc"));
  run_macro("ODD", 1);
  EXPECT_TRUE(said("its length is odd")) << scripted().screens.back();
  EXPECT_FALSE(file_present(path("ODD.MTX")));
  // A text with unknown keys and garbage: each error with its file and line.
  write("BAD.MAC", keystroke_file_bytes({'o', 'k'}));
  write("BAD.MTX", "fine\n[NOSUCH]\n\x01garbage\n");
  run_macro("BAD", 3, {kKeyEnter, kKeyEnter});
  EXPECT_TRUE(said("BAD.MTX, line 2:")) << scripted().screens.back();
  EXPECT_TRUE(said("Invalid key [NOSUCH]"));
  EXPECT_TRUE(said("BAD.MTX, line 3:"));
  EXPECT_EQ(read("BAD.MAC"), keystroke_file_bytes({'o', 'k'}));
  // No text to compile, a name that is the text's own, and the editor.
  run_macro("NOTEXT", 3);
  EXPECT_TRUE(said("The text NOTEXT.MTX is not there"));
  scripted() = ScriptedKeys{};
  for (char c : std::string("BAD.MTX")) scripted().keys.push_back(c);
  scripted().keys.push_back(kKeyEnter);
  scripted().keys.push_back(kKeyEnter);
  run_module(kModuleMacro, "");
  EXPECT_TRUE(said("BAD.MTX is not the name of a keystroke file"));
  run_macro("BAD", 2, {kKeyAccept, kKeyEnter});
  // The text in the editor: its name in the title, its first line.
  EXPECT_TRUE(said("BAD.MTX ") && said("I \u2193 Line 1") && said("\nfine "));
  EXPECT_EQ(read("BAD.MAC"), keystroke_file_bytes({'o', 'k'}));
}

TEST_F(Macro, ScriptNamesTheJobsFileForItsWord) {
  struct Case {
    const char* word;
    const char* file;
  } cases[] = {{"PRE", "DEMO.PRE"}, {"pst", "DEMO.PST"}, {"PJ9", "DEMO.PJ9"}, {"PS", ""}, {"", ""}};
  for (const Case& c : cases) {
    std::string p = script_file_path(c.word);
    EXPECT_EQ(p.empty() ? "" : p.substr(p.rfind('/') + 1), c.file) << c.word;
  }
  scripted() = ScriptedKeys{};
  scripted().keys.push_back(kKeyAccept);
  scripted().keys.push_back(kKeyEnter);
  run_module(kModuleScript, "PST");
  EXPECT_TRUE(said("DEMO.PST ") && said("I \u2193 Line 1"));  // the editor on the job's file
  scripted() = ScriptedKeys{};
  run_module(kModuleScript, "NOSUCH");  // nothing happens, nothing is asked
  EXPECT_TRUE(scripted().screens.empty());
}

}  // namespace
}  // namespace zq
