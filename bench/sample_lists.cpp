// The price of the status lists: stations at once taking records out of
// one list and putting them back (each unlink and each link one operation),
// against as many bare transactions of the coordination layer (one record
// written and committed in each, synced as ours are) by as many stations at
// once. The two run interleaved in rounds on one installation, first with 32
// stations, then with one; each prints the seconds an operation takes on
// both sides as its ratio (larger is slower).
//
//   bench_sample_lists [operations] [directory] [records]
//
// operations: the links and unlinks of the 32-station runs (100000 by
// default; the one-station run does one station's share of them); the
// installation is made in a new directory under the directory given
// (/tmp by default; /dev/shm takes the disk out of it); records: the
// records of the list (400 by default), which is made before the rounds
// in transactions of a few hundred links each.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "runtime/core/rtconfig.h"
#include "runtime/files/channels.h"
#include "runtime/net/locks.h"
#include "runtime/net/netfile.h"
#include "runtime/net/netshell.h"
#include "runtime/net/semaphores.h"
#include "sample/files/subsample.h"
#include "sample/lists/skiplist.h"
#include "sample/zones/zones.h"
#include "shell/core/jobs.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kMostStations = 32;
constexpr int kRounds = 10;
// A relink loop that finds no record it can take this many times in a row
// has met a fault: it stops with a message rather than spinning.
constexpr int kFruitlessTries = 200000;
constexpr int kLinksATransaction = 250;
constexpr int kList = 12;

void station_reset(int number) {
  zq::net_reset();
  zq::semaphores_reset();
  zq::locks_reset();
  zq::channels_reset();
  zq::sample_state_reset();
  zq::rt_config().station = number;
}

// Runs body in each of n stations at once; the seconds until all ended. A
// station that fails ends the benchmark.
template <class F>
double stations(int n, F body) {
  std::fflush(nullptr);
  auto t = Clock::now();
  std::vector<pid_t> pids;
  for (int s = 0; s < n; ++s) {
    pid_t pid = fork();
    if (pid == 0) {
      station_reset(2 + s);
      body(s);
      std::fflush(nullptr);
      _exit(0);
    }
    pids.push_back(pid);
  }
  bool failed = false;
  for (pid_t p : pids) {
    int status = 0;
    waitpid(p, &status, 0);
    failed = failed || !WIFEXITED(status) || WEXITSTATUS(status) != 0;
  }
  if (failed) {
    std::fprintf(stderr, "a station failed: see ZQ$ERR.LOG in the installation, which is kept\n");
    std::exit(1);
  }
  return std::chrono::duration<double>(Clock::now() - t).count();
}

// One station's share of a round of relinks: two operations each.
void relinks(int s, int operations, const std::vector<uint32_t>& records) {
  zq::skip_srand(static_cast<uint32_t>(7 + s));
  std::mt19937 random(static_cast<uint32_t>(s));
  zq::SMSDesc d;
  if (zq::SMSOpen(d, "BENCH", false) != 1) _exit(1);
  for (int done = 0, fruitless = 0; done < operations;) {
    uint32_t r = records[random() % records.size()];
    zq::SkipPreds preds;
    if (!zq::SkipLockLocate(d, r, preds)) {
      // Another station has it: another record.
      if (++fruitless < kFruitlessTries) continue;
      std::fprintf(stderr, "station %d: no record could be located %d times in a row\n", s, fruitless);
      _exit(2);
    }
    fruitless = 0;
    if (!zq::SkipUnlink(d, r, preds)) {
      std::fprintf(stderr, "station %d: record %u was located but could not be unlinked\n", s, r);
      _exit(3);
    }
    zq::SMSLockExcl(d, r);
    zq::SMSSubsample(d, 256, zq::kSubMustExist);
    zq::SkipMoveLink(d, r, kList);
    zq::SMSUnlock(d, r);
    done += 2;
  }
  zq::SMSClose(d);
}

// The same number of transactions, each writing one record of a file.
void transactions(int s, int operations, const std::string& file) {
  int fd = open(file.c_str(), O_RDWR);
  char record[256] = {};
  for (int i = 0; i < operations; ++i) {
    zq::tts_begin(4);
    uint64_t at = static_cast<uint64_t>((s * 64 + i % 64) * 256);
    if (!zq::tts_pwrite(fd, file, record, sizeof record, at)) _exit(1);
    zq::tts_end(4);
  }
  close(fd);
}

std::vector<uint32_t> make_sample(long records) {
  zq::SMSDesc d;
  if (zq::SMSOpen(d, "BENCH", false) != 1) std::exit(1);
  std::vector<uint32_t> rs;
  for (long i = 0; i < records; ++i) {
    if (i % kLinksATransaction == 0) zq::tts_begin(4);
    zq::SMSBlankRec(d);
    zq::rec_put_u16(d, zq::kRecSubsample, 256);
    zq::rec_put_u32(d, zq::kRecTimeKey, static_cast<uint32_t>(i * 37 % 1000));
    zq::rec_put_u16(d, zq::kRecFlags, zq::kFlagOutOfList);
    zq::sms_section_put(d, zq::kSecCati, std::to_string(5550000 + i));
    uint32_t r = zq::put_dat(d, zq::SMSAllocRec(d));
    zq::SMSLockExcl(d, r);
    zq::SMSSubsample(d, 256, zq::kSubMustExist);
    zq::SkipMoveLink(d, r, kList);
    zq::SMSUnlock(d, r);
    rs.push_back(r);
    if (i % kLinksATransaction == kLinksATransaction - 1 || i == records - 1) zq::tts_end(4);
  }
  zq::SMSClose(d);
  return rs;
}

}  // namespace

int main(int argc, char** argv) {
  long operations = argc > 1 ? std::atol(argv[1]) : 100000;
  std::string where = argc > 2 ? argv[2] : "/tmp";
  long list_records = argc > 3 ? std::atol(argv[3]) : 400;
  if (list_records < 1) return 1;
  std::string tmpl = where + "/zqbench.XXXXXX";
  if (!mkdtemp(tmpl.data()) || operations < kMostStations * kRounds * 2) return 1;
  std::string dir = std::string(tmpl) + "/";
  zq::rt_config().config_dir = dir;
  zq::rt_config().network = true;
  zq::rt_config().station = 1;
  zq::job_state().data_path[4] = dir;
  zq::net_start();
  std::vector<uint32_t> records = make_sample(list_records);
  std::printf("a list of %ld records in %s\n", list_records, where.c_str());
  std::string file = dir + "BARE.DAT";
  { std::FILE* f = std::fopen(file.c_str(), "wb"); std::fclose(f); }
  zq::tts_mark_file(file, 4);
  zq::net_reset();
  int share = static_cast<int>(operations / (kMostStations * kRounds));
  share -= share % 2;
  for (int n : {kMostStations, 1}) {
    double ours = 0, bare = 0;
    for (int round = 0; round < kRounds; ++round) {
      ours += stations(n, [&](int s) { relinks(s, share, records); });
      bare += stations(n, [&](int s) { transactions(s, share, file); });
      std::fprintf(stderr, "%d stations: round %d of %d\n", n, round + 1, kRounds);
    }
    double done = static_cast<double>(share) * n * kRounds;
    std::printf("%.0f operations (links and unlinks) by %d station%s: %.0f per second; %.0f bare transactions per "
                "second\n",
                done, n, n == 1 ? "" : "s", done / ours, done / bare);
    std::printf("both sides commit through the redo log, each commit synced before it is reported\n");
    std::printf("ratio: %.2f (ours / baseline)\n", ours / bare);
  }
  std::filesystem::remove_all(dir);
  return 0;
}
