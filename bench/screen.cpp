// Full-screen redraws through the terminal backend onto a pseudo-terminal,
// against one write(2) a frame of the very bytes the backend sent for it, in
// rounds that alternate the two (the median round of each is kept); and the
// bytes the backend sends when all, one or none of the cells changed. A
// reader thread empties the terminal; a round ends when it has read
// everything the round wrote. The whole program is pinned to one processor
// (the one it starts on, or the one named), so that the writer and the
// reader take turns on it whichever side runs; the measurement is made five
// times and the median ratio printed.
//   bench_screen [processor]
#include <pty.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "shell/screen/termframe.h"
#include "shell/screen/terminal.h"
#include "shell/screen/video.h"

using namespace zq;
using Clock = std::chrono::steady_clock;

namespace {

std::atomic<long> g_bytes{0};
std::atomic<bool> g_stop{false};
std::atomic<bool> g_capture{false};
std::mutex g_captured_lock;
std::string g_captured;

void drain(int fd) {
  char buf[65536];
  while (!g_stop) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    if (g_capture) {
      std::lock_guard<std::mutex> hold(g_captured_lock);
      g_captured.append(buf, static_cast<size_t>(n));
    }
    g_bytes += n;
  }
}

// Until the reader has taken `total` bytes in all (no sleeping: the time
// counts).
void reach(long total) {
  while (g_bytes < total) std::this_thread::yield();
}

// Every cell changes from one frame to the next; frame f and f + 26 are the
// same image, so a round of a multiple of 26 frames starts where the last
// ended. The images are made before the rounds.
void fill(VideoState& v, int frame) {
  v.cells.assign(static_cast<size_t>(v.rows * v.cols) * 2, 0);
  for (size_t i = 0; i < v.cells.size(); i += 2) {
    v.cells[i] = static_cast<uint8_t>('A' + (i / 2 + frame) % 26);
    v.cells[i + 1] = static_cast<uint8_t>(frame % 2 ? 0x1E : 0x70);
  }
}

std::vector<VideoState> g_images;

constexpr int kFrames = 260;
constexpr int kRounds = 9;

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// A round of the backend's redraws; each frame's bytes go to frames when asked.
double backend_round(ScreenBackend& backend, std::vector<std::string>* frames) {
  unsigned long& sent = terminal_state().bytes_sent;
  long start = g_bytes;
  unsigned long first = sent;
  std::vector<unsigned long> ends;
  auto t0 = Clock::now();
  for (int f = 0; f < kFrames; ++f) {
    backend.draw(g_images[static_cast<size_t>(f % 26)]);
    ends.push_back(sent);
  }
  reach(start + static_cast<long>(sent - first));
  double t = seconds_since(t0);
  if (frames) {
    std::lock_guard<std::mutex> hold(g_captured_lock);
    unsigned long at = 0;
    for (unsigned long end : ends) {
      frames->push_back(g_captured.substr(at, end - first - at));
      at = end - first;
    }
  }
  return t;
}

// A round of the same frames, each written in one call.
double raw_round(int fd, const std::vector<std::string>& frames) {
  long start = g_bytes, total = 0;
  auto t0 = Clock::now();
  for (const std::string& frame : frames) {
    size_t done = 0;
    while (done < frame.size()) {
      ssize_t n = write(fd, frame.data() + done, frame.size() - done);
      if (n > 0) done += static_cast<size_t>(n);
    }
    total += static_cast<long>(frame.size());
  }
  reach(start + total);
  return seconds_since(t0);
}

// The encoding alone, into memory: microseconds a frame (rows of one
// attribute by spans, or every row cell by cell).
double encode_only(bool by_cells) {
  TermCaps caps = ansi_caps(true);
  FrameState st;
  std::string out;
  auto t0 = Clock::now();
  size_t sum = 0;
  for (int f = 0; f < kFrames * 4; ++f) {
    out.clear();
    const VideoState& v = g_images[static_cast<size_t>(f % 26)];
    if (by_cells) encode_frame_by_cells(caps, v, 25, 80, st, out);
    else encode_frame(caps, v, 25, 80, st, out);
    sum += out.size();
  }
  double us = seconds_since(t0) * 1e6 / (kFrames * 4);
  return sum ? us : 0;
}

unsigned long bytes_of_draw(ScreenBackend& backend, const VideoState& v) {
  unsigned long before = terminal_state().bytes_sent;
  backend.draw(v);
  return terminal_state().bytes_sent - before;
}


// One measurement: the redraws and the raw writes a second, their ratio.
struct Measure {
  double ours = 0, raw = 0;
};

Measure measure(ScreenBackend& backend, int slave, long& frame_bytes) {
  // A first round brings the screen to the rounds' starting image; the
  // second is captured, frame by frame, for the raw writes.
  backend_round(backend, nullptr);
  reach(static_cast<long>(terminal_state().bytes_sent));
  g_capture = true;
  long captured_from = g_bytes;
  std::vector<std::string> frames;
  {
    std::lock_guard<std::mutex> hold(g_captured_lock);
    g_captured.clear();
  }
  backend_round(backend, &frames);
  g_capture = false;
  frame_bytes = g_bytes - captured_from;
  std::vector<double> ours, raw;
  for (int r = 0; r < kRounds; ++r) {
    ours.push_back(backend_round(backend, nullptr));
    raw.push_back(raw_round(slave, frames));
  }
  return {median(ours), median(raw)};
}

// The program on one processor: the one named, else the one it runs on.
int pin(int argc, char** argv) {
  int cpu = argc > 1 ? std::atoi(argv[1]) : sched_getcpu();
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  return sched_setaffinity(0, sizeof set, &set) == 0 ? cpu : -1;
}

}  // namespace

int main(int argc, char** argv) {
  int cpu = pin(argc, argv);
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
  g_images.resize(26);
  for (int f = 0; f < 26; ++f) fill(g_images[static_cast<size_t>(f)], f);

  long frame_bytes = 0;
  std::vector<double> ratios;
  std::vector<Measure> runs;
  for (int run = 0; run < 5; ++run) {
    Measure m = measure(*backend, slave, frame_bytes);
    runs.push_back(m);
    ratios.push_back(m.ours / m.raw);
    std::printf("run %d: %.0f full-screen redraws a second, %.0f raw writes of the same bytes: %.2f\n", run + 1,
                kFrames / m.ours, kFrames / m.raw, m.ours / m.raw);
  }

  VideoState v;
  fill(v, 1);
  unsigned long all = bytes_of_draw(*backend, v);
  v.cells[2 * (12 * 80 + 40)] = '#';
  unsigned long one = bytes_of_draw(*backend, v);
  unsigned long none = bytes_of_draw(*backend, v);

  std::printf("pinned to processor %d\n", cpu);
  std::printf("bytes sent: a frame of every cell changed %ld, one cell %lu, no change %lu (full frame again: %lu)\n",
              frame_bytes / kFrames, one, none, all);
  std::printf("encoding alone: %.1f us a frame (cell by cell: %.1f us)\n", encode_only(false), encode_only(true));
  std::printf("ratio: %.2f (ours / baseline)\n", median(ratios));
  backend.reset();
  g_stop = true;
  close(slave);
  close(master);
  reader.join();
  return 0;
}
