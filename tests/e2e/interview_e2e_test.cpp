// The demo questionnaire interviewed as a new user would, under tmux at
// 80 x 25: Interview, Interview from the menu, a case number typed, every
// question answered (a loop, two jumps, a back-up and an edited answer, the
// household questions run inside the case), the next case, then an empty
// case number to stop; the case data file then holds both cases with the
// answers typed, and the household questions' own data file both
// households.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "casedata/answers/codechars.h"
#include "casedata/qdt/qdt.h"
#include "tests/support/installation_scope.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux.h"

namespace zq {
namespace {

using test::TempDir;
using test::Tmux;

// Types an answer and waits for the next question's text.
void answer(Tmux& t, const std::string& keys, const std::string& next) {
  t.keys(keys + " Enter");
  std::string screen = t.wait_for(next);
  ASSERT_NE(screen.find(next), std::string::npos) << keys << " -> " << next << "\n" << screen;
}

// The stored answers of a case, the end marks dropped, joined by blanks.
std::string stored(QdtHandle& h, int32_t n, int count) {
  std::vector<std::string> a;
  h.current_case = n;
  if (qdt_read_case(h, 0, count, a) < 0) return "(none)";
  std::string out;
  for (size_t i = 1; i < a.size(); ++i) {
    std::string v = a[i];
    if (!v.empty() && static_cast<uint8_t>(v.back()) == code_chars().end) v.pop_back();
    for (char& c : v)
      if (static_cast<uint8_t>(c) >= 0x80) c = '|';  // a loop's iterations, a question passed over
    out += (i > 1 ? " " : "") + (v.empty() ? std::string("-") : v);
  }
  return out;
}

// The program on a copy of the demo with its questionnaire compiled first,
// as the demo's command file does it: the command that starts it.
std::string compiled_demo(const TempDir& dir) {
  dir.copy_demo();
  std::string zq = std::string(ZQ_BINARY) + " P " + dir.path();
  test::run_shell(zq + " MENU:COMPILE.CMD </dev/null >/dev/null 2>&1");
  return zq;
}

// Interview, Interview from the menu: the case number is asked.
std::string to_case_number(Tmux& t) {
  t.wait_for("Survey Research");
  t.keys("i i");
  return t.wait_for("Case number");
}

TEST(InterviewE2E, TheDemoQuestionnaireFromTheMenu) {
  TempDir dir;
  Tmux t(compiled_demo(dir));
  std::string screen = to_case_number(t);
  ASSERT_NE(screen.find("Case number"), std::string::npos) << screen;
  answer(t, "1", "Are you male or female?");
  answer(t, "1", "How old are you?");
  answer(t, "2", "In which region do you live?");
  // Back one question: the age is offered again, and changed.
  t.keys("PPage");
  screen = t.wait_for_all({"How old are you?", "Kept answer: 2"});
  ASSERT_NE(screen.find("Kept answer: 2"), std::string::npos) << screen;
  // The key that takes it is shown beside it.
  EXPECT_NE(screen.find("Kept answer: 2   [PgDn] takes the kept answers"), std::string::npos) << screen;
  answer(t, "3", "In which region do you live?");
  answer(t, "3", "Do you have paid work at the moment?");
  answer(t, "1", "How many hours a week do you work?");
  answer(t, "2", "Do you watch television?");
  answer(t, "1", "Which channels do you watch?");
  answer(t, "1,3", "How many hours a day do you watch television?");
  answer(t, "2", "Which radio station do you listen to?");
  // The loop over radio stations, twice.
  answer(t, "1", "On how many days a week do you listen to it?");
  answer(t, "2", "Do you listen to another station as well?");
  answer(t, "1", "Which radio station do you listen to?");
  answer(t, "2", "On how many days a week do you listen to it?");
  answer(t, "3", "Do you listen to another station as well?");
  answer(t, "2", "Which newspaper do you read most?");
  answer(t, "1", "Do you use the internet at home?");
  answer(t, "1", "Do you read the news online?");
  answer(t, "1", "Do you watch films or series online?");
  answer(t, "2", "Do you listen to podcasts?");
  answer(t, "1", "How much do you trust what the media report?");
  answer(t, "2", "May we call you again for a later survey?");
  // The household questions, a questionnaire of their own, inside the case.
  answer(t, "1", "How many people live in your household?");
  answer(t, "3", "How many radios are there in your home?");
  answer(t, "2", "Case number");
  // The next case: not working jumps over the hours of work.
  answer(t, "2", "Are you male or female?");
  answer(t, "2", "How old are you?");
  answer(t, "1", "In which region do you live?");
  answer(t, "4", "Do you have paid work at the moment?");
  answer(t, "3", "Do you watch television?");
  // No television: the channels and the hours of television are passed over.
  answer(t, "2", "Which radio station do you listen to?");
  screen = t.capture();
  EXPECT_EQ(screen.find("Which channels do you watch?"), std::string::npos) << screen;
  answer(t, "4", "On how many days a week do you listen to it?");
  answer(t, "1", "Do you listen to another station as well?");
  answer(t, "2", "Which newspaper do you read most?");
  answer(t, "3", "Do you use the internet at home?");
  answer(t, "1", "Do you read the news online?");
  answer(t, "2", "Do you watch films or series online?");
  answer(t, "2", "Do you listen to podcasts?");
  answer(t, "2", "How much do you trust what the media report?");
  answer(t, "4", "May we call you again for a later survey?");
  answer(t, "2", "How many people live in your household?");
  answer(t, "1", "How many radios are there in your home?");
  answer(t, "1", "Case number");
  // An empty case number ends the interviewing: the menu comes back.
  t.keys("Enter");
  screen = t.wait_gone("Case number");
  EXPECT_NE(screen.find(" Job  Questions  Data "), std::string::npos) << screen;
  // Esc closes the Interview menu, Esc again asks to leave, Y and Enter say yes.
  t.keys("Escape Escape");
  screen = t.wait_for("End the program?");
  ASSERT_NE(screen.find("End the program?"), std::string::npos) << screen;
  t.keys("y Enter");  // No is the default: Y moves to Yes
  screen = t.wait_for("EXITED");
  EXPECT_NE(screen.find("EXITED 0"), std::string::npos) << screen;
  test::InstallationScope in(dir.path());
  QdtHandle h;
  ASSERT_EQ(qdt_open_file(h, dir.path() + "DEMO.QDT", 0), 1);
  // Questions 19 and 20 (computed after the interview) passed over, 21 the
  // household answers by question.
  EXPECT_EQ(stored(h, 1, 21), "1 3 3 1 2 1 1,3 2 1|2 2|3 1|2 1 1 1 2 1 2 1 | | ;1=3;2=2");
  EXPECT_EQ(stored(h, 2, 21), "2 1 4 3 | 2 | | 4 1 2 3 1 2 2 2 4 2 | | ;1=1;2=1");
  qdt_close(h);
  ASSERT_EQ(qdt_open_file(h, dir.path() + "HOUSE.QDT", 0), 1);
  EXPECT_EQ(stored(h, 1, 2), "3 2");
  EXPECT_EQ(stored(h, 2, 2), "1 1");
  qdt_close(h);
}

// A household of five or more with a radio: its four oldest members in one
// form, a grid of two columns whose window shows three of its four rows and
// scrolls as the cursor passes its bottom and top, the codes of the field
// being typed under it; a code above a column's highest is refused where it was
// typed. The household's data file then holds every member's answers.
TEST(InterviewE2E, TheHouseholdGridScrollsOverItsRows) {
  TempDir dir;
  Tmux t(compiled_demo(dir));
  to_case_number(t);
  answer(t, "1", "Are you male or female?");
  for (const char* a : {"2", "1", "4", "3", "1", "2", "1", "4", "1", "2", "3"}) t.keys(std::string(a) + " Enter");
  t.wait_for("Do you use the internet at home? >[");
  for (const char* a : {"1", "1", "1", "1"}) t.keys(std::string(a) + " Enter");
  answer(t, "1", "May we call you again for a later survey?");
  answer(t, "1", "How many people live in your household?");
  answer(t, "4", "How many radios are there in your home?");
  answer(t, "2", "(rows 1-3 of 4)");
  std::string screen = t.capture();
  EXPECT_NE(screen.find("  Person 1    [    ] [    ]  (rows 1-3 of 4)"), std::string::npos) << screen;
  EXPECT_NE(screen.find("  Person 3    [    ] [    ]"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Person 4"), std::string::npos) << screen;
  // The form's own field, then three rows: the fourth scrolls the window.
  for (const char* a : {"1", "2", "1", "2", "2", "3", "1"}) t.keys(std::string(a) + " Enter");
  screen = t.wait_for("(rows 2-4 of 4)");
  EXPECT_NE(screen.find("  Person 4   >[    ] [    ]"), std::string::npos) << screen;
  EXPECT_NE(screen.find("  1 Under 18  2 18 to 44  3 45 to 64  4 65 or older"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Person 1"), std::string::npos) << screen;
  // A code above the highest stays in its field, with why.
  t.keys("7 Enter");
  screen = t.wait_for("above the highest code");
  EXPECT_NE(screen.find("  Person 4   >[7"), std::string::npos) << screen;
  t.keys("BSpace 4 Enter");
  screen = t.wait_for("[4   ]>[");
  EXPECT_NE(screen.find("  Person 4    [4   ]>[    ]"), std::string::npos) << screen;
  // Back through the rows to the first: the window follows.
  t.keys("Up Up Up Up Up Up");
  screen = t.wait_for("(rows 1-3 of 4)");
  EXPECT_NE(screen.find("  Person 1    [2   ]>[1   ]"), std::string::npos) << screen;
  for (int i = 0; i < 6; ++i) t.keys("Enter");
  t.keys("1 Enter");
  screen = t.wait_for("Case number");
  ASSERT_NE(screen.find("Case number"), std::string::npos) << screen;
  t.keys("Enter");
  t.wait_gone("Case number");
  t.keys("Escape Escape");
  t.wait_for("End the program?");
  t.keys("y Enter");  // No is the default: Y moves to Yes
  screen = t.wait_for("EXITED");
  EXPECT_NE(screen.find("EXITED 0"), std::string::npos) << screen;
  test::InstallationScope in(dir.path());
  QdtHandle h;
  ASSERT_EQ(qdt_open_file(h, dir.path() + "HOUSE.QDT", 0), 1);
  EXPECT_EQ(stored(h, 1, 11), "4 2 1 2 1 2 2 3 1 4 1");
  qdt_close(h);
}

// A key refused at a question (back one at the first) is said on the
// question's status line, the question still on the screen: no window over
// the menus hides the interview.
TEST(InterviewE2E, ARefusedKeyIsSaidUnderTheQuestion) {
  TempDir dir;
  Tmux t(compiled_demo(dir));
  to_case_number(t);
  answer(t, "1", "Are you male or female?");
  t.keys("PPage");
  std::string screen = t.wait_for("there is no question before question 1");
  EXPECT_NE(screen.find("Back one question: there is no question before question 1."), std::string::npos) << screen;
  EXPECT_NE(screen.find("Are you male or female?"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Survey Research"), std::string::npos) << screen;
  // The question goes on as before.
  answer(t, "1", "How old are you?");
}

// An answer refused is said under the question asked again, in words that
// name the question and why, on as many rows as it needs; no window over
// the menus hides the interview.
TEST(InterviewE2E, ARefusedAnswerIsSaidUnderTheQuestion) {
  TempDir dir;
  Tmux t(compiled_demo(dir));
  to_case_number(t);
  answer(t, "1", "Are you male or female?");
  t.keys("9 Enter");
  std::string screen = t.wait_for("was not taken");
  EXPECT_NE(screen.find("The answer to question 1 was not taken: the code 9 is above the highest"), std::string::npos)
      << screen;
  EXPECT_NE(screen.find("code, 2."), std::string::npos) << screen;
  EXPECT_NE(screen.find("Are you male or female?"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Survey Research"), std::string::npos) << screen;
  // The first key clears it; the question goes on as before.
  answer(t, "BSpace 1", "How old are you?");
}

// Editing an earlier coded answer shows the question's codes under the
// edit, the answer's own marked.
TEST(InterviewE2E, EditingACodedAnswerShowsItsCodes) {
  TempDir dir;
  Tmux t(compiled_demo(dir));
  to_case_number(t);
  answer(t, "1", "Are you male or female?");
  answer(t, "2", "How old are you?");
  t.keys("F6");
  std::string screen = t.wait_for("1 Gender");
  EXPECT_NE(screen.find("How old are you?"), std::string::npos) << screen;
  t.keys("Enter");
  screen = t.wait_for_all({"1 Male", "2 Female"});
  EXPECT_NE(screen.find("How old are you?"), std::string::npos) << screen;
  EXPECT_NE(screen.find(std::string(" 2___")), std::string::npos) << screen;
  t.keys("Escape");
  t.wait_gone("1 Male");
  answer(t, "2", "In which region do you live?");
}

// Ctrl-C in the middle of a case, then Yes at "End the program?": the case
// keeps the answers given, as a case whose input ran out does, and the
// program ends at once, its locks released; nothing about a lock is shown
// or waited for, and the case's lock left nothing behind in the error log.
TEST(InterviewE2E, LeavingInTheMiddleOfACaseKeepsItsAnswers) {
  TempDir dir;
  Tmux t(compiled_demo(dir));
  to_case_number(t);
  answer(t, "1", "Are you male or female?");
  answer(t, "1", "How old are you?");
  answer(t, "2", "In which region do you live?");
  t.keys("C-c");
  std::string screen = t.wait_for("End the program?");
  ASSERT_NE(screen.find("End the program?"), std::string::npos) << screen;
  t.keys("y Enter");  // No is the default: Y moves to Yes
  screen = t.wait_for("EXITED");
  EXPECT_NE(screen.find("EXITED 3"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("not cleared"), std::string::npos) << screen;
  test::InstallationScope in(dir.path());
  QdtHandle h;
  ASSERT_EQ(qdt_open_file(h, dir.path() + "DEMO.QDT", 0), 1);
  EXPECT_EQ(stored(h, 1, 3), "1 2 -");
  std::vector<std::string> a;
  h.current_case = 1;
  EXPECT_EQ(qdt_read_case(h, 0, 3, a), kCaseInProgress);
  qdt_close(h);
  EXPECT_EQ(test::read_file(dir.path() + "ZQ$ERR.LOG").find("not cleared"), std::string::npos);
}

}  // namespace
}  // namespace zq
