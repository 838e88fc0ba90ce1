// ZQREF over a copy of the demo installation on the headless screen: the
// file each word of its argument chooses, the station numbers and names its
// prompts refuse, and the settings loaded again and applied only when the
// editor wrote the file.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "runtime/core/bytes.h"
#include "runtime/files/paths.h"
#include "shell/modules/small.h"
#include "tests/shell/shell_screen_fixture.h"

namespace zq {
namespace {

// A setting the demo's files leave alone, which the tests give values.
constexpr int kProbe = 317;

class Zqref : public ShellModulesScreen {
 protected:
  void keys(std::initializer_list<int> codes) {
    for (int k : codes) scripted().keys.push_back(k);
  }
  void type(const std::string& text) {
    for (char c : text) scripted().keys.push_back(static_cast<unsigned char>(c));
  }
  // The prompt's offered answer replaced by text, then its Edit button.
  void answer(const std::string& text) {
    keys({kKeyLineEnd});
    for (int i = 0; i < 8; ++i) keys({kKeyBs});
    type(text);
    keys({kKeyNext, kKeyEnter});
  }
  // A line typed at the end of the settings file, and the editor left
  // (saving at the question).
  void add_line(const std::string& line) {
    keys({kKeyLast});
    type(line);
    keys({kKeyDown, kKeyAccept, kKeyEnter});
  }
  // Runs the module; cancel keys after the script's own end whatever it
  // left open, so that a script gone wrong fails instead of waiting.
  int run(const std::string& words) {
    for (int i = 0; i < 8; ++i) keys({kKeyCancel});
    return run_module(kModuleZqref, words);
  }
  bool said(const std::string& text) {
    for (const std::string& s : scripted().screens)
      if (s.find(text) != std::string::npos) return true;
    return false;
  }
  std::string screens() {
    std::string out;
    for (const std::string& s : scripted().screens) out += s + "\n----\n";
    return out;
  }
  std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The probe's record in a settings file: its type and number.
  std::pair<int, int32_t> probe_in(const std::string& path) {
    std::string f = read(path);
    size_t at = static_cast<size_t>(kProbe) * 128;
    if (f.size() < at + 6) return {0, 0};
    return {le_u16(f.data(), at), le_i32(f.data(), at + 2)};
  }
  static std::string setting_line(int n, int32_t value) {
    std::string line = "L" + std::to_string(n);
    return line + std::string(21 - line.size(), ' ') + std::to_string(value);
  }
};

TEST_F(Zqref, EachWordChoosesItsFileAndWhatIsTypedMustNameOne) {
  struct Case {
    int choice;
    const char* typed;
    std::string file;  // "" refused
  };
  std::string config = dir.path(), job = job_state().data_path[9];
  const Case cases[] = {
      {kZqrefInstall, "", config + "DEFAULT.SRF"},
      {kZqrefStation, "7", config + "ZQ7.SRF"},
      {kZqrefStation, "0", config + "ZQ0.SRF"},
      {kZqrefStation, "0012", config + "ZQ12.SRF"},
      {kZqrefStation, "9999", config + "ZQ9999.SRF"},
      {kZqrefStation, "10000", ""},
      {kZqrefStation, "-3", ""},
      {kZqrefStation, "1a", ""},
      {kZqrefStation, "../1", ""},
      {kZqrefStation, "", ""},
      {kZqrefUser, "TESTER", config + "TESTER.URF"},
      {kZqrefUser, "U_1-X", config + "U_1-X.URF"},
      {kZqrefUser, "../ZQ0", ""},
      {kZqrefUser, "A/B", ""},
      {kZqrefUser, "A B", ""},
      {kZqrefUser, "A.SRF", ""},
      {kZqrefUser, "NINECHARS", ""},
      {kZqrefUser, "", ""},
      {kZqrefJob, "DEMO", job + "DEMO.JRF"},
      {kZqrefJob, "..", ""},
      {kZqrefJob, "D\x01", ""},
  };
  for (const Case& c : cases) {
    std::string want = c.file.empty() ? "" : full_path_text(c.file);
    EXPECT_EQ(zqref_file_path(c.choice, c.typed), want) << c.choice << " " << c.typed;
  }
}

TEST_F(Zqref, AWordMessage80DoesNotListDoesNothing) {
  for (const char* words : {"", "SETTINGS", "STATIONS"}) {
    EXPECT_EQ(run(words), 0);
    EXPECT_TRUE(scripted().screens.empty()) << words;
    scripted() = ScriptedKeys{};
  }
}

TEST_F(Zqref, AChangedFileIsLoadedAgainAndAnUnchangedOneIsNot) {
  // The station's file gains the probe behind the store's back; leaving the
  // editor without a change keeps the settings as they were loaded.
  std::string path = full_path_text(dir.path() + "ZQ0.SRF");
  std::ofstream(path, std::ios::binary) << settings_file({{kProbe, 2, 9}});
  answer("0");
  keys({kKeyAccept, kKeyEnter});
  run("STATION");
  EXPECT_TRUE(said("ZQ0.SRF")) << screens();
  EXPECT_EQ(setting_number(kProbe), 0);
  EXPECT_EQ(probe_in(path), std::make_pair(2, 9));
  scripted() = ScriptedKeys{};
  // A line added: the file is written and the store has both at once.
  answer("0");
  add_line(setting_line(kProbe + 1, 42));
  run("STATION");
  EXPECT_EQ(setting_number(kProbe), 9) << screens();
  EXPECT_EQ(setting_number(kProbe + 1), 42);
}

TEST_F(Zqref, EachLayerIsEditedAndAppliedInItsOwnFile) {
  struct Case {
    const char* word;
    const char* typed;  // nullptr: nothing asked
    std::string file;
    int layer;
  };
  const Case cases[] = {
      {"INSTALLATION", nullptr, dir.path() + "DEFAULT.SRF", kLayerInstall},
      {"user", "TESTER", dir.path() + "TESTER.URF", kLayerUser},
      {"Job", "DEMO", job_state().data_path[9] + "DEMO.JRF", kLayerJob},
  };
  int32_t value = 100;
  for (const Case& c : cases) {
    scripted() = ScriptedKeys{};
    if (c.typed) answer(c.typed);
    add_line(setting_line(kProbe, ++value));
    run(c.word);
    EXPECT_EQ(probe_in(full_path_text(c.file)), std::make_pair(2, value)) << c.word << screens();
    EXPECT_EQ(setting_number(kProbe), value) << c.word;
    EXPECT_EQ(setting_layer(kProbe), c.layer) << c.word;
  }
}

TEST_F(Zqref, ARefusedNameIsSaidAndAskedAgain) {
  std::string before = read(full_path_text(dir.path() + "DEFAULT.SRF"));
  answer("../ZQ0");
  keys({kKeyEnter});   // OK under the refusal
  keys({kKeyCancel});  // the name asked again: leave
  EXPECT_EQ(run("USER"), 0);
  EXPECT_TRUE(said("../ZQ0 is no name of a settings file")) << screens();
  EXPECT_EQ(read(full_path_text(dir.path() + "DEFAULT.SRF")), before);
  scripted() = ScriptedKeys{};
  answer("1a");
  keys({kKeyEnter, kKeyCancel});
  run("STATION");
  EXPECT_TRUE(said("1a is no station number")) << screens();
}

}  // namespace
}  // namespace zq
