// A dial script's send-and-expect exchanges against the simulated modem
// answering at once (tools/zqmodem on a pseudo-terminal), against the same
// bytes written and read on the pseudo-terminal with write, poll and read.
// Ten rounds of 100 exchanges a side, interleaved; the medians are
// compared.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/demo_installation.h"
#include "comms/dialer/dialer.h"
#include "runtime/core/rtconfig.h"
#include "runtime/net/print.h"

namespace {

using Clock = std::chrono::steady_clock;
double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

constexpr int kRounds = 10, kPerRound = 100;

pid_t g_modem = -1;

std::string start_modem(const std::string& dir) {
  std::ofstream(dir + "/scenario") << "dial * connect\n";
  int out[2];
  if (pipe(out) != 0) return {};
  g_modem = fork();
  if (g_modem == 0) {
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    std::string s = dir + "/scenario";
    execl(ZQ_MODEM, ZQ_MODEM, "--scenario", s.c_str(), nullptr);
    _exit(127);
  }
  close(out[1]);
  std::string device;
  char c;
  while (read(out[0], &c, 1) == 1 && c != '\n') device += c;
  close(out[0]);
  return device;
}

// One round of the script: a section of kPerRound expectations.
double ours_round() {
  auto t = Clock::now();
  zq::dial_section("BENCH.DIA", "", 2);
  return seconds_since(t);
}

// The same bytes by hand: write the command, read until the answer's end.
double bare_round(int fd) {
  auto t = Clock::now();
  const std::string want = "AT\r\r\nOK\r\n";
  for (int i = 0; i < kPerRound; ++i) {
    tcflush(fd, TCIFLUSH);
    if (write(fd, "AT\r", 3) != 3) return 0;
    std::string got;
    while (got.size() < want.size()) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 5000) <= 0) return 0;
      char b[64];
      ssize_t n = read(fd, b, sizeof b);
      if (n <= 0) return 0;
      got.append(b, static_cast<size_t>(n));
    }
  }
  return seconds_since(t);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  std::string dir = zq::bench::demo_installation("dial");
  dir.pop_back();
  std::string device = start_modem(dir);
  if (device.empty()) {
    std::fprintf(stderr, "bench_dial: the simulated modem did not start\n");
    return 1;
  }
  std::string script = "[DIAL]\n";
  for (int i = 0; i < kPerRound; ++i) script += "EXPECT(1,0,\"AT\\r\",OK)\n";
  std::ofstream(dir + "/BENCH.DIA") << script;
  zq::print_dest_state().com[1] = device;
  if (!zq::modem_open("1,96")) return 1;
  int bare = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  std::vector<double> ours, base;
  for (int r = 0; r < kRounds; ++r) {
    ours.push_back(ours_round());
    base.push_back(bare_round(bare));
  }
  close(bare);
  zq::modem_close();
  kill(g_modem, SIGTERM);
  waitpid(g_modem, nullptr, 0);
  std::filesystem::remove_all(dir);
  double o = median(ours), b = median(base);
  std::printf("exchanges: %d a side\nours: %.1f us an exchange\nbaseline: %.1f us an exchange\n", kRounds * kPerRound,
              o * 1e6 / kPerRound, b * 1e6 / kPerRound);
  std::printf("ratio: %.2f (ours / baseline)\n", o / b);
  return 0;
}
