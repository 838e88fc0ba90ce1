// ENTRY run from a command file with its answers piped in, no terminal: a
// small questionnaire of the demo job whose question 2 runs an overlay
// questionnaire, one case typed by number and interviewed through both, an
// empty case number to stop. The case data file then holds the case with
// the overlay's answers, and the overlay's own data file its case; an
// overlay that is missing is said and the case is stored all the same.
// The demo's own questionnaire runs its household questions the same way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/piped_entry.h"
#include "tests/support/vq_writer.h"

namespace zq {
namespace {

using test::TempDir;

// The questionnaires: DEMO asks 1 (open), runs NAME as 2 (F: its own case
// too), asks 3 (coded); EXTRA asks a coded and an open question.
void questionnaires(const TempDir& dir, const std::string& name) {
  using namespace test;
  std::vector<std::string> outer = {q(1, "U", "Name"), q(2, "U", "Extra"),
                                    spec_fields('A', {"30", "", "", "", "", "", "", "", "", "F"}, name),
                                    q(3, "", "Again"), c(1), c(2)};
  test::put_file(dir.path() + "DEMO.VQ", vq_from_lines(outer).bytes());
  test::put_file(dir.path() + "EXTRA.VQ", vq_from_lines({q(1, "", "Colour"), c(1), c(2), c(3), q(2, "U", "Why")}).bytes());
  test::put_file(dir.path() + "ENTRY.CMD", "ENTRY INTERVIEW CASES\n");
}

// Case 1 of a data file, the end marks dropped, the answers joined by blanks
// ('|' for a question passed over).
std::string stored(const std::string& path, int count) { return test::stored_case(path, 1, count, true); }

test::ProcessResult entry(const TempDir& dir, const std::string& input) { return test::run_entry_command(dir, input); }

TEST(EntryPiped, ACaseThroughAnOverlayQuestionnaire) {
  TempDir dir;
  dir.copy_demo();
  questionnaires(dir, "EXTRA.VQ");
  test::ProcessResult r = entry(dir, "1\nAnn\n2\nblue sky\n1\n\n");
  EXPECT_FALSE(r.killed) << r.output;
  EXPECT_EQ(stored(dir.path() + "DEMO.QDT", 3), "Ann ;1=2;2=blue sky 1") << r.output;
  EXPECT_EQ(stored(dir.path() + "EXTRA.QDT", 2), "2 blue sky") << r.output;
}

TEST(EntryPiped, AMissingOverlayIsSaidAndTheCaseStored) {
  TempDir dir;
  dir.copy_demo();
  questionnaires(dir, "NOSUCH.VQ");
  test::ProcessResult r = entry(dir, "1\nAnn\n2\n\n");
  EXPECT_FALSE(r.killed) << r.output;
  EXPECT_NE(r.output.find("NOSUCH.VQ"), std::string::npos) << r.output;
  EXPECT_EQ(stored(dir.path() + "DEMO.QDT", 3), "Ann 0 2") << r.output;
}

// A case number past the last case the data file's index reaches is
// refused when it is typed, with the range the file takes, instead of
// being interviewed and then refused by the write; the next number goes.
TEST(EntryPiped, ACaseNumberTheDataFileCannotTakeIsRefusedAtOnce) {
  TempDir dir;
  dir.copy_demo();
  test::put_file(dir.path() + "DEMO.VQ", test::vq_from_lines({test::q(1, "U", "Name")}).bytes());
  test::put_file(dir.path() + "ENTRY.CMD", "ENTRY INTERVIEW CASES\n");
  test::ProcessResult r = entry(dir, "5000\n7\nAnn\n\n");
  EXPECT_FALSE(r.killed) << r.output;
  size_t refused = r.output.find("There is no case 5000 here: case numbers go from 1 to 3600.");
  EXPECT_NE(refused, std::string::npos) << r.output;
  EXPECT_GT(r.output.find("Question 1"), refused) << r.output;
  EXPECT_EQ(r.output.find("cannot be written"), std::string::npos) << r.output;
  EXPECT_EQ(test::stored_case(dir.path() + "DEMO.QDT", 7, 1), "Ann") << r.output;
}

// The demo as it is built: its questionnaire compiled by its command file.
void compiled_demo(const TempDir& dir) {
  dir.copy_demo();
  ASSERT_EQ(test::run_program(ZQ_BINARY, {"P", dir.path(), "MENU:COMPILE.CMD"}, test::ChildOptions{}).exit_code, 0);
  test::put_file(dir.path() + "ENTRY.CMD", "ENTRY INTERVIEW CASES\n");
}

// Case 1: no paid work and no television (the jumps), one radio station,
// the form of questions 13 to 16, then the household: four people, no radio.
const char kDemoCase[] = "1\n1\n2\n1\n3\n2\n2\n1\n2\n3\n1\n2\n1\n2\n3\n1\n4\n1\n\n";

// A whole case typed, the household questions answered inside it.
TEST(EntryPiped, TheDemoCaseThroughItsHouseholdQuestions) {
  TempDir dir;
  compiled_demo(dir);
  test::ProcessResult r = entry(dir, kDemoCase);
  EXPECT_FALSE(r.killed) << r.output;
  EXPECT_NE(r.output.find("Question 1: People\n How many people live in your household?"), std::string::npos)
      << r.output;
  EXPECT_EQ(stored(dir.path() + "DEMO.QDT", 21), "1 2 1 3 | 2 | | 2 1 2 3 1 2 1 2 3 1 | | ;1=4;2=1") << r.output;
  EXPECT_EQ(stored(dir.path() + "HOUSE.QDT", 2), "4 1") << r.output;
}

// The demo's stored case replayed, every answer checked: the household
// questions keep the answers stored with the case, and are not asked
// again, nor stored as another household of their own data file.
TEST(EntryPiped, AReplayKeepsTheHouseholdAnswersOfTheCase) {
  TempDir dir;
  compiled_demo(dir);
  ASSERT_FALSE(entry(dir, kDemoCase).killed);
  test::put_file(dir.path() + "ENTRY.CMD", "ENTRY REPLAY CASES\n");
  test::ProcessResult r = entry(dir, "Listed\n\n\n");
  EXPECT_FALSE(r.killed) << r.output;
  EXPECT_EQ(r.output.find("How many people live in your household?"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("Cases replayed: 1, written back: 1"), std::string::npos) << r.output;
  EXPECT_EQ(stored(dir.path() + "DEMO.QDT", 21), "1 2 1 3 | 2 | | 2 1 2 3 1 2 1 2 3 1 | | ;1=4;2=1") << r.output;
  EXPECT_EQ(test::stored_case(dir.path() + "HOUSE.QDT", 2, 2), "(none)") << r.output;
}

// A run whose input ends inside a case keeps what was answered and ends
// with status 1; one that ends at the empty case number ends with 0, so
// that a script tells a cut-short run from a finished one.
TEST(EntryPiped, InputThatRunsOutEndsTheRunWithStatusOne) {
  TempDir dir;
  compiled_demo(dir);
  test::ProcessResult cut = entry(dir, "1\n1\n2\n");
  EXPECT_FALSE(cut.killed) << cut.output;
  EXPECT_EQ(cut.exit_code, 1) << cut.output;
  EXPECT_NE(cut.output.find("No more answers came at question 3"), std::string::npos) << cut.output;
  EXPECT_EQ(test::stored_case(dir.path() + "DEMO.QDT", 1, 2), "1 2") << cut.output;
  TempDir other;
  compiled_demo(other);
  test::ProcessResult whole = entry(other, kDemoCase);
  EXPECT_EQ(whole.exit_code, 0) << whole.output;
}

}  // namespace
}  // namespace zq
