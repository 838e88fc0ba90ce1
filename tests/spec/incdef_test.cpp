// INCDEF: the include definition file read and written as tables of cases,
// the list edited with keys on the headless screen (the file it saves
// against a golden file), a full list, files it refuses, and a file
// another station saved meanwhile.
#include <gtest/gtest.h>

#include "runtime/net/locks.h"
#include "shell/core/setting_names.h"
#include "shell/core/settings.h"
#include "shell/panels/panel_state.h"
#include "spec/install.h"
#include "spec/tools/incdef.h"
#include "tests/shell/shell_screen_fixture.h"
#include "tests/spec/tools_fixture.h"

namespace zq::test {
namespace {

// The texts of an entry stand in the order description, filter, file, condition, filled from the
// *, G, J and C lines. passed_over defaults to 0, so only cases with rejected lines give it.
struct ParseCase {
  const char* name;
  const char* text;
  std::vector<IncEntry> entries;
  int passed_over = 0;
};

// A J line makes an entry: * and G lines before it belong to it, and a C line after it completes
// it. The expected 2 fits the number of the first line passed over, not a count: the control bytes
// fill one line, the second, and still expect 2. Empty lines and a condition before the first J
// leave it at 0.
TEST(IncdefFile, LinesReadIntoEntries) {
  const ParseCase cases[] = {
      {"a data file alone", "J:WAVE1\n", {{"", "", "WAVE1", ""}}},
      {"all four", "* First wave\nG:1(1)\nJ:WAVE1\nC:1/100\n", {{"First wave", "1(1)", "WAVE1", "1/100"}}},
      {"a condition first is passed over", "C:1/9\nJ:A\n", {{"", "", "A", ""}}},
      {"letters of either case", "g:2(1)\nj:B\nc:5\n", {{"", "2(1)", "B", "5"}}},
      {"the description of the next entry", "J:A\n* Second\nJ:B\n", {{"", "", "A", ""}, {"Second", "", "B", ""}}},
      {"empty lines and line ends", "\r\nJ:A\r\n\r\n", {{"", "", "A", ""}}},
      {"lines that are no definitions", "J:A\nrubbish\nJ B\nJ:B\n", {{"", "", "A", ""}, {"", "", "B", ""}}, 2},
      {"control bytes", "J:A\n\x01\x02\x03\nJ:B\n", {{"", "", "A", ""}, {"", "", "B", ""}}, 2},
  };
  for (const ParseCase& c : cases) {
    // The limit of 500 lies far above the two entries a case has at most, so too_many plays no
    // part here.
    IncRead r = incdef_parse(c.text, 500);
    ASSERT_EQ(r.entries.size(), c.entries.size()) << c.name;
    for (size_t k = 0; k < r.entries.size(); ++k) {
      EXPECT_EQ(r.entries[k].description, c.entries[k].description) << c.name;
      EXPECT_EQ(r.entries[k].filter, c.entries[k].filter) << c.name;
      EXPECT_EQ(r.entries[k].file, c.entries[k].file) << c.name;
      EXPECT_EQ(r.entries[k].condition, c.entries[k].condition) << c.name;
    }
    EXPECT_EQ(r.passed_over, c.passed_over) << c.name;
  }
}

TEST(IncdefFile, LongLinesAndTooManyEntriesAreFound) {
  // The overlong line is the second one, and too_long reports 2.
  IncRead r = incdef_parse("J:A\nJ:" + std::string(5000, 'x') + "\n", 500);
  EXPECT_EQ(r.too_long, 2);
  // The limit counts entries and includes its own value: with 2, the third J sets too_many and is
  // not kept, while exactly two entries pass.
  r = incdef_parse("J:A\nJ:B\nJ:C\n", 2);
  EXPECT_TRUE(r.too_many);
  EXPECT_EQ(r.entries.size(), 2u);
  r = incdef_parse("J:A\nJ:B\n", 2);
  EXPECT_FALSE(r.too_many);
}

// Empty texts get no line at all, so the first entry is a lone J line. The written order *, G, J,
// C is the one the parser needs to put each text back with its own entry.
TEST(IncdefFile, EntriesWrittenOnlyWithTheirTexts) {
  std::vector<IncEntry> entries = {{"", "", "A", ""}, {"Second wave", "1(2)", "B", "1/50"}};
  EXPECT_EQ(incdef_text(entries), "J:A\n* Second wave\nG:1(2)\nJ:B\nC:1/50\n");
  IncRead back = incdef_parse(incdef_text(entries), 500);
  ASSERT_EQ(back.entries.size(), 2u);
  EXPECT_EQ(back.entries[1].description, "Second wave");
  EXPECT_EQ(back.entries[1].condition, "1/50");
}

// Each test queues its whole key script before it calls incdef_edit, which then takes the keys one
// at a time. A key too many or too few shifts everything after it into the wrong panel.
class IncdefScreen : public ShellModulesScreen {
 protected:
  void SetUp() override {
    ShellModulesScreen::SetUp();
    job_kinds_derive();
  }
  void type(const std::string& text) {
    // The cast keeps bytes above 127 as positive key codes where char is signed.
    for (char c : text) scripted().keys.push_back(static_cast<unsigned char>(c));
  }
  void keys(std::initializer_list<int> ks) {
    for (int k : ks) scripted().keys.push_back(k);
  }
  // Nothing is put between directory and name, so the path must bring its own closing separator.
  std::string path(const std::string& name) const { return job_state().data_path[5] + name; }
};

TEST_F(IncdefScreen, AFileMadeAndEditedWithKeys) {
  type("WAVES");
  keys({kKeyAccept, kKeyEnter});  // the name; "make it": Yes
  keys({kKeyIns});
  type("WAVE1");
  // The entry panel's fields come in the order file, condition, filter, description, unlike the
  // order of the lines in the file.
  keys({kKeyNext});
  type("1/100");
  keys({kKeyNext});
  type("1(1)");
  keys({kKeyNext});
  type("First wave");
  keys({kKeyAccept});
  keys({kKeyIns});
  type("WAVE2");
  keys({kKeyAccept});
  keys({kKeyIns});
  type("WAVE3");
  keys({kKeyAccept});
  // After three additions the cursor is on WAVE3, so one Up reaches WAVE2.
  keys({kKeyUp, kKeyDel, kKeyEnter});  // delete the second: Yes
  // The old condition 1/100 has to be cleared first: the field is entered, the cursor set to its
  // start and the rest deleted before 1/50 is typed. WAVE1 with 1/50 and WAVE3 are what the golden
  // file should hold.
  keys({kKeyUp, kKeyEnter, kKeyNext, kKeyLineStart, kKeyDeleteToEnd});  // change the first's condition
  type("1/50");
  keys({kKeyAccept});
  keys({kKeyCancel, kKeyEnter, kKeyEnter});  // end; save: Yes; saved: OK
  // An empty name makes the editor ask for one, which is why the script begins with WAVES.
  std::string name;
  EXPECT_TRUE(incdef_edit(name));
  expect_tools_golden("WAVES.INC", read_file(path("WAVES.INC")));
}

TEST_F(IncdefScreen, AFullListOnlySoundsTheAlarmAndNotSavingLeavesTheFile) {
  set_setting_number(kLayerInstall, kSettingJobListLimit, 2);
  write_file(path("FULL.INC"), "J:A\nJ:B\n");
  type("FULL");
  // Neither Ins opens an entry panel at the limit of 2, so no keys are queued for one. Right moves
  // from Yes to No in the save question.
  keys({kKeyAccept, kKeyIns, kKeyIns, kKeyCancel, kKeyRight, kKeyEnter});  // end; save: No
  int tones = backend.tones;
  std::string name;
  EXPECT_TRUE(incdef_edit(name));
  EXPECT_EQ(backend.tones - tones, 4);  // two alarms, each of two tones
  EXPECT_EQ(read_file(path("FULL.INC")), "J:A\nJ:B\n");
}

// The parser alone would hand back the first two entries. Saving those would drop J:C, so the
// editor has to refuse the file as a whole.
TEST_F(IncdefScreen, AFileOfTooManyEntriesIsRefusedAndLeftAsItWas) {
  set_setting_number(kLayerInstall, kSettingJobListLimit, 2);
  write_file(path("MANY.INC"), "J:A\nJ:B\nJ:C\n");
  type("MANY");
  keys({kKeyAccept, kKeyEnter, kKeyCancel});  // the refusal's OK, then cancel the name
  std::string name;
  // After the refusal the editor is back at the name, and cancelling there gives false.
  EXPECT_FALSE(incdef_edit(name));
  bool said = false;
  for (const std::string& screen : scripted().screens) said = said || screen.find("more entries") != std::string::npos;
  EXPECT_TRUE(said);
  EXPECT_EQ(read_file(path("MANY.INC")), "J:A\nJ:B\nJ:C\n");
}

TEST_F(IncdefScreen, AFileChangedMeanwhileIsWrittenOverOnlyWhenAsked) {
  write_file(path("SHARED.INC"), "J:A\n");
  type("SHARED");
  keys({kKeyAccept, kKeyIns});
  type("B");
  keys({kKeyAccept, kKeyCancel, kKeyEnter});  // add B, end, save: Yes ...
  keys({kKeyRight, kKeyEnter});           // ... but another station saved it: No
  // Another station's save while this one edits: the file is changed when
  // the entry panel shows.
  static std::string* shared = nullptr;
  std::string p = path("SHARED.INC");
  // The hook below captures nothing and reaches the path through this static pointer. The string
  // it points to lives until the test ends, beyond the incdef_edit call.
  shared = &p;
  event_loop_state().keymap_get_key = [](int x) {
    // Three keys are left when the save question waits: its Enter, then Right and Enter for the
    // second question. By then the editor has read J:A and added B, so the other station's write
    // falls between reading and saving.
    if (scripted().keys.size() == 3) write_file(*shared, "J:OTHER\n");
    return scripted_key(x);
  };
  std::string name;
  EXPECT_TRUE(incdef_edit(name));
  EXPECT_EQ(read_file(p), "J:OTHER\n");
}

TEST_F(IncdefScreen, TheFieldOfAnIncludeDefinitionFileRunsTheEditor) {
  spec_install();
  ASSERT_NE(panels_state().hooks.definition_editor, nullptr);
  write_file(path("FIELD.INC"), "J:A\n");
  // The name is given, so there is no name to ask for and the first key already ends the list.
  keys({kKeyCancel, kKeyRight, kKeyEnter});  // the list; save: No
  std::string name = "FIELD";
  EXPECT_TRUE(panels_state().hooks.definition_editor('I', name));
  std::string other = "X";
  EXPECT_FALSE(panels_state().hooks.definition_editor('D', other));
}

// An empty path is the refusal, for an absolute name as for one that climbs out with "..".
TEST(IncdefPaths, NamesInTheJobsDirectoriesOnly) {
  EXPECT_TRUE(incdef_path("/etc/passwd").empty());
  EXPECT_TRUE(incdef_path("../../X").empty());
}

}  // namespace
}  // namespace zq::test
