// ENTRY REPLAY run from a command file with its answers piped in, no
// terminal: two cases interviewed, the questionnaire changed (question 1
// loses its code 3), then the stored cases replayed through it. Checking
// every answer keeps the case whose answer is now refused as it was and
// says so; asking the chosen question again stores what is typed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/piped_entry.h"
#include "tests/support/vq_writer.h"

namespace zq {
namespace {

using test::TempDir;

// DEMO: a coded question (codes 1 .. highest) and an open one.
void questionnaire(const TempDir& dir, int highest, const std::string& command) {
  using namespace test;
  std::vector<std::string> lines = {q(1, "", "Colour")};
  for (int code = 1; code <= highest; ++code) lines.push_back(c(code));
  lines.push_back(q(2, "U", "Name"));
  test::put_file(dir.path() + "DEMO.VQ", vq_from_lines(lines).bytes());
  test::put_file(dir.path() + "ENTRY.CMD", command + "\n");
}

std::string stored(const TempDir& dir, int32_t n) { return test::stored_case(dir.path() + "DEMO.QDT", n, 2); }

test::ProcessResult entry(const TempDir& dir, const std::string& input) { return test::run_entry_command(dir, input); }

// Cases 1 (colour 2, Ann) and 2 (colour 3, Bob), then question 1 without
// its code 3 and ENTRY REPLAY next.
void two_cases(const TempDir& dir) {
  questionnaire(dir, 3, "ENTRY INTERVIEW CASES");
  test::ProcessResult r = entry(dir, "1\n2\nAnn\n2\n3\nBob\n\n");
  ASSERT_FALSE(r.killed) << r.output;
  ASSERT_EQ(stored(dir, 1), "2 Ann") << r.output;
  ASSERT_EQ(stored(dir, 2), "3 Bob") << r.output;
  questionnaire(dir, 2, "ENTRY REPLAY CASES");
}

TEST(ReplayPiped, ListedCasesKeepTheCaseWhoseAnswerIsNowRefused) {
  TempDir dir;
  dir.copy_demo();
  two_cases(dir);
  // Listed cases, every case (an empty list), no filter.
  test::ProcessResult r = entry(dir, "Listed\n\n\n");
  EXPECT_FALSE(r.killed) << r.output;
  EXPECT_NE(r.output.find("The replay of case 2 failed:\n question 1: the code 3 is above the highest code, 2.\n"),
            std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("Cases replayed: 2, written back: 1, kept as they were: 1"), std::string::npos) << r.output;
  EXPECT_EQ(stored(dir, 1), "2 Ann");
  EXPECT_EQ(stored(dir, 2), "3 Bob");
}

TEST(ReplayPiped, ChosenQuestionsAreAskedAgain) {
  TempDir dir;
  dir.copy_demo();
  two_cases(dir);
  // Chosen questions: question 2 switched off (line 2 of the pick list),
  // the list left; question 1 is asked in each case.
  test::ProcessResult r = entry(dir, "Chosen\n2\nx\n1\n2\n");
  EXPECT_FALSE(r.killed) << r.output;
  EXPECT_NE(r.output.find("Cases replayed: 2, written back: 2"), std::string::npos) << r.output;
  EXPECT_EQ(stored(dir, 1), "1 Ann") << r.output;
  EXPECT_EQ(stored(dir, 2), "2 Bob");
}

TEST(ReplayPiped, ACaseListNamingNoStoredCaseIsSaid) {
  TempDir dir;
  dir.copy_demo();
  two_cases(dir);
  test::ProcessResult r = entry(dir, "Listed\n7/8\n\n");
  EXPECT_FALSE(r.killed) << r.output;
  EXPECT_NE(r.output.find("These listed cases are not stored:\n 7 8\n"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("Cases replayed: 0"), std::string::npos) << r.output;
  EXPECT_EQ(stored(dir, 2), "3 Bob");
}

// ENTRY REPLAYS asks for the case range first: the range typed and
// accepted replays the cases inside it (without a terminal no button
// follows the fields: the plain replay is taken).
TEST(ReplayPiped, TheReplayOfARangeTakesTheCasesInIt) {
  TempDir dir;
  dir.copy_demo();
  two_cases(dir);
  test::put_file(dir.path() + "ENTRY.CMD", "ENTRY REPLAYS CASES\n");
  test::ProcessResult r = entry(dir, "2\n2\nListed\n\n\n");
  EXPECT_FALSE(r.killed) << r.output;
  EXPECT_NE(r.output.find("Cases replayed: 1, written back: 0, kept as they were: 1"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("The replay of case 2 failed:\n question 1: the code 3 is above the highest code, 2.\n"),
            std::string::npos)
      << r.output;
}

// A wide case list naming no stored case: the numbers are said as ranges,
// the first few runs of them and how many more, in one short line (a list
// up to the highest number ran the program out of memory).
TEST(ReplayPiped, AWideCaseListNamingNoStoredCaseIsSaidInRanges) {
  TempDir dir;
  dir.copy_demo();
  two_cases(dir);
  struct Row {
    const char* list;
    const char* said;
  } rows[] = {
      {"5/99 200 300/999999", "These listed cases are not stored:\n 5/99 200 300/999999\n"},
      {"3 5 7 9 11 13 15 17 19 20", "These listed cases are not stored:\n 3 5 7 9 11 and 5 more\n"},
  };
  for (const Row& t : rows) {
    SCOPED_TRACE(t.list);
    test::ProcessResult r = entry(dir, std::string("Listed\n") + t.list + "\n\n");
    EXPECT_FALSE(r.killed) << r.output.substr(0, 2000);
    EXPECT_EQ(r.exit_code, 0) << r.output.substr(0, 2000);
    EXPECT_NE(r.output.find(t.said), std::string::npos) << r.output.substr(0, 2000);
    EXPECT_NE(r.output.find("Cases replayed: 0"), std::string::npos) << r.output.substr(0, 2000);
  }
}

// A finished case typed again, in a job that does not let finished cases
// be written again: refused before its interview, saying why, instead of
// after the interviewer has gone through it; the next number is taken.
TEST(ReplayPiped, AFinishedCaseTypedAgainIsRefusedBeforeItsInterview) {
  TempDir dir;
  dir.copy_demo();
  two_cases(dir);
  questionnaire(dir, 3, "ENTRY INTERVIEW CASES");
  test::ProcessResult r = entry(dir, "2\n3\n1\nCid\n\n");
  EXPECT_FALSE(r.killed) << r.output;
  size_t refused = r.output.find("Case 2 is stored (complete),\n and this job does not let it be written again");
  EXPECT_NE(refused, std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("Question 1"), r.output.find("Question 1", refused)) << r.output;
  EXPECT_EQ(r.output.find("could not be written"), std::string::npos) << r.output;
  EXPECT_EQ(stored(dir, 2), "3 Bob");
  EXPECT_EQ(stored(dir, 3), "1 Cid") << r.output;
}

// A replay's case list, or a re-run's range, that cannot be read, and then
// the end of the input: said once, and the module ends, instead of asking
// again for ever with nobody to answer.
TEST(ReplayPiped, AnUnreadableAnswerAtTheEndOfTheInputEndsTheModule) {
  TempDir dir;
  dir.copy_demo();
  two_cases(dir);
  struct Row {
    const char* command;
    const char* input;
    const char* said;
  } rows[] = {
      {"ENTRY REPLAY CASES", "Listed\nabc\n\n", "\"abc\" is no case number\n or range of case numbers"},
      {"ENTRY REPLAY CASES", "Listed\n1/2\n1(9\n", "This filter cannot be read:\n 1(9\n (from character 3 on)."},
      {"ENTRY RERUN CASES", "x\n\n\n\n", "Questions x to 2 are no range"},
  };
  for (const Row& t : rows) {
    SCOPED_TRACE(t.input);
    test::put_file(dir.path() + "ENTRY.CMD", std::string(t.command) + "\n");
    test::ProcessResult r = entry(dir, t.input);
    EXPECT_FALSE(r.killed) << r.output.substr(0, 2000);
    size_t said = r.output.find(t.said);
    EXPECT_NE(said, std::string::npos) << r.output.substr(0, 2000);
    EXPECT_LT(r.output.size(), 3000u) << r.output.substr(0, 2000);
  }
  EXPECT_EQ(stored(dir, 1), "2 Ann");
  EXPECT_EQ(stored(dir, 2), "3 Bob");
}

// The input ending at a replay's or a re-run's questions, before all is
// answered: nobody chose what the run would rewrite, so it does not run
// (a re-run taken with what it offers would have drawn new answers for
// every stored case).
TEST(ReplayPiped, TheInputEndingAtTheQuestionsRunsNothing) {
  TempDir dir;
  dir.copy_demo();
  two_cases(dir);
  const std::string before = test::read_file(dir.path() + "DEMO.QDT");
  struct Row {
    const char* command;
    const char* input;
  } rows[] = {
      {"ENTRY REPLAY CASES", ""},          {"ENTRY REPLAY CASES", "Listed\n"},
      {"ENTRY REPLAY CASES", "Listed\n\n"}, {"ENTRY RERUN CASES", ""},
      {"ENTRY RERUN CASES", "\n\n"},
  };
  for (const Row& t : rows) {
    SCOPED_TRACE(std::string(t.command) + " " + t.input);
    test::put_file(dir.path() + "ENTRY.CMD", std::string(t.command) + "\n");
    test::ProcessResult r = entry(dir, t.input);
    EXPECT_FALSE(r.killed) << r.output;
    EXPECT_EQ(r.output.find("Cases replayed"), std::string::npos) << r.output;
    EXPECT_EQ(test::read_file(dir.path() + "DEMO.QDT"), before) << r.output;
  }
}

// The re-run's report of a question no walk reaches (a jump over it is
// always taken) gives it by number and label, on a line of its own under
// the report's heading, so that a long list fits the notice's window.
TEST(ReplayPiped, ARerunSaysTheQuestionsItNeverReached) {
  TempDir dir;
  dir.copy_demo();
  using namespace test;
  put_file(dir.path() + "DEMO.VQ",
           vq_from_lines({q(1, "", "Colour"), c(1), c(2), q(2, "", "Size"), c(1), q(3, "U", "Name"), j(2, 3, 0, "1(1,2)")})
               .bytes());
  put_file(dir.path() + "ENTRY.CMD", "ENTRY RERUN CASES 1/2\n");
  ProcessResult r = entry(dir, "\n\nY\n\n");
  EXPECT_FALSE(r.killed) << r.output;
  EXPECT_NE(r.output.find("Questions the re-run did not reach:\n 2 Size\n"), std::string::npos) << r.output;
}

// ENTRY RERUN over case numbers, the stored cases kept: the range (the
// whole questionnaire, as offered) is answered at random, nothing is
// written, and the close-down says what no walk reached.
TEST(ReplayPiped, ARerunKeepingTheCasesDrawsItsAnswers) {
  TempDir dir;
  dir.copy_demo();
  two_cases(dir);
  const std::string before = test::read_file(dir.path() + "DEMO.QDT");
  test::put_file(dir.path() + "ENTRY.CMD", "ENTRY RERUN CASES 1/3\n");
  test::ProcessResult r = entry(dir, "\n\nY\n\n");
  EXPECT_FALSE(r.killed) << r.output;
  EXPECT_NE(r.output.find("Cases replayed: 3, written back: 0, kept as they were: 3"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("Question 1"), std::string::npos) << r.output;  // nothing asked
  EXPECT_EQ(test::read_file(dir.path() + "DEMO.QDT"), before);
}

// The demo's cases replayed, each answer checked: case 1 takes the code
// jump over question 5, the jump over the television questions, the loop
// twice and the group that passes questions 14 to 16 over; case 2 takes
// none of the jumps, the loop once and the group's questions. The replay
// routes each case as its interview did: it asks nothing, stores nothing
// the interview passed over, and writes both cases back as they were.
TEST(ReplayPiped, ACaseThroughEveryKindOfJumpIsReplayedAsItsInterviewRouted) {
  TempDir dir;
  dir.copy_demo();
  ASSERT_EQ(test::run_program(ZQ_BINARY, {"P", dir.path(), "MENU:COMPILE.CMD"}, test::ChildOptions{}).exit_code, 0);
  test::put_file(dir.path() + "ENTRY.CMD", "ENTRY INTERVIEW CASES\n");
  const std::string every_jump = "1\n1\n2\n1\n3\n2\n1\n2\n1\n2\n3\n2\n3\n2\n1\n2\n4\n1\n";
  const std::string no_jump = "2\n2\n1\n4\n1\n2\n1\n1,3\n2\n3\n1\n2\n1\n1\n1\n2\n1\n3\n1\n2\n3\n";
  ASSERT_EQ(entry(dir, every_jump + no_jump + "\n").exit_code, 0);
  const std::string path = dir.path() + "DEMO.QDT";
  const std::string one = test::stored_case(path, 1, 21, true), two = test::stored_case(path, 2, 21, true);
  EXPECT_EQ(one, "1 2 1 3 | 2 | | 1|2 2|3 1|2 3 2 | | | 1 2 | | ;1=4;2=1");
  EXPECT_EQ(two, "2 1 4 1 2 1 1,3 2 3 1 2 1 1 1 2 1 3 1 | | ;1=2;2=3");
  test::put_file(dir.path() + "ENTRY.CMD", "ENTRY REPLAY CASES\n");
  test::ProcessResult r = entry(dir, "Listed\n\n\n");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(r.output.find("Question "), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("failed"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("Cases replayed: 2, written back: 2, kept as they were: 0"), std::string::npos) << r.output;
  EXPECT_EQ(test::stored_case(path, 1, 21, true), one);
  EXPECT_EQ(test::stored_case(path, 2, 21, true), two);
}

}  // namespace
}  // namespace zq
