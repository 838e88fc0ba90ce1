// VALQUES in the real program, run from a command file without a terminal:
// what it prints, the exit status, and the file it leaves.
#include <gtest/gtest.h>

#include "tests/spec/compile_fixture.h"
#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"

namespace zq::test {
namespace {

// Each test gets its own copy of the demo in a temporary directory and runs the program as a
// separate process. Nothing passes between test and program but files, the exit status and the
// output, so whether a compilation worked is read from DEMO.VQ itself.
class ValquesProgram : public ::testing::Test {
 protected:
  TempDir dir;
  void SetUp() override { dir.copy_demo(); }
  ProcessResult run(const std::string& command_file_line) {
    write_file(dir.path() + "RUN.CMD", command_file_line + "\n");
    return run_program(ZQ_BINARY, {"P", dir.path(), "MENU:RUN.CMD"}, "", dir.path());
  }
  bool compiled() const {
    std::string f = read_file(dir.path() + "DEMO.VQ");
    return vq_has_tag(f);
  }
};

TEST_F(ValquesProgram, TheDemoCompilesFromTheCommandLine) {
  ProcessResult r = run("VALQUES NOLIST");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("The questionnaire of job DEMO is compiled. Questions: 21."), std::string::npos) << r.output;
  EXPECT_TRUE(compiled());
}

TEST_F(ValquesProgram, AFailedCompilationEndsTheCommandFileWithStatus1) {
  // A good compilation comes first, so that the last check shows the failed one taking the tag
  // away from a file that had it.
  ASSERT_EQ(run("VALQUES NOLIST").exit_code, 0);
  write_file(dir.path() + "DEMO.SPC", "Q  1                 Only a question\n/Its text\n");
  // ABOUT stands after the failing command: the status 1 must come through although the file holds
  // another command.
  write_file(dir.path() + "RUN.CMD", "VALQUES NOLIST\nABOUT\n");
  ProcessResult r = run_program(ZQ_BINARY, {"P", dir.path(), "MENU:RUN.CMD"}, "", dir.path());
  EXPECT_EQ(r.exit_code, 1) << r.output;
  EXPECT_NE(r.output.find("Question 1 has no C lines: a coded question needs them; U makes it open."), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("in DEMO.SPC, line 1"), std::string::npos) << r.output;
  EXPECT_FALSE(compiled());
}

TEST_F(ValquesProgram, NothingToCompileAndNoSuchListingFail) {
  struct Case {
    const char* line;
    bool remove_spec;
    const char* says;
  } cases[] = {
      // Said with where the file is looked for, and how to write one.
      {"VALQUES NOLIST", true, "There is no specification {dir}DEMO.SPC.\n Write it with any text editor"},
      {"VALQUES SIDEWAYS", false, "\"SIDEWAYS\" is not a listing mode"},
  };
  // The cases share one directory and nothing puts DEMO.SPC back, so the second case runs without
  // it too. A new case that needs the specification must go before the first.
  for (const Case& c : cases) {
    if (c.remove_spec) std::remove((dir.path() + "DEMO.SPC").c_str());
    ProcessResult r = run(c.line);
    std::string says = c.says;
    // The directory is known only at run time. The 5 is the length of "{dir}"; a text without it
    // is compared as it stands.
    if (size_t at = says.find("{dir}"); at != std::string::npos) says.replace(at, 5, dir.path());
    EXPECT_EQ(r.exit_code, 1) << c.line << r.output;
    EXPECT_NE(r.output.find(says), std::string::npos) << r.output;
  }
}

// A specification larger than a work file holds, a line of 5,000
// characters, random bytes: a message and a clean end, never a crash.
TEST_F(ValquesProgram, SpecificationsThatAreTooMuch) {
  std::string many;
  // 25,000 questions of four lines each make 100,000 lines. The remainder keeps the numbers within
  // 1 to 999, so they repeat.
  for (int q = 1; q <= 100000 / 4; ++q) many += "Q" + std::to_string(q % 999 + 1) + "\n/T\nC  1 x\nC  2 y\n";
  std::string random;
  // The same bytes come on every run, with values from 1 to 251 and no zero. Line feeds are among
  // them, so the text breaks into many lines.
  for (int i = 0; i < 20000; ++i) random += static_cast<char>((i * 7919 + 13) % 251 + 1);
  std::string codes = "C  1                 Yes\nC  2                 No\n";
  struct Case {
    const char* what;
    std::string spec;
    int exit_code;
    const char* says;
  } cases[] = {
      {"100,000 lines", many, 1, "The specification DEMO.SPC cannot be opened"},
      {"a line of 5,000 characters", "Q  1                 " + std::string(5000, 'x') + "\n/T\n" + codes, 0,
       "compiled. Questions: 1."},
      {"random bytes", random, 1, "does not begin a line of a questionnaire specification"},
  };
  for (const Case& c : cases) {
    write_file(dir.path() + "DEMO.SPC", c.spec);
    ProcessResult r = run("VALQUES NOLIST");
    EXPECT_EQ(r.exit_code, c.exit_code) << c.what << ": " << r.output.substr(0, 2000);
    EXPECT_NE(r.output.find(c.says), std::string::npos) << c.what << ": " << r.output.substr(0, 2000);
    // The second case leaves a compiled file behind, so the third also shows that a failure
    // removes its tag.
    EXPECT_EQ(compiled(), c.exit_code == 0) << c.what;
  }
}

}  // namespace
}  // namespace zq::test
