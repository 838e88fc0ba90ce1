// The case data file against the same bytes written and read with plain
// pwrite/pread, and against SQLite (one row per case, one transaction per
// case, WAL mode), on the same disk in one run: each writes N cases of
// about 300 bytes in case order and reads them back in a random order. The
// three run interleaved for every N, from 10,000 cases up (10,000, 100,000
// and, when asked for, 1,000,000), so that the growth of each shows.
//   bench_casedata [largest N] [directory] [network]
// With "network" the case data file runs as a station on the file server
// does: record locks and a transaction for every case written.
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "casedata/qdt/qdt.h"
#include "runtime/core/rtconfig.h"
#include "runtime/files/channels.h"
#include "runtime/net/netshell.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kCaseBytes = 290;  // ten answers of 28 characters and their marks

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

struct Pass {
  double write = 0, read = 0;
  double total() const { return write + read; }
};

unsigned long g_sink = 0;

// Case c's answers.
std::vector<std::string> answers_of(int c) {
  std::vector<std::string> a{""};
  for (int i = 0; i < 10; ++i) a.push_back(std::string(28, static_cast<char>('a' + (c + i) % 26)) + "^");
  return a;
}
std::string bytes_of(int c) {
  std::string s;
  for (size_t i = 1; i < 11; ++i) s += answers_of(c)[i];
  return s;
}

Pass through_qdt(const std::string& path, const std::vector<int>& order) {
  Pass p;
  zq::QdtHandle h;
  zq::qdt_state().quiet = true;
  if (zq::qdt_open_file(h, path, 0) != 1) std::exit(1);
  zq::qdt_build_index(h, static_cast<int32_t>(order.size()));
  zq::qdt_state().engine.result = -1;
  auto t0 = Clock::now();
  for (size_t c = 1; c <= order.size(); ++c) {
    h.current_case = static_cast<int32_t>(c);
    if (zq::qdt_write_case(h, 0, 10, answers_of(static_cast<int>(c))) != 0) std::exit(2);
  }
  p.write = seconds_since(t0);
  std::vector<std::string> got;
  t0 = Clock::now();
  for (int c : order) {
    h.current_case = c;
    if (zq::qdt_read_case(h, 0, 10, got) < 0) std::exit(3);
    g_sink += static_cast<unsigned char>(got[3][5]);
  }
  p.read = seconds_since(t0);
  zq::qdt_close(h);
  return p;
}

Pass through_pread(const std::string& path, const std::vector<int>& order) {
  Pass p;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0664);
  if (fd < 0) std::exit(4);
  auto at = [](long c) { return static_cast<off_t>(c - 1) * static_cast<off_t>(kCaseBytes); };
  auto t0 = Clock::now();
  for (size_t c = 1; c <= order.size(); ++c) {
    std::string b = bytes_of(static_cast<int>(c));
    if (::pwrite(fd, b.data(), b.size(), at(static_cast<long>(c))) != static_cast<ssize_t>(b.size())) std::exit(5);
  }
  p.write = seconds_since(t0);
  char buf[kCaseBytes];
  t0 = Clock::now();
  for (int c : order) {
    if (::pread(fd, buf, kCaseBytes, at(c)) != static_cast<ssize_t>(kCaseBytes)) std::exit(6);
    g_sink += static_cast<unsigned char>(buf[7]);
  }
  p.read = seconds_since(t0);
  ::close(fd);
  return p;
}

void check(int rc, sqlite3* db) {
  if (rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW) return;
  std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
  std::exit(7);
}

Pass through_sqlite(const std::string& path, const std::vector<int>& order, bool durable) {
  Pass p;
  std::filesystem::remove(path);
  sqlite3* db = nullptr;
  check(sqlite3_open(path.c_str(), &db), db);
  check(sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr), db);
  check(sqlite3_exec(db, durable ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr), db);
  check(sqlite3_exec(db, "CREATE TABLE cases(id INTEGER PRIMARY KEY, data BLOB)", nullptr, nullptr, nullptr), db);
  sqlite3_stmt *put = nullptr, *get = nullptr;
  check(sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO cases VALUES(?, ?)", -1, &put, nullptr), db);
  check(sqlite3_prepare_v2(db, "SELECT data FROM cases WHERE id = ?", -1, &get, nullptr), db);
  auto t0 = Clock::now();
  for (size_t c = 1; c <= order.size(); ++c) {
    std::string b = bytes_of(static_cast<int>(c));
    check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    sqlite3_bind_int64(put, 1, static_cast<sqlite3_int64>(c));
    sqlite3_bind_blob(put, 2, b.data(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
    check(sqlite3_step(put), db);
    sqlite3_reset(put);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
  }
  p.write = seconds_since(t0);
  t0 = Clock::now();
  for (int c : order) {
    sqlite3_bind_int64(get, 1, c);
    check(sqlite3_step(get), db);
    g_sink += static_cast<unsigned char>(static_cast<const char*>(sqlite3_column_blob(get, 0))[7]);
    sqlite3_reset(get);
  }
  p.read = seconds_since(t0);
  sqlite3_finalize(put);
  sqlite3_finalize(get);
  sqlite3_close(db);
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  int largest = argc > 1 ? std::atoi(argv[1]) : 100000;
  std::string dir = argc > 2 ? argv[2] : std::filesystem::temp_directory_path().string();
  bool network = argc > 3 && std::string(argv[3]) == "network";
  dir += "/zq-bench-casedata-" + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  zq::rt_config().config_dir = dir + "/";
  zq::rt_config().network = network;
  zq::rt_config().station = 1;
  std::printf("%s; SQLite in WAL mode, synchronous %s\n",
              network ? "station on the file server: locks and a transaction per case" : "local file",
              network ? "FULL" : "NORMAL");
  std::printf("%9s  %-8s %9s %9s %9s\n", "cases", "", "write s", "read s", "us/case");
  double ratio_pread = 0, ratio_sqlite = 0;
  for (int n = 10000; n <= largest; n *= 10) {
    std::vector<int> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 1);
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    Pass best[3];
    for (int round = 0; round < 2; ++round) {  // interleaved, best of two
      Pass q = through_qdt(dir + "/B.QDT", order);
      Pass r = through_pread(dir + "/B.RAW", order);
      Pass s = through_sqlite(dir + "/B.DB", order, network);
      Pass got[3] = {q, r, s};
      for (int k = 0; k < 3; ++k)
        if (round == 0 || got[k].total() < best[k].total()) best[k] = got[k];
      for (const char* f : {"/B.QDT", "/B.RAW", "/B.DB", "/B.DB-wal", "/B.DB-shm"}) std::filesystem::remove(dir + f);
    }
    const char* names[3] = {"ours", "pread", "sqlite"};
    for (int k = 0; k < 3; ++k)
      std::printf("%9d  %-8s %9.3f %9.3f %9.2f\n", n, names[k], best[k].write, best[k].read, best[k].total() * 1e6 / n);
    if (n == 100000 || n == largest) {
      ratio_pread = best[0].total() / best[1].total();
      ratio_sqlite = best[0].total() / best[2].total();
    }
  }
  std::filesystem::remove_all(dir);
  std::printf("(checksum %lu)\n", g_sink);
  std::printf("ratio: %.2f (ours / pwrite-pread)\n", ratio_pread);
  std::printf("ratio: %.2f (ours / sqlite)\n", ratio_sqlite);
  return 0;
}
