// A real print spooler for tests: a CUPS scheduler of the test's own, on a
// socket in a temporary directory, with a raw queue whose backend writes
// each job (with its title and copies) to a file. CUPS_SERVER points at it
// while it runs.
#pragma once

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "runtime/platform/ticks.h"
#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"

namespace zq::test {

class CupsQueue {
 public:
  CupsQueue() = default;
  CupsQueue(const CupsQueue&) = delete;
  CupsQueue& operator=(const CupsQueue&) = delete;
  ~CupsQueue() { stop(); }

  // The programs the scheduler needs are there.
  static bool available() {
    return installed("/usr/sbin/cupsd") && installed("/usr/sbin/lpadmin") && installed("/usr/bin/lp");
  }
  // Starts the scheduler and adds the raw queue: empty when it runs, else
  // what went wrong.
  std::string start(const std::string& queue) {
    for (const char* d : {"spool", "tmp", "cache", "state", "log", "out", "bin/backend", "bin/daemon"}) dir_.mkdir(d);
    chmod((dir_ / "out").c_str(), 0777);
    chmod((dir_ / "tmp").c_str(), 0777);
    std::string backend = dir_.write("bin/backend/zqfile", kBackend);
    chmod(backend.c_str(), 0700);
    if (symlink("/usr/lib/cups/daemon/cups-exec", (dir_ / "bin/daemon/cups-exec").c_str()) != 0) return "no cups-exec";
    socket_ = dir_ / "cups.sock";
    write_configuration();
    cupsd_ = fork();
    if (cupsd_ == 0) {
      execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", (dir_ / "cupsd.conf").c_str(), "-s",
            (dir_ / "cups-files.conf").c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    if (!wait_for(socket_)) return "the scheduler did not start: " + read_file(dir_ / "log/error_log");
    setenv("CUPS_SERVER", socket_.c_str(), 1);
    out_ = dir_ / ("out/" + queue + ".prn");
    std::vector<std::string> args{"-p", queue, "-E", "-v", "zqfile:" + out_, "-m", "raw"};
    if (run_program("/usr/sbin/lpadmin", args).exit_code != 0) return "lpadmin refused the queue";
    return {};
  }
  void stop() {
    if (cupsd_ <= 0) return;
    unsetenv("CUPS_SERVER");
    kill(cupsd_, SIGTERM);
    waitpid(cupsd_, nullptr, 0);
    cupsd_ = -1;
  }
  // The job the queue received ("title=... copies=...", a line feed, the
  // bytes), waited for; empty when none came.
  std::string job() const { return wait_for(out_) ? read_file(out_) : std::string(); }
  // Job number n (from 1, in the order the queue received them), waited
  // for; empty when it did not come.
  std::string job(int n) const {
    std::string path = out_ + "." + std::to_string(n);
    return wait_for(path) ? read_file(path) : std::string();
  }
  const std::string& out_path() const { return out_; }
  std::string error_log() const { return read_file(dir_ / "log/error_log"); }
  const TempDir& dir() const { return dir_; }

 private:
  static constexpr uint32_t kWaitTicks = 18 * 20;  // how long the scheduler may take
  static constexpr const char* kBackend =
      "#!/bin/sh\n"
      "if [ $# -eq 0 ]; then echo 'direct zqfile \"Unknown\" \"File\"'; exit 0; fi\n"
      "out=\"${DEVICE_URI#zqfile:}\"\n"
      "{ printf 'title=%s copies=%s\\n' \"$3\" \"$4\"; cat \"$6\"; } > \"$out.part\"\n"
      "n=1; while [ -e \"$out.$n\" ]; do n=$((n + 1)); done\n"
      "cp \"$out.part\" \"$out.$n.part\" && mv \"$out.$n.part\" \"$out.$n\"\n"
      "mv \"$out.part\" \"$out\"\n";

  static bool installed(const char* program) { return access(program, X_OK) == 0; }
  static bool wait_for(const std::string& path) {
    struct stat st;
    for (uint32_t start = tick_count(); ticks_since(start) < kWaitTicks; sleep_ticks(1))
      if (stat(path.c_str(), &st) == 0) return true;
    return false;
  }
  void write_configuration() {
    dir_.write("cupsd.conf", "Listen " + socket_ + "\nLogLevel warn\nWebInterface No\nBrowsing No\n"
                             "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                             "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n");
    dir_.write("cups-files.conf", "ServerRoot " + dir_.path() + "\nServerBin " + dir_ / "bin" + "\nRequestRoot " +
                                      dir_ / "spool" + "\nTempDir " + dir_ / "tmp" + "\nCacheDir " + dir_ / "cache" +
                                      "\nStateDir " + dir_ / "state" + "\nErrorLog " + dir_ / "log/error_log" +
                                      "\nAccessLog " + dir_ / "log/access_log" + "\nPageLog " +
                                      dir_ / "log/page_log" + "\nSandboxing Relaxed\n");
  }

  TempDir dir_;
  pid_t cupsd_ = -1;
  std::string socket_, out_;
};

}  // namespace zq::test
