// The editor's files and panes: another file opened (its name checked, a
// new specification's type asked), the next open file shown in a pane, the
// text area split and joined, the other pane, each file left in turn (saved,
// the next one shown) and the clipboard kept when the file it came from is
// left.
#include <filesystem>
#include <fstream>

#include "shell/editor/edfile.h"
#include "tests/shell/texteditor_fixture.h"

namespace zq {
namespace {

using namespace test;
using Lines = std::vector<std::string>;

// Row n of a screen.
std::string row(const std::string& screen, int n) {
  size_t at = 0;
  for (int k = 0; k < n && at != std::string::npos; ++k) {
    at = screen.find('\n', at);
    if (at != std::string::npos) ++at;
  }
  if (at == std::string::npos) return "";
  return screen.substr(at, screen.find('\n', at) - at);
}

bool starts(const std::string& s, const std::string& with) { return s.compare(0, with.size(), with) == 0; }

bool shows(const std::vector<std::string>& screens, const std::string& text) {
  for (const std::string& s : screens)
    if (s.find(text) != std::string::npos) return true;
  return false;
}

Keys open_other(const char* name) { return Keys{kKeyOpenOther, name, kKeyEnter}; }

class EditorPanes : public TextEditorTest {
 protected:
  void SetUp() override {
    TextEditorTest::SetUp();
    write("SURVEY.SPC", {"Q  1                 Survey line"});
    write("NOTES.TXT", {"a note"});
  }
};

// Split, then the next file in the upper pane: the lower pane keeps its
// file, the ruler stands between them; joining shows the whole area again
// with the file it showed before the split.
TEST_F(EditorPanes, TheUpperPaneShowsTheNextFileAndTheLowerKeepsItsOwn) {
  Keys keys = open_other("NOTES.TXT");
  keys.then(Keys{kKeySplitWindow, kKeyNextFile, kKeyNothing, kKeySplitWindow, kKeyNothing});
  run(kFileQuestionnaire, "SURVEY", keys.then(leave()).then(leave()));
  const std::vector<std::string>& s = scripted().screens;
  // The screens as the keys after the next file and after the join were read.
  ASSERT_GE(s.size(), 14u);
  std::string split, joined;
  for (size_t k = 0; k + 1 < s.size(); ++k) {
    if (starts(row(s[k], 1), "Q  1") && starts(row(s[k], 12), "a note")) split = s[k];
    if (!split.empty() && split != s[k] && starts(row(s[k], 1), "a note")) joined = s[k];
  }
  ASSERT_FALSE(split.empty()) << s.back();
  EXPECT_NE(row(split, 11).find(" fields"), std::string::npos) << split;
  EXPECT_NE(row(split, 0).find("SURVEY.SPC"), std::string::npos) << split;
  ASSERT_FALSE(joined.empty());
  EXPECT_EQ(row(joined, 11).find_first_not_of(' '), std::string::npos) << joined;
  EXPECT_NE(row(joined, 0).find("NOTES.TXT"), std::string::npos) << joined;
}

// The other pane without a split, and the next file with one file open,
// sound the alarm and change nothing.
TEST_F(EditorPanes, WithoutASplitOrASecondFileTheKeysBeep) {
  for (int key : {kKeyOtherPane, kKeyNextFile}) {
    backend.tones = 0;
    run(kFileQuestionnaire, "SURVEY", Keys{key}.then(leave()));
    EXPECT_GT(backend.tones, 0) << key;
    EXPECT_EQ(read("SURVEY.SPC"), (Lines{"Q  1                 Survey line"}));
  }
}

// Each file is left in turn: the one left is saved and the next one shown
// in its place; the run ends with the last, its result saying the own file
// was written.
TEST_F(EditorPanes, LeavingAFileShowsTheNextAndTheRunEndsWithTheLast) {
  Keys keys = open_other("NOTES.TXT");
  keys.then(Keys{kKeyLast, "second note", kKeyDown}).then(leave());
  keys.then(Keys{kKeyLast, "C  1", kKeyDown}).then(leave());
  EXPECT_EQ(run(kFileQuestionnaire, "SURVEY", keys), 1);
  EXPECT_EQ(read("NOTES.TXT"), (Lines{"a note", "second note"}));
  EXPECT_EQ(read("SURVEY.SPC"), (Lines{"Q  1                 Survey line", "C  1"}));
  EXPECT_TRUE(scripted().keys.empty());
}

// A name that cannot be a file is refused with its message and asked
// again; a specification named without its extension that is new has its
// type asked, and is made of that type.
TEST_F(EditorPanes, ANameIsCheckedAndANewSpecificationsTypeAsked) {
  Keys keys{kKeyOpenOther, "NO*NAME", kKeyEnter, kKeyEnter, "NEWTAB", kKeyEnter, "1", kKeyEnter};
  keys.then(Keys{"T  1", kKeyDown}).then(leave()).then(leave());
  run(kFileQuestionnaire, "SURVEY", keys);
  EXPECT_TRUE(shows(scripted().screens, "\"NO*NAME\" cannot be opened as a file")) << scripted().screens.back();
  EXPECT_TRUE(shows(scripted().screens, "is a new file. Its type:"));
  EXPECT_EQ(file_type_of(file("NEWTAB.SPC")), kFileTables);
  EXPECT_TRUE(scripted().keys.empty());
}

// A specification kept as text, named without its extension, is opened as
// the kind the user says it is.
TEST_F(EditorPanes, ASpecificationKeptAsTextIsOpenedAsTheKindSaid) {
  write("SURVEYT.SPC", {"T  1                 Table"});
  Keys keys{kKeyOpenOther, "SURVEYT", kKeyEnter, "1", kKeyEnter, kKeyNothing};
  run(kFileQuestionnaire, "SURVEY", keys.then(leave()).then(leave()));
  EXPECT_TRUE(shows(scripted().screens, "is a specification kept as text"));
  EXPECT_EQ(read("SURVEYT.SPC"), (Lines{"T  1                 Table"}));
  EXPECT_TRUE(scripted().keys.empty());
}

// The clipboard outlives the file it was copied from: copied in the note,
// the note left, pasted into the specification.
TEST_F(EditorPanes, TheClipboardOutlivesTheFileItCameFrom) {
  Keys keys = open_other("NOTES.TXT");
  keys.then(Keys{kKeyDialAction, kKeyCopy}).then(leave());
  keys.then(Keys{kKeyLast, kKeyPaste}).then(leave());
  run(kFileQuestionnaire, "SURVEY", keys);
  EXPECT_EQ(read("SURVEY.SPC"), (Lines{"Q  1                 Survey line", "a note"}));
  EXPECT_EQ(read("NOTES.TXT"), (Lines{"a note"}));
}

// The input ending leaves every open file unsaved, its work file kept to
// be offered back.
TEST_F(EditorPanes, TheInputEndingLeavesEveryFileUnsaved) {
  Keys keys = open_other("NOTES.TXT");
  keys.then(Keys{kKeyLast, "typed", kKeyDown, kKeyNextFile, kKeyLast, "C  1", kKeyDown});
  run(kFileQuestionnaire, "SURVEY", keys);
  EXPECT_EQ(read("NOTES.TXT"), (Lines{"a note"}));
  EXPECT_EQ(read("SURVEY.SPC"), (Lines{"Q  1                 Survey line"}));
  EXPECT_TRUE(std::filesystem::exists(file("SURVEY.$$5")));
  EXPECT_TRUE(std::filesystem::exists(file("NOTES.$$5")));
}

// A table specification's questionnaire, opened read-only for its question
// list, is in the ring: shown by the next-file key with the help for a file
// only shown, typing refused, Esc back to the table; leaving the table
// closes it too and ends the run.
TEST_F(EditorPanes, TheLinkedQuestionnaireIsShownReadOnlyAndClosesWithItsTable) {
  write("SURVEYT.SPC", {"T  1                 Table"});
  Keys keys{kKeyQuestionNumber, kKeyCancel, kKeyNextFile, "x", kKeyCancel, kKeyNothing};
  run(kFileTables, "SURVEYT", keys.then(leave()));
  const std::vector<std::string>& s = scripted().screens;
  bool shown = false, back = false;
  for (const std::string& screen : s) {
    bool linked = starts(row(screen, 1), "Q  1") && row(screen, 0).find("SURVEY.SPC") != std::string::npos;
    if (linked && row(screen, 23).find("This file is only shown") != std::string::npos) shown = true;
    if (shown && starts(row(screen, 1), "T  1")) back = true;
  }
  EXPECT_TRUE(shown) << s.back();
  EXPECT_TRUE(back) << s.back();
  EXPECT_GT(backend.tones, 0);
  EXPECT_EQ(read("SURVEY.SPC"), (Lines{"Q  1                 Survey line"}));
  EXPECT_TRUE(scripted().keys.empty());
}

}  // namespace
}  // namespace zq
