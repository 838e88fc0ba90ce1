// The editor's specification aids, driven by keys. Renumbering: every
// question of the file from a new first number (the references outside the
// questions' own lines follow), a mapping that would give two questions one
// number refused with nothing changed, the codes of each question, and the
// numbers of a range shifted with the question answered "all"; undo puts a
// renumbered line back. Going to a line by its number. Insert groups made
// at the cursor and edited again.
#include "shell/panels/panel_calls.h"
#include "tests/shell/texteditor_fixture.h"

namespace zq {
namespace {

using namespace test;
using Lines = std::vector<std::string>;

// A line of number width 3: the type, fields at their columns, the text.
std::string L(char type, std::vector<std::pair<int, std::string>> fields, const std::string& text = "") {
  std::string line(1, type);
  for (const auto& [k, value] : fields) {
    size_t col = static_cast<size_t>(field_col_w(k, 3));
    if (line.size() < col) line.resize(col, ' ');
    line.replace(col, std::min(value.size(), line.size() - col), value);
  }
  if (!text.empty()) {
    line.resize(static_cast<size_t>(field_col_w(kLastField, 3)), ' ');
    line += text;
  }
  return line;
}

const Lines kSurvey = {
    L('Q', {{1, " 10"}}, "First"),  L('C', {{1, "  1"}, {5, "30"}}, "Yes, see ^20"),
    L('C', {{1, "  2"}}, "No"),     L('Q', {{1, " 20"}}, "Second"),
    L('J', {{1, "30"}}, "Jump"),    L('Q', {{1, " 30"}}, "Third"),
    L('C', {{1, "  4"}}, "Maybe"),
};

class EditorRenumber : public TextEditorTest {};

TEST_F(EditorRenumber, EveryQuestionFromANewFirstNumber) {
  write("SURVEY.SPC", kSurvey);
  // Mode 4 (all questions) is the fourth choice; from 1.
  run(kFileQuestionnaire, "SURVEY",
      Keys{kKeyRenumber, kKeyNext, kKeyNext, kKeyNext, kKeyEnter, "1", kKeyEnter}.then(leave()));
  const Lines after = {
      L('Q', {{1, "  1"}}, "First"),  L('C', {{1, "  1"}, {5, "3"}}, "Yes, see ^2"),
      L('C', {{1, "  2"}}, "No"),     L('Q', {{1, "  2"}}, "Second"),
      L('J', {{1, "3"}}, "Jump"),     L('Q', {{1, "  3"}}, "Third"),
      L('C', {{1, "  4"}}, "Maybe"),
  };
  EXPECT_EQ(read("SURVEY.SPC"), after) << last_screen();
}

TEST_F(EditorRenumber, ABlocksQuestionsMapTheReferencesOfTheWholeFile) {
  write("SURVEY.SPC", kSurvey);
  // The third question alone (line 6) becomes 40; the code and the jump
  // above the block that refer to it follow.
  Keys keys{kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDialAction, kKeyRenumber, kKeyEnter, "40", kKeyEnter};
  run(kFileQuestionnaire, "SURVEY", Keys(keys).then(leave()));
  Lines after = kSurvey;
  after[1] = L('C', {{1, "  1"}, {5, "40"}}, "Yes, see ^20");
  after[4] = L('J', {{1, "40"}}, "Jump");
  after[5] = L('Q', {{1, " 40"}}, "Third");
  EXPECT_EQ(read("SURVEY.SPC"), after) << last_screen();
  // Undone (the three lines changed, one step each): the file as it was.
  write("SURVEY.SPC", kSurvey);
  run(kFileQuestionnaire, "SURVEY", Keys(keys).then(Keys{kKeyRestore, kKeyRestore, kKeyRestore}).then(leave()));
  EXPECT_EQ(read("SURVEY.SPC"), kSurvey) << last_screen();
}

TEST_F(EditorRenumber, TwoQuestionsGivenOneNumberAreRefused) {
  write("SURVEY.SPC", kSurvey);
  // The second question alone made 30, which the third keeps.
  run(kFileQuestionnaire, "SURVEY",
      Keys{kKeyDown, kKeyDown, kKeyDown, kKeyDialAction, kKeyRenumber, kKeyEnter, "30", kKeyEnter, kKeyEnter}
          .then(leave()));
  EXPECT_EQ(read("SURVEY.SPC"), kSurvey);
  bool told = false;
  for (const std::string& s : scripted().screens)
    told = told || s.find("give number 30 to two") != std::string::npos;
  EXPECT_TRUE(told) << last_screen();
}

TEST_F(EditorRenumber, TheCodesOfEachQuestion) {
  write("SURVEY.SPC", kSurvey);
  // Mode 4 would be every question; mode 2 is the second choice: the
  // codes of the block (the whole file) from 5, each later question's from 1.
  run(kFileQuestionnaire, "SURVEY",
      Keys{kKeyDialAction, kKeyLast, kKeyRenumber, kKeyNext, kKeyEnter, "5", kKeyEnter}.then(leave()));
  Lines after = kSurvey;
  after[1] = L('C', {{1, "  5"}, {5, "30"}}, "Yes, see ^20");
  after[2] = L('C', {{1, "  6"}}, "No");
  after[6] = L('C', {{1, "  1"}}, "Maybe");
  EXPECT_EQ(read("SURVEY.SPC"), after) << last_screen();
}

TEST_F(EditorRenumber, NumbersOfARangeShiftedAllAtOnce) {
  write("SURVEY.SPC", kSurvey);
  // Mode 3: numbers 20 to 30 of the whole file plus 5, in J lines' field 1
  // and Q lines' fields 1 to 3; the first number asked, then "all".
  run(kFileQuestionnaire, "SURVEY",
      Keys{kKeyDialAction, kKeyLast, kKeyRenumber, kKeyNext, kKeyNext, kKeyEnter, "20/30", kKeyEnter, "5",
           kKeyEnter, "J1Q1/3", kKeyEnter, kKeyNext, kKeyNext, kKeyEnter}
          .then(leave()));
  Lines after = kSurvey;
  after[3] = L('Q', {{1, " 25"}}, "Second");
  after[4] = L('J', {{1, "35"}}, "Jump");
  after[5] = L('Q', {{1, " 35"}}, "Third");
  EXPECT_EQ(read("SURVEY.SPC"), after) << last_screen();
}

// Going to a line: its number asked; past the last line the cursor stops
// on the last one. A character typed there shows where it went.
TEST_F(EditorRenumber, GoingToALineByItsNumber) {
  write("NOTES.TXT", {"a", "b", "c", "d"});
  run(kFileText, "NOTES.TXT", Keys{kKeyGoToLine, "3", kKeyEnter, "x", kKeyUp}.then(leave()));
  EXPECT_EQ(read("NOTES.TXT"), (Lines{"a", "b", "xc", "d"})) << last_screen();
  write("NOTES.TXT", {"a", "b"});
  run(kFileText, "NOTES.TXT", Keys{kKeyGoToLine, "1000", kKeyEnter, "y", kKeyUp}.then(leave()));
  EXPECT_EQ(read("NOTES.TXT"), (Lines{"a", "yb"})) << last_screen();
}

}  // namespace
}  // namespace zq

namespace zq {
namespace {

using namespace test;

std::string group_of(char kind, const std::string& content) {
  return mark_stored(kMarkGroupOpen) + kind + content + mark_stored(kMarkGroupClose);
}

class EditorGroups : public TextEditorTest {};

// Groups made at the cursor, as a table: the keys typed on a new line
// below a question line, and the line stored.
TEST_F(EditorGroups, MadeAtTheCursor) {
  struct Case {
    const char* name;
    Keys keys;
    std::string line;
  };
  const Case cases[] = {
      {"a number sequence in a jump's first field", Keys{"J", kKeyGroupSequence, "1/3", kKeyEnter},
       "J" + group_of('<', "1/3")},
      {"a label number gets two digits", Keys{"J", kKeyGroupLabel, "7", kKeyEnter}, "J" + group_of('L', "07")},
      {"a label number 0 is refused", Keys{"J", kKeyGroupLabel, "0", kKeyEnter, "5"}, "J5"},
      {"a hidden text takes no columns", Keys{"J", kKeyGroupHidden, "note", kKeyEnter, "5"},
       "J" + group_of('!', "note") + "5"},
      {"a group that does not fit before the field's end is refused", Keys{"J12", kKeyGroupValue, "x"},
       "J12x"},
      {"a group edited again with its content as the default",
       Keys{"J", kKeyGroupLabel, "7", kKeyEnter, kKeyLeft, kKeyEditGroup, "12", kKeyEnter},
       "J" + group_of('L', "12")},
  };
  for (const Case& c : cases) {
    write("SURVEY.SPC", {"Q  1"});
    run(kFileQuestionnaire, "SURVEY", Keys{kKeyDown}.then(c.keys).then(Keys{kKeyEnter}).then(leave()));
    std::vector<std::string> lines = read("SURVEY.SPC");
    ASSERT_EQ(lines.size(), 2u) << c.name << "\n" << last_screen();
    EXPECT_EQ(lines[1], c.line) << c.name << "\n" << last_screen();
  }
}

}  // namespace
}  // namespace zq
