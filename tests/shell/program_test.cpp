// The program's life at one station, run for real on a copy of the demo
// installation without a terminal: start-up keywords, the chooser's lines
// from command files and the standard input, and the shutdown.
#include "shell/core/program.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "runtime/files/channels.h"
#include "runtime/files/textout.h"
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

// A copy of the demo installation with a command file START.CMD.
struct Installation {
  TempDir dir;
  explicit Installation(const std::string& commands = "") {
    dir.copy_demo();
    dir.write("START.CMD", commands);
  }
  test::ProcessResult run(std::vector<std::string> args, const std::string& input = "") const {
    args.insert(args.begin(), {"P", dir.path()});
    return run_program(ZQ_BINARY, args, input);
  }
};

size_t count_of(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(ProgramRun, QuitAsFirstLineRunsNoModule) {
  Installation inst("QUIT\nCLEAN\n");
  auto r = inst.run({"MENU:START.CMD"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(r.output.find("not available"), std::string::npos) << r.output;
}

// A word that names no module and a module that is not available are said
// so, and the file goes on with its next line; a module that fails (JOB of
// a job that is not there) drops the rest and ends the run, with a status
// that says so.
TEST(ProgramRun, CommandFileGoesOnPastWhatCannotRunAndAFailedModuleDropsTheRest) {
  Installation inst("* a comment\n\nNOSUCHWORD\nJOB DEMO\n$echo after job\nCLEAN one two\n$echo after clean\n"
                    "JOB NOSUCH\n$echo not reached\n");
  auto r = inst.run({"MENU", "START.CMD"});
  EXPECT_EQ(r.exit_code, 1) << r.output;
  size_t at = 0;
  for (const char* want : {"\"NOSUCHWORD\" names no module: the line is passed over.", "after job",
                           "The module CLEAN is not available yet.", "after clean"}) {
    size_t next = r.output.find(want, at);
    ASSERT_NE(next, std::string::npos) << want << "\n" << r.output;
    at = next;
  }
  EXPECT_EQ(r.output.find("not reached"), std::string::npos) << r.output;
  EXPECT_EQ(count_of(r.output, "names no module"), 1u) << r.output;  // the empty line is no word
  EXPECT_NE(r.output.find("A module of the command file START.CMD failed"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("Module:"), std::string::npos) << r.output;  // no prompt for a person
}

// A command file whose last line is a module that is not available ends
// the program at its end, with nothing read from the input and no prompt,
// however the input stands.
TEST(ProgramRun, ACommandFileEndingOnAModuleNotAvailableEndsTheRun) {
  Installation inst("CLEAN\n");
  for (const char* input : {"", "CLEAN\n"}) {
    auto r = inst.run({"MENU:START.CMD"}, input);
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_EQ(r.output, " The module CLEAN is not available yet.\n") << input;
  }
}

TEST(ProgramRun, LoopOverThreeValuesRunsItsModulesValueByValue) {
  Installation inst("~LIST ,a,b,c\nGENSET !~\n$echo spec !G\nJOB DEMO\n$echo job !J\n");
  auto r = inst.run({"MENU:START.CMD"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  size_t at = 0;
  for (const char* want : {"spec A", "job DEMO", "spec B", "job DEMO", "spec C", "job DEMO"}) {
    size_t next = r.output.find(want, at);
    ASSERT_NE(next, std::string::npos) << want << " after " << at << "\n" << r.output;
    at = next + 1;
  }
  EXPECT_EQ(count_of(r.output, "job DEMO"), 3u) << r.output;
}

TEST(ProgramRun, NumberRangeLoopAndParameterWithDefault) {
  Installation inst("~RANGE 1/7(3)\n$echo n=!~\n");
  auto r = inst.run({"MENU:START.CMD"});
  EXPECT_NE(r.output.find("n=1\nn=4\nn=7\n"), std::string::npos) << r.output;
  inst.dir.write("START.CMD", "!Data name=!J\n!Second\n$echo [!1] [!2]\n");
  r = inst.run({"MENU:START.CMD"}, "\nvalue; rm -rf /\n");
  EXPECT_NE(r.output.find("[DEMO] [value; rm -rf /]"), std::string::npos) << r.output;
}

TEST(ProgramRun, CaretFileReturnsToTheMenuAndASelfLoopIsStopped) {
  Installation inst("^OTHER.CMD\n");
  inst.dir.write("OTHER.CMD", "$echo in other\n");
  auto r = inst.run({"MENU:START.CMD"}, "GENSET B\n$echo typed !G\nQUIT\n");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("in other"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("typed B"), std::string::npos) << r.output;
  inst.dir.write("START.CMD", "^START.CMD\n");
  r = inst.run({"MENU:START.CMD"}, "QUIT\n");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("leads back into itself"), std::string::npos) << r.output;
}

TEST(ProgramRun, AMacroBlockEndsAtItsCloser) {
  Installation inst("{\nab\n}\n$echo after the block\n");
  auto r = inst.run({"MENU:START.CMD"});
  EXPECT_EQ(r.output.find("Keystroke macros are not available yet"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("after the block"), std::string::npos) << r.output;
}

TEST(ProgramRun, AStationNumberRunsOnlyOnce) {
  Installation inst;
  // The first station runs until the test has seen the second one refused
  // (GO), or for half a minute at the most.
  inst.dir.write("START.CMD", "$touch " + inst.dir / "READY" + "\n$i=0; until [ -e " + inst.dir / "GO" +
                                  " ] || [ $i -ge 600 ]; do sleep 0.05; i=$((i+1)); done\n");
  inst.dir.write("Q.CMD", "QUIT\n");
  std::string dir = inst.dir.path();
  pid_t first = fork();
  if (first == 0) {
    freopen("/dev/null", "w", stdout);
    execl(ZQ_BINARY, ZQ_BINARY, "P", dir.c_str(), "S", "5", "MENU:START.CMD", static_cast<char*>(nullptr));
    _exit(127);
  }
  // The first station holds its semaphore before it reads its command file.
  for (int i = 0; i < 500 && !std::ifstream(inst.dir / "READY"); ++i) usleep(10000);
  auto r = inst.run({"S", "5", "MENU:Q.CMD"});
  inst.dir.write("GO", "");
  EXPECT_EQ(r.exit_code, 1) << r.output;
  EXPECT_NE(r.output.find("Station 5 is already in use"), std::string::npos) << r.output;
  int status = 0;
  waitpid(first, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  r = inst.run({"S", "5", "MENU:Q.CMD", "USER:../../etc"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("Ignored invalid environment setting = USER:../../etc"), std::string::npos) << r.output;
}

TEST(ProgramRun, UnknownKeywordIsReportedAndSkipped) {
  Installation inst("QUIT\n");
  inst.dir.write("zq.env", "NOSUCHKEY\n");
  auto r = inst.run({"MENU:START.CMD", "BOGUS"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.output.find("Ignored invalid environment setting = BOGUS\n"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("Ignored invalid environment setting = NOSUCHKEY\n"), std::string::npos) << r.output;
}

// An installation directory that is not there is named as given, with the
// usage line; one without its environment file names that file as the
// program looks for it.
TEST(ProgramRun, MissingInstallationFilesEndTheRun) {
  TempDir empty;
  auto r = run_program(ZQ_BINARY, {"P", empty.path()});
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_NE(r.output.find(empty.path() + "zq.env: No such file or directory\n"), std::string::npos) << r.output;
  r = run_program(ZQ_BINARY, {"P", empty / "nowhere"});
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_EQ(r.output, "zq: installation directory not found: " + empty / "nowhere/" +
                          "\nusage: zq P <installation directory> [keyword ...]\n");
  // P with nothing after it.
  r = run_program(ZQ_BINARY, {"P"});
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_EQ(r.output, "zq: P names no installation directory\nusage: zq P <installation directory> [keyword ...]\n");
  // Given none, where none is (no environment file here, none beside the program).
  r = run_program(ZQ_BINARY, {}, "", empty.path());
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_NE(r.output.find("installation directory not found: "), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("usage: zq P <installation directory>"), std::string::npos) << r.output;
  Installation inst("QUIT\n");
  std::remove((inst.dir / "ZQ$SYS.VAR").c_str());
  r = inst.run({"MENU:START.CMD"});
  EXPECT_NE(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("ZQ$SYS.VAR"), std::string::npos) << r.output;
}

TEST(ProgramRun, WithoutTheNetworkTheStationFileIsNotUsed) {
  Installation inst("QUIT\n");
  std::string stations = inst.dir.read("ZQ.STN");
  inst.dir.write("zq.env", "BOGUS\n");
  auto r = inst.run({"Z", "S", "7", "MENU:START.CMD"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(r.output.find("BOGUS"), std::string::npos) << r.output;  // zqs.env was read
  EXPECT_EQ(inst.dir.read("ZQ.STN"), stations);
}

TEST(ProgramRun, TheBannerNamesTheStation) {
  Installation inst;
  auto r = inst.run({"S", "5"}, "quit\n");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find(", station 5\n"), std::string::npos) << r.output;
}

TEST(ProgramRun, InteractiveLinesComeFromStandardInput) {
  Installation inst;
  auto r = inst.run({}, "clean\nquit\nclean\n");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(count_of(r.output, "The module CLEAN is not available yet."), 1u) << r.output;
  // Each answer ends its prompt's line: the output reads as a transcript.
  EXPECT_NE(r.output.find("Module: clean\n"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("Module: quit\n"), std::string::npos) << r.output;
}

// Input that ends before QUIT ends the run all the same, said so, with a
// status that is not 0; so does input that ends at a module's question.
TEST(ProgramRun, InputThatEndsEndsTheRun) {
  Installation inst;
  auto r = inst.run({}, "about\n");
  EXPECT_EQ(r.exit_code, 1) << r.output;
  EXPECT_NE(r.output.find("Module: \n The input has ended before QUIT: the program ends.\n"), std::string::npos)
      << r.output;
  EXPECT_EQ(count_of(r.output, "Module:"), 2u) << r.output;
  inst.dir.write("START.CMD", "!A question\n$echo [!1]\n");
  r = inst.run({"MENU:START.CMD"}, "");
  EXPECT_EQ(r.exit_code, 1) << r.output;
  EXPECT_NE(r.output.find("The standard input ended while the program waited for an answer: A question"),
            std::string::npos)
      << r.output;
  EXPECT_EQ(r.output.find("[]"), std::string::npos) << r.output;
}

// A module that forgets to release a string variable.
StringVector g_forgotten = 0;
int leaking_module(ModuleCall&) {
  cat_assign(&g_forgotten, {"left behind"});
  return 1;
}

TEST(ProgramRun, MemleakListsAStringAModuleNeverReleased) {
  Installation inst("ABOUT\n");
  auto r = run_in_child([&] {
    module_register({.number = kModuleAbout, .run = leaking_module});
    std::string p = inst.dir.path();
    const char* argv[] = {ZQ_BINARY, "P", p.c_str(), "MENU:START.CMD", "MEMLEAK", nullptr};
    return program_main(5, const_cast<char**>(argv));
  });
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("\nsection = 0, index = "), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("content=left behind"), std::string::npos) << r.output;
}

// A module that writes a text file and leaves its channel open.
std::string g_left_open;
int writing_module(ModuleCall&) {
  int channel = OPEN(vec_copy(g_left_open), 'O', 0);
  text_out_text(fcb_lookup(channel, "test"), "written before the end\n");
  return 1;
}

TEST(ProgramRun, ShutdownClosesTheChannelsAModuleLeftOpen) {
  Installation inst("ABOUT\n");
  g_left_open = inst.dir.path() + "LEFTOPEN.TXT";
  auto r = run_in_child([&] {
    module_register({.number = kModuleAbout, .run = writing_module});
    std::string p = inst.dir.path();
    const char* argv[] = {ZQ_BINARY, "P", p.c_str(), "MENU:START.CMD", nullptr};
    return program_main(4, const_cast<char**>(argv));
  });
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(inst.dir.read("LEFTOPEN.TXT"), "written before the end\n");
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
