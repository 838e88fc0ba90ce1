// The terminal backend on a pseudo-terminal: what it draws, and that the
// terminal is given back after a fatal error.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "runtime/core/errors.h"
#include "runtime/core/rtconfig.h"
#include "runtime/strings/vstore.h"
#include "shell/screen/session.h"
#include "shell/screen/video.h"
#include "shell/screen/window.h"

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

TEST(TerminalBackend, DrawsAndIsGivenBackAfterAFatalError) {
  // The reporter writes the station log in the installation: a directory of our own.
  char dir[] = "/tmp/zq-terminal-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  int master = -1;
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    errors_reset();  // the real reporter: show, wait for E, end the program
    if (chdir(dir) != 0) _exit(2);
    rt_config().error_log_path = std::string(dir) + "/ZQ$ERR.LOG";
    setenv("TERM", "xterm-256color", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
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
  std::filesystem::remove_all(dir);
}

TEST(TerminalBackend, NoTerminalIsAClearRefusal) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    errors_reset();
    dup2(fds[1], 2);
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    _exit(screen_start() ? 0 : 5);
  }
  close(fds[1]);
  std::string err;
  read_until(fds[0], err, "");
  int status = 0;
  waitpid(pid, &status, 0);
  close(fds[0]);
  EXPECT_EQ(WEXITSTATUS(status), 5);
  EXPECT_NE(err.find("cannot show the screen: the output is not a terminal"), std::string::npos) << err;
}

}  // namespace
}  // namespace zq
