// Panel words and the station-string file: words of station string 1, the
// "v" and "V" directives, the file's records, writing it beside itself and
// reading it back, and a missing, short or garbage file.
#include <random>
#include <string>

#include "panel_screens.h"
#include "shell/panels/station_strings.h"
#include "tests/support/temp_dir.h"

namespace zq {
namespace {

bool g_enabled = true;
std::string g_file;
int g_refusals = 0;

class Words : public FieldScreen {
 protected:
  void SetUp() override {
    FieldScreen::SetUp();
    station_strings_reset();
    g_enabled = true;
    g_file = dir.path() + "COMSTR_.7";
    g_refusals = 0;
    StationStringsHooks& h = station_strings_state().hooks;
    h = StationStringsHooks{};
    h.enabled = [] { return g_enabled; };
    h.file = [] { return g_file; };
    words("Oslo|Anna|42");
  }
  void TearDown() override {
    station_strings_state().hooks = StationStringsHooks{};
    station_strings_reset();
    FieldScreen::TearDown();
  }
  static void words(const std::string& list) { station_strings_state().strings[1] = list; }
  static const std::string& list() { return station_strings_state().strings[1]; }
  test::TempDir dir;
};

TEST_F(Words, WordsOfTheList) {
  const std::pair<int, const char*> cases[] = {{1, "Oslo"}, {2, "Anna"}, {3, "42"}, {4, ""}, {0, ""}, {-1, ""}};
  for (const auto& [n, word] : cases) EXPECT_EQ(panel_word(n), word) << n;
  words("");
  EXPECT_EQ(panel_word(1), "");
}

TEST_F(Words, SettingAWord) {
  struct Case {
    const char* before;
    int n;
    const char* text;
    const char* after;
  };
  const Case cases[] = {
      {"A|B|C", 2, "XY", "A|XY|C"},
      {"A|B|C", 4, "XY", "A|B|C"},  // fewer words: nothing changes
      {"A|B|C", 1, "Z", "Z|B|C"},
      {"A|B|C", 3, "", "A|B|"},
      {"A|B|C", 0, "Z", "A|B|C"},
      {"", 1, "X", "X"},
      {"A||C", 2, "B", "A|B|C"},
  };
  for (const Case& c : cases) {
    words(c.before);
    panel_word_set(c.n, c.text);
    EXPECT_EQ(list(), c.after) << c.before << " " << c.n;
  }
  g_enabled = false;  // with the setting off nothing changes
  words("A|B|C");
  panel_word_set(2, "XY");
  EXPECT_EQ(list(), "A|B|C");
}

TEST_F(Words, ReferencesInTexts) {
  const std::pair<const char*, const char*> cases[] = {
      {"Town {v1}, name {V2}.", "Town Oslo, name Anna."},
      {"{v3}{v3}", "4242"},
      {"{v9} none", " none"},
      {"{v} {vx} {v1x} {v1", "{v} {vx} {v1x} {v1"},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(panel_words_expand(text), want) << text;
}

TEST_F(Words, TheFileHoldsTheStringsInRecords) {
  std::string s[kStationStrings];
  s[0] = "state";
  s[1] = std::string(300, 'x');
  s[3] = "three";
  std::string bytes = station_strings_bytes(s);
  // String 1: 126, 128 and 46 characters in three records; strings 2 to 7
  // and 0 one record each.
  ASSERT_EQ(bytes.size(), static_cast<size_t>((3 + 7) * kStationRecord));
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]) + 256 * static_cast<unsigned char>(bytes[1]), 300);
  EXPECT_EQ(bytes.substr(2, 126), std::string(126, 'x'));
  EXPECT_EQ(bytes.substr(128, 128), std::string(128, 'x'));
  EXPECT_EQ(bytes.substr(256, 46), std::string(46, 'x'));
  EXPECT_EQ(bytes.substr(384, 2), std::string("\0\0", 2));  // string 2: empty, length 0
  EXPECT_EQ(bytes.substr(512, 7), std::string("\x05\0three", 7));  // string 3
  EXPECT_EQ(bytes.substr(9 * kStationRecord, 7), std::string("\x05\0state", 7));  // string 0 last
  std::string back[kStationStrings];
  ASSERT_TRUE(station_strings_parse(bytes, back));
  for (int i = 0; i < kStationStrings; ++i) EXPECT_EQ(back[i], s[i]) << i;
}

TEST_F(Words, SavedBesideAndReadBack) {
  station_strings_state().strings[0] = "DEMO    ";
  ASSERT_EQ(station_strings_save(), 0);
  EXPECT_EQ(test::read_file(g_file).size(), static_cast<size_t>(8 * kStationRecord));
  station_strings_reset();
  ASSERT_TRUE(station_strings_load());
  EXPECT_EQ(list(), "Oslo|Anna|42");
  EXPECT_EQ(station_strings_state().strings[0], "DEMO    ");
  // Nothing but the file is left in the directory.
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) files += e.is_regular_file();
  EXPECT_EQ(files, 1);
}

TEST_F(Words, AMissingShortOrGarbageFileChangesNothing) {
  EXPECT_FALSE(station_strings_load());  // missing
  std::string good = station_strings_bytes(station_strings_state().strings);
  const std::string bad[] = {
      "",
      good.substr(0, 200),                     // cut short
      std::string("\xFF\xFF") + good.substr(2),  // a length far past the end
      std::string(5 * kStationRecord, '\xFF'),
  };
  for (const std::string& bytes : bad) {
    test::write_file(g_file, bytes);
    words("kept");
    EXPECT_FALSE(station_strings_load());
    EXPECT_EQ(list(), "kept");
  }
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    std::string bytes(random() % 3000, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    test::write_file(g_file, bytes);
    station_strings_load();  // whatever it says, it neither crashes nor reads past the bytes
  }
  test::write_file(g_file, good + "trailing bytes");
  EXPECT_TRUE(station_strings_load());
  EXPECT_EQ(list(), "Oslo|Anna|42");
}

// A file that cannot be written is said so; the word is kept all the same.
TEST_F(Words, AFileThatCannotBeWrittenIsReported) {
  g_file = dir.path() + "missing/COMSTR_.7";
  EXPECT_NE(station_strings_save(), 0);
  type("Bergen");
  keys({kKeyEnter, kSnap, kKeyEnter});
  EXPECT_EQ(prompt_text(kPanelScreen, "\x0BTown {V1;__________}"), kPanelAccepted);
  EXPECT_EQ(list(), "Bergen|Anna|42");
  EXPECT_NE(taken_screens().blocks.find("The station strings could not be written to"), std::string::npos);
}

TEST_F(Words, WordFieldsShowAndChangeWords) {
  keys({kKeyTab});
  type("Bergen");  // word 3: as long as its field, four characters
  keys({kKeyEnter});
  EXPECT_EQ(prompt_text(kPanelScreen, "\x0B{v2} {V1;__________} {V3;____}"), kPanelAccepted);
  EXPECT_EQ(list(), "Oslo|Anna|Berg");
  EXPECT_EQ(rows(2, 2), "   Anna   Oslo         Berg\n");
}

TEST_F(Words, AChangedWordGoesToTheFile) {
  type("Bergen");
  keys({kKeyEnter});
  EXPECT_EQ(prompt_text(kPanelScreen, "\x0BTown {V1;__________}"), kPanelAccepted);
  EXPECT_EQ(list(), "Bergen|Anna|42");
  station_strings_reset();
  ASSERT_TRUE(station_strings_load());
  EXPECT_EQ(list(), "Bergen|Anna|42");
}

TEST_F(Words, WithTheSettingOffTheWordIsEditedButNotKept) {
  g_enabled = false;
  type("Bergen");
  keys({kKeyEnter});
  EXPECT_EQ(prompt_text(kPanelScreen, "\x0BTown {V1;__________}"), kPanelAccepted);
  EXPECT_EQ(list(), "Oslo|Anna|42");
  EXPECT_TRUE(test::read_file(g_file).empty());
}

TEST_F(Words, TheServerMayAskForAnotherWord) {
  station_strings_state().hooks.confirm = [](std::string_view, std::string_view word) {
    return word == "Bad" ? 1 : 0;
  };
  // Refused: the user corrects it in panel 26 and it is taken.
  keys({logical(kKeyDeleteToEnd)});
  type("Good");
  keys({kKeyEnter});
  EXPECT_EQ(panel_word_confirm("Oslo", "Bad"), 0);
  // Refused and cancelled: the last answer.
  keys({kKeyEsc});
  EXPECT_EQ(panel_word_confirm("Oslo", "Bad"), 1);
  station_strings_state().hooks.confirm = nullptr;
  EXPECT_EQ(panel_word_confirm("Oslo", "Bad"), 0);  // no server: accepted
}

}  // namespace
}  // namespace zq
