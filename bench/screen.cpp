// Full-screen redraws through the terminal backend onto a pseudo-terminal,
// against writing the same 4,000 characters to it raw; and the bytes the
// backend sends when all, one or none of the cells changed.
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "shell/screen/terminal.h"
#include "shell/screen/video.h"

using namespace zq;
using Clock = std::chrono::steady_clock;

namespace {

std::atomic<long> g_bytes{0};
std::atomic<bool> g_stop{false};

void drain(int fd) {
  char buf[65536];
  while (!g_stop) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    g_bytes += n;
  }
}

// Waits until the reader has taken everything written so far.
void settle() {
  long last = -1;
  while (last != g_bytes) {
    last = g_bytes;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void fill(VideoState& v, int frame) {
  for (size_t i = 0; i < v.cells.size(); i += 2) {
    v.cells[i] = static_cast<uint8_t>('A' + (i / 2 + frame) % 26);
    v.cells[i + 1] = static_cast<uint8_t>(frame % 2 ? 0x1E : 0x70);
  }
}

double seconds_since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

}  // namespace

int main() {
  int master = -1, slave = -1;
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) return 1;
  std::thread reader(drain, master);
  TerminalOptions o;
  o.in_fd = o.out_fd = slave;
  o.term = "xterm-256color";
  o.mouse = false;
  std::string error, note;
  auto backend = make_terminal_backend(o, error, note);
  if (!backend) {
    std::fprintf(stderr, "no terminal backend: %s\n", error.c_str());
    g_stop = true;
    close(slave);
    close(master);
    reader.join();
    return 1;
  }
  VideoState v;
  v.cells.assign(static_cast<size_t>(v.rows * v.cols) * 2, 0);
  const int frames = 400;

  settle();
  auto t0 = Clock::now();
  for (int f = 0; f < frames; ++f) {
    fill(v, f);
    backend->draw(v);
  }
  settle();
  double drawn = seconds_since(t0);

  std::string raw(4000, 'x');
  t0 = Clock::now();
  for (int f = 0; f < frames; ++f) {
    raw[static_cast<size_t>(f) % raw.size()] = static_cast<char>('a' + f % 26);
    size_t done = 0;
    while (done < raw.size()) {
      ssize_t n = write(slave, raw.data() + done, raw.size() - done);
      if (n > 0) done += static_cast<size_t>(n);
    }
  }
  settle();
  double written = seconds_since(t0);

  long before = g_bytes;
  fill(v, 1);
  backend->draw(v);
  fill(v, 2);
  backend->draw(v);
  settle();
  long all = g_bytes - before;
  before = g_bytes;
  v.cells[2 * (12 * 80 + 40)] = '#';
  backend->draw(v);
  settle();
  long one = g_bytes - before;
  before = g_bytes;
  backend->draw(v);
  settle();
  long none = g_bytes - before;

  std::printf("full-screen redraws: %.0f per second\n", frames / drawn);
  std::printf("raw 4000-character writes: %.0f per second\n", frames / written);
  std::printf("ratio (redraws / raw writes): %.2f\n", written / drawn);
  std::printf("bytes sent: two full changes %ld, one cell %ld, no change %ld\n", all, one, none);
  backend.reset();
  g_stop = true;
  close(slave);
  close(master);
  reader.join();
  return 0;
}
