// The printed questionnaire: the demo's in its file and on the printer
// (golden files), another compiled questionnaire, the question filter and
// the wrapping as tables of cases, and the texts the Part's rules spell out.
#include <gtest/gtest.h>

#include "runtime/net/print.h"
#include "spec/tools/quesprint.h"
#include "tests/spec/tools_fixture.h"
#include "tests/support/fixed_clock.h"

namespace zq::test {
namespace {

// The tests compile, load and then print, in that order: printed() takes whatever questionnaire is
// loaded at the time, and printed_lines() does all three steps for a specification given as lines.
class Quesprint : public ToolsJob {
 protected:
  // The loaded questionnaire printed into a file: its text.
  std::string printed(const QuesprintChoices& c) {
    ReportOut out;
    std::string path = dir.path() + "OUT.QR";
    out.open(ReportDevice::kFile, path);
    // EXPECT and not ASSERT, because ASSERT needs a function returning void. After a failure the
    // report is still closed and its text returned for the caller's message.
    EXPECT_TRUE(quesprint_run(c, out));
    // The report is closed before the file is read, so that the text is complete.
    EXPECT_EQ(out.close(), 0);
    return read_file(path);
  }
  std::string printed_lines(const std::vector<std::string>& lines, QuesprintChoices c = {}) {
    compile_lines(lines);
    load(kLoadPrint);
    return printed(c);
  }
};

TEST_F(Quesprint, TheDemoQuestionnaireInItsFile) {
  compile_demo();
  load(kLoadPrint);
  QuesprintChoices c;
  c.labels = 1;
  expect_tools_golden("DEMO.QR", printed(c));
}

TEST_F(Quesprint, TheDemoQuestionnaireOnThePrinterByNumbers) {
  compile_demo();
  load(kLoadPrint);
  // The destination is set before the report is opened. The directory and the job name together
  // give the file read below, QUESPRINT.PRN in the test's directory.
  print_dest_state().print_dir = dir.path();
  print_dest_state().job_name = "QUESPRINT";
  print_dest_state().def.destination = 1;
  print_dest_state().def.spool_name.clear();
  {
    ReportOut out;
    out.open(ReportDevice::kPrinter);
    QuesprintChoices c;
    c.labels = 2;
    c.all_jumps = 1;
    EXPECT_TRUE(quesprint_run(c, out));
    EXPECT_EQ(out.close(), 0);
  }
  expect_tools_golden("DEMO.QR.printed", read_file(dir.path() + "QUESPRINT.PRN"));
}

TEST_F(Quesprint, TheHouseholdQuestionnaireInsteadOfTheJobs) {
  // Nothing is compiled here: HOUSE is opened as the questionnaire file in place of the job's own,
  // and an empty string from the checked load means success.
  ASSERT_EQ(job_file_open(kKindVQ, 0, 0, "HOUSE"), 1);
  ASSERT_EQ(questionnaire_load_checked(kLoadPrint), "");
  QuesprintChoices c;
  c.labels = 1;
  expect_tools_golden("HOUSE.QR", printed(c));
}

struct FilterCase {
  const char* letters;  // the question's letters
  const char* filter;   // the dialog's groups
  bool printed;
};

TEST(QuesprintFilter, QuestionsLeftOutByTheirLetters) {
  // E and T together leave a question out in either order and with no filter set. Groups are
  // separated by commas, and one is enough if the question has all its letters: "MU,X" drops MU,
  // MUS and X but keeps M. Case does not matter, and blank groups match nothing.
  const FilterCase cases[] = {
      {"", "", true},           {"ET", "", false},       {"TE", "", false},     {"E", "", true},
      {"MU", "MU,X", false},    {"M", "MU,X", true},     {"UX", "MU,X", false}, {"X", "MU,X", false},
      {"MUS", "MU,X", false},   {"S", "MU,X", true},     {"M", "m", false},     {"M", " , ", true},
  };
  for (const FilterCase& c : cases)
    EXPECT_EQ(quesprint_selected(mark_mask_of(c.letters), c.filter), c.printed) << c.letters << " / " << c.filter;
}

struct WrapCase {
  const char* text;
  int width;
  std::vector<std::string> lines;
};

TEST(QuesprintWrap, TextsBrokenIntoLines) {
  // Lines are filled with blanks to the width. A negative width breaks the text at its colon, a
  // positive one only drops the colon; '|' is dropped as well. A break may follow a slash, and a
  // word too long for the line is cut with a hyphen that counts in the width: at 5, "Unbr-" holds
  // four letters.
  const WrapCase cases[] = {
      {"Yes", 6, {"Yes   "}},
      {"One two three", 7, {"One two", "three  "}},
      {"Before:after", -20, {"Before              ", "after               "}},
      {"Before:after", 20, {"Beforeafter         "}},
      {"a|b|c", 5, {"abc  "}},
      {"either/or and", 8, {"either/ ", "or and  "}},
      {"Unbreakable", 5, {"Unbr-", "eaka-", "ble  "}},
  };
  for (const WrapCase& c : cases) EXPECT_EQ(quesprint_wrap(c.text, c.width, 1), c.lines) << c.text;
}

TEST_F(Quesprint, AnEmptyTextSaysSo) { EXPECT_EQ(quesprint_wrap(" ", 10, 1), std::vector<std::string>{"(no text) "}); }

TEST(QuesprintWrap, ALongTextIsPrintedWhole) {
  std::string text;
  for (int k = 0; k < 60; ++k) text += "word" + std::to_string(k) + " ";
  std::vector<std::string> lines = quesprint_wrap(text, 12, 1);
  // Only a floor: at width 12 the ten short words go in pairs and the fifty longer ones alone,
  // which makes 55 lines. The last word shows that nothing was cut off.
  EXPECT_GT(lines.size(), 20u);
  EXPECT_EQ(lines.back().substr(0, 6), "word59");
}

// Layout 2 centres the text and 3 sets it to the right. Layout 4 indents the second line by two
// blanks on top of the width: "  two" is five characters at width 4.
TEST(QuesprintWrap, TheLayouts) {
  EXPECT_EQ(quesprint_wrap("ab", 6, 2), std::vector<std::string>{"  ab  "});
  EXPECT_EQ(quesprint_wrap("ab", 6, 3), std::vector<std::string>{"    ab"});
  EXPECT_EQ(quesprint_wrap("one two", 4, 4), (std::vector<std::string>{"one ", "  two"}));
}

TEST_F(Quesprint, AQuestionLetteredEAndTIsLeftOutButNotItsJumps) {
  std::string out = printed_lines({q_line(1, "", "First"), "/Asked first?", c_line(1, "Yes"), c_line(2, "No"),
                                   q_line(2, "ET", "Hidden"), "/Never printed", c_line(1, "A"),
                                   spec_line('J', {"2", "", "4"}, "1(2)"), q_line(3, "", "Third"), "/Third?",
                                   c_line(1, "Yes"), q_line(4, "", "Fourth"), "/Fourth?", c_line(1, "Yes")});
  EXPECT_EQ(out.find("Never printed"), std::string::npos) << out;
  // The jump belongs to the hidden question 2, yet it is printed. Its condition 1(2) reads as
  // question 1, code 2, and its target as (4).
  EXPECT_NE(out.find("If (1) ( 2 ): go on to (4)"), std::string::npos) << out;
}

TEST_F(Quesprint, ConditionalTextsWithTheirConditionsInWords) {
  // In the specification the condition stands before the '=' and the text after it; in print the
  // condition is spelled out beside its ~IF or ~ELSE.
  std::string out = printed_lines({q_line(1, "", "Sex"), "/Sex?", c_line(1, "Man"), c_line(2, "Woman"),
                                   q_line(2, "", "Work"), "/~IF 1(1)=Does he work?", "/~ELSE 1(2)=Does she work?",
                                   "/~END", c_line(1, "Yes")});
  EXPECT_NE(out.find("~IF (1) ( 1 )"), std::string::npos) << out;
  EXPECT_NE(out.find("Does he work?"), std::string::npos) << out;
  EXPECT_NE(out.find("~ELSE (1) ( 2 )"), std::string::npos) << out;
  EXPECT_NE(out.find("~END"), std::string::npos) << out;
}

TEST_F(Quesprint, QuestionsPrintedInPlaceAreNotPrintedAgain) {
  // ^P2 prints question 2 at that place, while ^2 is only a reference and becomes "(2)".
  std::string out = printed_lines({q_line(1, "", "Form"), "/The form: ^P2", c_line(1, "Yes"), q_line(2, "", "A"),
                                   "/Part A", c_line(1, "Yes"), q_line(3, "", "B"), "/Part B ^2", c_line(1, "Yes"),
                                   q_line(4, "", "After"), "/After", c_line(1, "Yes")});
  size_t a = out.find("Part A");
  ASSERT_NE(a, std::string::npos) << out;
  // If "The form" were missing, find would give npos, the largest value, and this check would fail
  // too.
  EXPECT_GT(a, out.find("The form"));
  // The search goes on behind the first hit, so a second printing at question 2's own turn would
  // be found.
  EXPECT_EQ(out.find("Part A", a + 1), std::string::npos) << out;
  EXPECT_NE(out.find("Part B (2)"), std::string::npos) << out;
}

TEST_F(Quesprint, AnOpenQuestionsLineAndCodeTextsBrokenAtTheirColon) {
  std::string out = printed_lines({q_line(1, "U", "Name"), "/Your name?", q_line(2, "", "Pick"), "/Pick one",
                                   c_line(1, "Before colon:after colon"), c_line(2, "Plain")});
  // The line ends in the searched texts matter: they show that no filling blanks follow, and that
  // the colon is gone and the rest of the code text starts a line of its own.
  EXPECT_NE(out.find("            ______________\n"), std::string::npos) << out;
  EXPECT_NE(out.find("1 Before colon\n"), std::string::npos) << out;
  EXPECT_NE(out.find("                    after colon\n"), std::string::npos) << out;
}

}  // namespace
}  // namespace zq::test
