// The real program under tmux: one tmux server of its own per test, one
// detached session of a given size running a command, its pane read back
// as text, keys sent to it.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace zq::test {

inline std::string run_shell(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

class Tmux {
 public:
  // The command runs in the pane (env in front of it, such as "TERM=x ");
  // after it ends the pane shows "EXITED <code>", the terminal's settings
  // and "END OF STTY", and stays for a minute.
  explicit Tmux(const std::string& command, int cols = 80, int rows = 25, const std::string& env = "") {
    static int serial = 0;
    socket_ = "zq-e2e-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
    run_shell(tmux() + " -f /dev/null new-session -d -x " + std::to_string(cols) + " -y " + std::to_string(rows) +
              " \"" + env + command + "; echo EXITED \\$?; stty -a; echo END OF STTY; sleep 60\"");
  }
  ~Tmux() { run_shell(tmux() + " kill-server 2>/dev/null"); }
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  std::string capture() { return run_shell(tmux() + " capture-pane -p"); }
  // Where the terminal's cursor stands: "column,row", from 0.
  std::string cursor() {
    std::string at = run_shell(tmux() + " display -p '#{cursor_x},#{cursor_y}'");
    while (!at.empty() && (at.back() == '\n' || at.back() == '\r')) at.pop_back();
    return at;
  }
  // The pane with the lines that the terminal wrapped joined again (what a
  // program printed after its screen ended, whatever its length).
  std::string capture_joined() { return run_shell(tmux() + " capture-pane -p -J"); }
  void keys(const std::string& keys) { run_shell(tmux() + " send-keys " + keys); }
  // How long a wait lasts before it gives up with what the pane shows: long
  // enough for a machine that runs many other tests at once.
  static constexpr std::chrono::seconds kWaitLimit{30};
  // The pane once it shows every one of the texts (or what it shows when
  // the wait gives up). A screen reaches the terminal in more than one
  // write, so a text that appears tells nothing of the rest: wait for all
  // that is checked.
  std::string wait_for_all(const std::vector<std::string>& texts) {
    return wait_until([&](const std::string& screen) {
      return std::all_of(texts.begin(), texts.end(), [&](const std::string& t) { return screen.find(t) != std::string::npos; });
    });
  }
  std::string wait_for(const std::string& text) { return wait_for_all({text}); }
  // Sends a signal to the program the pane's shell runs, by its process id.
  void signal_program(const char* sig) {
    std::string shell = run_shell(tmux() + " display -p '#{pane_pid}'");
    std::string child = run_shell("ps -o pid= --ppid " + shell);
    run_shell(std::string("kill -") + sig + " " + child);
  }
  // The pane once the text is gone (or when the wait gives up).
  std::string wait_gone(const std::string& text) {
    return wait_until([&](const std::string& screen) { return screen.find(text) == std::string::npos; });
  }

 private:
  // The pane once it satisfies done, or what it shows when the wait gives up.
  template <class Done>
  std::string wait_until(Done done) {
    std::string screen;
    for (auto end = std::chrono::steady_clock::now() + kWaitLimit; std::chrono::steady_clock::now() < end;) {
      screen = capture();
      if (done(screen)) return screen;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return screen;
  }
  std::string tmux() const { return "tmux -L " + socket_; }
  std::string socket_;
};

}  // namespace zq::test
