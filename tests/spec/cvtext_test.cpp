// CVTEXT: the demo's free-text questionnaire converted (its lines and .MAP
// against golden files) into a specification that compiles; the input
// layer's directives and macros and the statements' numbering, labels and
// jumps as tables of cases; the undoable step; update mode; the faults of
// a bad text said and passed over; the editor's hook on the screen.
#include <gtest/gtest.h>

#include <algorithm>

#include "runtime/core/bytes.h"
#include "runtime/files/paths.h"
#include "shell/editor/edbuf.h"
#include "shell/editor/edfile.h"
#include "shell/editor/spec_hooks.h"
#include "spec/tools/cvtext.h"
#include "tests/shell/shell_screen_fixture.h"
#include "tests/spec/tools_fixture.h"

namespace zq::test {
namespace {

// The lines of the current buffer (its end line left out).
std::vector<std::string> buffer_lines() {
  std::vector<std::string> out;
  EditBuffer* b = edbuf_current();
  if (!b) return out;
  // This moves the buffer's cursor, which ends on the end line, so a case that depends on the
  // cursor must set it again before converting.
  edbuf_top();
  // A next link of zero marks the end line, which stops the loop before its text is taken.
  while (le_u16(b->rec, kLinkNext) != 0) {
    out.emplace_back(edbuf_text());
    edbuf_line_next();
  }
  return out;
}

// The last line gets its newline too, and no lines give an empty string.
std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

// Each case loads WORK.SPC into the editor's slot, converts a text at the cursor and compares the
// buffer's lines. The messages gather in shown, as they do for compiling.
class Cvtext : public ToolsJob {
 protected:
  void SetUp() override {
    ToolsJob::SetUp();
    write_file(dir.path() + "EMPTY.SPC", "");
  }
  void TearDown() override {
    edbuf_close_all();
    ToolsJob::TearDown();
  }
  // A buffer in the editor's slot on a specification of these lines.
  void open(const std::vector<std::string>& lines = {}) {
    write_file(dir.path() + "WORK.SPC", joined(lines));
    // A failed ASSERT leaves open() alone; the calling test goes on.
    ASSERT_TRUE(edbuf_load(dir.path() + "WORK.SPC", kSlotEditor, kFileQuestionnaire, 0));
    edbuf_top();
  }
  // A text converted at the cursor: the lines of the buffer afterwards.
  std::vector<std::string> convert(const std::string& text, int mode = kCvtextInsert) {
    write_file(dir.path() + "FREE.TXT", text);
    // Messages of an earlier case are dropped, so shown holds those of this conversion.
    shown.clear();
    result = cvtext_convert(dir.path() + "FREE.TXT", mode);
    return buffer_lines();
  }
  // Starts from an empty buffer, so the lines returned are those the conversion made. Callers that
  // loop close the buffers after each case.
  std::vector<std::string> fresh(const std::string& text) {
    open();
    return convert(text);
  }
  // Overwritten by each conversion; it keeps the map and line count, which convert() does not
  // return.
  CvtextResult result;
};

TEST_F(Cvtext, TheDemoFreeTextBecomesASpecificationThatCompiles) {
  open();
  shown.clear();
  result = cvtext_convert(dir.path() + "MEDIA.TXT", kCvtextInsert);
  std::vector<std::string> lines = buffer_lines();
  EXPECT_TRUE(shown.empty()) << testing::PrintToString(shown);
  expect_tools_golden("MEDIA.SPC.txt", joined(lines));
  expect_tools_golden("MEDIA.MAP", joined(result.map));
  // The two counts agree because the buffer was empty before the conversion.
  EXPECT_EQ(result.lines, static_cast<int>(lines.size()));
  // The length 3 is given because the set starts with a zero byte, at which a plain literal would
  // end.
  for (const std::string& l : lines)
    EXPECT_EQ(l.find_first_of(std::string("\0\1\2", 3)), std::string::npos) << l;
  edbuf_close_all();
  EXPECT_EQ(compile(lines), 0) << testing::PrintToString(shown) << joined(lines);
}

// The having entries are searched one after another, each from the end of the last match, so their
// order counts. The not_having entries are searched in the whole text, and a case may leave them
// out.
struct TextCase {
  const char* name;
  const char* text;
  std::vector<std::string> having;  // lines (or their starts) the buffer must hold, in order
  std::vector<std::string> not_having = {};
};

TEST_F(Cvtext, DirectivesAndMacros) {
  write_file(dir.path() + "PART.TXT", "QUESTION INNER Inner\n1 Yes\n");
  // The expected starts pad the line's kind and number to 21 columns before the text. In the macro
  // case of any case, "1 DK" is replaced, but " dk" begins with a blank, so it continues the codes
  // as C2 and keeps its own text.
  const TextCase cases[] = {
      {"a macro replaced as a whole word only", "#DEFINE ASK Ask now\nQUESTION A ASK ASKED\n1 Yes\n",
       {"Q1                   Ask now ASKED"}},
      {"a macro of its own name expanded once", "#DEFINE LOOPY LOOPY again\nQUESTION A LOOPY\n1 Yes\n",
       {"Q1                   LOOPY again"}},
      {"a macro of any case, not in a continuation", "#IDEFINE dk Don't know\nQUESTION A Pick\n1 DK\n dk\n",
       {"C1                   Don't know", "C2                   dk"}},
      {"a macro defined again replaces its text", "#DEFINE W one\n#DEFINE W two\nQUESTION A W\n1 Yes\n",
       {"Q1                   two"}},
      {"a false #IFDEF skips to #ENDIF, nested ones included",
       "#IFDEF NONE\nQUESTION X X\n#IFNDEF NONE\nQUESTION Y Y\n#ENDIF\n#ENDIF\nQUESTION A After\n1 Yes\n",
       {"Q1                   After"}, {"Q1                   X", "Q1                   Y"}},
      {"#ELSE of a false condition is read", "#IFDEF NONE\nQUESTION X X\n#ELSE\nQUESTION A Other\n#ENDIF\n",
       {"Q1                   Other"}, {"Q1                   X"}},
      {"#ELSE of a true condition is skipped", "#DEFINE ON 1\n#IFDEF ON\nQUESTION A First\n#ELSE\nQUESTION X X\n#ENDIF\n",
       {"Q1                   First"}, {"Q2                   X"}},
      {"an include goes on after its line", "QUESTION A First\n1 Yes\n#INCLUDE PART.TXT\nQUESTION B Last\n1 Yes\n",
       {"Q1                   First", "Q2                   Inner", "Q3                   Last"}},
      {"a label between '~' becomes its question's number", "QUESTION SEX Sex\n1 M\nQUESTION B Work\n1 Yes\nGROUP IF ~SEX~(1)\n",
       {"G                    ", "1(1)"}},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string all = joined(fresh(c.text));
    size_t at = 0;
    for (const std::string& h : c.having) {
      size_t f = all.find(h, at);
      EXPECT_NE(f, std::string::npos) << h << "\n" << all;
      // After a miss the position stays put, so one missing line does not make the later ones fail
      // as well.
      if (f != std::string::npos) at = f + h.size();
    }
    for (const std::string& h : c.not_having) EXPECT_EQ(all.find(h), std::string::npos) << h << "\n" << all;
    edbuf_close_all();
  }
}

TEST_F(Cvtext, QuestionsCodesLoopsAndJumps) {
  // A continued code takes the next number: after 5, " d" becomes C6. The jump to LAST comes
  // before that question exists, yet its line holds 3, the number LAST gets later. Both nested
  // loops end at question 2, and the one that starts at question 1 comes first.
  const TextCase cases[] = {
      {"questions numbered on", "QUESTION A One\n1 Yes\nQUESTION B Two\n1 Yes\n", {"Q1   ", "Q2   "}},
      {"codes 1, 2, 5 and a continuation", "QUESTION A Pick\n1 a\n2 b\n5 c\n d\n",
       {"C1                   a", "C2                   b", "C5                   c", "C6                   d"}},
      {"a jump to a label made later", "QUESTION A First\n1 Yes\n 2 No\nSKIP TO LAST IF ~A~(2)\nQUESTION B Mid\n1 x\nQUESTION LAST Last\n1 y\n",
       {"C1                   Yes", "J2   3", "1(2)", "Q2   "}},
      {"nested loops ordered by their start", "LOOP\nQUESTION A A\n1 x\nLOOP\nQUESTION B B\n1 x\nENDLOOP\nENDLOOP\n",
       {"R1   2", "R2   2"}},
      {"letters from the switches", "AREAS\nQUESTION A Pick\nMULTIPLE\n1 a\n", {"Q1  MB               Pick"}},
      {"a list block", "QUESTION A Name\nOPEN\nVARIABLE {NAME The name}\n", {"Q1  U ", "V                    NAME The name"}},
      {"a text block between braces", "QUESTION A Ask\n{\nLine one\nLine two\n}\n1 Yes\n", {"/Line one\xFELine two"}},
      {"codes of an earlier question", "QUESTION A Pick\n1 a\n b\n c\nQUESTION B Again\nCODESOF A\n",
       {"C1  /3   1   1"}},
      {"a sub-heading ended", "QUESTION A Pick\nHEADING Group one\n1 a\n b\nENDHEADING\n3 c\n", {"S1   2", "Group one"}},
      {"a comment and its continuation", "NOTE A remark\n on two lines\n", {"*A remark", "*on two lines"}},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string all = joined(fresh(c.text));
    size_t at = 0;
    for (const std::string& h : c.having) {
      size_t f = all.find(h, at);
      EXPECT_NE(f, std::string::npos) << h << "\n" << all;
      if (f != std::string::npos) at = f + h.size();
    }
    edbuf_close_all();
  }
}

TEST_F(Cvtext, TheLinesAreOneUndoableStepBeforeTheCursor) {
  open({"* first", "* second"});
  EditBuffer& b = *edbuf_current();
  // The new lines go in before the cursor's line, so they must land between the two comments.
  edbuf_line_next();  // the cursor on the second line
  // Taken after loading and moving, so the difference below counts the conversion's own entries.
  uint16_t before = b.undo_head;
  std::vector<std::string> lines = convert("QUESTION A Ask\n1 Yes\n No\n");
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "* first");
  EXPECT_EQ(lines[1].substr(0, 2), "Q1");
  EXPECT_EQ(lines[4], "* second");
  // The head runs round a ring of 100, and adding 100 keeps the difference positive: from 99 to 1
  // gives (1 + 100 - 99) % 100 = 2.
  EXPECT_EQ((b.undo_head + 100 - before) % 100, 2);
  // The entry read is the one at undo_head itself. Its first byte is its kind, and the 16-bit
  // number at offset 3 counts the three lines put in.
  const char* seven = b.undo_ring.data() + b.undo_head * kUndoEntrySize;
  EXPECT_EQ(seven[0], 7);
  EXPECT_EQ(le_u16(seven, 3), 3);  // the lines of the block
}

TEST_F(Cvtext, UpdateModeReplacesAQuestionsTextAndCodes) {
  // The update names codes 1 and 3: the first is replaced, the third added, and code 2, which it
  // does not mention, must stay. Question 2 marks where the first question's lines end.
  open({q_line(1, "", "Old"), "/Old text", c_line(1, "Old yes"), c_line(2, "No"), q_line(2, "", "Next"), c_line(1, "x")});
  std::string all = joined(convert("UPDATE 1\nTEXT New text\n1 New yes\n3 Maybe\n", kCvtextUpdate));
  EXPECT_EQ(all.find("Old text"), std::string::npos) << all;
  EXPECT_EQ(all.find("Old yes"), std::string::npos) << all;
  EXPECT_NE(all.find("/New text"), std::string::npos) << all;
  EXPECT_NE(all.find("New yes"), std::string::npos) << all;
  EXPECT_NE(all.find("Maybe"), std::string::npos) << all;
  // The untouched code keeps the form c_line() gave it, "C  2", where a converted one would read
  // "C2".
  EXPECT_NE(all.find("C  2                 No"), std::string::npos) << all;
  EXPECT_LT(all.find("Maybe"), all.find("Next"));
}

TEST_F(Cvtext, FaultsAreSaidWithTheirLineAndTheConversionGoesOn) {
  struct FaultCase {
    const char* name;
    std::string text;
    // Zero means that no message is looked for, as in the unclosed block.
    int message;
    const char* still;  // a line made all the same
  };
  // The inner include is refused, but the rest of the file is still read, so its question is made.
  write_file(dir.path() + "SELF.TXT", "#INCLUDE SELF.TXT\nQUESTION S Self\n");
  // Each of the seven macros turns into four of the next, so one A grows to 4^7 = 16384 H, and the
  // four in the question's line to 65536.
  std::string explosion = "#DEFINE A B B B B\n#DEFINE B C C C C\n#DEFINE C D D D D\n#DEFINE D E E E E\n#DEFINE E F F F F\n"
                          "#DEFINE F G G G G\n#DEFINE G H H H H\nQUESTION Q A A A A\n";
  std::string deep;
  // Eleven loops are one more than the ten allowed, and none is closed.
  for (int k = 0; k < 11; ++k) deep += "LOOP\n";
  // A refused statement does not stop the text: the line in still must turn up after the fault.
  // The jump to an unknown label is even made, with 0 as its target.
  const FaultCase cases[] = {
      {"an unknown word", "QUESTION A Ask\n1 Yes\nFLURB\nQUESTION B Next\n", 319, "Q2 "},
      {"an include of itself", "#INCLUDE SELF.TXT\n", 6061, "Q1                   Self"},
      {"an include outside the job's directories", "#INCLUDE ../../etc/passwd\nQUESTION A Ask\n", 6061, "Q1 "},
      {"a jump to a label no question has", "QUESTION A Ask\n1 y\nSKIP TO NOWHERE\nQUESTION B B\n", 6064, "J2   0"},
      {"a line grown too long by its macros", explosion, 6062, "Q1 "},
      {"more than ten loops inside each other", deep + "QUESTION A Ask\n", 6063, "Q1 "},
      {"binary bytes", std::string("QUESTION A Ask\n\x01\x02\xFF\xFE\x7F garbage\n1 Yes\n", 33), 319, "Q1 "},
      {"an unclosed block", "QUESTION A Ask\n{\nline\nline\n", 0, "/line"},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string all = joined(fresh(c.text));
    if (c.message) {
      // Looks for the number anywhere among the messages, so others may come with it.
      EXPECT_NE(std::find(shown.begin(), shown.end(), c.message), shown.end()) << testing::PrintToString(shown);
    }
    EXPECT_NE(all.find(c.still), std::string::npos) << all;
    edbuf_close_all();
  }
}

TEST_F(Cvtext, ALongTextOfUnknownWordsSaysTwentyAndCountsTheRest) {
  std::string text = "QUESTION A Ask\n";
  for (int k = 0; k < 20000; ++k) text += "nonsense line " + std::to_string(k) + "\n";
  std::vector<std::string> lines = fresh(text);
  // The first twenty unknown lines are named one by one; the other 19980 are covered by a single
  // 6066. No line is made from them, which leaves the question's alone in the buffer.
  EXPECT_EQ(std::count(shown.begin(), shown.end(), 319), 20);
  EXPECT_EQ(std::count(shown.begin(), shown.end(), 6066), 1);
  EXPECT_EQ(lines.size(), 1u);
}

// Runs on the shell's screen fixture, with keys from a script, so the command is reached through
// the editor's hook and not by calling cvtext_convert().
class CvtextHook : public ShellModulesScreen {
 protected:
  void SetUp() override {
    ShellModulesScreen::SetUp();
    job_kinds_derive();
    spec_install();
  }
  void TearDown() override {
    edbuf_close_all();
    ShellModulesScreen::TearDown();
  }
};

TEST_F(CvtextHook, TheEditorsCommandAsksTheFileAndMakesTheLines) {
  // The hook is a pointer called further down, so the test stops here if it was not set.
  ASSERT_NE(editor_spec_hooks().convert_text, nullptr);
  write_file(job_state().data_path[5] + "WORK.SPC", "");
  ASSERT_TRUE(edbuf_load(job_state().data_path[5] + "WORK.SPC", kSlotEditor, kFileQuestionnaire, 0));
  // The keys are queued before the call, because the hook asks for the file's name while it runs
  // and returns when the lines are made. The cast keeps a char above 127 from turning into a
  // negative key.
  for (char c : std::string("MEDIA.TXT")) scripted().keys.push_back(static_cast<unsigned char>(c));
  scripted().keys.push_back(kKeyAccept);
  int made = editor_spec_hooks().convert_text(*edbuf_current());
  EXPECT_GT(made, 20);
  std::vector<std::string> lines = buffer_lines();
  // The buffer was loaded from an empty file, so the number returned must equal the lines it now
  // holds.
  EXPECT_EQ(static_cast<int>(lines.size()), made);
  // The map is looked for under DEMO, not under the name of the text or of the buffer's file.
  EXPECT_NE(read_file(full_path_text(qualify_path_text("DEMO.MAP", -1))).find("Sex. Sex of the respondent"), std::string::npos);
}

}  // namespace
}  // namespace zq::test
