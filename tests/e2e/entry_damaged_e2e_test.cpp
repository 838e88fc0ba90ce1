// ENTRY on a demo job whose interview files are damaged, as a new user
// meets them: the compiled questionnaires (the job's and the household
// questions'), the case data files, the quota table file, the interviewer
// work-station file and the hot-key texts, each missing, empty, cut to half
// its length and filled with random bytes, with a case stored before. Run
// from a command file with its answers piped in, every run ends, without a
// crash or a flood of output; a run that interviews nothing, or ends with
// an error, names the damaged file; and the stored case is never lost to a
// damage of another file.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "tests/support/piped_entry.h"
#include "tests/support/tmux.h"

namespace zq {
namespace {

using test::TempDir;

enum Damage { kMissing, kEmpty, kCut, kRandom };
constexpr Damage kDamages[] = {kMissing, kEmpty, kCut, kRandom};
const char* const kDamageNames[] = {"missing", "empty", "cut short", "random bytes"};

// A whole demo case: no paid work, no television, one radio station, the
// form of questions 13 to 16, the household; then an empty case number.
std::string demo_case(int n) {
  return std::to_string(n) + "\n1\n2\n1\n3\n2\n2\n1\n2\n3\n1\n2\n1\n2\n3\n1\n4\n1\n\n";
}

void damage(const TempDir& dir, const std::string& file, Damage how) {
  std::string path = dir.path() + file;
  std::string bytes = std::filesystem::exists(path) ? test::read_file(path) : std::string();
  std::mt19937 random(static_cast<unsigned>(std::hash<std::string>{}(file)));
  switch (how) {
    case kMissing: std::filesystem::remove(path); return;
    case kEmpty: bytes.clear(); break;
    case kCut: bytes.resize(bytes.size() / 2); break;
    case kRandom:
      bytes.resize(std::max<size_t>(bytes.size(), 4096));
      for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
      break;
  }
  test::put_file(path, bytes);
}

class EntryDamaged : public ::testing::TestWithParam<std::string> {};

TEST_P(EntryDamaged, EndsNamingTheFileAndKeepsTheStoredCase) {
  const std::string file = GetParam();
  for (Damage how : kDamages) {
    std::string what = file + " " + kDamageNames[how];
    SCOPED_TRACE(what);
    TempDir dir;
    dir.copy_demo();
    ASSERT_EQ(test::run_program(ZQ_BINARY, {"P", dir.path(), "MENU:COMPILE.CMD"}, test::ChildOptions{}).exit_code, 0);
    test::put_file(dir.path() + "ENTRY.CMD", "ENTRY INTERVIEW CASES\n");
    ASSERT_FALSE(test::run_entry_command(dir, demo_case(1)).killed);
    const std::string stored = test::stored_case(dir.path() + "DEMO.QDT", 1, 21);
    damage(dir, file, how);
    test::ProcessResult r = test::run_entry_command(dir, demo_case(2));
    EXPECT_FALSE(r.killed) << r.output.substr(0, 2000);
    EXPECT_EQ(r.signal, 0) << r.output.substr(0, 2000);
    EXPECT_LT(r.output.size(), 20000u) << r.output.substr(0, 2000);
    bool interviewed = r.output.find("Case number") != std::string::npos;
    // (An overlay questionnaire is named as the question that runs it names
    // it; a run whose household answers it cannot take is cut short.)
    if (!interviewed || r.exit_code != 0) {
      bool named = r.output.find(dir.path() + file) != std::string::npos ||
                   r.output.find("\"" + file + "\"") != std::string::npos;
      EXPECT_TRUE(named) << r.output.substr(0, 2000);
    }
    if (file != "DEMO.QDT") {
      EXPECT_EQ(test::stored_case(dir.path() + "DEMO.QDT", 1, 21), stored) << r.output;
    }
  }
}

// The demo's questionnaire damaged after it was compiled, 200 random bytes
// in its question records: ENTRY refuses it, naming the file and the
// record, and stores no case.
TEST(EntryDamaged, AQuestionnaireDamagedAfterCompilingIsRefusedWithItsRecord) {
  TempDir dir;
  dir.copy_demo();
  ASSERT_EQ(test::run_program(ZQ_BINARY, {"P", dir.path(), "MENU:COMPILE.CMD"}, test::ChildOptions{}).exit_code, 0);
  std::string vq = test::read_file(dir.path() + "DEMO.VQ");
  std::mt19937 random(7);
  for (size_t k = 0; k < 200; ++k) vq[80 * 20 + k] = static_cast<char>(random());  // from question 5 on
  test::put_file(dir.path() + "DEMO.VQ", vq);
  test::put_file(dir.path() + "ENTRY.CMD", "ENTRY INTERVIEW CASES\n");
  test::ProcessResult r = test::run_entry_command(dir, demo_case(1));
  EXPECT_FALSE(r.killed) << r.output;
  EXPECT_NE(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find(dir.path() + "DEMO.VQ"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("record "), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("Question 1"), std::string::npos) << r.output;
  EXPECT_EQ(test::stored_case(dir.path() + "DEMO.QDT", 1, 21), "(none)") << r.output;
}

// With a terminal, Interview from the menu on a questionnaire that is not
// compiled (a failed compilation leaves blanks) and on one of random bytes:
// the window that says the module cannot run says why in lines that fit
// it, the file's name whole on a line of its own.
TEST(EntryDamagedScreen, TheQuestionnairesFaultFitsItsWindow) {
  struct Row {
    const char* what;
    std::string bytes;
    const char* first;
  } rows[] = {
      {"not compiled", std::string(80, ' '), "│ The questionnaire is not compiled:"},
      {"random bytes", std::string(4096, '\x9a'), "│ The compiled questionnaire is damaged, or names a version  │"},
  };
  for (const Row& t : rows) {
    SCOPED_TRACE(t.what);
    TempDir dir;
    dir.copy_demo();
    test::put_file(dir.path() + "DEMO.VQ", t.bytes);
    test::Tmux tmux(std::string(ZQ_BINARY) + " P " + dir.path());
    tmux.wait_for("Survey Research");
    tmux.keys("i i");
    std::string screen = tmux.wait_for("Press a key to go on.");
    EXPECT_NE(screen.find(t.first), std::string::npos) << screen;
    EXPECT_NE(screen.find("│ " + dir.path() + "DEMO.VQ "), std::string::npos) << screen;
  }
}

std::string case_name(const ::testing::TestParamInfo<std::string>& info) {
  std::string name = info.param;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(InterviewFiles, EntryDamaged,
                         ::testing::Values("DEMO.VQ", "DEMO.QDT", "DEMO.TBL", "DEFAULT.IWS", "ZQHOTKEY.TXT",
                                           "HOUSE.VQ", "HOUSE.QDT"),
                         case_name);

}  // namespace
}  // namespace zq
