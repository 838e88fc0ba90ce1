// A job whose configuration file was removed while it was current (the
// station's settings still name it): the program says so at start-up and
// again when a module of the job is chosen, runs none of them (nothing is
// compiled or interviewed, the configuration file is not made again), and
// a command file stops there with status 1. JOB still runs, to choose
// another job.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/piped_entry.h"

namespace zq {
namespace {

using test::TempDir;

test::ProcessResult run(const TempDir& dir, const std::string& commands, const std::string& input) {
  test::put_file(dir.path() + "GONE.CMD", commands);
  test::ChildOptions options;
  options.input = input;
  options.time_limit_seconds = 30;
  return test::run_program(ZQ_BINARY, {"P", dir.path(), "MENU:GONE.CMD"}, options);
}

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(JobGone, NoModuleOfTheJobRunsAndJobStillDoes) {
  TempDir dir;
  dir.copy_demo();
  ASSERT_EQ(test::run_program(ZQ_BINARY, {"P", dir.path(), "MENU:COMPILE.CMD"}, test::ChildOptions{}).exit_code, 0);
  const std::string vq = test::read_file(dir.path() + "DEMO.VQ");
  ASSERT_FALSE(vq.empty());
  const std::string qdt = test::read_file(dir.path() + "DEMO.QDT");
  ASSERT_EQ(std::remove((dir.path() + "DEMO.CFG").c_str()), 0);
  const char* modules[] = {"VALQUES NOLIST", "ENTRY INTERVIEW CASES", "QUESPRINT", "TAB"};
  for (const char* m : modules) {
    SCOPED_TRACE(m);
    test::ProcessResult r = run(dir, std::string(m) + "\n", "1\n1\n");
    EXPECT_FALSE(r.killed) << r.output;
    EXPECT_EQ(r.exit_code, 1) << r.output;
    // Once at start-up, once when the module is chosen.
    EXPECT_EQ(count(r.output, "The job DEMO is no longer a job of the installation"), 2u) << r.output;
    EXPECT_NE(r.output.find("DEMO.CFG"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("Case number"), std::string::npos) << r.output;
    EXPECT_EQ(test::read_file(dir.path() + "DEMO.VQ"), vq);
    EXPECT_EQ(test::read_file(dir.path() + "DEMO.QDT"), qdt);
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "DEMO.CFG"));
  }
  // JOB runs on: its list shows no job to choose.
  test::ProcessResult r = run(dir, "JOB\n", "");
  EXPECT_FALSE(r.killed) << r.output;
  EXPECT_EQ(r.output.find("failed:"), std::string::npos) << r.output;
  EXPECT_EQ(count(r.output, "The job DEMO is no longer a job of the installation"), 1u) << r.output;
}

}  // namespace
}  // namespace zq
