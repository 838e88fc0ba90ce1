// The simulated modem (tools/zqmodem) run for a test: started with a
// scenario, its pseudo-terminal's device read from its first line, stopped
// at the end; its transcript read back without the time stamps.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "tests/support/temp_dir.h"

namespace zq::test {

class SimModem {
 public:
  // scenario: the scenario's lines.
  explicit SimModem(const std::string& scenario) {
    write_file(dir_.path() + "scenario", scenario);
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      close(out[0]);
      close(out[1]);
      std::string program = std::string(ZQ_BUILD_DIR) + "/tools/zqmodem";
      std::string s = dir_.path() + "scenario", t = transcript_path();
      execl(program.c_str(), program.c_str(), "--scenario", s.c_str(), "--transcript", t.c_str(), nullptr);
      _exit(127);
    }
    close(out[1]);
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') device_ += c;
    close(out[0]);
  }
  ~SimModem() { stop(); }
  SimModem(const SimModem&) = delete;
  SimModem& operator=(const SimModem&) = delete;

  const std::string& device() const { return device_; }
  std::string transcript_path() const { return dir_.path() + "transcript"; }
  // Stops the modem (its transcript is then complete).
  void stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  // The transcript without its time stamps, the bytes of one direction in
  // a row joined on one line: "< bytes" sent by the station, "> bytes"
  // answered by the modem.
  std::string transcript() const {
    std::string all = read_file(transcript_path()), out;
    char last = 0;
    for (size_t at = 0; at < all.size();) {
      size_t end = all.find('\n', at);
      std::string line = all.substr(at, end - at);
      at = end == std::string::npos ? all.size() : end + 1;
      size_t blank = line.find(' ');
      if (blank == std::string::npos || blank + 2 >= line.size()) continue;
      char dir = line[blank + 1];
      std::string bytes = line.substr(blank + 3);
      if (dir == last) out += bytes;
      else out += std::string(out.empty() ? "" : "\n") + dir + " " + bytes;
      last = dir;
    }
    return out.empty() ? out : out + "\n";
  }
  // What the station sent once it ends with the text, or holds it (or what
  // it sent after 15 seconds): the station writes to the modem as its
  // screen goes on.
  std::string sent_ending(const std::string& text) const {
    return sent_once([&](const std::string& s) {
      return s.size() >= text.size() && s.compare(s.size() - text.size(), text.size(), text) == 0;
    });
  }
  std::string sent_holding(const std::string& text) const {
    return sent_once([&](const std::string& s) { return s.find(text) != std::string::npos; });
  }
  // What the station sent, all of it in a row.
  std::string sent() const {
    std::string out;
    std::string t = transcript();
    for (size_t at = 0; at < t.size();) {
      size_t end = t.find('\n', at);
      if (t.compare(at, 2, "< ") == 0) out += t.substr(at + 2, end - at - 2);
      at = end == std::string::npos ? t.size() : end + 1;
    }
    return out;
  }

 private:
  template <class Done>
  std::string sent_once(Done done) const {
    std::string s = sent();
    for (int i = 0; i < 300 && !done(s); ++i) {
      usleep(50 * 1000);
      s = sent();
    }
    return s;
  }

  TempDir dir_;
  pid_t pid_ = -1;
  std::string device_;
};

}  // namespace zq::test
