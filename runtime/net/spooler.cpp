// Handing a spool file to the print spooler.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "runtime/net/print_internal.h"
#include "runtime/platform/lists.h"
#include "runtime/platform/spawn.h"
#include "runtime/platform/ticks.h"

namespace zq {

namespace {
constexpr int kTickMillis = 55;
}  // namespace

// A name with a '/' is checked as it stands, any other is looked for along PATH and the first
// executable match wins. An empty result means there is no usable spooler.
std::string spooler_program(const PrintDestState& ps) {
  if (ps.spooler.empty()) return {};
  if (ps.spooler.find('/') != std::string::npos)
    return access(ps.spooler.c_str(), X_OK) == 0 ? ps.spooler : std::string();
  const char* path = std::getenv("PATH");
  for (const std::string& dir : split_at(path ? path : "/usr/bin:/bin", ':')) {
    // An empty PATH entry stands for the current directory, as in the shell.
    std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + ps.spooler;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

bool hand_to_spooler(const PrintDestState& ps, const std::string& file, const PortCapture& queue) {
  std::string program = spooler_program(ps);
  if (program.empty()) return false;
  std::vector<std::string> args = {ps.spooler};
  if (!queue.queue.empty()) args.insert(args.end(), {"-d", queue.queue});
  if (queue.copies > 1) args.insert(args.end(), {"-n", std::to_string(queue.copies)});
  if (!queue.banner.empty()) args.insert(args.end(), {"-t", queue.banner});
  // The "--" ends the options, so a file name that starts with '-' is not read as one.
  args.insert(args.end(), {"--", file});
  // The spooler's own words would land in the middle of the screen; whether
  // it took the file is its exit code.
  pid_t pid = spawn_quietly(program, args, std::string(), false);
  if (pid < 0) return false;
  int status = 0;
  for (int waited = 0;; waited += kTickMillis) {
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) break;
    if (r < 0) return false;
    // The time is counted in sleeps, not measured: with timeout_ms 1000 the child is killed after
    // 19 sleeps, at 1045.
    if (waited >= ps.timeout_ms) {
      kill(pid, SIGKILL);
      // Waits for the killed child so that no zombie is left.
      waitpid(pid, &status, 0);
      return false;
    }
    sleep_ticks(1);
  }
  // A spooler ended by a signal counts as a failure too.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace zq
