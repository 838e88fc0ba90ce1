// The price of coordination, each side run interleaved with its baseline in
// one run:
//   pair        lock + unlock through the record-lock layer against a bare
//               open-file-description lock + unlock on the same lock file
//   loaded      the same layer pair while 50 stations hold 10,000 locks,
//               against the bare pair (the layer's pair with nothing held
//               is shown beside them)
//   commit      a transaction of 10 record writes to 2 files, committed,
//               against the same 10 pwrite calls followed by one fsync
//   fair8       8 and 32 stations locking one record back to back for the
//   fair32      given seconds (default 10): Jain's fairness index of their
//               counts and the longest single wait, against stations that
//               take the bare lock with a blocking fcntl
// With no argument every benchmark runs; each ends with its ratio line.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/core/rtconfig.h"
#include "runtime/net/locks.h"
#include "runtime/net/netfile.h"
#include "runtime/net/netshell.h"
#include "runtime/net/netshell_internal.h"
#include "runtime/net/semaphores.h"

namespace {

using Clock = std::chrono::steady_clock;
double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

std::string g_dir;

void start_station(int number) {
  zq::net_reset();
  zq::semaphores_reset();
  zq::locks_reset();
  zq::rt_config().config_dir = g_dir + "/";
  zq::rt_config().network = true;
  zq::rt_config().station = number;
  zq::net_start();
}

void print_ratio(double ours, double baseline) { std::printf("ratio: %.2f (ours / baseline)\n", ours / baseline); }

// The median of the per-round times, each side.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Nanoseconds per layer lock + unlock of the record.
double layer_pairs(const char* name, int n) {
  auto t = Clock::now();
  for (int i = 0; i < n; ++i) {
    zq::lock_name_at("", name);
    zq::unlock_name_at("", name);
  }
  return seconds_since(t) * 1e9 / n;
}

// Nanoseconds per bare lock + unlock, beside the record's byte in its file.
double bare_pairs(const char* name, int n) {
  uint64_t key = zq::net_hash64(zq::lock_name_build(name, 0, nullptr));
  int fd = zq::net_lock_fd(key);
  uint64_t at = zq::lock_offset_of(key) + 1;
  auto t = Clock::now();
  for (int i = 0; i < n; ++i) {
    (void)zq::ofd_lock(fd, F_WRLCK, at, 1);
    (void)zq::ofd_lock(fd, F_UNLCK, at, 1);
  }
  return seconds_since(t) * 1e9 / n;
}

void bench_pair() {
  constexpr int kRounds = 40, kPairs = 5000;
  std::vector<double> ours, bare;
  layer_pairs("CASE 17", kPairs);  // the first lock opens the station's semaphores
  for (int r = 0; r < kRounds; ++r) {
    ours.push_back(layer_pairs("CASE 17", kPairs));
    bare.push_back(bare_pairs("CASE 17", kPairs));
  }
  std::printf("pair: layer lock+unlock %.0f ns, bare fcntl pair %.0f ns\n", median(ours), median(bare));
  print_ratio(median(ours), median(bare));
}

// Stations that take (on '+') or let go (on '-') their share of the locks
// and answer when done.
struct Holders {
  std::vector<pid_t> pids;
  std::vector<int> to, from;
  void command(char c) {
    for (int fd : to) (void)!write(fd, &c, 1);
    for (int fd : from) (void)!read(fd, &c, 1);
  }
};

Holders start_holders(int stations, int each) {
  Holders h;
  for (int s = 0; s < stations; ++s) {
    int down[2], up[2];
    if (pipe(down) != 0 || pipe(up) != 0) std::exit(1);
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
      start_station(2 + s);
      for (char c; read(down[0], &c, 1) == 1 && c != 'q';) {
        for (int k = 0; k < each; ++k) {
          // Records of the layer itself: more than a module's table of
          // held locks would take.
          std::string name = "HELD " + std::to_string(s) + " " + std::to_string(k);
          (void)(c == '+' ? zq::log_logical_record(name, zq::kLogExclusive, 0) : zq::clear_logical_record(name));
        }
        (void)!write(up[1], &c, 1);
      }
      _exit(0);
    }
    close(down[0]);
    close(up[1]);
    h.pids.push_back(pid);
    h.to.push_back(down[1]);
    h.from.push_back(up[0]);
  }
  return h;
}

void bench_loaded() {
  constexpr int kStations = 50, kEach = 200, kRounds = 6, kPairs = 20000;
  Holders h = start_holders(kStations, kEach);
  std::vector<double> loaded, idle, bare;
  for (int r = 0; r < kRounds; ++r) {
    idle.push_back(layer_pairs("CASE 17", kPairs));
    bare.push_back(bare_pairs("CASE 17", kPairs));
    h.command('+');
    loaded.push_back(layer_pairs("CASE 17", kPairs));
    h.command('-');
  }
  for (int fd : h.to) (void)!write(fd, "q", 1);
  for (pid_t p : h.pids) waitpid(p, nullptr, 0);
  std::printf("loaded: layer pair with %d locks held by %d stations %.0f ns, bare fcntl pair %.0f ns (layer pair "
              "with none held %.0f ns)\n",
              kStations * kEach, kStations, median(loaded), median(bare), median(idle));
  print_ratio(median(loaded), median(bare));
}

// Seconds per commit of 10 record writes, 5 to each of two files, as the
// file layer makes them (it knows each open file's identity).
double commits(int fa, int fb, const std::string& a, const std::string& b, int n) {
  char record[128] = {};
  zq::NetFileId ia = zq::net_file_id(fa), ib = zq::net_file_id(fb);
  auto t = Clock::now();
  for (int i = 0; i < n; ++i) {
    zq::Transaction tx;
    for (int r = 0; r < 10; ++r) {
      record[0] = static_cast<char>(i + r);
      (void)zq::tts_hold_write(r % 2 ? fb : fa, r % 2 ? ib : ia, r % 2 ? b : a, record, sizeof record,
                               static_cast<uint64_t>(r / 2) * 1024);
    }
  }
  return seconds_since(t) / n;
}

double plain_writes(int fa, int fb, int n) {
  char record[128] = {};
  auto t = Clock::now();
  for (int i = 0; i < n; ++i) {
    for (int r = 0; r < 10; ++r) {
      record[0] = static_cast<char>(i + r);
      (void)zq::net_pwrite(r % 2 ? fb : fa, record, sizeof record, static_cast<uint64_t>(r / 2) * 1024);
    }
    fsync(fa);
  }
  return seconds_since(t) / n;
}

void bench_commit() {
  std::string a = g_dir + "/DATA1.QDT", b = g_dir + "/DATA2.QDT";
  int fa = open(a.c_str(), O_RDWR | O_CREAT, 0660), fb = open(b.c_str(), O_RDWR | O_CREAT, 0660);
  constexpr int kRounds = 20, kEach = 32;
  plain_writes(fa, fb, kEach);  // both files at their full length first
  std::vector<double> ours, plain;
  for (int r = 0; r < kRounds; ++r) {
    ours.push_back(commits(fa, fb, a, b, kEach));
    plain.push_back(plain_writes(fa, fb, kEach));
  }
  std::printf("commit: 10 record writes to 2 files, transaction %.3f ms, pwrites and one fsync %.3f ms\n",
              median(ours) * 1e3, median(plain) * 1e3);
  print_ratio(median(ours), median(plain));
  close(fa);
  close(fb);
}

// Counts and longest waits that the stations of a fairness run share.
struct Shared {
  std::atomic<long> count[64];
  std::atomic<long> longest_ns[64];
  std::atomic<int> go;
};

// n stations locking one record back to back for the seconds; the layer's
// lock or a bare blocking fcntl. Jain's index of the counts and the longest wait.
std::pair<double, double> fairness_run(int n, double seconds, bool layer) {
  auto* sh = static_cast<Shared*>(mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  new (sh) Shared{};
  std::vector<pid_t> pids;
  for (int s = 0; s < n; ++s) {
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
      start_station(2 + s);
      uint64_t key = zq::net_hash64("ONE 0");
      int fd = zq::net_lock_fd(key);
      struct flock fl {};
      fl.l_whence = SEEK_SET;
      fl.l_start = static_cast<off_t>(zq::lock_offset_of(key) + 2);
      fl.l_len = 1;
      while (!sh->go.load()) usleep(100);
      auto end = Clock::now() + std::chrono::duration<double>(seconds);
      while (Clock::now() < end) {
        auto t = Clock::now();
        if (layer) {
          zq::lock_name_at("", "ONE");
        } else {
          fl.l_type = F_WRLCK;
          fcntl(fd, F_OFD_SETLKW, &fl);
        }
        long waited = static_cast<long>(seconds_since(t) * 1e9);
        if (waited > sh->longest_ns[s].load()) sh->longest_ns[s] = waited;
        ++sh->count[s];
        if (layer) {
          zq::unlock_name_at("", "ONE");
        } else {
          fl.l_type = F_UNLCK;
          fcntl(fd, F_OFD_SETLK, &fl);
        }
      }
      _exit(0);
    }
    pids.push_back(pid);
  }
  usleep(200000);  // every station started
  sh->go = 1;
  for (pid_t p : pids) waitpid(p, nullptr, 0);
  double sum = 0, squares = 0, longest = 0;
  for (int s = 0; s < n; ++s) {
    double c = static_cast<double>(sh->count[s].load());
    sum += c;
    squares += c * c;
    longest = std::max(longest, sh->longest_ns[s].load() / 1e9);
  }
  munmap(sh, sizeof(Shared));
  return {squares > 0 ? sum * sum / (n * squares) : 0, longest};
}

void bench_fair(int n, double seconds) {
  auto ours = fairness_run(n, seconds, true);
  auto bare = fairness_run(n, seconds, false);
  std::printf("fair%d: %d stations on one record for %.0f s: Jain's index %.3f (goal at least 0.9), longest wait %.3f s;"
              " bare blocking fcntl: index %.3f, longest wait %.3f s\n",
              n, n, seconds, ours.first, ours.second, bare.first, bare.second);
  print_ratio(ours.first, bare.first);
}

}  // namespace

int main(int argc, char** argv) {
  char tmpl[] = "/tmp/zqbench.XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  g_dir = tmpl;
  std::string which = argc > 1 ? argv[1] : "all";
  double seconds = argc > 2 ? std::atof(argv[2]) : 10;
  start_station(1);
  if (which == "all" || which == "pair") bench_pair();
  if (which == "all" || which == "loaded") bench_loaded();
  if (which == "all" || which == "commit") bench_commit();
  if (which == "all" || which == "fair8") bench_fair(8, seconds);
  if (which == "all" || which == "fair32") bench_fair(32, seconds);
  zq::net_reset();
  std::filesystem::remove_all(g_dir);
  return 0;
}
