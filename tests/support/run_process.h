// Runs a program, or a piece of a test in a forked child, for behaviour that
// ends the program (fatal errors, faults, the whole program): its standard
// input from a text, its standard output and error captured, and a child
// that does not end by itself within the time limit killed.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <type_traits>
#include <vector>

namespace zq::test {

struct ProcessResult {
  int status = -1;     // the wait status
  int exit_code = -1;  // -1 when the process did not exit normally
  int signal = 0;      // the signal that ended it, 0 when none
  bool killed = false;  // it ran past the time limit
  std::string output;  // standard output, with standard error unless kept apart
  std::string errors;  // standard error, when kept apart
};

struct ChildOptions {
  std::string input;             // standard input
  bool separate_errors = false;  // standard error into `errors`
  int time_limit_seconds = 60;
};

namespace detail {

// Reads both pipes until they close or the time is up; then waits for the child.
inline ProcessResult collect(pid_t pid, int out_fd, int err_fd, int limit_seconds) {
  ProcessResult r;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limit_seconds);
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* into[2] = {&r.output, &r.errors};
  int open = err_fd >= 0 ? 2 : 1;
  while (open > 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      kill(pid, SIGKILL);
      r.killed = true;
      break;
    }
    if (poll(fds, 2, static_cast<int>(left.count())) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[4096];
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        into[i]->append(buf, static_cast<size_t>(n));
        continue;
      }
      close(fds[i].fd);
      fds[i].fd = -1;
      --open;
    }
  }
  for (pollfd& p : fds)
    if (p.fd >= 0) close(p.fd);
  waitpid(pid, &r.status, 0);
  if (WIFEXITED(r.status)) r.exit_code = WEXITSTATUS(r.status);
  if (WIFSIGNALED(r.status)) r.signal = WTERMSIG(r.status);
  return r;
}

}  // namespace detail

// Forks; the child runs body and exits with its result (99 when a body of
// no result comes back).
template <class F>
ProcessResult run_in_child(F body, const ChildOptions& options = {}) {
  int out[2], err[2] = {-1, -1}, in[2];
  if (pipe(out) != 0 || pipe(in) != 0 || (options.separate_errors && pipe(err) != 0)) return {};
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(options.separate_errors ? err[1] : out[1], 2);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
      if (fd > 2) close(fd);
    int code = 99;
    if constexpr (std::is_void_v<decltype(body())>) body();
    else code = body();
    std::fflush(nullptr);
    _exit(code);
  }
  close(in[0]);
  close(out[1]);
  if (err[1] >= 0) close(err[1]);
  if (!options.input.empty() && write(in[1], options.input.data(), options.input.size()) < 0) {
  }
  close(in[1]);
  return detail::collect(pid, out[0], err[0], options.time_limit_seconds);
}

template <class F>
ProcessResult run_in_child(F body, const std::string& input) {
  ChildOptions options;
  options.input = input;
  return run_in_child(body, options);
}

// Runs a program with arguments in a working directory (127: it could not start).
inline ProcessResult run_program(const std::string& program, const std::vector<std::string>& args,
                                 const ChildOptions& options, const std::string& cwd = {}) {
  return run_in_child(
      [&] {
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) return 127;
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        return 127;
      },
      options);
}

inline ProcessResult run_program(const std::string& program, const std::vector<std::string>& args,
                                 const std::string& input = {}, const std::string& cwd = {}) {
  ChildOptions options;
  options.input = input;
  return run_program(program, args, options, cwd);
}

}  // namespace zq::test
