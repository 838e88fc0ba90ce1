// Random files through the channel layer against plain pread/pwrite on the
// same file: a 100 MB file of 256-byte records is written in order, then read
// and rewritten in a random order of records. Prints the time of each pass
// for both and their ratio (channels / pread-pwrite).
//   bench_channels [megabytes]
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "runtime/files/channels.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRecord = 256;

double seconds_since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Seconds of the three passes of one run; their total decides which run is kept.
struct Pass {
  double write = 0, read = 0, rewrite = 0;
  double total() const { return write + read + rewrite; }
};

// Sums byte 7 of every record the read passes fetch, so that the fetched data is used.
unsigned long g_sink = 0;

// Every record goes through the channel's one buffer, whose address is taken once after OPEN and
// used until CLOSE. The closing falls outside the three timed passes, as it does in through_pread.
Pass through_channels(const std::string& path, const std::vector<int>& order) {
  Pass p;
  int ch = zq::OPEN(zq::vec_copy(path), 'R', kRecord);
  char* buf = zq::GetFCB(ch).buffer;
  auto t0 = Clock::now();
  for (size_t r = 1; r <= order.size(); ++r) {
    // The fill is the low byte of the record number: record 257 is filled with 1.
    std::memset(buf, static_cast<int>(r & 0xFF), kRecord);
    zq::rec_access_long(zq::kPut, ch, static_cast<int32_t>(r));
  }
  p.write = seconds_since(t0);
  t0 = Clock::now();
  for (int r : order) {
    zq::rec_access_long(zq::kGet, ch, r);
    g_sink += static_cast<unsigned char>(buf[7]);
  }
  p.read = seconds_since(t0);
  t0 = Clock::now();
  for (int r : order) {
    // The record must be fetched before the change, since the buffer still holds the previous one.
    zq::rec_access_long(zq::kGet, ch, r);
    buf[0] ^= 1;
    zq::rec_access_long(zq::kPut, ch, r);
  }
  p.rewrite = seconds_since(t0);
  zq::CLOSE(ch);
  return p;
}

// The file is opened without O_TRUNC, so runs after the first overwrite records that already
// exist.
Pass through_pread(const std::string& path, const std::vector<int>& order) {
  Pass p;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0664);
  if (fd < 0) std::exit(1);
  char buf[kRecord];
  // Records count from 1: record 1 lies at offset 0, record 3 at 512. Widening before the
  // multiplication keeps large offsets from overflowing an int.
  auto at = [](long r) { return static_cast<off_t>(r - 1) * kRecord; };
  auto t0 = Clock::now();
  for (size_t r = 1; r <= order.size(); ++r) {
    std::memset(buf, static_cast<int>(r & 0xFF), kRecord);
    // A short transfer counts as a failure and ends the process.
    if (::pwrite(fd, buf, kRecord, at(static_cast<long>(r))) != kRecord) std::exit(1);
  }
  p.write = seconds_since(t0);
  t0 = Clock::now();
  for (int r : order) {
    if (::pread(fd, buf, kRecord, at(r)) != kRecord) std::exit(1);
    g_sink += static_cast<unsigned char>(buf[7]);
  }
  p.read = seconds_since(t0);
  t0 = Clock::now();
  for (int r : order) {
    if (::pread(fd, buf, kRecord, at(r)) != kRecord) std::exit(1);
    buf[0] ^= 1;
    if (::pwrite(fd, buf, kRecord, at(r)) != kRecord) std::exit(1);
  }
  p.rewrite = seconds_since(t0);
  ::close(fd);
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  long megabytes = argc > 1 ? std::atol(argv[1]) : 100;
  // 100 megabytes make 409,600 records; the product is formed as a long and narrowed only after
  // the division.
  int records = static_cast<int>(megabytes * 1024 * 1024 / kRecord);
  std::vector<int> order(static_cast<size_t>(records));
  std::iota(order.begin(), order.end(), 1);
  // The fixed seed repeats the same order in every run, and both sides follow it.
  std::shuffle(order.begin(), order.end(), std::mt19937(12345));
  char tmpl[] = "/tmp/zq-bench-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  std::string a = std::string(tmpl) + "/channels.dat", b = std::string(tmpl) + "/pread.dat";
  // Each side once to warm up, then measured; the better of two runs counts.
  Pass ch = through_channels(a, order), pr = through_pread(b, order);
  for (int run = 0; run < 2; ++run) {
    Pass c = through_channels(a, order), p = through_pread(b, order);
    // The whole Pass is replaced, so the printed times of a side all come from one run.
    if (c.total() < ch.total()) ch = c;
    if (p.total() < pr.total()) pr = p;
  }
  std::printf("%ld MB in %d records of %d bytes\n", megabytes, records, kRecord);
  std::printf("%-22s %10s %10s %10s %10s\n", "", "write", "read", "rewrite", "total");
  std::printf("%-22s %9.3fs %9.3fs %9.3fs %9.3fs\n", "channels (GET/PUT)", ch.write, ch.read, ch.rewrite, ch.total());
  std::printf("%-22s %9.3fs %9.3fs %9.3fs %9.3fs\n", "pread/pwrite", pr.write, pr.read, pr.rewrite, pr.total());
  std::printf("ratio channels / pread-pwrite: %.3f\n", ch.total() / pr.total());
  ::unlink(a.c_str());
  ::unlink(b.c_str());
  ::rmdir(tmpl);
  // Reading the checksum here keeps the compiler from discarding it and the loads that feed it.
  return g_sink == 42 ? 2 : 0;
}
