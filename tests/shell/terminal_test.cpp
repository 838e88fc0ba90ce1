// The terminal backend on a pseudo-terminal: what it draws, and that the
// terminal is given back after a fatal error.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "runtime/core/errors.h"
#include "runtime/core/rtconfig.h"
#include "runtime/platform/faults.h"
#include "runtime/strings/vstore.h"
#include "shell/input/eventloop.h"
#include "shell/input/session.h"
#include "shell/screen/video.h"
#include "shell/screen/window.h"
#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"

namespace zq {
namespace {

// Reads what the child writes until the text appears (or the child is gone).
bool read_until(int fd, std::string& out, const std::string& text) {
  char buf[4096];
  for (int rounds = 0; rounds < 400; ++rounds) {
    if (!text.empty() && out.find(text) != std::string::npos) return true;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return text.empty();
    out.append(buf, static_cast<size_t>(n));
  }
  return false;
}

// Forks a child on a pseudo-terminal of 80 x 25 (master gets the other side)
// that works in dir with the real error reporter, as a terminal program.
pid_t fork_on_terminal(int* master, const std::string& dir) {
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  pid_t pid = forkpty(master, nullptr, nullptr, &ws);
  if (pid != 0) return pid;
  errors_reset();  // the real reporter: show, wait for E, end the program
  if (chdir(dir.c_str()) != 0) _exit(2);
  rt_config().error_log_path = dir + "ZQ$ERR.LOG";
  setenv("TERM", "xterm-256color", 1);
  setenv("LC_ALL", "C.UTF-8", 1);
  return 0;
}

TEST(TerminalBackend, DrawsAndIsGivenBackAfterAFatalError) {
  // The reporter writes the station log in the installation: a directory of our own.
  test::TempDir tmp;
  const std::string dir = tmp.path();
  ASSERT_FALSE(dir.empty());
  int master = -1;
  pid_t pid = fork_on_terminal(&master, dir);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (!screen_start()) _exit(3);
    color(14, 1);
    window_open(2, 2, 4, 20, kWinDouble, 0, vec_copy("Box"));
    vid_refresh();
    window_close(9, true);  // not open: run-time error 103
    _exit(4);
  }
  std::string out;
  ASSERT_TRUE(read_until(master, out, "press E to exit")) << out;
  EXPECT_NE(out.find("\u2554"), std::string::npos);  // the frame, as Unicode
  EXPECT_NE(out.find(" Box "), std::string::npos);
  EXPECT_NE(out.find("\x1b[?1049h"), std::string::npos);  // the alternate screen
  size_t prompt = out.size();
  ASSERT_EQ(write(master, "E", 1), 1);
  read_until(master, out, "");
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(out.find("\x1b[?1049l", prompt), std::string::npos) << "the screen was not given back";
  termios t{};
  ASSERT_EQ(tcgetattr(master, &t), 0);
  EXPECT_TRUE(t.c_lflag & ICANON);
  EXPECT_TRUE(t.c_lflag & ECHO);
  close(master);
}

// With the break keys installed, Ctrl-C typed at the terminal and SIGINT sent
// to the program both give the break key 624, and neither ends the program or
// its screen.
TEST(TerminalBackend, CtrlCAndTheBreakSignalAreOneBreakRequest) {
  test::TempDir tmp;
  int master = -1;
  pid_t pid = fork_on_terminal(&master, tmp.path());
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    fault_handlers_install(kInstallBreakKeys);  // as the program entry does, before the screen
    if (!screen_start()) _exit(3);
    std::string keys;
    for (int i = 1; i <= 3; ++i) {
      window_write("ready ", 6);
      vid_refresh();
      int k = get_key(0);
      keys += " " + std::to_string(k);
      std::string got = "got" + std::to_string(i) + " ";
      window_write(got.data(), static_cast<int>(got.size()));
      vid_refresh();
    }
    screen_end();
    std::printf("KEYS%s\n", keys.c_str());
    std::fflush(stdout);
    _exit(0);
  }
  std::string out;
  ASSERT_TRUE(read_until(master, out, "ready")) << out;
  ASSERT_EQ(write(master, "\x03", 1), 1);  // Ctrl-C at the terminal
  ASSERT_TRUE(read_until(master, out, "got1")) << out;
  kill(pid, SIGINT);  // the break signal
  ASSERT_TRUE(read_until(master, out, "got2")) << out;
  ASSERT_EQ(write(master, "q", 1), 1);
  read_until(master, out, "KEYS");
  int status = 0;
  pid_t ended = 0;
  for (int i = 0; i < 500 && (ended = waitpid(pid, &status, WNOHANG)) == 0; ++i) usleep(10000);
  if (ended == 0) {  // a child that lost its screen waits for ever
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  close(master);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_NE(out.find("KEYS 624 624 113"), std::string::npos) << out;
}

TEST(TerminalBackend, NoTerminalIsAClearRefusal) {
  test::ChildOptions options;
  options.separate_errors = true;
  test::ProcessResult r = test::run_in_child(
      [] {
        errors_reset();
        return screen_start() ? 0 : 5;
      },
      options);
  EXPECT_EQ(r.exit_code, 5);
  EXPECT_NE(r.errors.find("cannot show the screen: the output is not a terminal"), std::string::npos) << r.errors;
}

}  // namespace
}  // namespace zq
