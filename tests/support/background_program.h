// The real program started in the background on an installation (a server,
// or a station running a tool), its standard input kept open for what the
// test types later and its output going to a file the test can watch.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"

namespace zq::test {

struct BackgroundProgram {
  pid_t pid = -1;
  int input = -1;
  std::string output;

  // A forked child runs body, its standard input a pipe kept open here and
  // its output going to output_file, and ends with what body returns.
  BackgroundProgram(const std::string& output_file, const std::function<int()>& body) : output(output_file) {
    int in[2];
    if (pipe(in) != 0) return;
    std::fflush(nullptr);
    pid = fork();
    if (pid == 0) {
      dup2(in[0], 0);
      int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(out, 1);
      dup2(out, 2);
      close(in[0]);
      close(in[1]);
      _exit(body());
    }
    close(in[0]);
    input = in[1];
  }
  // The program file run with its arguments.
  BackgroundProgram(const std::string& program, const std::vector<std::string>& args, const std::string& output_file)
      : BackgroundProgram(output_file, [&] {
          std::vector<char*> argv;
          std::vector<std::string> words = args;
          words.insert(words.begin(), program);
          for (std::string& w : words) argv.push_back(w.data());
          argv.push_back(nullptr);
          execv(program.c_str(), argv.data());
          return 127;
        }) {}
  // Waits (at most 30 s) until the output holds the text.
  bool wait_for(const std::string& text) const {
    for (int i = 0; i < 300; ++i) {
      if (read_file(output).find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  void say(const std::string& text) const { (void)!write(input, text.data(), text.size()); }
  // The input ends with the text; the exit code once the process ended.
  int finish(const std::string& last = "") {
    if (!last.empty()) say(last);
    close(input);
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  void kill_now() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    close(input);
    waitpid(pid, nullptr, 0);
    pid = -1;
  }
  ~BackgroundProgram() { kill_now(); }
  BackgroundProgram(const BackgroundProgram&) = delete;
  BackgroundProgram& operator=(const BackgroundProgram&) = delete;
};

}  // namespace zq::test
