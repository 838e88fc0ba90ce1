// The real program on a copy of the demo installation with its register,
// signed on from the standard input: each user's rights at work on a
// command file, the administrator's first sign-on and the code asked from
// then on, sign-on abandoned, and damaged registers that sign nobody on.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "runtime/core/bytes.h"
#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"

namespace zq {
namespace {

using test::ProcessResult;
using test::TempDir;

struct Demo {
  TempDir dir;
  Demo() { dir.copy_from(std::string(ZQ_BUILD_DIR) + "/demo"); }
  // The program on a command file; the standard input answers the sign-on.
  ProcessResult run(const std::string& commands, const std::string& input) const {
    dir.write("RUN.CMD", commands);
    return test::run_program(ZQ_BINARY, {"P", dir.path(), "MENU:RUN.CMD"}, input);
  }
};

constexpr const char* kRefused = "You may not run the module";

TEST(SignOnProgram, EachUsersRightsDecideWhatTheCommandFileMayRun) {
  struct Case {
    const char* input;  // the line of the user list, and any code
    const char* commands;
    bool refused;
  } cases[] = {
      {"2\n", "JOB DEMO\n$echo ran\nQUIT\n", false},    // an interviewer: JOB
      {"2\n", "BINDERY NUMBERS\n$echo ran\n", true},   // but not BINDERY
      // The Interview menu's entries switch test mode off before ENTRY runs.
      {"2\n", "TESTMODE\n$echo ran\nQUIT\n", false},
      {"3\n", "JOBACT\n$echo ran\n", true},
      {"3\n", "ABOUT\n$echo ran\nQUIT\n", false},      // what everyone may run
      // The supervisor chooses a code at the first sign-on: JOBACT (its list
      // left at once), not BINDERY.
      {"4\nsup\nsup\n\x1b\n", "JOBACT\n$echo ran\nQUIT\n", false},
      {"4\nsup\nsup\n", "BINDERY\n$echo ran\n", true},
      {"1\nboss\nboss\n", "BINDERY EXPORT {dir}U.TXT\n$echo ran\nQUIT\n", false},
  };
  for (const Case& c : cases) {
    Demo demo;
    std::string commands = c.commands;
    if (size_t at = commands.find("{dir}"); at != std::string::npos) commands.replace(at, 5, demo.dir.path());
    ProcessResult r = demo.run(commands, c.input);
    EXPECT_EQ(r.output.find(kRefused) != std::string::npos, c.refused) << c.input << c.commands << r.output;
    EXPECT_EQ(r.output.find("ran\n") != std::string::npos, !c.refused) << c.input << c.commands << r.output;
    EXPECT_EQ(r.exit_code, c.refused ? 1 : 0) << r.output;
    if (commands.find("EXPORT") != std::string::npos) {
      EXPECT_NE(demo.dir.read("U.TXT").find("ADD 4\n{\nNAME Iris Interviewer\nGROUPS Interviewers\n}\n"), std::string::npos);
    }
  }
}

TEST(SignOnProgram, ACodeChosenAtTheFirstSignOnIsAskedFromThenOn) {
  Demo demo;
  ProcessResult r = demo.run("QUIT\n", "1\nBoss\nBoss\n");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("Choose your personal code"), std::string::npos) << r.output;
  EXPECT_EQ(demo.dir.read("DEFAULT.BND").find("BOSS"), std::string::npos);
  // A wrong code, then the list again: the input ends there.
  r = demo.run("$echo ran\nQUIT\n", "1\nwrong\n");
  EXPECT_NE(r.output.find("That is not the personal code"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("ran\n"), std::string::npos) << r.output;
  EXPECT_NE(r.exit_code, 0);
  // A code longer than a code can be is not the code; the code in any case is.
  r = demo.run("$echo ran\nQUIT\n", "1\n" + std::string(1000, 'b') + "\n1\nbOSS\n");
  EXPECT_NE(r.output.find("That is not the personal code"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("ran\n"), std::string::npos) << r.output;
  EXPECT_EQ(r.exit_code, 0) << r.output;
}

TEST(SignOnProgram, AnAbandonedSignOnEndsTheProgram) {
  for (const char* input : {"\x1b\n", "1\n\x1b\n", "", "Nobody Known\n"}) {
    Demo demo;
    ProcessResult r = demo.run("$echo ran\nQUIT\n", input);
    EXPECT_EQ(r.output.find("ran\n"), std::string::npos) << r.output;
    EXPECT_NE(r.exit_code, 0) << r.output;
    if (*input) {
      EXPECT_NE(r.output.find("Nobody signed on: the program ends."), std::string::npos) << r.output;
    }
  }
}

// The list shows names: a name typed whole, in any case, signs that user on
// as the line's number does.
TEST(SignOnProgram, ANameTypedWholeChoosesItsLine) {
  for (const char* input : {"3\n", "Iris Interviewer\n", "  iris interviewer \n"}) {
    Demo demo;
    ProcessResult r = demo.run("$echo ran\nQUIT\n", input);
    EXPECT_NE(r.output.find("ran\n"), std::string::npos) << input << r.output;
    EXPECT_EQ(r.exit_code, 0) << input << r.output;
  }
}

TEST(SignOnProgram, ADamagedRegisterSignsNobodyOnAndIsLeftAsItWas) {
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
  } cases[] = {
      {"random bytes", [](std::string& f) {
         for (size_t i = 0; i < f.size(); ++i) f[i] = static_cast<char>((i * 7919 + 13) % 251);
       }},
      {"cut in a record", [](std::string& f) { f.resize(f.size() - 41); }},
      {"cut to the header", [](std::string& f) { f.resize(80); }},
      {"a user list that loops", [](std::string& f) { le_put_u32(f.data() + 3 * 80, 2, 4); }},
  };
  for (const Case& c : cases) {
    Demo demo;
    std::string f = demo.dir.read("DEFAULT.BND");
    c.damage(f);
    demo.dir.write("DEFAULT.BND", f);
    ProcessResult r = demo.run("$echo ran\nQUIT\n", "1\n");
    EXPECT_NE(r.output.find("The user register " + demo.dir.path() + "DEFAULT.BND is damaged"), std::string::npos) << c.what << "\n" << r.output;
    EXPECT_EQ(r.output.find("ran\n"), std::string::npos) << c.what;
    EXPECT_NE(r.exit_code, 0) << c.what;
    EXPECT_EQ(r.signal, 0) << c.what;
    EXPECT_EQ(demo.dir.read("DEFAULT.BND"), f) << c.what;
  }
}

}  // namespace
}  // namespace zq
