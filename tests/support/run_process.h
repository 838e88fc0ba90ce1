// Runs a program, or a function in a forked child, with its standard output
// and error captured and its standard input from a text.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace zq::test {

struct ProcessResult {
  int exit_code = -1;  // -1 when the process did not exit normally
  int signal = 0;
  std::string output;  // standard output and standard error together
};

inline ProcessResult wait_and_collect(pid_t pid, int out_fd) {
  ProcessResult r;
  char buf[4096];
  ssize_t n;
  while ((n = read(out_fd, buf, sizeof buf)) > 0) r.output.append(buf, static_cast<size_t>(n));
  close(out_fd);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  return r;
}

// Forks; the child gets input on its standard input, runs body and exits with
// its result.
inline ProcessResult run_in_child(const std::function<int()>& body, const std::string& input = {}) {
  int out[2], in[2];
  if (pipe(out) != 0 || pipe(in) != 0) return {};
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(out[1], 2);
    close(in[1]);
    close(out[0]);
    int code = body();
    std::fflush(nullptr);
    _exit(code);
  }
  close(in[0]);
  close(out[1]);
  if (!input.empty() && write(in[1], input.data(), input.size()) < 0) {
  }
  close(in[1]);
  return wait_and_collect(pid, out[0]);
}

// Runs a program with arguments in a working directory.
inline ProcessResult run_program(const std::string& program, const std::vector<std::string>& args,
                                 const std::string& input = {}, const std::string& cwd = {}) {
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
      input);
}

}  // namespace zq::test
