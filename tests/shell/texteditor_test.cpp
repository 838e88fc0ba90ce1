// The text editor driven by key scripts on the headless screen: a table of
// cases, each a file before, the keys, the file after they were typed and
// saved, and the file after the same keys and as many undos as the case
// made changes (the file then as before: undoing every change leaves
// nothing to save).
#include <filesystem>

#include "tests/shell/texteditor_fixture.h"

namespace zq {
namespace {

using namespace test;
using Lines = std::vector<std::string>;

// The rows of cases() fill these fields by position, so moving or inserting a field means going
// through every row. There is no field for the text expected after the undos: before is both the
// starting file and that result.
struct Case {
  const char* name;
  int type;           // the file type (0 questionnaire, 3 plain text)
  Lines before;
  Keys keys;
  Lines after;
  // Counts undo steps, not keys or lines: cutting three lines and pasting them takes 2, replacing
  // a word at three places takes 3. It is 0 where the keys leave no change, as with a refused key.
  int undos;          // the undo steps that take the keys' changes back
};

const char* file_of(int type) { return type == kFileText ? "NOTES.TXT" : "SURVEY.SPC"; }
// A plain text is opened by its full file name, a questionnaire without its extension, while
// file_of gives the name on disk for both.
std::string name_of(int type) { return type == kFileText ? "NOTES.TXT" : "SURVEY"; }

// Builds the table anew at each call. The test body, the range and the test names all call it and
// share only an index, so the rows must come out the same each time.
std::vector<Case> cases() {
  // Down on the last line reaches an empty line after it: from {"one"}, Down, "two" and Enter give
  // {"one", "two"}. The cut row relies on this too: with b, c and d gone, Down goes from e to that
  // empty line, so the paste lands after e.
  return {
      {"typing a line at the end", kFileText, {"one"}, Keys{kKeyDown, "two", kKeyEnter}, {"one", "two"}, 1},
      {"Enter in the middle of a plain line splits it", kFileText, {"abcdef"},
       Keys{kKeyRight, kKeyRight, kKeyRight, kKeyEnter}, {"abc", "def"}, 2},
      {"Backspace at the start of a plain line joins it", kFileText, {"abc", "def"},
       Keys{kKeyDown, kKeyBs}, {"abcdef"}, 2},
      {"Esc after typing puts the line back", kFileText, {"keep"}, Keys{"xyz", kKeyCancel}, {"keep"}, 0},
      {"a line deleted", kFileText, {"a", "b", "c"}, Keys{kKeyDown, kKeyDelete}, {"a", "c"}, 1},
      {"a lower-case q starts a question line; another letter is refused", kFileQuestionnaire,
       {"Q  1                 First"}, Keys{kKeyDown, "x", "q", "2", kKeyEnter},
       {"Q  1                 First", "Q2"}, 1},
      {"a slash in the number field right-aligns the digits", kFileQuestionnaire, {"Q  1"},
       Keys{kKeyDown, "C12/", kKeyEnter}, {"Q  1", "C 12/"}, 1},
      {"Tab on an empty line below a code line gives the next code", kFileQuestionnaire,
       {"Q  1", "C  3                 Three"}, Keys{kKeyLast, kKeyNext, kKeyEnter},
       {"Q  1", "C  3                 Three", "C  4"}, 1},
      {"Tab directly below the question line gives code 1", kFileQuestionnaire, {"Q  1"},
       Keys{kKeyDown, kKeyNext, kKeyEnter}, {"Q  1", "C  1"}, 1},
      {"deleting the line-start character is refused", kFileQuestionnaire, {"Q12"}, Keys{kKeyDel}, {"Q12"}, 0},
      {"three lines cut and pasted above another line keep their order", kFileText,
       {"a", "b", "c", "d", "e"},
       Keys{kKeyDown, kKeyDialAction, kKeyDown, kKeyDown, kKeyCut, kKeyDown, kKeyPaste},
       {"a", "e", "b", "c", "d"}, 2},
      {"a block copied and pasted", kFileText, {"x", "y"},
       Keys{kKeyDialAction, kKeyDown, kKeyCopy, kKeyLast, kKeyPaste}, {"x", "y", "x", "y"}, 1},
      {"a block made a comment", kFileQuestionnaire, {"Q  1", "C  1", "C  2"},
       Keys{kKeyDown, kKeyDialAction, kKeyDown, kKeyComment}, {"Q  1", "*C  1", "*C  2"}, 1},
      {"comment marks taken off: two asterisks lose one, a plain word keeps its", kFileQuestionnaire,
       {"*Q  1", "**C  1", "*xyz"}, Keys{kKeyDialAction, kKeyDown, kKeyDown, kKeyUncomment},
       {"Q  1", "*C  1", "*xyz"}, 1},
      {"the case of a code text", kFileQuestionnaire, {"Q  1", "C  1                 yes please;E"},
       Keys{kKeyDown, kKeyCase, kKeyEnter}, {"Q  1", "C  1                 YES PLEASE;E"}, 1},
      {"a word replaced everywhere after the cursor", kFileText, {"x red and red", "red"},
       Keys{kKeyReplace, "red", kKeyEnter, "blue", kKeyEnter, kKeyNext, kKeyNext, kKeyEnter},
       {"x blue and blue", "blue"}, 3},
      {"a text inserted at a column of every line", kFileText, {"aaaa", "bb"},
       Keys{kKeyDialAction, kKeyDown, kKeyMark, "XY", kKeyEnter, kKeyEnter, "3", kKeyEnter},
       {"aaXYaa", "bbXY"}, 2},
      {"lines of a text copied for conversion and pasted as codes from 5", kFileText,
       {"yes", "no", "maybe"},
       Keys{kKeyDialAction, kKeyDown, kKeyDown, kKeyConvert, kKeyNext, kKeyEnter, kKeyBs, "5", kKeyEnter, kKeyLast,
            kKeyPaste},
       {"yes", "no", "maybe", "C5                   yes", "C6                   no", "C7                   maybe"}, 1},
  };
}

class EditorScripts : public TextEditorTest, public ::testing::WithParamInterface<size_t> {
 protected:
  // The test takes this file's existence as the sign that the editor saved. The suffix follows the
  // whole name of a plain text but replaces the extension of a questionnaire.
  std::string backup_name(int type) const { return file(type == kFileText ? "NOTES.TXT.BK!" : "SURVEY.BK!"); }
};

TEST_P(EditorScripts, KeysChangeTheFileAndUndoTakesThemBack) {
  // A copy, because the table is a temporary: a reference to its element would dangle after this
  // line.
  const Case c = cases()[GetParam()];
  write(file_of(c.type), c.before);
  // The leaving keys go onto a copy, since the second run needs the undos between the case's keys
  // and leave().
  run(c.type, name_of(c.type), Keys(c.keys).then(leave()));
  EXPECT_EQ(read(file_of(c.type)), c.after) << c.name << "\n" << last_screen();
  // The first run may have saved its changes, so the second needs the starting text again.
  write(file_of(c.type), c.before);
  Keys undone = c.keys;
  for (int k = 0; k < c.undos; ++k) undone.add(kKeyRestore);
  // A backup from the first run would fail the last check. Where there is none, remove just
  // returns false.
  std::filesystem::remove(backup_name(c.type));
  run(c.type, name_of(c.type), undone.then(leave()));
  EXPECT_EQ(read(file_of(c.type)), c.before) << c.name << " undone\n" << last_screen();
  // Every change undone: nothing was saved.
  EXPECT_FALSE(std::filesystem::exists(backup_name(c.type))) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Table, EditorScripts, ::testing::Range<size_t>(0, cases().size()),
                         [](const ::testing::TestParamInfo<size_t>& i) {
                           std::string n = cases()[i.param].name;
                           // GoogleTest takes only letters, digits and underscores here, and each
                           // name once: "a line deleted" becomes a_line_deleted, and two names
                           // differing only in punctuation would clash.
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

}  // namespace
}  // namespace zq
