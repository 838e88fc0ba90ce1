// The case data file against the same bytes written and read with plain
// pwrite/pread, and against SQLite (one row per case, one transaction per
// case, WAL mode), on the same disk in one run: each writes N cases of
// about 300 bytes in case order and reads them back in a random order, for
// N from 10,000 cases up (10,000, 100,000 and, when asked for, 1,000,000),
// so that the growth of each shows. The three take turns a few hundred
// cases at a time, so that a disk or a processor that other programs keep
// busy weighs on each alike; the answers are made before the timing starts.
//   bench_casedata [largest N] [directory] [network]
// Locally nothing syncs a case: ours and pwrite write into the page cache,
// SQLite (synchronous NORMAL) syncs its log at its checkpoints only; the
// baseline is pwrite/pread. With "network" the case data file runs as a
// station on the file server does, a lock and a transaction a case, each
// commit synced (its log record, one fdatasync); SQLite then syncs every
// commit too (synchronous FULL) and is the baseline; pwrite/pread, which
// syncs nothing, is shown beside them.
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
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
constexpr size_t kTurn = 250;       // cases a side writes or reads in its turn

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

unsigned long g_sink = 0;

// The answers of the cases, made before the timing starts: a hundred sets,
// taken in turn (case c takes set c mod 100), so that both sides find them
// in the processor's caches as the interview's answers are when it writes
// them; and the same bytes as one string for the baselines.
constexpr size_t kSets = 100;
struct Cases {
  std::vector<std::vector<std::string>> answers;
  std::vector<std::string> bytes;
  const std::vector<std::string>& answers_of(size_t c) const { return answers[c % kSets]; }
  const std::string& bytes_of(size_t c) const { return bytes[c % kSets]; }
};
Cases make_cases() {
  Cases k;
  k.answers.resize(kSets);
  k.bytes.resize(kSets);
  for (size_t c = 0; c < kSets; ++c) {
    std::vector<std::string>& a = k.answers[c];
    a.push_back("");
    for (size_t i = 0; i < 10; ++i) a.push_back(std::string(28, static_cast<char>('a' + (c + i) % 26)) + "^");
    for (size_t i = 1; i < 11; ++i) k.bytes[c] += a[i];
  }
  return k;
}

// One of the three: how it writes and reads case c, and its times.
struct Side {
  const char* name;
  std::function<void(size_t)> write, read;
  std::function<void()> close;
  double written = 0, read_time = 0;
  double total() const { return written + read_time; }
};

Side ours(const std::string& path, size_t n, const Cases& cases) {
  auto h = std::make_shared<zq::QdtHandle>();
  zq::qdt_state().quiet = true;
  if (zq::qdt_open_file(*h, path, 0) != 1) std::exit(1);
  zq::qdt_build_index(*h, static_cast<int32_t>(n));
  zq::qdt_state().engine.result = -1;
  auto got = std::make_shared<std::vector<std::string>>();
  return {"ours",
          [h, &cases](size_t c) {
            h->current_case = static_cast<int32_t>(c);
            if (zq::qdt_write_case(*h, 0, 10, cases.answers_of(c)) != 0) std::exit(2);
          },
          [h, got](size_t c) {
            h->current_case = static_cast<int32_t>(c);
            if (zq::qdt_read_case(*h, 0, 10, *got) < 0) std::exit(3);
            g_sink += static_cast<unsigned char>((*got)[3][5]);
          },
          [h] { zq::qdt_close(*h); }};
}

Side plain(const std::string& path, const Cases& cases) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0664);
  if (fd < 0) std::exit(4);
  auto at = [](size_t c) { return static_cast<off_t>(c - 1) * static_cast<off_t>(kCaseBytes); };
  return {"pread",
          [fd, at, &cases](size_t c) {
            const std::string& b = cases.bytes_of(c);
            if (::pwrite(fd, b.data(), b.size(), at(c)) != static_cast<ssize_t>(b.size())) std::exit(5);
          },
          [fd, at](size_t c) {
            char buf[kCaseBytes];
            if (::pread(fd, buf, kCaseBytes, at(c)) != static_cast<ssize_t>(kCaseBytes)) std::exit(6);
            g_sink += static_cast<unsigned char>(buf[7]);
          },
          [fd] { ::close(fd); }};
}

void check(int rc, sqlite3* db) {
  if (rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW) return;
  std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
  std::exit(7);
}

Side sqlite(const std::string& path, const Cases& cases, bool durable) {
  std::filesystem::remove(path);
  sqlite3* db = nullptr;
  check(sqlite3_open(path.c_str(), &db), db);
  check(sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr), db);
  check(sqlite3_exec(db, durable ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr), db);
  check(sqlite3_exec(db, "CREATE TABLE cases(id INTEGER PRIMARY KEY, data BLOB)", nullptr, nullptr, nullptr), db);
  sqlite3_stmt *put = nullptr, *get = nullptr;
  check(sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO cases VALUES(?, ?)", -1, &put, nullptr), db);
  check(sqlite3_prepare_v2(db, "SELECT data FROM cases WHERE id = ?", -1, &get, nullptr), db);
  return {"sqlite",
          [db, put, &cases](size_t c) {
            const std::string& b = cases.bytes_of(c);
            check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
            sqlite3_bind_int64(put, 1, static_cast<sqlite3_int64>(c));
            sqlite3_bind_blob(put, 2, b.data(), static_cast<int>(b.size()), SQLITE_STATIC);
            check(sqlite3_step(put), db);
            sqlite3_reset(put);
            check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
          },
          [db, get](size_t c) {
            sqlite3_bind_int64(get, 1, static_cast<sqlite3_int64>(c));
            check(sqlite3_step(get), db);
            g_sink += static_cast<unsigned char>(static_cast<const char*>(sqlite3_column_blob(get, 0))[7]);
            sqlite3_reset(get);
          },
          [db, put, get] {
            sqlite3_finalize(put);
            sqlite3_finalize(get);
            sqlite3_close(db);
          }};
}

// Every side writes cases 1 .. n in order, then reads them in `order`, the
// sides taking turns of kTurn cases.
void run(std::vector<Side>& sides, const std::vector<size_t>& order) {
  for (size_t from = 0; from < order.size(); from += kTurn)
    for (Side& s : sides) {
      auto t0 = Clock::now();
      for (size_t c = from + 1; c <= std::min(from + kTurn, order.size()); ++c) s.write(c);
      s.written += seconds_since(t0);
    }
  for (size_t from = 0; from < order.size(); from += kTurn)
    for (Side& s : sides) {
      auto t0 = Clock::now();
      for (size_t k = from; k < std::min(from + kTurn, order.size()); ++k) s.read(order[k]);
      s.read_time += seconds_since(t0);
    }
  for (Side& s : sides) s.close();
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
  std::printf("%s\n", network ? "station on the file server: a lock and a transaction a case, each commit synced; "
                                 "SQLite in WAL mode, synchronous FULL (each commit synced); pwrite/pread syncs nothing"
                               : "local file: nothing syncs a case (ours and pwrite/pread write into the page cache; "
                                 "SQLite in WAL mode, synchronous NORMAL, syncs at its checkpoints)");
  std::printf("%9s  %-8s %9s %9s %9s\n", "cases", "", "write s", "read s", "us/case");
  const Cases cases = make_cases();
  double ratio = 0;
  for (size_t n = 10000; n <= static_cast<size_t>(largest); n *= 10) {
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), 1);
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    // Rounds of the three on fresh files, the best round of each kept: five
    // locally, two with every commit synced (a round then takes minutes).
    std::vector<Side> best;
    for (int round = 0; round < (network ? 2 : 5); ++round) {
      std::vector<Side> sides = {ours(dir + "/B.QDT", n, cases), plain(dir + "/B.RAW", cases),
                                 sqlite(dir + "/B.DB", cases, network)};
      run(sides, order);
      for (size_t k = 0; k < sides.size(); ++k)
        if (round == 0 || sides[k].total() < best[k].total()) {
          if (round == 0) best.push_back(sides[k]);
          else best[k] = sides[k];
        }
      for (const char* f : {"/B.QDT", "/B.RAW", "/B.DB", "/B.DB-wal", "/B.DB-shm"}) std::filesystem::remove(dir + f);
    }
    for (const Side& s : best)
      std::printf("%9zu  %-8s %9.3f %9.3f %9.2f\n", n, s.name, s.written, s.read_time, s.total() * 1e6 / static_cast<double>(n));
    double to_pread = best[0].total() / best[1].total(), to_sqlite = best[0].total() / best[2].total();
    std::printf("%9zu  ours / pwrite-pread %.2f, ours / sqlite %.2f\n", n, to_pread, to_sqlite);
    ratio = network ? to_sqlite : to_pread;
  }
  std::filesystem::remove_all(dir);
  std::printf("(checksum %lu)\n", g_sink);
  std::printf("baseline: %s, at the largest N\n", network ? "SQLite" : "pwrite/pread");
  std::printf("ratio: %.2f (ours / baseline)\n", ratio);
  return 0;
}
