// Printing to a queue of a real print spooler: a CUPS scheduler of the
// test's own, on a socket in a temporary directory, with a raw queue whose
// backend writes each job (with its title and copies) to a file.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "runtime/core/errors.h"
#include "runtime/files/channels.h"
#include "runtime/files/print.h"
#include "runtime/files/tempname.h"
#include "runtime/net/print.h"
#include "runtime/platform/ticks.h"
#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"

namespace zq {
namespace {

using zq::test::read_file;
using zq::test::TempDir;

constexpr uint32_t kWaitTicks = 18 * 20;  // how long the scheduler may take

const char* kBackend =
    "#!/bin/sh\n"
    "if [ $# -eq 0 ]; then echo 'direct zqfile \"Unknown\" \"File\"'; exit 0; fi\n"
    "{ printf 'title=%s copies=%s\\n' \"$3\" \"$4\"; cat \"$6\"; } > \"${DEVICE_URI#zqfile:}.part\"\n"
    "mv \"${DEVICE_URI#zqfile:}.part\" \"${DEVICE_URI#zqfile:}\"\n";

bool installed(const char* program) { return access(program, X_OK) == 0; }

int run(const std::vector<std::string>& args) {
  return test::run_program(args[0], std::vector<std::string>(args.begin() + 1, args.end())).exit_code;
}

bool wait_for(const std::string& path) {
  struct stat st;
  for (uint32_t start = tick_count(); ticks_since(start) < kWaitTicks; sleep_ticks(1))
    if (stat(path.c_str(), &st) == 0) return true;
  return false;
}

class CupsPrinting : public ::testing::Test {
 protected:
  TempDir dir;
  pid_t cupsd = -1;
  std::string socket;

  void SetUp() override {
    if (!installed("/usr/sbin/cupsd") || !installed("/usr/sbin/lpadmin") || !installed("/usr/bin/lp"))
      GTEST_SKIP() << "CUPS is not installed";
    for (const char* d : {"spool", "tmp", "cache", "state", "log", "out", "bin/backend", "bin/daemon"})
      dir.mkdir(d);
    chmod((dir / "out").c_str(), 0777);
    chmod((dir / "tmp").c_str(), 0777);
    std::string backend = dir.write("bin/backend/zqfile", kBackend);
    chmod(backend.c_str(), 0700);
    ASSERT_EQ(symlink("/usr/lib/cups/daemon/cups-exec", (dir / "bin/daemon/cups-exec").c_str()), 0);
    socket = dir / "cups.sock";
    dir.write("cupsd.conf", "Listen " + socket + "\nLogLevel warn\nWebInterface No\nBrowsing No\n"
                            "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                            "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n");
    dir.write("cups-files.conf", "ServerRoot " + dir.path() + "\nServerBin " + dir / "bin" +
                                     "\nRequestRoot " + dir / "spool" + "\nTempDir " + dir / "tmp" +
                                     "\nCacheDir " + dir / "cache" + "\nStateDir " + dir / "state" +
                                     "\nErrorLog " + dir / "log/error_log" + "\nAccessLog " +
                                     dir / "log/access_log" + "\nPageLog " + dir / "log/page_log" +
                                     "\nSandboxing Relaxed\n");
    cupsd = fork();
    if (cupsd == 0) {
      execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", (dir / "cupsd.conf").c_str(), "-s",
            (dir / "cups-files.conf").c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    ASSERT_TRUE(wait_for(socket)) << read_file(dir / "log/error_log");
    setenv("CUPS_SERVER", socket.c_str(), 1);
    ASSERT_EQ(run({"/usr/sbin/lpadmin", "-p", "TESTQ", "-E", "-v", "zqfile:" + dir / "out/TESTQ.prn",
                   "-m", "raw"}),
              0);
    print_dest_reset();
    temp_name_reset();
    errors_state().throw_for_tests = true;
    temp_name_state().directory = dir.path() + "tmp/";
    print_dest_state().print_dir = dir.path();
    print_dest_state().job_name = "DEMO";
  }
  void TearDown() override {
    channels_reset();
    print_reset();
    print_dest_reset();
    temp_name_reset();
    errors_reset();
    unsetenv("CUPS_SERVER");
    if (cupsd > 0) {
      kill(cupsd, SIGTERM);
      waitpid(cupsd, nullptr, 0);
    }
  }
};

TEST_F(CupsPrinting, QueueReceivesTheJobWithItsTitleAndCopies) {
  PrinterDefinition& d = print_dest_state().def;
  d.destination = 3;
  d.queue = "ZQ/TESTQ";
  d.copies = 2;
  d.banner = "WAVE1";
  d.start_text = "\x1B" "E";
  print_start();
  print_raw_text(1, "tables");
  print_end();
  ASSERT_TRUE(wait_for(dir / "out/TESTQ.prn")) << read_file(dir / "log/error_log");
  EXPECT_EQ(read_file(dir / "out/TESTQ.prn"), "title=WAVE1 copies=2\n\x1B" "Etables\f");
}

TEST_F(CupsPrinting, AnUnknownQueueKeepsTheSpoolFile) {
  std::vector<std::string> told;
  static std::vector<std::string>* sink;
  sink = &told;
  print_dest_state().hooks.message = [](int n, std::string_view, std::string_view file) {
    sink->push_back(std::to_string(n) + " " + std::string(file));
  };
  print_dest_state().def.destination = 3;
  print_dest_state().def.queue = "NOSUCHQUEUE";
  print_start();
  print_raw_text(1, "kept");
  print_end();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].substr(0, 5), std::to_string(kMsgSpoolKept) + " ");
  EXPECT_EQ(read_file(told[0].substr(5)), "kept\f");
}

}  // namespace
}  // namespace zq
