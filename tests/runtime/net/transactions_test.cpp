// Transactions: nesting, the journal, and stations killed in the middle.
#include <sys/stat.h>

#include <cstring>
#include <random>

#include "runtime/net/netfile.h"
#include "runtime/net/netshell_internal.h"
#include "runtime/platform/ticks.h"
#include "tests/support/station_fixture.h"

namespace zq::test {
namespace {

constexpr int kRec = 64;
constexpr int kRecsA = 8;
constexpr int kRecsB = 5;

std::string record_of(uint32_t v) {
  std::string r(kRec, static_cast<char>('a' + v % 26));
  std::memcpy(r.data(), &v, 4);
  return r;
}

// File A after transaction v: all its records hold v. File B: its first
// records hold v and one record per transaction was appended.
std::string image_a(uint32_t v) {
  std::string s;
  for (int i = 0; i < kRecsA; ++i) s += record_of(v);
  return s;
}
std::string image_b(uint32_t v) {
  std::string s;
  for (int i = 0; i < kRecsB; ++i) s += record_of(v);
  for (uint32_t k = 1; k <= v; ++k) s += record_of(k);
  return s;
}

class Transactions : public Installation {
 protected:
  void SetUp() override {
    Installation::SetUp();
    capture_output();
    a_ = path("A.DAT");
    b_ = path("B.DAT");
    write_file(a_, image_a(0));
    write_file(b_, image_b(0));
  }

  // One transaction from state v to v + 1 over both files.
  void transaction(int fa, int fb, uint32_t v) {
    tts_begin(-1);
    lock_name_at("", "TXN");
    std::string r = record_of(v + 1);
    for (int i = 0; i < kRecsA; ++i) tts_pwrite(fa, a_, r.data(), kRec, static_cast<uint64_t>(i) * kRec);
    for (int i = 0; i < kRecsB; ++i) tts_pwrite(fb, b_, r.data(), kRec, static_cast<uint64_t>(i) * kRec);
    tts_pwrite(fb, b_, r.data(), kRec, static_cast<uint64_t>(kRecsB + v) * kRec);
    unlock_name_at("", "TXN");
    tts_end(-1);
  }

  // The state both files are wholly in, or -1.
  int state() {
    std::string a = read_file(a_);
    if (a.size() < 4) return -1;
    uint32_t v = 0;
    std::memcpy(&v, a.data(), 4);
    return a == image_a(v) && read_file(b_) == image_b(v) ? static_cast<int>(v) : -1;
  }

  std::string a_, b_;
};

TEST_F(Transactions, CommittedAndAbortedTransactions) {
  int fa = open(a_.c_str(), O_RDWR), fb = open(b_.c_str(), O_RDWR);
  transaction(fa, fb, 0);
  EXPECT_EQ(state(), 1);
  EXPECT_EQ(read_file(path("ZQTTS001.SYS")), "");
  ASSERT_EQ(tts_begin_transaction(), kNetOk);
  std::string r = record_of(9);
  tts_pwrite(fa, a_, r.data(), kRec, 0);
  tts_pwrite(fb, b_, r.data(), kRec, 40 * kRec);  // far past the end
  EXPECT_EQ(state(), -1);
  EXPECT_EQ(tts_abort_transaction(), kNetOk);
  EXPECT_EQ(state(), 1);
  close(fa);
  close(fb);
}

TEST_F(Transactions, AScopedTransactionEndsWithItsScopeAndIsAbandonedByAnError) {
  int fa = open(a_.c_str(), O_RDWR);
  std::string r = record_of(1);
  {
    Transaction outer;
    Transaction inner;
    EXPECT_TRUE(tts_pwrite(fa, a_, r.data(), kRec, 0));
    inner.end();
    EXPECT_TRUE(tts_in_transaction());
  }
  EXPECT_FALSE(tts_in_transaction());
  EXPECT_EQ(read_file(a_).substr(0, kRec), r);
  std::string s = record_of(2);
  EXPECT_EQ(error_of([&] {
              Transaction outer;
              Transaction inner;
              EXPECT_TRUE(tts_pwrite(fa, a_, s.data(), kRec, 0));
              fatal_error_args(73, {"x"});
            }),
            73);
  EXPECT_FALSE(tts_in_transaction());
  EXPECT_EQ(semaphores_state().tts_count[1], 0);
  EXPECT_EQ(read_file(a_).substr(0, kRec), r);
  EXPECT_EQ(read_file(path("ZQ$ERR.LOG")).find("without tts_begin"), std::string::npos);
  close(fa);
}

TEST_F(Transactions, NestedPairsReachTheServerOnce) {
  rt_config().trace_level = 12;
  tts_begin(-1);
  tts_begin(0);
  EXPECT_EQ(semaphores_state().tts_count[1], 2);
  EXPECT_TRUE(tts_in_transaction());
  tts_end(0);
  EXPECT_TRUE(tts_in_transaction());
  tts_end(-1);
  EXPECT_FALSE(tts_in_transaction());
  EXPECT_EQ(printed(), "TTSBegin = 0x00\nTTSEnd = 0x00\n");
}

TEST_F(Transactions, AnEndWithoutABeginIsRefused) {
  tts_end(-1);
  EXPECT_EQ(semaphores_state().tts_count[1], 0);
  EXPECT_NE(read_file(path("ZQ$ERR.LOG")).find("tts_end without tts_begin refused (connection 1)\n"),
            std::string::npos);
  tts_begin(-1);
  EXPECT_TRUE(tts_in_transaction());
  tts_end(-1);
  EXPECT_FALSE(tts_in_transaction());
  EXPECT_EQ(semaphores_state().tts_count[1], 0);
}

TEST_F(Transactions, UnlocksInsideATransactionWaitForItsEnd) {
  tts_begin(-1);
  lock_name_at("", "REC");
  unlock_name_at("", "REC");
  pid_t other = station(2, [] { return tlock(lock_name_build("REC", 0, nullptr), 1); });
  EXPECT_EQ(finish(other), 1);
  tts_end(-1);
  other = station(2, [] { return tlock(lock_name_build("REC", 0, nullptr), 1); });
  EXPECT_EQ(finish(other), 0);
}

TEST_F(Transactions, MarkingFilesTransactional) {
  std::string f = path("NEW.SMS");
  tts_mark_file(f, -1);
  EXPECT_TRUE(std::filesystem::exists(f));
  EXPECT_TRUE(tts_file_marked(f));
  rt_config().notts = true;
  tts_mark_file(f, -1);
  EXPECT_FALSE(tts_file_marked(f));
  rt_config().notts = false;
  tts_mark_file(f, -1);
  tts_unmark_file(f);
  EXPECT_FALSE(tts_file_marked(f));
  uint8_t attributes = 0;
  EXPECT_EQ(GetExtendedFileAttr(path("MISSING"), attributes), kNetNoSuchFile);
}

TEST_F(Transactions, WithNottsBeginAndEndDoNothing) {
  rt_config().notts = true;
  tts_begin(-1);
  EXPECT_FALSE(tts_in_transaction());
  tts_end(-1);
  EXPECT_EQ(semaphores_state().tts_count[1], 0);
}

TEST_F(Transactions, AWriteThatCannotBeJournaledNeverHappens) {
  int fa = open(a_.c_str(), O_RDWR);
  tts_begin(-1);
  int journal = net_state().journal_fd;
  net_state().journal_fd = open("/dev/null", O_RDONLY);
  std::string r = record_of(5);
  try {
    tts_pwrite(fa, a_, r.data(), kRec, 0);
    FAIL() << "no error";
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.number, 246);
  }
  close(net_state().journal_fd);
  net_state().journal_fd = journal;
  EXPECT_EQ(state(), 0);
  EXPECT_FALSE(tts_in_transaction());
  close(fa);
}

TEST_F(Transactions, ATransactionThatCannotBeginStopsTheStation) {
  net_start();
  int journal = net_state().journal_fd;
  net_state().journal_fd = -1;
  try {
    tts_begin(-1);
    FAIL() << "no error";
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.number, 243);
  }
  net_state().journal_fd = journal;
  EXPECT_EQ(semaphores_state().tts_count[1], 0);
  EXPECT_FALSE(tts_in_transaction());
}

TEST_F(Transactions, ATransactionThatCannotEndIsRolledBackAndReported) {
  int fa = open(a_.c_str(), O_RDWR), fb = open(b_.c_str(), O_RDWR);
  tts_begin(-1);
  std::string r = record_of(1);
  tts_pwrite(fa, a_, r.data(), kRec, 0);
  tts_pwrite(fb, b_, r.data(), kRec, 0);
  close(net_state().touched[1].fd);  // its sync will fail
  net_state().touched[1].fd = -1;
  try {
    tts_end(-1);
    FAIL() << "no error";
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.number, 244);
  }
  EXPECT_EQ(state(), 0);
  EXPECT_FALSE(tts_in_transaction());
  close(fa);
  close(fb);
}

TEST_F(Transactions, ADeadStationsJournalIsRolledBackBeforeItsLockIsTrusted) {
  Signal halfway;
  std::string a = a_, b = b_;
  pid_t writer = station(2, [&] {
    int fa = open(a.c_str(), O_RDWR), fb = open(b.c_str(), O_RDWR);
    tts_begin(-1);
    lock_name_at("", "TXN");
    std::string r = record_of(1);
    tts_pwrite(fa, a, r.data(), kRec, 0);
    tts_pwrite(fb, b, r.data(), kRec, kRecsB * kRec);
    halfway.notify();
    for (;;) pause();
    return 0;
  });
  ASSERT_EQ(halfway.wait(), '!');
  EXPECT_EQ(state(), -1);
  kill_station(writer);
  lock_name_at("", "TXN");
  EXPECT_EQ(state(), 0);
  unlock_name_at("", "TXN");
}

TEST_F(Transactions, KilledAtRandomPointsBothFilesAreWhollyBeforeOrAfter) {
  constexpr int kRuns = 150;
  std::mt19937 random(12345);
  std::string a = a_, b = b_;
  int completed = 0, interrupted = 0;
  for (int run = 0; run < kRuns; ++run) {
    int before = state();
    ASSERT_GE(before, 0);
    pid_t writer = station(2, [&] {
      int fa = open(a.c_str(), O_RDWR), fb = open(b.c_str(), O_RDWR);
      for (;;) transaction(fa, fb, static_cast<uint32_t>(state()));
      return 0;
    });
    usleep(std::uniform_int_distribution<useconds_t>(0, 30000)(random));
    kill_station(writer);
    if (!read_file(path("ZQTTS002.SYS")).empty()) ++interrupted;
    lock_name_at("", "TXN");
    int after = state();
    unlock_name_at("", "TXN");
    ASSERT_GE(after, before) << "run " << run;
    completed = after;
  }
  EXPECT_GT(completed, 0);
  EXPECT_GT(interrupted, kRuns / 10);  // most kills land inside a transaction
}

class Journals : public Transactions {
 protected:
  // A journal of connection 5 as a station leaves it when it dies after it
  // wrote record 0 of A.
  std::string left_journal() {
    std::string old = record_of(0);
    auto size = net_journal_record(2, "A.DAT", kRecsA * kRec, nullptr, 0);
    auto image = net_journal_record(1, "A.DAT", 0, old.data(), kRec, kRec);
    std::string j(size.begin(), size.end());
    j.append(image.begin(), image.end());
    write_file(a_, record_of(1) + image_a(0).substr(kRec));
    return j;
  }
  static int start_error() {
    try {
      net_start();
    } catch (const RunTimeError& e) {
      return e.number;
    }
    return 0;
  }
};

TEST_F(Journals, ACutRecordAtTheEndIsDroppedAndTheRestRolledBack) {
  std::string j = left_journal();
  auto next = net_journal_record(1, "A.DAT", kRec, record_of(0).data(), kRec, kRec);
  j.append(next.begin(), next.begin() + 40);  // the station died while appending
  write_file(path("ZQTTS005.SYS"), j);
  EXPECT_EQ(start_error(), 0);
  EXPECT_EQ(state(), 0);
  EXPECT_EQ(read_file(path("ZQTTS005.SYS")), "");
}

TEST_F(Journals, TheStationsOwnLeftJournalIsRolledBackAtStart) {
  write_file(path("ZQTTS001.SYS"), left_journal());
  EXPECT_EQ(start_error(), 0);
  EXPECT_EQ(net_state().connection_number, 1);
  EXPECT_EQ(state(), 0);
}

TEST_F(Journals, AGarbageJournalIsAnErrorAndKeptAside) {
  std::string j = left_journal();
  j[30] ^= 0x55;  // a damaged record with more behind it
  j += std::string(100, 'x');
  write_file(path("ZQTTS005.SYS"), j);
  EXPECT_EQ(start_error(), 245);
  EXPECT_EQ(read_file(path("ZQTTS005.BAD")), j);
  EXPECT_EQ(read_file(path("ZQTTS005.SYS")), "");
  forget_network();
  EXPECT_EQ(start_error(), 0);
}

TEST_F(Journals, AMissingInstallationIsAClearError) {
  rt_config().config_dir = path("missing/");
  EXPECT_EQ(start_error(), 240);
  EXPECT_FALSE(net_state().started);
}

TEST_F(Journals, NoFreeConnectionIsAClearError) {
  int fd = open(path("ZQ$CONN.SYS").c_str(), O_RDWR | O_CREAT, 0660);
  ASSERT_EQ(ofd_lock(fd, F_WRLCK, kSlotLock + 1, kNetConnections), 0);
  EXPECT_EQ(start_error(), 241);
  close(fd);
  EXPECT_EQ(start_error(), 0);
}

TEST_F(Journals, AReadOnlyInstallationIsAClearError) {
  if (geteuid() != 0) GTEST_SKIP() << "needs to drop to another user";
  pid_t s = station(2, [] {
    if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0) return 3;
    net_start();
    return 0;
  });
  EXPECT_EQ(finish(s), 240);
}

}  // namespace
}  // namespace zq::test
