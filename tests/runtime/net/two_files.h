// Two data files changed together by one transaction, and a way to tell
// whether they are wholly in one state.
#pragma once

#include <cstring>
#include <string>

#include "runtime/net/netfile.h"
#include "runtime/net/netshell_internal.h"
#include "tests/support/station_fixture.h"

namespace zq::test {

constexpr int kRec = 64;
constexpr int kRecsA = 8;
constexpr int kRecsB = 5;

inline std::string record_of(uint32_t v) {
  std::string r(kRec, static_cast<char>('a' + v % 26));
  std::memcpy(r.data(), &v, 4);
  return r;
}

// File A after transaction v: all its records hold v. File B: its first
// records hold v and one record per transaction was appended.
inline std::string image_a(uint32_t v) {
  std::string s;
  for (int i = 0; i < kRecsA; ++i) s += record_of(v);
  return s;
}
inline std::string image_b(uint32_t v) {
  std::string s;
  for (int i = 0; i < kRecsB; ++i) s += record_of(v);
  for (uint32_t k = 1; k <= v; ++k) s += record_of(k);
  return s;
}

class TwoFiles : public Installation {
 protected:
  void SetUp() override {
    Installation::SetUp();
    capture_output();
    place(dir_ + "/");
  }

  // The installation and the two files in dir (ending in '/').
  void place(const std::string& dir) {
    rt_config().config_dir = dir;
    a_ = dir + "A.DAT";
    b_ = dir + "B.DAT";
    write_file(a_, image_a(0));
    write_file(b_, image_b(0));
  }

  // One transaction from state v to v + 1 over both files (14 writes).
  void transaction(int fa, int fb, uint32_t v) {
    Transaction t;
    RecordLock txn = RecordLock::name_at("", "TXN");
    std::string r = record_of(v + 1);
    for (int i = 0; i < kRecsA; ++i) ASSERT_TRUE(tts_pwrite(fa, a_, r.data(), kRec, static_cast<uint64_t>(i) * kRec));
    for (int i = 0; i < kRecsB; ++i) ASSERT_TRUE(tts_pwrite(fb, b_, r.data(), kRec, static_cast<uint64_t>(i) * kRec));
    ASSERT_TRUE(tts_pwrite(fb, b_, r.data(), kRec, static_cast<uint64_t>(kRecsB + v) * kRec));
  }

  // The state both files are wholly in, or -1.
  int state() {
    std::string a = read_file(a_);
    if (a.size() < 4) return -1;
    uint32_t v = 0;
    std::memcpy(&v, a.data(), 4);
    return a == image_a(v) && read_file(b_) == image_b(v) ? static_cast<int>(v) : -1;
  }

  // The state after this station has trusted the lock (and so replayed
  // what a dead station left half applied).
  int state_after_recovery() {
    RecordLock txn = RecordLock::name_at("", "TXN");
    return state();
  }

  int open_rw(const std::string& p) { return open(p.c_str(), O_RDWR | O_CLOEXEC); }

  std::string a_, b_;
};

}  // namespace zq::test
