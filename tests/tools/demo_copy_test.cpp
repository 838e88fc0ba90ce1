// The run copy of the demo installation (./build.sh run): the system's own
// files come afresh from the build each time, what the user changed or
// added stays.
#include <gtest/gtest.h>

#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"

namespace zq {
namespace {

using test::TempDir;

TEST(DemoCopy, RefreshesTheSystemsFilesAndKeepsTheUsers) {
  TempDir demo, run;
  demo.copy_from(std::string(ZQ_BUILD_DIR) + "/demo");
  const std::string script = std::string(ZQ_SOURCE_DIR) + "/tools/demo_copy.sh";
  auto r = test::run_program("/bin/bash", {script, demo.path(), run / "RUN"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  for (const char* f : {"ZQMSG.BIN", "DEMO.CFG", "DEFAULT.SRF", "ZQ.MNU", "zq.env", "DEMO.SMS"})
    EXPECT_EQ(run.read(std::string("RUN/") + f), demo.read(f)) << f;
  // A run changes the job's table specifications and adds a job; a newer
  // build brings other menus and messages.
  run.write("RUN/DEMO.CFG", "the user's table specifications");
  run.write("RUN/NEWJOB.CFG", "a job the user made");
  demo.write("ZQ.MNU", "the new build's menus");
  demo.write("ZQMSG.BIN", "the new build's messages");
  demo.write("COMPILE.CMD", "the new build's command file");
  r = test::run_program("/bin/bash", {script, demo.path(), run / "RUN"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(run.read("RUN/DEMO.CFG"), "the user's table specifications");
  EXPECT_EQ(run.read("RUN/NEWJOB.CFG"), "a job the user made");
  EXPECT_EQ(run.read("RUN/ZQ.MNU"), "the new build's menus");
  EXPECT_EQ(run.read("RUN/ZQMSG.BIN"), "the new build's messages");
  EXPECT_NE(run.read("RUN/COMPILE.CMD"), "the new build's command file");  // a command file is the user's
  EXPECT_EQ(run.read("RUN/DEFAULT.SRF"), demo.read("DEFAULT.SRF"));
}

}  // namespace
}  // namespace zq
