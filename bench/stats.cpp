// The price of the operator statistics: STATS OPERATORS over a journal of
// a million status events of 50 operators (with the demo's definition,
// written to a file), against a loop that reads the same records with
// pread in large blocks and adds the same counts and seconds by operator
// and class in plain C++. The two run interleaved; the ratio is of the
// best times (larger is slower).
//
//   bench_stats [events]
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/demo_installation.h"
#include "comms/install.h"
#include "comms/stats/stats.h"
#include "runtime/core/bytes.h"
#include "shell/core/chooser.h"
#include "shell/core/modules.h"
#include "shell/journal/journal.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kOperators = 50;
constexpr int kRounds = 9;
// The status classes the events take, in turn with the operators.
constexpr int kClasses[] = {16, 17, 19, 8, 12, 13, 21, 22, 24, 5};

// The journal file: its header, then the events.
void write_journal(const std::string& path, uint32_t events) {
  std::string bytes(static_cast<size_t>(zq::kTraRecordLength) * (events + 1), '\0');
  char* h = bytes.data();
  zq::le_put_u16(h, 0, 1);
  zq::le_put_u16(h, 2, zq::kTraRecordLength);
  zq::le_put_u32(h, 4, events + 2);
  zq::le_put_u16(h, 12, 1);
  uint32_t t = 1767261600;  // a morning's start
  for (uint32_t n = 0; n < events; ++n) {
    char* e = h + static_cast<size_t>(zq::kTraRecordLength) * (n + 1);
    e[0] = static_cast<char>(kClasses[n % 10]);
    e[1] = static_cast<char>(n % 3);
    zq::le_put_u32(e, 2, t + n / 10);
    zq::le_put_u16(e, 6, static_cast<uint16_t>(2 + n % kOperators));
    zq::le_put_u32(e, 16, 2 + n % 5000);
    zq::le_put_u16(e, 24, static_cast<uint16_t>(1 + n % 7));
    zq::le_put_u16(e, 26, static_cast<uint16_t>(1 + (n / 10) % kOperators));
    zq::le_put_u16(e, 28, static_cast<uint16_t>(n % 300));
    zq::le_put_u16(e, 30, 1);
  }
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) std::exit(1);
}

bool dialog(zq::StatsChoices& c) {
  c = {};
  c.definition = "DEFAULT.RPT";
  c.channel = 4;
  c.file = "BENCH.LST";
  return true;
}

double ours() {
  auto t = Clock::now();
  zq::chooser_state().argument = zq::vec_copy("OPERATORS");
  zq::dispatcher_state().current_module = zq::kModuleStats;
  zq::ModuleCall call = zq::module_call(zq::kModuleStats);
  zq::module_entry(zq::kModuleStats)->run(call);
  return std::chrono::duration<double>(Clock::now() - t).count();
}

// The same counts in plain C++: per operator and class the events and
// their seconds, read in blocks of 4096 records.
double baseline(const std::string& path, uint64_t& check) {
  auto t = Clock::now();
  std::vector<std::array<int64_t, 2 * 34>> sums(65536, std::array<int64_t, 2 * 34>{});
  int fd = open(path.c_str(), O_RDONLY);
  std::vector<unsigned char> block(static_cast<size_t>(zq::kTraRecordLength) * 4096);
  off_t at = zq::kTraRecordLength;
  for (;;) {
    ssize_t got = pread(fd, block.data(), block.size(), at);
    if (got <= 0) break;
    for (ssize_t k = 0; k + zq::kTraRecordLength <= got; k += zq::kTraRecordLength) {
      const unsigned char* e = block.data() + k;
      int cls = e[0];
      if (cls < 1 || cls > 33) continue;
      uint16_t user = static_cast<uint16_t>(e[26] | e[27] << 8), seconds = static_cast<uint16_t>(e[28] | e[29] << 8);
      if (user == 0) continue;
      sums[user][static_cast<size_t>(cls)] += 1;
      sums[user][static_cast<size_t>(34 + cls)] += seconds;
    }
    at += got;
  }
  close(fd);
  for (int u = 1; u <= kOperators; ++u) check += static_cast<uint64_t>(sums[static_cast<size_t>(u)][19]);
  return std::chrono::duration<double>(Clock::now() - t).count();
}

}  // namespace

int main(int argc, char** argv) {
  uint32_t events = argc > 1 ? static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 1000000;
  std::string dir = zq::bench::demo_installation("stats");
  zq::comms_install();
  zq::JobState& job = zq::job_state();
  job.job_name = "DEMO";
  for (std::string& p : job.data_path) p = dir;
  std::string path = dir + "DEMO.TRA";
  write_journal(path, events);
  zq::stats_hooks().dialog = dialog;
  double best_ours = 1e9, best_base = 1e9;
  uint64_t check = 0;
  for (int r = 0; r < kRounds; ++r) {
    best_ours = std::min(best_ours, ours());
    best_base = std::min(best_base, baseline(path, check));
  }
  uint64_t completes = 0;
  for (const auto& [op, b] : zq::stats_state().rpt.operators) completes += static_cast<uint64_t>(b.counts.size() > 3 ? b.counts[3] : 0);
  std::printf("%u events of %d operators: ours %.3f s, baseline %.3f s (completes %llu, %llu)\n", events, kOperators,
              best_ours, best_base, static_cast<unsigned long long>(completes),
              static_cast<unsigned long long>(check / kRounds));
  std::printf("ratio: %.2f (ours / baseline)\n", best_ours / best_base);
  std::filesystem::remove_all(dir);
  return 0;
}
