// A commit's locks go before its log is synced: another station gets on
// with the record at once, and reports nothing it read from it before that
// log is on the disk; a checkpoint waits for such a commit before it syncs
// a data file; a replay after a restart leaves out what read from a commit
// that never reached the disk.
#include <random>

#include "runtime/net/netfile.h"
#include "runtime/net/netshell_internal.h"
#include "tests/runtime/net/two_files.h"

namespace zq::test {
namespace {

// What a station's test hook tells the test, and what it waits for (one
// word for each station; set before the stations are forked).
Signal* g_told = nullptr;
Signal* g_go[8] = {};
int g_point = 0;      // the hook point that stops the station
bool g_came = false;  // a hook point came

void stop_at_point(int point) {
  if (point != g_point) return;
  g_told->notify(static_cast<char>('0' + point));
  (void)g_go[rt_config().station]->wait();
}

class Early : public TwoFiles {
 protected:
  void SetUp() override {
    TwoFiles::SetUp();
    data_ = path("DATA.DAT");
    write_file(data_, std::string(8, '-'));
    g_told = &told_;
    for (int i = 0; i < 8; ++i) g_go[i] = &go_[i];
    net_start();
  }
  void TearDown() override {
    g_told = nullptr;
    for (Signal*& g : g_go) g = nullptr;
    TwoFiles::TearDown();
  }

  // A station that writes its mark into DATA.DAT in one transaction under
  // the lock X, and stops at the hook point given.
  pid_t writer(int number, int point) {
    std::string data = data_;
    return station(number, [data, number, point] {
      net_start();
      g_point = point;
      net_state().test_hook = stop_at_point;
      int fd = open(data.c_str(), O_RDWR | O_CLOEXEC);
      char mark = static_cast<char>('0' + number);
      {
        Transaction t;
        RecordLock x = RecordLock::name_at("", "X");
        if (!tts_pwrite(fd, data, &mark, 1, static_cast<uint64_t>(number))) return 4;
      }
      return 0;
    });
  }

  std::string data_;
  Signal told_, go_[8];
};

TEST_F(Early, TheLockGoesBeforeTheLogIsSyncedAndWhatWasReadWaitsForIt) {
  pid_t a = writer(2, kHookBeforeLogSync);
  ASSERT_EQ(told_.wait(), '0' + kHookBeforeLogSync);  // its writes are in place, its log not yet synced
  int a_connection = 0;
  for (int c = 1; c <= kNetConnections; ++c)
    if (shared_load(early_word(c)) != 0) a_connection = c;
  ASSERT_NE(a_connection, 0);
  uint64_t a_seq = shared_load(early_word(a_connection));
  std::string data = data_;
  pid_t b = station(3, [data, a_connection, a_seq] {
    net_start();
    g_point = kHookWaitingForSources;
    net_state().test_hook = stop_at_point;
    int fd = open(data.c_str(), O_RDWR | O_CLOEXEC);
    std::string x = lock_name_build("X", 0, nullptr);
    {
      Transaction t;
      // The lock is free although the commit that wrote under it is not on
      // the disk yet: a try takes it.
      if (tlock(x, 1) != 0) return 5;
      char seen = 0;
      if (pread(fd, &seen, 1, 2) != 1 || seen != '2') return 6;
      if (!tts_pwrite(fd, data, "3", 1, 3)) return 7;
    }
    // Its commit is reported only now: the one it read from is settled.
    if (shared_load(settled_word(a_connection)) < a_seq) return 9;
    unlock(x, 1);
    return 0;
  });
  // B waits for A's commit to settle; A waits for the word.
  ASSERT_EQ(told_.wait(), '0' + kHookWaitingForSources);
  EXPECT_LT(shared_load(settled_word(a_connection)), a_seq);
  go_[3].notify();  // B goes on waiting
  go_[2].notify();  // A syncs its log and settles
  EXPECT_EQ(finish(a), 0);
  EXPECT_EQ(finish(b), 0);
  EXPECT_EQ(read_file(data_), "--23----");
  // B's commit record names A's commit as one it read from.
  bool named = false;
  for (int c = 1; c <= kNetConnections; ++c) {
    if (c == a_connection || !std::filesystem::exists(path(net_log_name(c)))) continue;
    for (const LogCommit& commit : net_log_parse(read_file(path(net_log_name(c))), c).commits)
      for (const auto& source : commit.read_from) named = named || source == std::make_pair(a_connection, a_seq);
  }
  EXPECT_TRUE(named);
}

TEST_F(Early, ACheckpointWaitsForAnEarlyCommitBeforeItSyncsADataFile) {
  // C writes first (a lock taken while A's commit is early would make C's
  // own commit wait for it), then checkpoints while A's commit is early.
  pid_t c = station(4, [this] {
    net_start();
    int fd = open_rw(a_);
    {
      Transaction t;
      RecordLock y = RecordLock::name_at("", "Y");
      if (!tts_pwrite(fd, a_, "c", 1, 0)) return 4;
    }
    told_.notify('c');
    (void)go_[4].wait();
    int a_connection = 0;
    for (int k = 1; k <= kNetConnections; ++k)
      if (shared_load(early_word(k)) != 0) a_connection = k;
    if (a_connection == 0) return 7;
    uint64_t a_seq = shared_load(early_word(a_connection));
    g_point = kHookDataSyncsWaiting;
    net_state().test_hook = stop_at_point;
    if (!net_checkpoint()) return 5;
    return shared_load(settled_word(a_connection)) >= a_seq ? 0 : 6;
  });
  ASSERT_EQ(told_.wait(), 'c');
  pid_t a = writer(2, kHookBeforeLogSync);
  ASSERT_EQ(told_.wait(), '0' + kHookBeforeLogSync);
  go_[4].notify();  // C checkpoints
  ASSERT_EQ(told_.wait(), '0' + kHookDataSyncsWaiting);
  go_[4].notify();  // C goes on waiting
  go_[2].notify();  // A settles
  EXPECT_EQ(finish(a), 0);
  EXPECT_EQ(finish(c), 0);
}

TEST_F(Early, ACommitWhileDataFilesAreSyncedSyncsItsLogBeforeItsWrites) {
  shared_add(kConnDataSyncs, 1);
  std::string data = data_;
  pid_t a = station(2, [data] {
    net_start();
    net_state().test_hook = [](int point) { g_came = g_came || point == kHookBeforeLogSync; };
    int fd = open(data.c_str(), O_RDWR | O_CLOEXEC);
    {
      Transaction t;
      RecordLock x = RecordLock::name_at("", "X");
      if (!tts_pwrite(fd, data, "2", 1, 2)) return 4;
    }
    return g_came ? 9 : 0;  // its log was synced before its writes, not after
  });
  EXPECT_EQ(finish(a), 0);
  shared_add(kConnDataSyncs, ~0ull);
  EXPECT_EQ(read_file(data_), "--2-----");
}

// A station killed at any point of an early commit leaves it whole once
// another finds it dead, and its early word settled.
TEST_F(Early, AStationKilledWhileItsCommitIsEarlyIsSettledByTheNext) {
  pid_t a = writer(2, kHookBeforeLogSync);
  ASSERT_EQ(told_.wait(), '0' + kHookBeforeLogSync);
  int a_connection = 0;
  for (int c = 1; c <= kNetConnections; ++c)
    if (shared_load(early_word(c)) != 0) a_connection = c;
  ASSERT_NE(a_connection, 0);
  uint64_t a_seq = shared_load(early_word(a_connection));
  kill_station(a);
  EXPECT_EQ(net_clear_if_dead(a_connection), kNetOk);
  EXPECT_EQ(shared_load(early_word(a_connection)), 0u);
  EXPECT_GE(shared_load(settled_word(a_connection)), a_seq);
  EXPECT_EQ(read_file(data_), "--2-----");
}

}  // namespace
}  // namespace zq::test
