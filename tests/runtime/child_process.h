// Running a piece of a test in a child process, for behaviour that ends the
// program (fatal errors, faults).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace zq::testing {

// What one child process did: its exit status, its standard output and the
// station's error log (ZQ$ERR.LOG in the same directory).
struct ChildRun {
  int status = -1;
  std::string out;
  std::string log;
};

inline std::string read_whole_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs body in a child with the standard output in a file in dir; the child
// must end by itself (a child that is still running after a minute is killed).
template <class F>
ChildRun run_child(const std::filesystem::path& dir, F body) {
  std::filesystem::path out = dir / "stdout.txt";
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, STDOUT_FILENO);
    close(fd);
    body();
    _exit(99);
  }
  ChildRun run;
  for (int i = 0; i < 6000 && waitpid(pid, &run.status, WNOHANG) == 0; ++i) usleep(10000);
  if (waitpid(pid, &run.status, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &run.status, 0);
    ADD_FAILURE() << "the child did not end";
  }
  run.out = read_whole_file(out);
  run.log = read_whole_file(dir / "ZQ$ERR.LOG");
  return run;
}

}  // namespace zq::testing
