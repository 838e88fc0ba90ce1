// MACRO: the text form of keystroke files (read by a person, compiled back
// record for record), and the module over a copy of the demo installation
// on the headless screen: a file edited as its text in the editor and
// compiled when the editor is left, an error edited away on the second
// pass, a new name, and damaged files and texts said with their file and
// line, nothing replaced.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "runtime/strings/vstr.h"
#include "shell/editor/edfile.h"
#include "shell/editor/edmessages.h"
#include "shell/input/keycodes.h"
#include "shell/modules/macro_text.h"
#include "shell/modules/macros.h"
#include "shell/modules/small.h"
#include "shell/panels/panel_calls.h"
#include "tests/shell/shell_screen_fixture.h"
#include "tests/shell/texteditor_fixture.h"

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

TEST_F(MacroText, DoubleByteCharactersAreOneCharacterOfTheTextAndComeBackAsTwoRecords) {
  string_functions_state().dbcs = true;
  string_functions_state().lead_byte[0x81] = 1;
  struct Case {
    Keys keys;
    std::string text;
  } cases[] = {
      {{0x81, 0x40, 'a'}, "\x81\x40" "a\n"},
      {{0x81, '\\', 0x81, '['}, "\x81\\\x81[\n"},  // trail bytes taken as they stand
      {{0x81, '"'}, "[#129]\\\"\n"},                // a quote is no trail byte
      {{'x', 0x81}, "x[#129]\n"},                  // a lead byte with nothing after it
      {{0x81, kKeyEnter, 'y'}, "[#129]\ny\n"},    // nor with an Enter
      {{0x81, 0x81, 0x41}, "\x81\x81" "A\n"},     // a lead byte as a trail byte
      {{0x81, 0x20}, "[#129]\\ \n"},              // a blank is no trail byte
  };
  for (const Case& c : cases) {
    EXPECT_EQ(macro_text_form(c.keys), c.text);
    EXPECT_EQ(back(c.keys), c.keys) << c.text;
  }
  string_functions_state().lead_byte[0x81] = 0;
  string_functions_state().dbcs = false;
}

// ---- The module ----

// The line counts shown while a text is written (message 78) and compiled
// (326).
std::vector<std::pair<int, long>>& progress_seen() {
  static std::vector<std::pair<int, long>> seen;
  return seen;
}

class Macro : public ShellModulesScreen {
 protected:
  void SetUp() override {
    ShellModulesScreen::SetUp();
    progress_seen().clear();
    edit_messages_state().progress = [](int msg, long value) { progress_seen().emplace_back(msg, value); };
  }
  void TearDown() override {
    edit_messages_state().progress = nullptr;
    ShellModulesScreen::TearDown();
  }
  std::string path(const std::string& name) { return dir / name; }
  void write(const std::string& name, const std::string& bytes) { dir.write(name, bytes); }
  std::string read(const std::string& name) { return dir.read(name); }
  bool said(const std::string& text) {
    for (const std::string& s : scripted().screens)
      if (s.find(text) != std::string::npos) return true;
    return false;
  }
  // MACRO on a name, then the keys: those typed in the editor and after it.
  void run_macro(const std::string& name, std::initializer_list<std::variant<int, const char*>> keys) {
    scripted() = ScriptedKeys{};
    auto& k = scripted().keys;
    for (char c : name) k.push_back(static_cast<unsigned char>(c));
    k.push_back(kKeyEnter);
    for (int code : test::Keys(keys).codes) k.push_back(code);
    run_module(kModuleMacro, "");
    EXPECT_TRUE(scripted().keys.empty()) << scripted().screens.back();
  }
  // No text, backup or work file of an edit is left beside the keystroke files.
  void nothing_left() {
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
      std::string n = e.path().filename().string();
      EXPECT_EQ(n.find(".MTX"), std::string::npos) << n;
      EXPECT_EQ(n.find(".BK!"), std::string::npos) << n;
    }
  }
  static std::string read_text(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream out;
    out << in.rdbuf();
    return out.str();
  }
  static void put_text(const std::string& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }
  static int shown(int msg, long value) {
    return static_cast<int>(std::count(progress_seen().begin(), progress_seen().end(), std::make_pair(msg, value)));
  }
};

// Leaving the editor with its text saved; OK under what comes of it.
constexpr int kLeave = kKeyAccept, kYes = kKeyEnter, kOk = kKeyEnter;

TEST_F(Macro, AKeystrokeFileIsEditedAsItsTextAndCompiledWhenTheEditorIsLeft) {
  write("DEMOA.MAC", keystroke_file_bytes({'j', kKeyEnter, kKeyF1}));
  run_macro("DEMOA", {kKeyDown, kKeyLineEnd, "[K_CANCEL]x", kLeave, kYes, kOk});
  // The text in the editor: under its keystroke file's name, a line for each Enter.
  EXPECT_TRUE(said("\nj ") && said("\n[F1] ") && said("DEMOA")) << scripted().screens.back();
  EXPECT_TRUE(said("The edited keys are compiled into DEMOA.MAC"));
  EXPECT_EQ(read("DEMOA.MAC"), keystroke_file_bytes({'j', kKeyEnter, kKeyF1, kKeyCancel, 'x'}));
  // Each line counted as it was written and as it was compiled.
  EXPECT_EQ(shown(kPanelLoadProgress.msg, 1), 1);
  EXPECT_EQ(shown(kPanelMacroCompileProgress.msg, 1), 1);
  nothing_left();
  // Twelve lines: counted at the first and every fifth.
  Keys twelve;
  for (int i = 0; i < 11; ++i) twelve.insert(twelve.end(), {'k', kKeyEnter});
  write("LONG.MAC", keystroke_file_bytes(twelve));
  progress_seen().clear();
  run_macro("LONG", {"z", kLeave, kYes, kOk});
  for (long line : {1, 5, 10}) EXPECT_EQ(shown(kPanelLoadProgress.msg, line) + shown(kPanelMacroCompileProgress.msg, line), 2) << line;
  EXPECT_EQ(shown(kPanelLoadProgress.msg, 12), 0);
  twelve.insert(twelve.begin(), 'z');
  EXPECT_EQ(read("LONG.MAC"), keystroke_file_bytes(twelve));
}

TEST_F(Macro, AnErrorIsSaidWithItsLineAndEditedAwayOnTheSecondPass) {
  write("BAD.MAC", keystroke_file_bytes({'o', 'k'}));
  // [NOSUCH] before the keys: said, then Edit again; the second pass puts [F1] there.
  run_macro("BAD", {"[NOSUCH]", kLeave, kYes, kOk, kKeyEnter,
                    kKeyLineStart, kKeyDel, kKeyDel, kKeyDel, kKeyDel, kKeyDel, kKeyDel, kKeyDel, kKeyDel, "[F1]",
                    kLeave, kYes, kOk});
  EXPECT_TRUE(said("The text of BAD.MAC, line 1:")) << scripted().screens.back();
  EXPECT_TRUE(said("Invalid key [NOSUCH]"));
  EXPECT_TRUE(said("Edit the text again"));
  EXPECT_EQ(read("BAD.MAC"), keystroke_file_bytes({kKeyF1, 'o', 'k'}));
  nothing_left();
}

TEST_F(Macro, GivingUpOrLeavingUnsavedKeepsTheKeystrokeFileAsItWas) {
  struct Case {
    const char* name;
    std::initializer_list<std::variant<int, const char*>> keys;
    const char* said;
  } cases[] = {
      // An unclosed quote, then Give up.
      {"BAD", {"\"open", kLeave, kYes, kOk, kKeyNext, kKeyEnter}, "Missing \"."},
      // An error, Edit again, and the editor left without a change: the
      // text saved before is compiled again, and given up.
      {"BAD", {"[F1", kLeave, kYes, kOk, kKeyEnter, kLeave, kYes, kOk, kKeyNext, kKeyEnter}, "Invalid key [F1"},
      // Left at once: nothing saved, nothing compiled.
      {"BAD", {kLeave, kYes, kOk}, "The text was not saved: BAD.MAC stays as it was."},
  };
  for (const Case& c : cases) {
    write("BAD.MAC", keystroke_file_bytes({'o', 'k'}));
    run_macro(c.name, c.keys);
    EXPECT_TRUE(said(c.said)) << c.said << "\n" << scripted().screens.back();
    EXPECT_EQ(read("BAD.MAC"), keystroke_file_bytes({'o', 'k'})) << c.said;
    nothing_left();
  }
}

TEST_F(Macro, ANewNameStartsWithAnEmptyTextAndMakesAFileOnlyWhenSaved) {
  run_macro("FRESH", {kLeave, kYes, kOk});
  EXPECT_FALSE(file_present(path("FRESH.MAC")));
  run_macro("FRESH", {"hello", kLeave, kYes, kOk});
  EXPECT_EQ(read("FRESH.MAC"), keystroke_file_bytes({'h', 'e', 'l', 'l', 'o'}));
  struct stat st;
  ASSERT_EQ(::stat(path("FRESH.MAC").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0007, 0u);  // the installation's, not everyone's
  nothing_left();
}

TEST_F(Macro, DamagedFilesAndNamesThatAreNoKeystrokeFilesAreSaid) {
  // A keystroke file of odd length is not turned into text; nothing is edited.
  write("ODD.MAC", std::string("abc"));
  run_macro("ODD", {kOk});
  EXPECT_TRUE(said("its length is odd")) << scripted().screens.back();
  EXPECT_EQ(read("ODD.MAC"), "abc");
  run_macro("BAD.MTX", {kOk});
  EXPECT_TRUE(said("BAD.MTX is not the name of a keystroke file"));
  // A directory of keystroke files that is not there is said, not tried.
  run_macro("NODIR/X", {kOk});
  EXPECT_TRUE(said("cannot be written")) << scripted().screens.back();
  nothing_left();
}

// The keystroke file and the editor's work files beside it are written: a
// name that climbs out of the installation is refused, and nothing is made
// outside it.
TEST_F(Macro, ANameOutsideTheInstallationIsRefused) {
  std::filesystem::path outside = std::filesystem::path(dir.path()).parent_path();
  std::string leaf = std::filesystem::path(dir.path()).filename().string() + "OUT";
  for (const std::string& name : {"../" + leaf, "C:\\..\\" + leaf}) {
    run_macro(name, {kOk});
    EXPECT_TRUE(said("is not the name of a keystroke file")) << name << "\n" << scripted().screens.back();
  }
  auto upper = [](std::string t) {
    for (char& c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return t;
  };
  for (const auto& e : std::filesystem::directory_iterator(outside))
    EXPECT_NE(upper(e.path().filename().string()).rfind(upper(leaf), 0), 0u) << e.path();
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

// SCRIPT through the editor: a new script starts empty and is made only
// when saved; an edited one is saved at leaving with its backup; a script
// full of control bytes opens and comes back as it was when left unchanged.
TEST_F(Macro, ScriptEditsTheJobsFileAndANewOneIsMadeOnlyWhenSaved) {
  std::string script = script_file_path("PST");
  auto run_script = [](std::initializer_list<std::variant<int, const char*>> keys) {
    scripted() = ScriptedKeys{};
    for (int code : test::Keys(keys).codes) scripted().keys.push_back(code);
    run_module(kModuleScript, "PST");
    EXPECT_TRUE(scripted().keys.empty()) << scripted().screens.back();
  };
  ASSERT_FALSE(file_present(script));
  run_script({kLeave, kYes});
  EXPECT_FALSE(file_present(script));
  run_script({"first line", kLeave, kYes});
  EXPECT_EQ(read_text(script), "first line\n");
  run_script({kKeyLineEnd, " and more", kLeave, kYes});
  EXPECT_EQ(read_text(script), "first line and more\n");
  EXPECT_EQ(read_text(backup_file_name(script)), "first line\n");
  put_text(script, "\x01\x1b[2J\x7f\r\nlast");
  run_script({kKeyDown, kKeyLineEnd, "!", kLeave, kYes});
  EXPECT_EQ(read_text(script), "\x01\x1b[2J\x7f\r\nlast!");  // line ends kept, the last one missing as it was
}

}  // namespace
}  // namespace zq
