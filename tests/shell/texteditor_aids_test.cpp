// The editor's specification aids, driven by keys. Renumbering: every
// question of the file from a new first number (the references outside the
// questions' own lines follow), a mapping that would give two questions one
// number refused with nothing changed, the codes of each question, and the
// numbers of a range shifted with the question answered "all"; undo puts a
// renumbered line back; the files that include lines name follow, their
// questions counted. Going to a line by its number. Insert groups made
// at the cursor and edited again, a numbered text typed at the cursor, the
// sequence preview, and the block printed and the window's lines shown
// with their groups written out.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "runtime/net/print.h"
#include "shell/core/jobs.h"
#include "shell/editor/edfile.h"
#include "shell/panels/panel_calls.h"
#include "tests/shell/editor/spec_line.h"
#include "tests/shell/texteditor_fixture.h"
#include "tests/support/fixed_clock.h"

namespace zq {
namespace {

using namespace test;
using Lines = std::vector<std::string>;

std::string L(char type, std::vector<std::pair<int, std::string>> fields, const std::string& text = "") {
  return spec_line(type, std::move(fields), text);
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

// A specification with an include (the job's specifications in a folder of
// their own): the included file's references to a renumbered question
// follow (the file written again), a new number that an included question
// has is refused with both files as they were, and an include that leads
// back or out of the folder is said and passed over.
class EditorRenumberIncludes : public EditorRenumber {
 protected:
  void SetUp() override {
    EditorRenumber::SetUp();
    std::filesystem::create_directory(file("spec"));
    job_state().data_path[0] = file("spec/");
    write("spec/SURVEY.SPC", kMain);
  }
  const Lines kMain = {L('Q', {{1, " 10"}}, "First"), "/INCLUDE PART", L('Q', {{1, " 20"}}, "Second")};
  const Lines kPart = {L('Q', {{1, " 30"}}, "Third"), L('J', {{1, "20"}}, "Jump"), L('C', {{1, "  1"}}, "see ^10")};
  // The block of the question on line 3 renumbered from first.
  void renumber_third_line(const char* first, const Keys& then = {}) {
    Keys keys{kKeyDown, kKeyDown, kKeyDialAction, kKeyRenumber, kKeyEnter, first, kKeyEnter};
    run(kFileQuestionnaire, "spec/SURVEY", keys.then(then).then(leave()));
  }
  static bool shown(const std::string& text) {
    for (const std::string& s : scripted().screens)
      if (s.find(text) != std::string::npos) return true;
    return false;
  }
};

TEST_F(EditorRenumberIncludes, TheIncludedFilesReferencesFollow) {
  write("spec/PART.SPC", kPart);
  renumber_third_line("40");
  Lines edited = kMain, part = kPart;
  edited[2] = L('Q', {{1, " 40"}}, "Second");
  part[1] = L('J', {{1, "40"}}, "Jump");
  EXPECT_EQ(read("spec/SURVEY.SPC"), edited) << last_screen();
  EXPECT_EQ(read("spec/PART.SPC"), part) << last_screen();
}

TEST_F(EditorRenumberIncludes, ANumberThatAnIncludedQuestionHasIsRefused) {
  write("spec/PART.SPC", kPart);
  renumber_third_line("30", Keys{kKeyEnter});
  EXPECT_EQ(read("spec/SURVEY.SPC"), kMain);
  EXPECT_EQ(read("spec/PART.SPC"), kPart);
  EXPECT_TRUE(shown("give number 30 to two")) << last_screen();
}

TEST_F(EditorRenumberIncludes, AnIncludeLeadingBackOrOutIsSaidAndPassedOver) {
  Lines part = kPart;
  part.push_back("/INCLUDE SURVEY");
  part.push_back("/INCLUDE ../OUTSIDE");
  write("spec/PART.SPC", part);
  const Lines outside = {L('J', {{1, "20"}}, "Not ours")};
  write("OUTSIDE.SPC", outside);
  // A key after each note.
  renumber_third_line("40", Keys{kKeyEnter, kKeyEnter});
  part[1] = L('J', {{1, "40"}}, "Jump");
  EXPECT_EQ(read("spec/PART.SPC"), part) << last_screen();
  EXPECT_EQ(read("OUTSIDE.SPC"), outside);
  EXPECT_TRUE(shown("SURVEY.SPC is read already")) << last_screen();
  EXPECT_TRUE(shown("../OUTSIDE.SPC")) << last_screen();
}

// The lines of a file that an include line of the block names are part of
// the block in every mode, as a table: the keys (the block marked, the
// mode and its values), then both files as they are after. Main: question
// 10 with a code, the include, question 20 with a code; the included file:
// question 30 with a code, a jump to 20, a code whose text shows 10.
struct IncludedCase {
  const char* what;
  Keys keys;
  Lines main, part;
  const char* seen;   // a text some screen showed
};

const Lines kMainWithCodes = {L('Q', {{1, " 10"}}, "First"), L('C', {{1, "  1"}}, "One"), "/INCLUDE PART",
                              L('Q', {{1, " 20"}}, "Second"), L('C', {{1, "  1"}}, "Two")};
const Lines kPartWithCodes = {L('Q', {{1, " 30"}}, "Third"), L('C', {{1, "  1"}}, "Three"), L('J', {{1, "20"}}, "Jump"),
                              L('C', {{1, "  2"}}, "see ^10")};

TEST_F(EditorRenumberIncludes, TheIncludedFilesLinesArePartOfTheBlock) {
  const Keys whole{kKeyDialAction, kKeyLast, kKeyRenumber};
  const IncludedCase cases[] = {
      {"every question from 1: the included one where its include stands",
       Keys(whole).then(Keys{kKeyNext, kKeyNext, kKeyNext, kKeyEnter, "1", kKeyEnter}),
       {L('Q', {{1, "  1"}}, "First"), kMainWithCodes[1], kMainWithCodes[2], L('Q', {{1, "  3"}}, "Second"),
        kMainWithCodes[4]},
       {L('Q', {{1, "  2"}}, "Third"), kPartWithCodes[1], L('J', {{1, "3"}}, "Jump"), L('C', {{1, "  2"}}, "see ^1")},
       "Second"},
      {"the block of lines 1 to 3 from 50",
       Keys{kKeyDialAction, kKeyDown, kKeyDown, kKeyRenumber, kKeyEnter, "50", kKeyEnter},
       {L('Q', {{1, " 50"}}, "First"), kMainWithCodes[1], kMainWithCodes[2], kMainWithCodes[3], kMainWithCodes[4]},
       {L('Q', {{1, " 51"}}, "Third"), kPartWithCodes[1], kPartWithCodes[2], L('C', {{1, "  2"}}, "see ^50")},
       "First"},
      {"the codes from 0: the count goes on into the included file",
       Keys(whole).then(Keys{kKeyNext, kKeyEnter, "0", kKeyEnter}),
       {kMainWithCodes[0], L('C', {{1, "  0"}}, "One"), kMainWithCodes[2], kMainWithCodes[3], L('C', {{1, "  0"}}, "Two")},
       {kPartWithCodes[0], L('C', {{1, "  0"}}, "Three"), kPartWithCodes[2], L('C', {{1, "  1"}}, "see ^10")},
       "Second"},
      {"numbers 10 to 30 plus 100, the first left, then all",
       Keys(whole).then(Keys{kKeyNext, kKeyNext, kKeyEnter, "10/30", kKeyEnter, "100", kKeyEnter, "Q1J1", kKeyEnter,
                             kKeyNext, kKeyEnter, kKeyNext, kKeyNext, kKeyEnter}),
       {kMainWithCodes[0], kMainWithCodes[1], kMainWithCodes[2], L('Q', {{1, "120"}}, "Second"), kMainWithCodes[4]},
       {L('Q', {{1, "130"}}, "Third"), kPartWithCodes[1], L('J', {{1, "120"}}, "Jump"), kPartWithCodes[3]},
       // The included question's number asked on the row of its include line.
       "Third"},
      {"the include alone from 20, which the second question keeps: refused",
       Keys{kKeyDown, kKeyDown, kKeyDialAction, kKeyRenumber, kKeyEnter, "20", kKeyEnter, kKeyEnter}, kMainWithCodes,
       kPartWithCodes, "give number 20 to two"},
  };
  for (const IncludedCase& c : cases) {
    write("spec/SURVEY.SPC", kMainWithCodes);
    write("spec/PART.SPC", kPartWithCodes);
    run(kFileQuestionnaire, "spec/SURVEY", Keys(c.keys).then(leave()));
    EXPECT_EQ(read("spec/SURVEY.SPC"), c.main) << c.what << "\n" << last_screen();
    EXPECT_EQ(read("spec/PART.SPC"), c.part) << c.what << "\n" << last_screen();
    EXPECT_TRUE(shown(c.seen)) << c.what << "\n" << last_screen();
  }
}

}  // namespace
}  // namespace zq

namespace zq {
namespace {

using namespace test;

std::string group_of(char kind, const std::string& content) { return insert_group(kind, content); }

class EditorGroups : public TextEditorTest {};

// Groups made at the cursor, as a table: the keys typed on a new line
// below a question line, and the line stored (a "/" typed first opens the
// line's parts, accepted at the end).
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
      {"a numbered text's number picked from the list", Keys{"J", kKeyGroupText, kKeyDown, kKeyEnter},
       "J" + group_of('T', "34")},
      {"a numbered text's list left: no group", Keys{"J", kKeyGroupText, kKeyCancel, "5"}, "J5"},
      {"a formatted text on a text line", Keys{"/Hi ", kKeyGroupFormatted, "bold", kKeyEnter, "!", kKeyAccept},
       "/Hi " + group_of('^', "bold") + "!"},
      {"an answer area takes five columns unasked", Keys{"/", kKeyGroupAnswer, "x", kKeyAccept},
       "/" + group_of('A', "\xFF" "5") + "x"},
      {"a formatted text keeps its width when edited",
       Keys{"/", kKeyGroupAnswer, kKeyLeft, kKeyEditGroup, kKeyLineStart, kKeyLeft, kKeyEditGroup, kKeyEnter,
            kKeyAccept},
       "/" + group_of('A', "\xFF" "5")},
      {"an answer area is refused off a text line", Keys{"J", kKeyGroupAnswer, kKeyGroupFormatted, "7"}, "J7"},
  };
  put_bytes(job_host_path(job_state().data_path[2], "ZQHOTKEY.TXT"), "12 Hello there\n34 Good bye\n");
  for (const Case& c : cases) {
    write("SURVEY.SPC", {"Q  1"});
    run(kFileQuestionnaire, "SURVEY", Keys{kKeyDown}.then(c.keys).then(Keys{kKeyEnter}).then(leave()));
    std::vector<std::string> lines = read("SURVEY.SPC");
    ASSERT_EQ(lines.size(), 2u) << c.name << "\n" << last_screen();
    EXPECT_EQ(lines[1], c.line) << c.name << "\n" << last_screen();
  }
}

// A question group's content is the item of the question picked from the
// list (the current question first; when edited, the question it names).
TEST_F(EditorGroups, AQuestionGroupIsPickedFromTheQuestionList) {
  struct Case {
    const char* name;
    Keys keys;
    std::string line;
  } cases[] = {
      {"the current question", Keys{"J", kKeyGroupQuestion, kKeyEnter}, "J" + group_of('Q', "20   Second")},
      {"the one above", Keys{"J", kKeyGroupQuestion, kKeyUp, kKeyEnter}, "J" + group_of('Q', "10   First")},
      {"edited: the question it names first",
       Keys{"J", kKeyGroupQuestion, kKeyUp, kKeyEnter, kKeyLeft, kKeyEditGroup, kKeyEnter},
       "J" + group_of('Q', "10   First")},
      {"the list left: no group", Keys{"J", kKeyGroupQuestion, kKeyCancel, "5"}, "J5"},
  };
  for (const Case& c : cases) {
    write("SURVEY.SPC", {L('Q', {{1, " 10"}}, "First"), L('Q', {{1, " 20"}}, "Second")});
    run(kFileQuestionnaire, "SURVEY", Keys{kKeyDown, kKeyDown}.then(c.keys).then(Keys{kKeyEnter}).then(leave()));
    std::vector<std::string> lines = read("SURVEY.SPC");
    ASSERT_EQ(lines.size(), 3u) << c.name << "\n" << last_screen();
    EXPECT_EQ(lines[2], c.line) << c.name << "\n" << last_screen();
  }
}

// Printing the block: the lines in their display form under the heading,
// a sequence group's content on a line of its own, a "/" line as a tree;
// the filter chooses line types, "#" numbers the lines.
class EditorPrint : public TextEditorTest {
 protected:
  std::vector<std::string> printed() {
    std::ifstream in(file("EDIT.PRN"), std::ios::binary);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
};

TEST_F(EditorPrint, TheBlockIsPrintedUnderItsHeadingWithItsGroupsAndTrees) {
  FixedClock clock(local_seconds(2024, 7, 15, 14, 20, 33));
  print_dest_state().print_dir = dir.path();
  print_dest_state().job_name = "EDIT";
  print_dest_state().def.destination = 1;
  print_dest_state().def.spool_name.clear();
  const std::string sep(1, static_cast<char>(current_separator()));
  const Lines spec = {
      L('Q', {{1, "  1"}}, "First"),
      "/Before" + sep + "~IF Q1=1" + sep + "Inside" + sep + "~ELSE" + sep + "Other" + sep + "~END" + sep + "After",
      "J" + group_of('<', "1/3"),
      L('Q', {{1, "  2"}}, "Second"),
  };
  struct Case {
    const char* filter;
    Lines lines;
  } cases[] = {
      {"", {L('Q', {{1, "  1"}}, "First"), "/Before", "/\xDA\xC4IF Q1=1", "/\xB3   Inside", "/\xC3\xC4" "ELSE",
            "/\xB3   Other", "/\xC0\xC4" "END", "/After", "J<1>", "1/3", L('Q', {{1, "  2"}}, "Second")}},
      {"q", {L('Q', {{1, "  1"}}, "First"), L('Q', {{1, "  2"}}, "Second")}},
      {"#J/", {"    2: /Before", "    2: /\xDA\xC4IF Q1=1", "    2: /\xB3   Inside", "    2: /\xC3\xC4" "ELSE",
               "    2: /\xB3   Other", "    2: /\xC0\xC4" "END", "    2: /After", "    3: J<1>", "    3: 1/3"}},
  };
  for (const Case& c : cases) {
    write("SURVEY.SPC", spec);
    std::filesystem::remove(file("EDIT.PRN"));
    run(kFileQuestionnaire, "SURVEY", Keys{kKeyDialAction, kKeyLast, kKeyPrint, c.filter, kKeyEnter}.then(leave()));
    std::vector<std::string> out = printed();
    auto heading = std::find_if(out.begin(), out.end(), [](const std::string& l) { return l.find("Page: 1") != std::string::npos; });
    ASSERT_NE(heading, out.end()) << c.filter << "\n" << testing::PrintToString(out);
    EXPECT_EQ(heading->find("SURVEY.SPC"), 0u);
    EXPECT_EQ(heading->find("Page: 1"), 70u);
    ASSERT_GT(out.end() - heading, 3);
    EXPECT_EQ(heading[1].substr(0, 9), "14:20:33 ");
    EXPECT_EQ(heading[2], "");
    Lines body(heading + 3, heading + 3 + std::min<std::ptrdiff_t>(out.end() - heading - 3, static_cast<std::ptrdiff_t>(c.lines.size())));
    EXPECT_EQ(body, c.lines) << c.filter << "\n" << testing::PrintToString(out);
    EXPECT_EQ(read("SURVEY.SPC"), spec);  // the file stays as it was
  }
}

// A block longer than a page goes on after a form feed under the next
// page's heading.
TEST_F(EditorPrint, ALongBlockStartsEachPageWithAFormFeedAndItsHeading) {
  print_dest_state().print_dir = dir.path();
  print_dest_state().job_name = "EDIT";
  print_dest_state().def.destination = 1;
  print_dest_state().def.spool_name.clear();
  Lines many;
  for (int i = 1; i <= 100; ++i) many.push_back("line " + std::to_string(i));
  write("NOTES.TXT", many);
  run(kFileText, "NOTES.TXT", Keys{kKeyDialAction, kKeyLast, kKeyPrint}.then(leave()));
  std::string all;
  for (const std::string& l : printed()) all += l + "\n";
  EXPECT_NE(all.find("\fNOTES.TXT"), std::string::npos) << all;
  EXPECT_NE(all.find("Page: 2"), std::string::npos);
  EXPECT_NE(all.find("line 100\n"), std::string::npos);
  EXPECT_EQ(all.find("Page: 3"), std::string::npos);
}

// 626 shows the window's lines with their groups' contents below them;
// the text stays as it was.
TEST_F(EditorPrint, TheWindowsLinesAreShownWithTheirGroupsWrittenOut) {
  write("SURVEY.SPC", {"J" + group_of('<', "1/3"), L('Q', {{1, "  2"}}, "Second")});
  run(kFileQuestionnaire, "SURVEY", Keys{kKeyShowGroups, kKeyEnter}.then(leave()));
  std::string shown;
  for (const std::string& screen : scripted().screens) {
    if (screen.find("More: any key goes on") != std::string::npos) shown = screen;
  }
  ASSERT_FALSE(shown.empty()) << last_screen();
  EXPECT_EQ(screen_rows(shown, 1, 3), "J<1>\n1/3\n" + L('Q', {{1, "  2"}}, "Second") + "\n");
}

// 613 types the text of the numbered text picked at the cursor; with no
// numbered texts there is nothing to pick.
TEST_F(EditorGroups, ANumberedTextPickedIsTypedAtTheCursor) {
  put_bytes(job_host_path(job_state().data_path[2], "ZQHOTKEY.TXT"), "12 Hello there\n34 Good bye\n");
  write("NOTES.TXT", {"one"});
  run(kFileText, "NOTES.TXT", Keys{kKeyLineEnd, " and ", kKeyNumberedText, kKeyDown, kKeyEnter, "!"}.then(leave()));
  EXPECT_EQ(read("NOTES.TXT"), (Lines{"one and Good bye!"}));
  put_bytes(job_host_path(job_state().data_path[2], "ZQHOTKEY.TXT"), "no numbers\n");
  backend.tones = 0;
  run(kFileText, "NOTES.TXT", Keys{kKeyNumberedText, "x"}.then(leave()));
  EXPECT_EQ(read("NOTES.TXT"), (Lines{"xone and Good bye!"}));
  EXPECT_GT(backend.tones, 0);
}

// The sequence preview lists the lines a line's sequence groups stand for
// (the level-1 group running through its values before the level-2 group
// moves on), pages with "More", and leaves the line as it was.
TEST_F(EditorGroups, TheSequencePreviewListsTheLinesOfTheSequences) {
  struct Case {
    std::string line;
    Keys keys;  // after 609
    Lines shown;  // rows 1 on at the first "More"
    size_t mores;
  } cases[] = {
      {"J" + group_of('<', "1/3") + " " + group_of('<', "2:5/6"), Keys{kKeyEnter},
       {"J001 005", "J002 005", "J003 005", "J003 006"}, 1},
      {"J" + group_of('<', " 1/2") + " " + group_of('<', "9/8"), Keys{kKeyEnter}, {"J  1 009", "J  2 009"}, 1},
      {"J" + group_of('<', "1/40"), Keys{kKeyEsc}, {"J001", "J002"}, 1},  // stopped at the first page
      {"J" + group_of('<', "1/40"), Keys{kKeyEnter, kKeyEnter}, {"J001", "J002"}, 2},
  };
  for (const Case& c : cases) {
    write("SURVEY.SPC", {c.line, "Q  1"});
    run(kFileQuestionnaire, "SURVEY", Keys{kKeySequence}.then(c.keys).then(leave()));
    std::vector<std::string> mores;
    for (const std::string& screen : scripted().screens) {
      if (screen.find("More: any key goes on") != std::string::npos) mores.push_back(screen);
    }
    ASSERT_EQ(mores.size(), c.mores) << c.line << "\n" << last_screen();
    for (size_t i = 0; i < c.shown.size(); ++i) {
      EXPECT_EQ(screen_rows(mores[0], static_cast<int>(i) + 1, static_cast<int>(i) + 1), c.shown[i] + "\n") << c.line;
    }
    if (c.mores == 2) {
      EXPECT_EQ(screen_rows(mores[1], 1, 1), "J022\n");  // the second page goes on
    }
    EXPECT_EQ(read("SURVEY.SPC"), (Lines{c.line, "Q  1"}));
  }
  // A line without a sequence has nothing to list.
  write("SURVEY.SPC", {"Q  1"});
  backend.tones = 0;
  run(kFileQuestionnaire, "SURVEY", Keys{kKeySequence}.then(leave()));
  EXPECT_GT(backend.tones, 0);
}

}  // namespace
}  // namespace zq

namespace zq {
namespace {

using namespace test;

class EditorPrompt : public TextEditorTest {
 protected:
  static bool shown(const std::string& text) {
    for (const std::string& s : scripted().screens)
      if (s.find(text) != std::string::npos) return true;
    return false;
  }
};

// The field prompt pages a line at a time, with marks for the lines before
// and after; a value of a field whose prompt lists values shows its
// meaning under the line, and one not in the list says so.
TEST_F(EditorPrompt, PagesAndShowsTheMeaningOfAValue) {
  write("SURVEY.SPC", {"Q  1"});
  run(kFileQuestionnaire, "SURVEY",
      Keys{kKeyDown, "q1", kKeyNext, "U", kKeyPromptNext, "Z", kKeyPromptBack, kKeyCancel}.then(leave()));
  EXPECT_TRUE(shown(" \xE2\x94\x82M=kept as a flag, U=codes required")) << last_screen();
  EXPECT_TRUE(shown("\xE2\x96\xB2\xE2\x94\x82texts, S=first of a loop")) << last_screen();
  // Below the line, from the field's first column.
  EXPECT_TRUE(shown("\n----U=codes required -")) << last_screen();
  EXPECT_TRUE(shown("\n----Invalid Parameter -")) << last_screen();
  // Without a field: the section's prompt, and more of it below.
  EXPECT_TRUE(shown(" \xE2\x94\x82Q question  / text  C code")) << last_screen();
}

}  // namespace
}  // namespace zq

namespace zq {
namespace {

using namespace test;

class EditorQuestionList : public TextEditorTest {};

// The question list: moving through it moves the cursor to the question
// selected; Enter leaves it there, Escape puts it back. The line deleted
// afterwards shows where the cursor was.
TEST_F(EditorQuestionList, EnterGoesToTheQuestionAndEscapeStays) {
  const std::vector<std::string> survey = {"Q 10                 First", "C  1                 Yes",
                                           "Q 20                 Second", "Q 30                 Third"};
  write("SURVEY.SPC", survey);
  run(kFileQuestionnaire, "SURVEY", Keys{kKeyQuestionNumber, kKeyDown, kKeyDown, kKeyEnter, kKeyDelete}.then(leave()));
  EXPECT_EQ(read("SURVEY.SPC"), (std::vector<std::string>{survey[0], survey[1], survey[2]}));
  bool listed = false;
  for (const std::string& s : scripted().screens) listed = listed || s.find("30   Third") != std::string::npos;
  EXPECT_TRUE(listed) << last_screen();
  write("SURVEY.SPC", survey);
  run(kFileQuestionnaire, "SURVEY", Keys{kKeyDown, kKeyQuestionNumber, kKeyDown, kKeyCancel, kKeyDelete}.then(leave()));
  EXPECT_EQ(read("SURVEY.SPC"), (std::vector<std::string>{survey[0], survey[2], survey[3]}));
}

// A block holding a question line, cut and pasted further down, is in the
// question index at its new place: the list shows it in the file's order, and
// choosing it goes to it.
TEST_F(EditorQuestionList, APastedQuestionIsListedWhereItNowStands) {
  const std::vector<std::string> survey = {"Q 10                 First", "C  1                 Yes",
                                           "Q 20                 Second", "C  2                 No",
                                           "Q 30                 Third", "Q 40                 Fourth"};
  write("SURVEY.SPC", survey);
  run(kFileQuestionnaire, "SURVEY",
      Keys{kKeyDown, kKeyDown, kKeyDialAction, kKeyDown, kKeyCut, kKeyDown, kKeyPaste, kKeyFirst, kKeyQuestionNumber,
           kKeyDown, kKeyDown, kKeyEnter, kKeyDelete}
          .then(leave()));
  EXPECT_EQ(read("SURVEY.SPC"), (std::vector<std::string>{survey[0], survey[1], survey[4], survey[3], survey[5]}))
      << last_screen();
}

// Browsing (610): Enter shows the question selected in the viewer, the file
// read only in the bottom rows and moved by the movement keys; leaving the
// viewer comes back to the list, and leaving the list puts the cursor back
// where the command was typed.
TEST_F(EditorQuestionList, BrowsingShowsAQuestionInTheViewerAndComesBack) {
  const std::vector<std::string> survey = {"Q 10                 First", "C  1                 Yes",
                                           "Q 20                 Second", "Q 30                 Third"};
  write("SURVEY.SPC", survey);
  run(kFileQuestionnaire, "SURVEY",
      Keys{kKeyDown, kKeyRedraw, kKeyDown, kKeyEnter, kKeyDown, kKeyDown, "x", kKeyAccept, kKeyCancel, kKeyDelete}
          .then(leave()));
  const auto& s = scripted().screens;
  // The viewer: the question on the first of the bottom rows, the rows
  // scrolled by Down past the second; typing changes nothing.
  bool viewed = false, moved = false;
  for (const std::string& screen : s) {
    viewed = viewed || screen_rows(screen, 23, 24) == survey[2] + "\n" + survey[3] + "\n";
    moved = moved || screen_rows(screen, 23, 23) == survey[3] + "\n";
  }
  EXPECT_TRUE(viewed) << last_screen();
  EXPECT_TRUE(moved) << last_screen();
  EXPECT_GT(backend.tones, 0);  // the typed key was refused
  // Back where 610 was typed: the line deleted is the second.
  EXPECT_EQ(read("SURVEY.SPC"), (std::vector<std::string>{survey[0], survey[2], survey[3]}));
}

}  // namespace
}  // namespace zq

namespace zq {
namespace {

using namespace test;

// The editor of "/" lines, as a table: a questionnaire whose first line is
// a "/" line, the part editor opened on it (589), the keys, and the line
// stored after. "|" stands for the part separator.
class EditorTextParts : public TextEditorTest {
 protected:
  static std::string sep(std::string s) {
    for (char& c : s)
      if (c == '|') c = static_cast<char>(current_separator());
    return s;
  }
  std::string edited(const std::string& before, const Keys& keys) {
    write("SURVEY.SPC", {sep(before), "Q 10                 First"});
    run(kFileQuestionnaire, "SURVEY", Keys{kKeyEditGroup}.then(keys).then(Keys{kKeyUp}).then(leave()));
    return read("SURVEY.SPC").at(0);
  }
};

TEST_F(EditorTextParts, KeysOnTheParts) {
  std::string twenty(20, 'x');
  const char* thirty =
      "/P1|P2|P3|P4|P5|P6|P7|P8|P9|P10|P11|P12|P13|P14|P15|P16|P17|P18|P19|P20|P21|P22|P23|P24|P25|P26|P27|P28|P29|P30";
  std::string thirty_after = std::string(thirty) + "x";
  struct Case {
    const char* what;
    std::string before;
    Keys keys;
    std::string after;
  } cases[] = {
      {"accepted as it was", "/A|~IF 1=2|yes|~ELSE 2=2|no|~END|B", Keys{kKeyAccept}, "/A|~IF 1=2|yes|~ELSE 2=2|no|~END|B"},
      {"Enter splits", "/HelloWorld", Keys{kKeyRight, kKeyRight, kKeyRight, kKeyRight, kKeyRight, kKeyEnter, kKeyAccept},
       "/Hello|World"},
      {"Backspace at a start joins", "/Hello|World", Keys{kKeyDown, kKeyLineStart, kKeyBs, kKeyAccept}, "/HelloWorld"},
      {"a part deleted", "/A|B|C", Keys{kKeyDown, kKeyDelete, kKeyAccept}, "/A|C"},
      {"the only part deleted", "/A", Keys{kKeyDelete, kKeyAccept}, "/"},
      {"cancelled", "/A|B", Keys{kKeyDown, "x", kKeyCancel}, "/A|B"},
      {"centred", "/" + twenty, Keys{kKeyHidden2, kKeyAccept}, "/" + std::string(30, ' ') + twenty},
      {"a group that lost its end", "/A|~IF 1=1|yes", Keys{kKeyAccept}, "/A|~IF 1=1|yes|~END|"},
      {"a tilde at a part's start refused", "/A", Keys{kKeyLineStart, "~", kKeyAccept}, "/A"},
      {"a group row is not typed into", "/~IF 1=1|yes|~END", Keys{"x", kKeyBs, kKeyAccept}, "/~IF 1=1|yes|~END|"},
      {"parts copied and pasted", "/A|B|C", Keys{kKeyDialAction, kKeyDown, kKeyCopy, kKeyPgDn, kKeyPaste, kKeyAccept},
       "/A|B|A|B|C"},
      {"parts cut", "/A|B|C", Keys{kKeyDown, kKeyDialAction, kKeyDown, kKeyCut, kKeyAccept}, "/A"},
      {"a new part typed below the last", "/A", Keys{kKeyDown, "B", kKeyAccept}, "/A|B"},
      // More parts than rows: every one kept, the insertion refused.
      {"thirty parts", thirty, Keys{kKeyPgDn, kKeyLineEnd, "x", kKeyEnter, kKeyAccept}, thirty_after},
      {"a new group and its branches", "/B",
       Keys{kKeyMark, "Q1=1", kKeyEnter, "yes", kKeyAccept, kKeyMark, "Q1=2", kKeyAccept, kKeyAccept},
       "/~IF Q1=1|yes|~ELSE Q1=2|~END|B"},
      {"a branch deleted", "/~IF a|x|~ELSE b|y|~END",
       Keys{kKeyEditGroup, kKeyDown, kKeyDelete, kKeyAccept, kKeyAccept}, "/~IF a|x|~END|"},
  };
  for (const Case& c : cases) EXPECT_EQ(edited(c.before, c.keys), sep(c.after)) << c.what << "\n" << last_screen();
}

// The sequence preview of a part: the lines its sequence group stands
// for, then the part editor as it was.
TEST_F(EditorTextParts, ThePreviewOfAPartsSequence) {
  const std::string line = "/See " + group_of('<', "1/2");
  EXPECT_EQ(edited(line, Keys{kKeySequence, kKeyEnter, kKeyAccept}), line) << last_screen();
  bool previewed = false;
  for (const std::string& screen : scripted().screens)
    previewed = previewed || (screen.find("More: any key goes on") != std::string::npos &&
                              screen_rows(screen, 1, 2) == "See 001\nSee 002\n");
  EXPECT_TRUE(previewed) << last_screen();
}

// "/" typed at the start of a new line opens its parts at once.
TEST_F(EditorTextParts, ASlashAtALinesStartOpensTheParts) {
  write("SURVEY.SPC", {"Q 10                 First"});
  run(kFileQuestionnaire, "SURVEY", Keys{kKeyMark, "/", "Hello", kKeyEnter, "World", kKeyAccept, kKeyDown}.then(leave()));
  EXPECT_EQ(read("SURVEY.SPC"), (std::vector<std::string>{sep("/Hello|World"), "Q 10                 First"}))
      << last_screen();
}

}  // namespace
}  // namespace zq

namespace zq {
namespace {

using namespace test;

// A table specification's question list is its questionnaire's (its name
// without the last character, opened read-only beside it): the number of
// the question chosen is typed at the cursor, and without the
// questionnaire the list says which file it looked for.
class EditorTableQuestions : public TextEditorTest {};

TEST_F(EditorTableQuestions, TheChosenQuestionsNumberIsTyped) {
  const std::vector<std::string> survey = {"Q 10                 First", "Q 20                 Second"};
  write("SURVEY.SPC", survey);
  write("SURVEYT.SPC", {"T"});
  run(kFileTables, "SURVEYT", Keys{kKeyLineEnd, kKeyQuestionNumber, kKeyDown, kKeyEnter, kKeyUp}.then(leave()));
  EXPECT_EQ(read("SURVEYT.SPC"), (std::vector<std::string>{"T20"})) << last_screen();
  EXPECT_EQ(read("SURVEY.SPC"), survey);
  std::filesystem::remove(file("SURVEY.SPC"));
  run(kFileTables, "SURVEYT", Keys{kKeyQuestionNumber, kKeyEnter}.then(leave()));
  bool told = false;
  for (const std::string& s : scripted().screens) told = told || s.find("SURVEY.SPC") != std::string::npos;
  EXPECT_TRUE(told) << last_screen();
  EXPECT_EQ(read("SURVEYT.SPC"), (std::vector<std::string>{"T20"}));
}

}  // namespace
}  // namespace zq
