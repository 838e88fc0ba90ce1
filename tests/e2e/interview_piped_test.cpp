// The demo questionnaire interviewed without a terminal: the module line
// and the answers piped in, the questions printed as lines. The titles are
// the questions' labels alone, every code of a question is listed (the open
// list's first code too), and the jump over the television questions is
// taken when the respondent watches none; the household questions follow
// question 18. A form whose code takes a comment, with every comment
// required, asks for one typed empty until it is written.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "shell/core/setting_names.h"
#include "tests/e2e/telephone_stations.h"
#include "tests/support/piped_entry.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux.h"

namespace zq {
namespace {

using test::TempDir;

std::string interview(TempDir& dir, const std::string& answers) {
  std::string zq = std::string(ZQ_BINARY) + " P " + dir.path();
  test::run_shell(zq + " MENU:COMPILE.CMD </dev/null >/dev/null 2>&1");
  std::string input = dir.path() + "answers.txt";
  test::run_shell("printf '" + answers + "' >" + input);
  return test::run_shell(zq + " <" + input + " 2>&1");
}

TEST(InterviewPiped, TitlesCodesAndTheJumpOverTelevision) {
  TempDir dir;
  dir.copy_demo();
  // Case 1: no television (6 = 2), so 7 and 8 are passed over; then the
  // radio loop once, newspaper code 4, and the rest.
  std::string out = interview(dir,
                              "ENTRY INTERVIEW CASES\\n1\\n1\\n2\\n3\\n1\\n2\\n2\\n2\\n1\\n2\\n4\\n1\\n1\\n1\\n2\\n"
                              "1\\n2\\n3\\n2\\n\\nQUIT\\n");
  EXPECT_NE(out.find("Question 6: TV\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("Question 7:"), std::string::npos) << out;
  EXPECT_EQ(out.find("Question 8:"), std::string::npos) << out;
  EXPECT_NE(out.find("Question 9: Station\n"), std::string::npos) << out;
  EXPECT_NE(out.find("  4  Another newspaper (named)\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Question 18: Contact\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Question 2: Radios\n"), std::string::npos) << out;
  EXPECT_EQ(out.find(")S\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("(4)"), std::string::npos) << out;
}

// An answer typed with control characters in it is echoed in their visible
// form: the transcript never carries a terminal's control sequence.
TEST(InterviewPiped, ControlCharactersTypedAreEchoedVisibly) {
  TempDir dir;
  dir.copy_demo();
  std::string out = interview(dir, "ENTRY INTERVIEW CASES\\n1\\n\\033[2J\\177x\\n1\\n");
  EXPECT_NE(out.find("> ^[[2J^?x\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("\x1b[2J"), std::string::npos) << out;
}

TEST(InterviewPiped, TheChannelsTitleWhenTheJumpIsNotTaken) {
  TempDir dir;
  dir.copy_demo();
  std::string out = interview(dir, "ENTRY INTERVIEW CASES\\n1\\n1\\n2\\n3\\n1\\n2\\n1\\n1,3\\n");
  EXPECT_NE(out.find("Question 7: Channels\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Question 8: TV hours\n"), std::string::npos) << out;
}

// The interviewer's windows typed as commands: printed, and the question
// is asked again.
TEST(InterviewPiped, TheWindowsAsCommands) {
  TempDir dir;
  dir.copy_demo();
  std::string out = interview(dir, "ENTRY INTERVIEW CASES\\n1\\n1\\n@log\\n@where\\n@codes\\n@quota\\n@note\\n\\n@nothing\\n2\\n");
  EXPECT_NE(out.find("Question log\n Question 1  "), std::string::npos) << out;
  EXPECT_NE(out.find("   Are you male or female?\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Current question\n Question 2: Age\n Data position 3\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Timed codes\n Talking "), std::string::npos) << out;
  EXPECT_NE(out.find("Quota cells\n"), std::string::npos) << out;
  EXPECT_NE(out.find("edited only when interviewing by telephone"), std::string::npos) << out;
  EXPECT_NE(out.find("\"@nothing\" is not a command of the interview"), std::string::npos) << out;
  EXPECT_NE(out.find("Question 3: Region"), std::string::npos) << out;
}

// Question 13 is asked as a form; its group line asks 14 to 16 only when
// 13 is Yes. Without a terminal No passes them over: the form ends, 17 is
// asked on its own, and the question log holds 13 and 17 but none of the
// fields passed over.
TEST(InterviewPiped, AFormsGroupLinePassesItsFieldsOver) {
  TempDir dir;
  dir.copy_demo();
  std::string out = interview(dir, "ENTRY INTERVIEW CASES\\n1\\n2\\n1\\n4\\n3\\n1\\n2\\n1\\n4\\n1\\n2\\n3\\n2\\n@log\\n");
  EXPECT_NE(out.find("Question 13> 2\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("Question 14>"), std::string::npos) << out;
  EXPECT_NE(out.find("Question 17: Trust\n"), std::string::npos) << out;
  size_t log = out.find("Question log\n");
  ASSERT_NE(log, std::string::npos) << out;
  std::string shown = out.substr(log);
  EXPECT_NE(shown.find(" Question 13 "), std::string::npos) << shown;
  EXPECT_NE(shown.find(" Question 17 "), std::string::npos) << shown;
  EXPECT_EQ(shown.find(" Question 14 "), std::string::npos) << shown;
}

TEST(InterviewPiped, AnEmptyCommentIsAskedForUntilItIsWrittenWhereOneIsRequired) {
  TempDir dir;
  dir.copy_demo();
  std::ofstream(dir.path() + "DEMO.SPC") << "* A form of two questions, then one asked on its own.\n"
                                            "L  0                 1/3\n"
                                            "Q  1                 Home. Uses the internet\n"
                                            "/Do you use the internet at home?\n"
                                            "/  Which devices do you use? ^E\n"
                                            "C  1                 Yes\n"
                                            "C  2                 No\n"
                                            "Q  2M                Devices\n"
                                            "/Which devices do you use?\n"
                                            "C  1                 Phone\n"
                                            "C  2                 Laptop;C\n"
                                            "Q  3                 Trust\n"
                                            "/How much do you trust the media?\n"
                                            "C  1                 A lot\n"
                                            "C  2                 Some\n";
  test::installation_flag_on(dir, kSettingTextRequired.n);
  // Two quotes typed empty after the code ask for its comment; an empty
  // answer is said and asked again.
  std::string out = interview(dir, "ENTRY INTERVIEW CASES\\n1\\n1\\n1,2\"\"\\n\\nat work\\n2\\n");
  size_t said = out.find("A comment is needed here");
  ASSERT_NE(said, std::string::npos) << out;
  EXPECT_EQ(out.find("A comment is needed here", said + 1), std::string::npos) << out;
  EXPECT_EQ(test::stored_case(dir.path() + "DEMO.QDT", 1, 3), "1 1,2\"at work\" 2") << out;
}

}  // namespace
}  // namespace zq
