// The program's life at one station: start-up keywords, the module loop over
// a command file, and the shutdown with its unfreed-memory report.
#include "shell/core/program.h"

#include <gtest/gtest.h>

#include "runtime/strings/vstore.h"
#include "shell/core/chooser.h"
#include "shell/core/modules.h"
#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"

namespace zq {
namespace {

using test::run_in_child;
using test::run_program;
using test::TempDir;

// An installation with an environment file and a command file.
struct Installation {
  TempDir dir;
  explicit Installation(const std::string& commands, const std::string& env = "\n") {
    dir.write("zqs.env", env);
    dir.write("START.CMD", commands);
  }
};

TEST(ProgramRun, QuitAsFirstLineRunsNoModule) {
  Installation inst("QUIT\nENTRY\n");
  auto r = run_program(ZQ_BINARY, {"P", inst.dir.path(), "MENU:START.CMD"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(r.output.find("not available"), std::string::npos) << r.output;
}

TEST(ProgramRun, CommandFileRunsItsModulesAndEndsAtItsEnd) {
  Installation inst("* a comment\n\nNOSUCHWORD\nENTRY one two\nSTATS\n");
  auto r = run_program(ZQ_BINARY, {"P", inst.dir.path(), "MENU", "START.CMD"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  size_t entry = r.output.find("Interviewing (ENTRY) is not available yet.");
  size_t stats = r.output.find("The module STATS is not available yet.");
  ASSERT_NE(entry, std::string::npos) << r.output;
  ASSERT_NE(stats, std::string::npos) << r.output;
  EXPECT_LT(entry, stats);
}

TEST(ProgramRun, UnknownKeywordIsReportedAndSkipped) {
  Installation inst("QUIT\n", "NOSUCHKEY\n");
  auto r = run_program(ZQ_BINARY, {"P", inst.dir.path(), "MENU:START.CMD", "BOGUS"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.output.find("Ignored invalid environment setting = BOGUS\n"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("Ignored invalid environment setting = NOSUCHKEY\n"), std::string::npos) << r.output;
}

TEST(ProgramRun, MissingEnvironmentFileEndsWithMinusOne) {
  TempDir empty;
  auto r = run_program(ZQ_BINARY, {"P", empty.path()});
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_NE(r.output.find("zqs.env"), std::string::npos) << r.output;
}

TEST(ProgramRun, InteractiveLinesComeFromStandardInput) {
  Installation inst("");
  auto r = run_program(ZQ_BINARY, {"P", inst.dir.path()}, "entry\nquit\nentry\n");
  EXPECT_EQ(r.exit_code, 0);
  size_t first = r.output.find("Interviewing (ENTRY) is not available yet.");
  ASSERT_NE(first, std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("Interviewing (ENTRY)", first + 1), std::string::npos) << r.output;
}

// A module that forgets to release a string variable.
StringVector g_forgotten = 0;
int leaking_module() {
  cat_assign(&g_forgotten, {"left behind"});
  return 1;
}

TEST(ProgramRun, MemleakListsAStringAModuleNeverReleased) {
  Installation inst("ABOUT\n");
  auto r = run_in_child([&] {
    module_register(28, leaking_module);
    std::string p = inst.dir.path();
    const char* argv[] = {"zq", "P", p.c_str(), "MENU:START.CMD", "MEMLEAK", nullptr};
    return program_main(5, const_cast<char**>(argv));
  });
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("\nsection = 0, index = "), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("perm"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("content=left behind"), std::string::npos) << r.output;
}

class ArgumentString : public ::testing::Test {
 protected:
  void TearDown() override { chooser_reset(); }
};

TEST_F(ArgumentString, WordsComeOffTheFrontAndGoBack) {
  chooser_state().argument = "ONE  TWO THREE";
  EXPECT_EQ(vec_take(arg_next_word()), "ONE");
  arg_prepend(vec_copy("ZERO"));
  EXPECT_EQ(chooser_state().argument.view(), "ZERO TWO THREE");
  EXPECT_EQ(vec_take(arg_next_word()), "ZERO");
  EXPECT_EQ(vec_take(arg_next_word()), "TWO");
  EXPECT_EQ(vec_take(arg_next_word()), "THREE");
  EXPECT_EQ(arg_next_word(), 0);
  arg_prepend(vec_copy("ALONE"));
  EXPECT_EQ(chooser_state().argument.view(), "ALONE");
}

TEST(ModuleTable, LookupIgnoresCaseAndSkipsPositionsWithoutAModule) {
  struct Case {
    const char* word;
    int number;
  } cases[] = {{"entry", 24}, {"QUIT", 30}, {"Tab", 11}, {"TABSEQ", 12}, {"CVTEXT", 0},
               {" CVTEXT", 9}, {"", 0},      {"-", 0},    {"RADEVOR", 60}, {"INCDEF", 62}};
  for (const Case& c : cases) EXPECT_EQ(module_lookup(c.word), c.number) << c.word;
  EXPECT_EQ(module_descriptor(27).name, nullptr);
  EXPECT_EQ(module_descriptor(55).name, nullptr);
}

}  // namespace
}  // namespace zq
