// A temporary installation directory with networking on, and station
// processes forked on it.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "runtime/core/errors.h"
#include "runtime/core/output.h"
#include "runtime/core/rtconfig.h"
#include "runtime/net/locks.h"
#include "runtime/net/netshell.h"
#include "runtime/net/semaphores.h"
#include "runtime/platform/fd.h"
#include "runtime/platform/trace.h"
#include "tests/support/error_of.h"
#include "tests/support/printed.h"
#include "tests/support/reset_all.h"
#include "tests/support/temp_dir.h"

namespace zq::test {

// Forgets every network-layer state of this process (a forked station
// starts afresh on its own open files); a test of the plain path keeps it.
inline void forget_network() {
  bool plain = net_state().force_plain;
  net_reset();
  semaphores_reset();
  locks_reset();
  net_state().force_plain = plain;
}

// A one-way signal between processes over a pipe.
class Signal {
 public:
  Signal() {
    int ends[2];
    if (pipe(ends) != 0) return;
    read_end_.reset(ends[0]);
    write_end_.reset(ends[1]);
  }
  void notify(char c = '!') { (void)!write(write_end_.get(), &c, 1); }
  // The next byte, or 0 when the other side closed without sending.
  char wait() {
    char c = 0;
    return read(read_end_.get(), &c, 1) == 1 ? c : 0;
  }

 private:
  Fd read_end_, write_end_;
};

// Forks a station process with the given number, its network state its
// own; its body's result is the exit code, a run-time error exits with the
// error number.
inline pid_t fork_station(int number, const std::function<int()>& body) {
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid != 0) return pid;
  forget_network();
  rt_config().station = number;
  int code = 0;
  try {
    code = body();
  } catch (const RunTimeError& e) {
    code = e.number & 0xFF;
  } catch (...) {
    code = 99;
  }
  std::fflush(nullptr);
  _exit(code);
}

// The exit code of a station, or -signal when a signal ended it.
inline int station_exit_code(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1000;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// What stations killed in a commit left half applied, replayed as the next
// station to start on the installation replays it: a raw read of the files
// afterwards sees them as every station does.
inline void replay_dead_stations(const std::string& dir) {
  pid_t pid = fork_station(60, [dir] {
    reset_all_state();
    rt_config().config_dir = dir;
    rt_config().network = true;
    rt_config().station = 60;
    net_start();
    net_stop();
    return 0;
  });
  EXPECT_EQ(station_exit_code(pid), 0);
}

// Another station: runs `body`, sends back what it answered, and holds what
// it took until told to go.
struct HoldingStation {
  pid_t pid = 0;
  Signal started, go;
  char answer = 0;
};

inline void hold_station(HoldingStation& s, int number, const std::function<char()>& body) {
  std::fflush(nullptr);
  s.pid = fork();
  if (s.pid == 0) {
    forget_network();
    rt_config().station = number;
    s.started.notify(body());
    s.go.wait();
    std::fflush(nullptr);
    _exit(0);
  }
  s.answer = s.started.wait();
}

inline void release_station(HoldingStation& s) {
  s.go.notify();
  station_exit_code(s.pid);
}

class Installation : public ::testing::Test, protected ErrorNumbers {
 protected:
  void SetUp() override {
    ASSERT_FALSE(tmp_.path().empty());
    dir_ = tmp_.path();
    dir_.pop_back();
    reset_all_state();
    errors_state().throw_for_tests = true;
    rt_config().config_dir = dir_ + "/";
    rt_config().network = true;
    rt_config().station = 1;
  }
  void TearDown() override { reset_all_state(); }

  std::string path(const std::string& name) const { return tmp_ / name; }

  // Forks a station with the given number; its body's result is the exit
  // code, a run-time error exits with the error number.
  pid_t station(int number, const std::function<int()>& body) { return fork_station(number, body); }

  // The exit code of a station, or -signal when a signal ended it.
  static int finish(pid_t pid) { return station_exit_code(pid); }

  static void kill_station(pid_t pid) {
    kill(pid, SIGKILL);
    finish(pid);
  }

  TempDir tmp_;
  std::string dir_;
};

}  // namespace zq::test
