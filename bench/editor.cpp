// The text editor on the headless screen, driven by its keys as a user
// would type them.
// (a) A generated specification of 45,000 lines (every line under 122
//     bytes) opened, 1,000 lines spread through it changed (moving down
//     two pages and a line, the end of the line, a character typed), a
//     block of 1,000 lines cut and pasted elsewhere, saved and left; against
//     a program that reads the file into a vector of lines, makes the same
//     changes and writes it beside, synced and renamed. Both sync the file
//     once.
// (b) A line of 60 characters typed, each key drawn, and left (stored), in
//     the middle of a 45,000-line file; against the same in a 500-line
//     file. The timing starts as the first character is typed, once the
//     disk has settled (a sync), as it has when a person starts to type some
//     seconds after opening a file: otherwise the stored line's writes wait
//     for the opening's write of the whole work file to reach the disk.
// Each side's median of the rounds; both print the ratio.
//   bench_editor [rounds]
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/demo_installation.h"
#include "runtime/core/rtconfig.h"
#include "shell/editor/editor.h"
#include "shell/input/eventloop.h"
#include "shell/input/keys.h"
#include "shell/input/session.h"
#include "shell/screen/backend.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int kLines = 45000, kChanges = 1000, kBlock = 1000, kEvery = 45, kTyped = 60;

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::deque<int> g_keys;

int scripted(int) {
  if (g_keys.empty()) return -1;
  int k = g_keys.front();
  g_keys.pop_front();
  return k;
}

// A questionnaire of n lines: a question line and its codes, in turns.
std::vector<std::string> spec_lines(int n) {
  std::vector<std::string> lines;
  for (int k = 0; k < n; ++k) {
    std::string number = std::to_string(k % 20 + 1);
    std::string l = k % 21 == 0 ? "Q" : "C";
    l += std::string(3 - std::min<size_t>(3, number.size()), ' ') + number;
    l.resize(21, ' ');
    l += "Line " + std::to_string(k) + " of the generated specification";
    lines.push_back(l);
  }
  return lines;
}

void write_lines(const std::string& path, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  FILE* f = std::fopen(path.c_str(), "w");
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

void add(int key, int times = 1) {
  for (int i = 0; i < times; ++i) g_keys.push_back(key);
}

// (a), ours: the keys of the changes, the block and the save.
double ours_changes(const std::string& dir) {
  g_keys.clear();
  for (int c = 0; c < kChanges; ++c) {
    add(zq::kKeyPgDn, 2);
    add(zq::kKeyDown);
    add(zq::kKeyLineEnd);
    add('x');
    add(zq::kKeyDown);
  }
  add(zq::kKeyFirst);
  add(zq::kKeyPgDn, 100);
  add(zq::kKeyDialAction);
  add(zq::kKeyDown, kBlock - 1);
  add(zq::kKeyCut);
  add(zq::kKeyPgDn, 400);
  add(zq::kKeyPaste);
  add(zq::kKeySave);
  add(zq::kKeyAccept);
  add(zq::kKeyEnter);
  auto t0 = Clock::now();
  zq::text_editor(zq::kFileQuestionnaire, dir + "BIG", 0);
  double t = seconds_since(t0);
  if (!g_keys.empty()) std::exit(1);
  return t;
}

// (a), the baseline: the same changes on a vector of lines.
double baseline_changes(const std::string& path) {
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
  for (int c = 0; c < kChanges; ++c) lines[static_cast<size_t>((c + 1) * kEvery - 1) % lines.size()] += "x";
  size_t from = 2200;
  std::vector<std::string> block(lines.begin() + static_cast<long>(from), lines.begin() + static_cast<long>(from + kBlock));
  lines.erase(lines.begin() + static_cast<long>(from), lines.begin() + static_cast<long>(from + kBlock));
  lines.insert(lines.begin() + 11000, block.begin(), block.end());
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  std::string beside = path + ".new";
  int fd = ::open(beside.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0664);
  bool ok = fd >= 0 && ::write(fd, out.data(), out.size()) == static_cast<ssize_t>(out.size()) && ::fsync(fd) == 0;
  if (fd >= 0) ::close(fd);
  if (!ok || ::rename(beside.c_str(), path.c_str()) != 0) std::exit(1);
  return seconds_since(t0);
}

// (b): a line typed in the middle of a file, each key drawn; the time of
// the keys alone (from the first to the last), the opening left out.
struct Typing {
  Clock::time_point first;
  double seconds = 0;
};
Typing g_typing;

int timed_key(int show) {
  if (g_keys.size() == static_cast<size_t>(kTyped + 3)) {
    // A person starts typing some seconds after opening the file: by then
    // its work file, written whole at the opening, has gone to the disk.
    ::sync();
    g_typing.first = Clock::now();
  }
  if (g_keys.size() == 2) g_typing.seconds = seconds_since(g_typing.first);
  return scripted(show);
}

double ours_typing(const std::string& dir, const std::string& name, int lines) {
  g_keys.clear();
  add(zq::kKeyPgDn, lines / 2 / 22);
  add(zq::kKeyDown);
  add(zq::kKeyMark);
  for (int k = 0; k < kTyped; ++k) add(k == 0 ? '*' : 'a' + k % 26);
  add(zq::kKeyDown);
  add(zq::kKeyAccept);
  add(zq::kKeyEnter);
  zq::event_loop_state().keymap_get_key = timed_key;
  zq::text_editor(zq::kFileQuestionnaire, dir + name, 0);
  zq::event_loop_state().keymap_get_key = scripted;
  return g_typing.seconds;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  std::string dir = zq::bench::demo_installation("editor");
  zq::rt_config().station = 1;
  zq::HeadlessBackend backend;
  if (!zq::screen_start(&backend)) return 1;
  zq::event_loop_state().keymap_get_key = scripted;
  std::vector<std::string> big = spec_lines(kLines);
  write_lines(dir + "SMALL.SPC", spec_lines(500));
  write_lines(dir + "BIG.SPC", spec_lines(kLines));
  std::vector<double> ours_a, base_a, big_b, small_b;
  for (int r = 0; r < rounds; ++r) {
    write_lines(dir + "BIG.SPC", big);
    ours_a.push_back(ours_changes(dir));
    write_lines(dir + "BASE.SPC", big);
    base_a.push_back(baseline_changes(dir + "BASE.SPC"));
    write_lines(dir + "BIG.SPC", big);
    big_b.push_back(ours_typing(dir, "BIG", kLines));
    small_b.push_back(ours_typing(dir, "SMALL", 500));
  }
  double oa = median(ours_a), ba = median(base_a), ob = median(big_b), sb = median(small_b);
  std::printf("(a) 45,000 lines opened, 1,000 changed, a block of 1,000 moved, saved: %.1f ms; a vector of lines: %.1f ms\n",
              oa * 1e3, ba * 1e3);
  std::printf("ratio: %.2f (ours / baseline)\n", oa / ba);
  std::printf("(b) a line of %d characters typed and stored: %.1f us a key in 45,000 lines, %.1f us a key in 500 lines\n",
              kTyped, ob / kTyped * 1e6, sb / kTyped * 1e6);
  std::printf("ratio: %.2f (ours / baseline)\n", ob / sb);
  zq::screen_end();
  fs::remove_all(dir);
  return 0;
}
