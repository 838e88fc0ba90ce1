// Stations are served in turn, the layer's own short waits hold under any
// traffic, and a dead station's traces are cleared by the next one.
#include <sys/stat.h>

#include <algorithm>

#include "runtime/net/netfile.h"
#include "runtime/net/netshell_internal.h"
#include "runtime/platform/ticks.h"
#include "tests/support/station_fixture.h"

namespace zq::test {
namespace {

// Each test runs on both paths: the shared mapping of a local file system,
// and the plain path of a network file system (every shared word under a
// lock of its own, no wake-ups: waiters poll).
class Turns : public Installation, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    Installation::SetUp();
    capture_output();
    net_state().force_plain = GetParam();
    net_start();
    ASSERT_EQ(net_state().plain, GetParam());
    order_ = path("ORDER.TXT");
  }

  // Appends a letter to the order file (under the record's lock, by whoever holds it).
  void mark(char letter) {
    int fd = open(order_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    (void)!write(fd, &letter, 1);
    close(fd);
  }

  // A station that waits for the record (exclusive or shareable), marks the
  // order file when it has it, and lets it go.
  pid_t waiter(int number, char letter, uint8_t directive = kLogExclusive) {
    return station(number, [this, letter, directive] {
      std::string name = lock_name_build("REC", 0, nullptr);
      lock(name, 1, directive);
      mark(letter);
      unlock(name, 1);
      return 0;
    });
  }

  // Waits until n stations wait in a queue (a condition, not a time: it
  // gives up only after half a minute).
  static bool queued(int n) {
    for (int i = 0; i < 18 * 30; ++i) {
      int waiting = 0;
      for (int c = 1; c <= kNetConnections; ++c) waiting += shared_load(wait_slot(c) + 16) != 0;
      if (waiting >= n) return true;
      sleep_ticks(1);
    }
    return false;
  }

  std::string order_;
};

TEST_P(Turns, StationsQueuedBeforeOneThatUnlocksAndLocksAgainGetTheRecordFirst) {
  lock_name_at("", "REC");
  pid_t first = waiter(2, '1');
  ASSERT_TRUE(queued(1));
  pid_t second = waiter(3, '2');
  ASSERT_TRUE(queued(2));
  unlock_name_at("", "REC");
  lock_name_at("", "REC");  // at once: it must not pass the two
  mark('H');
  unlock_name_at("", "REC");
  EXPECT_EQ(finish(first), 0);
  EXPECT_EQ(finish(second), 0);
  EXPECT_EQ(read_file(order_), "12H");
}

TEST_P(Turns, AnExclusiveWaiterGetsTheRecordFromOverlappingShareableHolders) {
  std::string name = lock_name_build("REC", 0, nullptr);
  ASSERT_EQ(log_logical_record(name, kLogShareable, 0), kNetOk);
  pid_t exclusive = waiter(2, 'X');
  ASSERT_TRUE(queued(1));
  // A shareable request that comes now waits behind the exclusive one,
  // though the record is only held shareable.
  pid_t late = station(3, [&] { return int{log_logical_record(name, kLogShareable, 0)}; });
  EXPECT_EQ(finish(late), kNetTimeOut);
  pid_t reader = waiter(4, 'S', kLogShareable);
  ASSERT_TRUE(queued(2));
  ASSERT_EQ(clear_logical_record(name), kNetOk);
  EXPECT_EQ(finish(exclusive), 0);
  EXPECT_EQ(finish(reader), 0);
  EXPECT_EQ(read_file(order_), "XS");
}

TEST_P(Turns, ShareableWaitersBehindShareableOnesGoTogether) {
  lock_name_at("", "REC");
  Signal holding, release;
  std::string name = lock_name_build("REC", 0, nullptr);
  auto reader = [&](int n) {
    return station(n, [&] {
      lock(name, 1, kLogShareable);
      holding.notify();
      release.wait();  // both hold it before either lets it go
      unlock(name, 1);
      return 0;
    });
  };
  pid_t one = reader(2);
  ASSERT_TRUE(queued(1));
  pid_t two = reader(3);
  ASSERT_TRUE(queued(2));
  unlock_name_at("", "REC");
  EXPECT_EQ(holding.wait(), '!');
  EXPECT_EQ(holding.wait(), '!');
  release.notify();
  release.notify();
  EXPECT_EQ(finish(one), 0);
  EXPECT_EQ(finish(two), 0);
}

// A release wakes only the waiters that can take the record: the first in
// turn, and with it the shareable ones right behind a shareable first. The
// others sleep on: only the wake-up counts of those that take it move.
TEST_P(Turns, AReleaseWakesOnlyTheWaitersThatCanTakeTheRecord) {
  struct Case {
    const char* name;
    std::vector<uint8_t> waiters;  // in their turns
    size_t taking;                 // how many hold it together after the release
  } const cases[] = {
      {"exclusive behind exclusive", {kLogExclusive, kLogExclusive, kLogExclusive}, 1},
      {"shareable ones behind a shareable one", {kLogShareable, kLogShareable, kLogExclusive, kLogShareable}, 2},
      {"an exclusive one first", {kLogExclusive, kLogShareable, kLogShareable}, 1},
  };
  std::string name = lock_name_build("REC", 0, nullptr);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    lock_name_at("", "REC");
    Signal holding, release;
    std::vector<pid_t> waiters;
    for (size_t i = 0; i < k.waiters.size(); ++i) {
      uint8_t directive = k.waiters[i];
      waiters.push_back(station(2 + static_cast<int>(i), [&, directive] {
        lock(name, 1, directive);
        holding.notify();
        release.wait();
        unlock(name, 1);
        return 0;
      }));
      ASSERT_TRUE(queued(static_cast<int>(i) + 1));
    }
    // The waiting connections in their turns, with their wake-up counts.
    std::vector<std::pair<uint64_t, int>> turns;
    for (int c = 1; c <= kNetConnections; ++c)
      if (shared_load(wait_slot(c) + 16) != 0) turns.emplace_back(shared_load(wait_slot(c) + 8), c);
    ASSERT_EQ(turns.size(), k.waiters.size());
    std::sort(turns.begin(), turns.end());
    std::vector<uint64_t> before;
    for (auto& t : turns) before.push_back(shared_load(wait_slot(t.second) + 24));
    unlock_name_at("", "REC");
    for (size_t i = 0; i < k.taking; ++i) EXPECT_EQ(holding.wait(), '!');
    for (size_t i = 0; i < turns.size(); ++i) {
      bool woken = shared_load(wait_slot(turns[i].second) + 24) != before[i];
      EXPECT_EQ(woken, i < k.taking) << "waiter " << i;
    }
    for (size_t i = 0; i < k.waiters.size(); ++i) release.notify();
    for (pid_t p : waiters) EXPECT_EQ(finish(p), 0);
  }
}

TEST_P(Turns, AWaiterThatDiesGivesUpItsTurn) {
  lock_name_at("", "REC");
  pid_t dead = waiter(2, 'D');
  ASSERT_TRUE(queued(1));
  pid_t next = waiter(3, 'N');
  ASSERT_TRUE(queued(2));
  kill_station(dead);
  unlock_name_at("", "REC");
  EXPECT_EQ(finish(next), 0);
  EXPECT_EQ(read_file(order_), "N");
}

// Fifty stations locking records, signalling and examining one semaphore
// and committing transactions in tight loops: none of the layer's own short
// waits may fail (before, they gave up after ten seconds and ended the
// station with run-time error 246 or 211).
TEST_P(Turns, TheLayersOwnWaitsHoldUnderFiftyStationsInTightLoops) {
  constexpr int kStations = 50;
  const int rounds = GetParam() ? 30 : 150;  // the plain path is many system calls a step
  std::string data = path("DATA.DAT");
  write_file(data, std::string(kStations * 8, '\0'));
  std::vector<pid_t> stations;
  for (int s = 0; s < kStations; ++s) {
    stations.push_back(station(2 + s, [&, s] {
      uint32_t sem = sem_open("BUSY");
      int fd = open(data.c_str(), O_RDWR);
      std::string mine = "R" + std::to_string(s);
      for (int i = 0; i < rounds; ++i) {
        switch (s % 3) {
          case 0:
            lock_name_at("", mine);
            unlock_name_at("", mine);
            break;
          case 1:
            if (signal_semaphore(sem) != kNetOk || sem_examine(sem) < 1) return 5;
            (void)wait_semaphore(sem);
            break;
          default:
            if (i % 10 == 0) {
              Transaction t;
              RecordLock own = RecordLock::name_at("", mine);
              if (!tts_pwrite(fd, data, &i, 4, static_cast<uint64_t>(s) * 8)) return 6;
            }
            lock_name_at("", "SHARED");
            unlock_name_at("", "SHARED");
        }
      }
      return 0;
    }));
  }
  for (pid_t p : stations) EXPECT_EQ(finish(p), 0);
}

// The traces of a station killed while it held a claim on a semaphore, had
// marked %HANGTEST%, had published what it held and waited in a queue.
TEST_P(Turns, ADeadStationsTracesAreClearedByTheNextStationThatFindsItDead) {
  semaphores_state().initial_value = 1;
  uint32_t claim = sem_open("CLAIM");
  semaphores_state().initial_value = 0;
  uint32_t hangtest = station_semaphores(1);
  lock_name_at("", "BUSY");
  Signal ready;
  pid_t doomed = station(2, [&] {
    uint32_t c = sem_open("CLAIM");
    if (wait_semaphore(c) != kNetOk) return 3;  // takes the claim
    signal_semaphore(station_semaphores(1));    // marks itself stuck
    lock_name_at("", "HELD");
    ready.notify();
    lock_name_at("", "BUSY");  // waits: publishes what it holds and queues
    return 0;
  });
  ASSERT_EQ(ready.wait(), '!');
  ASSERT_TRUE(queued(1));
  EXPECT_EQ(sem_value(claim), 0);
  EXPECT_EQ(sem_value(hangtest), 1);
  // What it holds: in its holder file on the plain path, in the shared page
  // on a local file system (where it writes no holder file).
  uint64_t held = net_hash64(lock_name_build("HELD", 0, nullptr));
  if (GetParam()) {
    EXPECT_NE(read_file(path("ZQHLD002.SYS")), "");
  } else {
    EXPECT_EQ(net_listed_directive(2, held), kLogExclusive);
    EXPECT_EQ(read_file(path("ZQHLD002.SYS")), "");
  }
  kill_station(doomed);
  // The semaphores settle at their next use; the rest when a station finds it dead.
  EXPECT_EQ(sem_value(claim), 1);
  EXPECT_EQ(sem_value(hangtest), 0);
  EXPECT_EQ(net_clear_if_dead(2), kNetOk);
  unsigned char record[kConnRecordSize];
  shared_read(kConnRecordBase + kConnRecordSize, record, sizeof record);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(record), sizeof record), std::string(kConnRecordSize, '\0'));
  EXPECT_EQ(read_file(path("ZQHLD002.SYS")), "");
  if (!GetParam()) {
    EXPECT_EQ(net_listed_directive(2, held), 0);
  }
  EXPECT_EQ(shared_load(wait_slot(2) + 16), 0u);
  unlock_name_at("", "BUSY");
}

INSTANTIATE_TEST_SUITE_P(Paths, Turns, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Plain" : "Mapped"; });

}  // namespace
}  // namespace zq::test
