// The file selection window: patterns, the files of a directory with
// mixed-case, long and blank-holding names, the window run from a file-name
// field, a pattern that matches nothing and a directory that cannot be read.
#include <string>
#include <vector>

#include "panel_screens.h"
#include "runtime/files/paths.h"
#include "shell/panels/file_select.h"
#include "tests/support/temp_dir.h"

namespace zq {
namespace {

TEST(FilePattern, NamesMatchWhateverTheirCase) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  const Case cases[] = {
      {"*.SPC", "health.spc", true},
      {"*.SPC", "HEALTH.SPC", true},
      {"*.spc", "My Survey Notes.SPC", true},
      {"*.SPC", "health.spcx", false},
      {"*.SPC", "notes.txt", false},
      {"H*.?PC", "Health.SPC", true},
      {"*.*", "README", true},   // no extension is an extension too
      {"DEMO.*", "demo", true},
      {"DEMO.*", "demos", false},
      {"*", "a b c", true},
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      {"DEMO*.VQ", "demoA.vq", true},
      {"", "x", false},
  };
  for (const Case& c : cases) EXPECT_EQ(file_pattern_match(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
}

class FileList : public KindScreen {
 protected:
  void SetUp() override {
    KindScreen::SetUp();
    window_open(0, 0, 23, 79, kWinPlain, 0, 0);
    std::filesystem::create_directory(data());
    // Each of these holds 20 bytes, enough to pass the size limit of 10 used below. The .TXT name
    // and the name with a leading dot are there to be left out of a *.SPC listing.
    for (const char* name : {"Health.SPC", "health2.spc", "My Survey Notes.spc",
                             "a_very_long_file_name_for_this_test_of_the_list.spc", "Other.TXT", ".hidden.spc"})
      test::write_file(data() + name, std::string(20, 'x'));
    // An empty file is left out even when the size limit is 0.
    test::write_file(data() + "zero.spc", "");
    // Four bytes: listed with limit 0, dropped with limit 10, which takes the expected count from
    // five to four.
    test::write_file(data() + "small.spc", "tiny");
    // A directory whose name fits the pattern must not be listed as a file.
    std::filesystem::create_directory(data() + "dir.spc");
    // The drive letters stand for the temporary directory.
    for (std::string& d : paths_state().drive_dir) d = dir.path();
  }
  // The path and hook state outlives a test, so it is put back before the base fixture is torn
  // down.
  void TearDown() override {
    paths_reset();
    panels_state().hooks.data_path = nullptr;
    KindScreen::TearDown();
  }
  std::string data() const { return dir.path() + "Data/"; }
  test::TempDir dir;
};

TEST_F(FileList, OrdinaryFilesSortedByStemAndExtension) {
  std::vector<std::string> names;
  ASSERT_TRUE(file_list(data(), "*.SPC", 0, &names));
  EXPECT_EQ(names, (std::vector<std::string>{"a_very_long_file_name_for_this_test_of_the_list.spc", "Health.SPC",
                                             "health2.spc", "My Survey Notes.spc", "small.spc"}));
  names.clear();
  ASSERT_TRUE(file_list(data(), "*.spc", 10, &names));  // longer than 10 bytes
  EXPECT_EQ(names.size(), 4u);
  names.clear();
  EXPECT_FALSE(file_list(dir.path() + "none/", "*.*", 0, &names));
}

// The literal is split after \x0B because a hex escape takes every hex digit that follows: joined
// to "File", the F would become part of the character.
constexpr const char* kForm = "\x0B" "File {F|$|ESPC|P\\DATA;______________________________}";

TEST_F(FileList, TheWindowGivesTheExactNameWithTheDirectory) {
  StrVar v;
  keys({kSnap});
  logical_keys({kKeyLookup});
  keys({kSnap, kKeyEnter, kSnap});  // the pattern as offered
  type("my");
  // The first Enter takes the list item found by typing "my", the last one accepts the form.
  keys({kSnap, kKeyEnter, kSnap, kKeyEnter});
  EXPECT_EQ(prompt_text(kPanelScreen, kForm, {v}), kPanelAccepted);
  // The directory keeps the spelling of the field's text, while the file name has its case from
  // the disk.
  EXPECT_EQ(v.view(), "C:\\DATA\\My Survey Notes.spc");
  expect_screens("file_selection");
  // The name leads to the file.
  EXPECT_EQ(test::read_file(full_path_text(v.view())), std::string(20, 'x'));
}

TEST_F(FileList, APatternThatMatchesNothingIsAskedAgain) {
  StrVar v(vec_copy("KEPT"));
  logical_keys({kKeyLookup, kKeyDeleteToEnd});
  type("C:\\DATA\\*.XYZ");
  // The first Enter submits the pattern, the second answers the message, Esc gives up the pattern
  // asked for again, and the last Enter accepts the form.
  keys({kKeyEnter, kSnap, kKeyEnter, kSnap, kKeyEsc, kKeyEnter});
  EXPECT_EQ(prompt_text(kPanelScreen, kForm, {v}), kPanelAccepted);
  EXPECT_EQ(v.view(), "KEPT");  // cancelled: the value stays
  const std::string& screens = taken_screens().blocks;
  EXPECT_NE(screens.find("No file matches"), std::string::npos);
  EXPECT_NE(screens.find("C:\\DATA\\*.XYZ"), std::string::npos);
}

TEST_F(FileList, ADirectoryThatCannotBeReadIsSaidSo) {
  StrVar v;
  logical_keys({kKeyLookup, kKeyDeleteToEnd});
  type("C:\\NOWHERE\\*.SPC");
  keys({kKeyEnter, kSnap, kKeyEnter, kKeyEsc, kKeyEnter});
  EXPECT_EQ(prompt_text(kPanelScreen, kForm, {v}), kPanelAccepted);
  EXPECT_EQ(v.view(), "");
  EXPECT_NE(taken_screens().blocks.find("cannot be read"), std::string::npos);
}

TEST_F(FileList, NamesOnlyFromADataPath) {
  // Only number 3, the one in the field's "m3", gets a directory.
  panels_state().hooks.data_path = [](int n) { return n == 3 ? std::string("C:\\DATA\\") : std::string(); };
  StrVar v;
  logical_keys({kKeyLookup});
  type("he");  // no pattern is asked: the list comes at once
  keys({kKeyEnter, kKeyEnter});
  EXPECT_EQ(prompt_text(kPanelScreen, "\x0B{F|$|ESPC|M|m3;____________}", {v}), kPanelAccepted);
  // Both Health.SPC and health2.spc begin with "he"; the first is taken, without directory or
  // extension.
  EXPECT_EQ(v.view(), "Health");
}

TEST_F(FileList, TheDataNameStartsTheNames) {
  panels_state().hooks.current_name = [](char) { return vec_copy("HEAL"); };
  StrVar v;
  logical_keys({kKeyLookup});
  // Health.SPC is second in the full listing, so one Down reaches health2.spc only if the list
  // starts at the HEAL names.
  keys({kKeyEnter, kKeyDown, kKeyEnter, kKeyEnter});
  EXPECT_EQ(prompt_text(kPanelScreen, "\x0B{F|$|ESPC|JTH|P\\DATA;______________________}", {v}), kPanelAccepted);
  EXPECT_EQ(v.view(), "C:\\DATA\\health2.spc");
  // TearDown clears only data_path, so this hook is cleared here.
  panels_state().hooks.current_name = nullptr;
}

}  // namespace
}  // namespace zq
