// The price of coordination: lock+unlock pairs through the record-lock layer
// against bare open-file-description lock calls on the same lock file, and a
// transaction of 10 record writes against the same writes with one fsync.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "runtime/core/rtconfig.h"
#include "runtime/net/locks.h"
#include "runtime/net/netfile.h"
#include "runtime/net/netshell.h"
#include "runtime/net/semaphores.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

double layer_pairs(int n) {
  auto t = Clock::now();
  for (int i = 0; i < n; ++i) {
    zq::lock_name_at("", "CASE 17");
    zq::unlock_name_at("", "CASE 17");
  }
  return n / seconds_since(t);
}

double bare_pairs(const std::string& lock_file, int n) {
  int fd = open(lock_file.c_str(), O_RDWR);
  uint64_t at = zq::net_lock_offset("CASE 17 0") + 1;  // beside the layer's byte
  auto t = Clock::now();
  for (int i = 0; i < n; ++i) {
    zq::ofd_lock(fd, F_WRLCK, at, 1);
    zq::ofd_lock(fd, F_UNLCK, at, 1);
  }
  double rate = n / seconds_since(t);
  close(fd);
  return rate;
}

double transactions(int fd, const std::string& file, int n) {
  char record[128] = {};
  auto t = Clock::now();
  for (int i = 0; i < n; ++i) {
    zq::tts_begin(-1);
    for (int r = 0; r < 10; ++r) zq::tts_pwrite(fd, file, record, sizeof record, static_cast<uint64_t>(r) * 1024);
    zq::tts_end(-1);
  }
  return seconds_since(t) / n;
}

double plain_writes(int fd, int n) {
  char record[128] = {};
  auto t = Clock::now();
  for (int i = 0; i < n; ++i) {
    for (int r = 0; r < 10; ++r) zq::net_pwrite(fd, record, sizeof record, static_cast<uint64_t>(r) * 1024);
    fsync(fd);
  }
  return seconds_since(t) / n;
}

}  // namespace

int main() {
  char tmpl[] = "/tmp/zqbench.XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  std::string dir = tmpl;
  zq::rt_config().config_dir = dir + "/";
  zq::rt_config().network = true;
  zq::rt_config().station = 1;
  zq::net_start();

  constexpr int kPairs = 200000;
  double layer = layer_pairs(kPairs);
  double bare = bare_pairs(dir + "/ZQ$LOCK.SYS", kPairs);
  std::printf("lock+unlock pairs per second: layer %.0f, bare fcntl %.0f, bare/layer ratio %.2f\n", layer, bare,
              bare / layer);

  std::string file = dir + "/DATA.QDT";
  int fd = open(file.c_str(), O_RDWR | O_CREAT, 0660);
  constexpr int kTransactions = 200;
  double tx = transactions(fd, file, kTransactions);
  double plain = plain_writes(fd, kTransactions);
  std::printf("10 record writes: transaction %.3f ms, plain with one fsync %.3f ms, transaction/plain ratio %.2f\n",
              tx * 1e3, plain * 1e3, tx / plain);
  close(fd);
  zq::net_reset();
  std::filesystem::remove_all(dir);
  return 0;
}
