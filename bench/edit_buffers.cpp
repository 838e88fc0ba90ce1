// Opening and saving a text through the edit buffers, against a program
// that does the same with a vector of strings. Ours: the text opened for
// editing (its work file built and written), every line walked, one line
// changed, and the buffer closed with saving (the file written beside,
// synced and renamed over, the old one kept as the backup). The baseline:
// the file read whole and split into a vector of lines, one line changed,
// the lines joined, written beside, synced and renamed over. Both sync the
// file once; neither syncs anything else. Rounds alternate the two and the
// median of each is kept; the same at 5,000 and 50,000 lines shows how each
// grows (1.00: linear).
//   bench_edit_buffers [rounds]
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/demo_installation.h"
#include "runtime/core/rtconfig.h"
#include "shell/editor/edbuf.h"
#include "shell/editor/edfile.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// A text of n lines of 20 to 110 characters.
void write_text(const std::string& path, int n) {
  std::string text;
  for (int k = 0; k < n; ++k) {
    std::string l = "Line " + std::to_string(k) + " of the text";
    l.resize(20 + static_cast<size_t>(k * 37 % 90), '.');
    text += l + "\n";
  }
  FILE* f = std::fopen(path.c_str(), "w");
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

double ours(const std::string& path) {
  auto t0 = Clock::now();
  if (!zq::edbuf_load(path, zq::kSlotEditor, zq::kFileText, zq::kOpenCopy)) std::exit(1);
  size_t bytes = 0;
  for (int k = 0;; ++k) {
    bytes += zq::edbuf_text().size();
    if (k == 10 && !zq::edbuf_replace("A changed line")) std::exit(1);
    if (zq::edbuf_line_next() == 0) break;
  }
  if (zq::edbuf_close(true) != 1 || bytes == 0) std::exit(1);
  return seconds_since(t0);
}

bool write_beside(const std::string& path, const std::string& bytes) {
  std::string beside = path + ".new";
  int fd = ::open(beside.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0664);
  if (fd < 0) return false;
  bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  return ok && ::rename(beside.c_str(), path.c_str()) == 0;
}

double baseline(const std::string& path) {
  auto t0 = Clock::now();
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) std::exit(1);
  std::string bytes;
  char buf[65536];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
  std::fclose(f);
  std::vector<std::string> lines;
  for (size_t at = 0; at < bytes.size();) {
    size_t eol = bytes.find('\n', at);
    if (eol == std::string::npos) eol = bytes.size();
    lines.emplace_back(bytes, at, eol - at);
    at = eol + 1;
  }
  lines[10] = "A changed line";
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  if (!write_beside(path, out)) std::exit(1);
  return seconds_since(t0);
}

struct Sides {
  double ours = 0, baseline = 0;
};

Sides measure(const std::string& dir, int lines, int rounds) {
  std::string a = dir + "OURS.TXT", b = dir + "BASE.TXT";
  write_text(a, lines);
  write_text(b, lines);
  std::vector<double> o, r;
  for (int k = 0; k < rounds; ++k) {
    o.push_back(ours(a));
    r.push_back(baseline(b));
  }
  return {median(o), median(r)};
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  std::string dir = zq::bench::demo_installation("edit-buffers");
  zq::rt_config().station = 1;
  Sides small = measure(dir, 5000, rounds), large = measure(dir, 50000, rounds);
  std::printf("5,000 lines: ours %.2f ms, vector of strings %.2f ms\n", small.ours * 1e3, small.baseline * 1e3);
  std::printf("50,000 lines: ours %.2f ms, vector of strings %.2f ms\n", large.ours * 1e3, large.baseline * 1e3);
  std::printf("growth from 5,000 to 50,000 lines, per line: ours %.2f, vector of strings %.2f (1.00: linear)\n",
              large.ours / small.ours / 10, large.baseline / small.baseline / 10);
  std::printf("ratio: %.2f (ours / baseline)\n", large.ours / large.baseline);
  fs::remove_all(dir);
  return 0;
}
