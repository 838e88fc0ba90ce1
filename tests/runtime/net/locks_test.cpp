// Record locks within one station and against other station processes.
#include <sys/stat.h>

#include "runtime/platform/ticks.h"
#include "tests/support/station_fixture.h"

namespace zq::test {
namespace {

// Checks what the lock calls answer, both inside one station and between stations. The test
// process is itself a station, and station() starts others as processes whose lambda result comes
// back through finish(), so a try made elsewhere is judged by its exit code. After each step the
// tests look at the shared state behind the calls: locks_state().held with the names,
// net_state().logged with the network layer's entries, and the text gathered in printed(). Where
// the order between processes matters, a Signal makes one wait until the other has its lock.
class Locks : public Installation {
 protected:
  void SetUp() override {
    Installation::SetUp();
    capture_output();
  }
};

TEST_F(Locks, NetworkingOffEverythingSucceedsAtOnce) {
  rt_config().network = false;
  EXPECT_EQ(lock_path(path("A.QDT")), 0);
  EXPECT_EQ(tlock_record(3, 1, nullptr), 0);
  EXPECT_EQ(lock_name_at("", "ACT MOD"), 0);
  EXPECT_EQ(unlock_name_at("", "ACT MOD"), 0);
  // A result of 0 alone could also come from a lock really taken. These two checks show that the
  // calls neither started the network nor created the lock file.
  EXPECT_FALSE(net_state().started);
  EXPECT_FALSE(std::filesystem::exists(path("ZQ$LOCK.SYS")));
}

TEST_F(Locks, DevicesNeedNoLock) {
  EXPECT_EQ(net_path_connection("NUL"), 0);
  EXPECT_EQ(net_path_connection("LPT1:"), 0);
  EXPECT_EQ(net_path_connection("/dev/null"), 0);
  // 1 marks a file that stations must lock against each other, 0 something that needs no lock.
  EXPECT_EQ(net_path_connection(path("A.QDT")), 1);
}

// A directory under /dev (a memory file system) holds files, which stations
// lock as they lock any other.
TEST_F(Locks, FilesInAMemoryFileSystemUnderDevAreLocked) {
  if (!std::filesystem::is_directory("/dev/shm")) GTEST_SKIP() << "no /dev/shm";
  TempDir memory("/dev/shm");
  ASSERT_FALSE(memory.path().empty());
  std::string file = memory.write("A.SMS", "");
  EXPECT_EQ(net_path_connection(file), 1);
  // The answer must not depend on the file being there: NOT-YET.SMS is never created, yet it
  // counts as lockable just like A.SMS.
  EXPECT_EQ(net_path_connection(memory / "NOT-YET.SMS"), 1);
}

TEST_F(Locks, FirstWaitFromTheWaitSetting) {
  rt_config().lock_wait_ticks = 5 * 18;
  EXPECT_EQ(lock_first_wait(), 90u);
  // A setting of 0 does not mean giving up at once: the first wait becomes 9999 ticks, while 5 *
  // 18 passes through unchanged as 90.
  rt_config().lock_wait_ticks = 0;
  EXPECT_EQ(lock_first_wait(), 9999u);
}

TEST_F(Locks, ChannelLocksTakeTheFileLayersName) {
  // Stands in for the file layer, which turns a channel into a file name and a connection. Channel
  // 5 gets connection 1 and is locked; any other channel gets 0 and counts as local.
  locks_state().hooks.channel_lock_name = [](int channel, std::string& name, int& connection) {
    name = "JOBS/DEMO.QDT";
    connection = channel == 5 ? 1 : 0;
    return true;
  };
  EXPECT_EQ(lock_record(5, 17, "X"), 0);
  // The table is filled from its end, so the first lock sits in the last slot. Its name joins
  // file, record and suffix with spaces: "JOBS/DEMO.QDT", 17 and "X".
  EXPECT_EQ(locks_state().held[kHeldLocks - 1].name, "JOBS/DEMO.QDT 17 X");
  EXPECT_EQ(unlock_record(5, 17, "X"), 0);
  EXPECT_TRUE(locks_state().held[kHeldLocks - 1].name.empty());
  EXPECT_EQ(lock_record(6, 17, nullptr), 0);  // a local file: nothing is held
  EXPECT_TRUE(net_state().logged.empty());
}

TEST_F(Locks, DuplicatesAreTheSameWithAndWithoutMemleak) {
  for (bool memleak : {false, true}) {
    rt_config().memleak = memleak;
    // Each round must be judged by its own messages only.
    printed().clear();
    lock_name_at("", "REC");
    lock_name_at("", "REC");
    EXPECT_EQ(tlock(lock_name_build("REC", 0, nullptr), 1), 1);
    EXPECT_EQ(net_state().logged.size(), 1u);
    // Locks are not counted. After two locks this single unlock already empties the list, and the
    // next unlock is the duplicate.
    unlock_name_at("", "REC");
    EXPECT_TRUE(net_state().logged.empty());
    unlock_name_at("", "REC");
    bool said = printed().find("Ignored Duplicate lock (REC 0)") != std::string::npos &&
                printed().find("Ignored Duplicate unlock (REC 0)") != std::string::npos;
    EXPECT_EQ(said, memleak);
  }
}

// A routine inside a record's lock that try-locks it is told "held" and so
// leaves the unlock to its caller: the record stays locked against others.
TEST_F(Locks, ATryOfARecordTheStationHoldsAnswersHeldAndLeavesItLocked) {
  lock_name_at("", "CASE");
  std::string name = lock_name_build("CASE", 0, nullptr);
  EXPECT_EQ(tlock(name, 1), 1);
  // tlock answers 1 both for a record held here and for one held by another station; holds_lock
  // tells the two apart.
  EXPECT_TRUE(holds_lock(name, 1));
  pid_t other = station(2, [&] { return tlock(name, 1); });
  EXPECT_EQ(finish(other), 1);
  unlock_name_at("", "CASE");
  EXPECT_FALSE(holds_lock(name, 1));
}

TEST_F(Locks, TheStationKnowsWhichLocksAreItsOwn) {
  locks_state().hooks.channel_lock_name = [](int channel, std::string& name, int& connection) {
    name = "CASES.QDT";
    connection = channel == 5 ? 1 : 0;
    return true;
  };
  lock_record(5, 17, nullptr);
  lock_path(path("A.QDT"));
  lock_name_at("", "ACT MOD");
  // The calls in the table run while it is being built, so all the answers are taken with the
  // three locks in place. A null suffix equals an empty one, and names must match whole: "ACT" is
  // not held because "ACT MOD" is.
  struct Case {
    bool held, want;
  } cases[] = {
      {holds_record(5, 17, nullptr), true}, {holds_record(5, 17, ""), true},   {holds_record(5, 18, nullptr), false},
      {holds_record(5, 17, "X"), false},    {holds_record(6, 17, nullptr), false},
      {holds_path(path("A.QDT")), true},    {holds_path(path("B.QDT")), false},
      {holds_name_at("", "ACT MOD"), true}, {holds_name_at("", "ACT"), false},
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].held, cases[i].want) << i;
  // Inside a transaction an unlock waits for its end: the lock is still ours.
  tts_begin(-1);
  unlock_record(5, 17, nullptr);
  EXPECT_TRUE(holds_record(5, 17, nullptr));
  tts_end(-1);
  EXPECT_FALSE(holds_record(5, 17, nullptr));
  unlock_path(path("A.QDT"));
  unlock_name_at("", "ACT MOD");
  rt_config().network = false;
  lock_name_at("", "ACT MOD");
  // With networking off a lock call succeeds without recording anything, so a false answer here
  // does not mean that the lock call failed.
  EXPECT_FALSE(holds_name_at("", "ACT MOD"));
}

TEST_F(Locks, AScopedLockReleasesOnlyWhatItTook) {
  std::string name = lock_name_build("REC", 0, nullptr);
  // Each call starts a fresh station for one try: 1 means refused, 0 means it got the lock, which
  // goes again when that process ends.
  auto others_try = [&] { return finish(station(2, [&] { return tlock(name, 1); })); };
  {
    RecordLock outer = RecordLock::name_at("", "REC");
    EXPECT_TRUE(outer.owns());
    {
      // The record is already held by this station, so inner owns nothing and its destructor must
      // not unlock.
      RecordLock inner = RecordLock::name_at("", "REC");
      EXPECT_FALSE(inner.owns());
    }
    EXPECT_EQ(others_try(), 1);  // the inner owner left the outer lock alone
    // Ownership moves along with the object. Both objects end at the same brace, but only moved
    // still has a lock to release.
    RecordLock moved = std::move(outer);
    EXPECT_FALSE(outer.owns());
    EXPECT_TRUE(moved.owns());
  }
  EXPECT_EQ(others_try(), 0);
  RecordLock path_lock = RecordLock::path(path("A.QDT"));
  EXPECT_TRUE(holds_path(path("A.QDT")));
  path_lock.release();
  EXPECT_FALSE(holds_path(path("A.QDT")));
}

TEST_F(Locks, AScopedTryTellsBusyFromAlreadyHeld) {
  auto channels = [] {
    locks_state().hooks.channel_lock_name = [](int, std::string& name, int& connection) {
      name = "CASES.QDT";
      connection = 1;
      return true;
    };
  };
  channels();
  Signal holding, done;
  pid_t other = station(2, [&] {
    channels();
    lock_record(5, 9, nullptr);
    holding.notify();
    done.wait();
    return 0;
  });
  ASSERT_EQ(holding.wait(), '!');
  RecordLock busy = RecordLock::attempt(5, 9);
  EXPECT_TRUE(busy.busy());
  EXPECT_FALSE(busy.owns());
  done.notify();
  // The other station never unlocks; its end frees the record. It must be finished before the next
  // attempt, or that could still find the record busy.
  EXPECT_EQ(finish(other), 0);
  RecordLock first = RecordLock::attempt(5, 9);
  EXPECT_TRUE(first.owns());
  // The third outcome: neither owning nor busy means the station held the record already, so the
  // caller may go on but has nothing to release.
  RecordLock again = RecordLock::exclusive(5, 9);
  EXPECT_FALSE(again.owns());
  EXPECT_FALSE(again.busy());
}

TEST_F(Locks, ForgottenLocksAreReportedAndReleasedAlways) {
  lock_name_at("", "LEFT");
  lock_path(path("A.QDT"));
  locks_not_cleared();
  EXPECT_NE(printed().find("\nLock (LEFT 0) not cleared"), std::string::npos);
  EXPECT_NE(printed().find("\nLock (A.QDT 0) not cleared"), std::string::npos);
  EXPECT_TRUE(net_state().logged.empty());
  // This process is still running, so a 0 here shows that the report itself released the lock.
  pid_t other = station(2, [] { return tlock(lock_name_build("LEFT", 0, nullptr), 1); });
  EXPECT_EQ(finish(other), 0);
}

TEST_F(Locks, ARefusedUnlockIsTriedAFewTimesThenReported) {
  lock_name_at("", "STUCK");
  // The real descriptors stay open while the array is overwritten. They must be put back, or later
  // lock calls would use the bad numbers too.
  std::array<int, kNetLockFiles> fds = net_state().lock_fds;
  net_state().lock_fds.fill(9999);  // not a descriptor: every release is refused
  unlock_name_at("", "STUCK");
  net_state().lock_fds = fds;
  size_t asked = 0;
  for (size_t at = 0; (at = printed().find("Completion code for unlock STUCK 0 = ff", at)) != std::string::npos; ++at) ++asked;
  // Five tries give four of these lines; the last refusal ends in the "given up" message instead.
  EXPECT_EQ(asked, 4u);
  EXPECT_NE(printed().find("unlock(STUCK 0) refused with completion ff; given up"), std::string::npos);
  std::string log = read_file(path("ZQ$ERR.LOG"));
  EXPECT_NE(log.find("unlock(STUCK 0) refused with completion ff after 5 tries"), std::string::npos);
}

TEST_F(Locks, MoreThanFiftyHeldIsARunTimeError) {
  // The names all differ, so each takes a slot of its own and the table is exactly full before the
  // extra lock.
  for (int i = 0; i < kHeldLocks; ++i) lock_name_at("", "N" + std::to_string(i));
  try {
    lock_name_at("", "ONE MORE");
    FAIL() << "no error";
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.number, 242);
  }
}

TEST_F(Locks, AThousandCharacterNameLocksLikeAnyOther) {
  std::string a(1000, 'n'), b = a;
  b[999] = 'm';
  lock_name_at("", a);
  pid_t other = station(2, [&] {
    // Packs two tries into one exit code: the held name a gives 1 * 10 and the free name b gives
    // 0, so 10. If names were cut short, b would look held as well and the result would be 11.
    return tlock(lock_name_build(a, 0, nullptr), 1) * 10 + tlock(lock_name_build(b, 0, nullptr), 1);
  });
  EXPECT_EQ(finish(other), 10);
}

TEST_F(Locks, ExclusiveShareableAndTry) {
  // holder's directive, requester's directive, what a try gets
  struct Case {
    uint8_t held, asked, result;
  } cases[] = {{kLogExclusive, kLogExclusive, kNetTimeOut},
               {kLogExclusive, kLogShareable, kNetTimeOut},
               {kLogShareable, kLogExclusive, kNetTimeOut},
               {kLogShareable, kLogShareable, kNetOk}};
  for (const Case& c : cases) {
    ASSERT_EQ(log_logical_record("R 1", c.held, 0), kNetOk);
    // The last argument, 0, asks without waiting, so a conflict comes back as kNetTimeOut at once.
    pid_t other = station(2, [&] { return log_logical_record("R 1", c.asked, 0); });
    EXPECT_EQ(finish(other), c.result) << int(c.held) << " " << int(c.asked);
    ASSERT_EQ(clear_logical_record("R 1"), kNetOk);
  }
  slock_record(0, 0, nullptr);  // no file layer: nothing
  lock_path(path("B.QDT"));
  // A lock taken by path and one built from the bare file name must meet under the same name, or
  // stations using different calls would not exclude each other.
  pid_t tries = station(2, [&] { return tlock(lock_name_build("B.QDT", 0, nullptr), 1); });
  EXPECT_EQ(finish(tries), 1);
  unlock_path(path("B.QDT"));
  tries = station(2, [&] { return tlock(lock_name_build("B.QDT", 0, nullptr), 1); });
  EXPECT_EQ(finish(tries), 0);
}

// A station that holds a record exclusively and asks for it shareable (a
// reading helper inside a read-modify-write) keeps it exclusive: no other
// station may read it half written.
TEST_F(Locks, AShareableRequestLeavesAnExclusiveLockExclusive) {
  lock_name_at("", "HDR");
  std::string name = lock_name_build("HDR", 0, nullptr);
  lock(name, 1, kLogShareable);
  ASSERT_EQ(net_state().logged.size(), 1u);
  EXPECT_EQ(net_state().logged[0].directive, kLogExclusive);
  net_station_waits();  // as at a key wait: what it holds is published
  pid_t reader = station(2, [&] {
    if (logical_record_holders(name).at(0).find("holds it exclusively") == std::string::npos) return 2;
    return int{log_logical_record(name, kLogShareable, 0)};
  });
  EXPECT_EQ(finish(reader), kNetTimeOut);
  unlock_name_at("", "HDR");
  // One unlock ends both requests, the exclusive and the shareable one, so the reader now
  // succeeds.
  reader = station(2, [&] { return int{log_logical_record(name, kLogShareable, 0)}; });
  EXPECT_EQ(finish(reader), kNetOk);
}

TEST_F(Locks, AWaiterGetsTheLockWhenTheHolderUnlocks) {
  lock_name_at("", "COUNTER");
  Signal waiting, got;
  pid_t waiter = station(2, [&] {
    // Proves that the lock is taken before the station starts to wait; 3 sets this failure apart
    // from a normal end.
    if (tlock(lock_name_build("COUNTER", 0, nullptr), 1) != 1) return 3;
    waiting.notify();
    lock_name_at("", "COUNTER");
    got.notify('G');
    return 0;
  });
  ASSERT_EQ(waiting.wait(), '!');
  // The signal is sent before the waiter's lock call, so an unlock right away could let it take
  // the lock without ever waiting.
  sleep_ticks(3);  // let it settle into its wait
  unlock_name_at("", "COUNTER");
  EXPECT_EQ(got.wait(), 'G');
  EXPECT_EQ(finish(waiter), 0);
}

TEST_F(Locks, KillingAHolderFreesItsLocksAndPresenceAtOnce) {
  uint32_t mine = open_semaphore("SERVER.UP", -1);
  Signal ready;
  pid_t holder = station(2, [&] {
    open_semaphore("SERVER.UP", -1);
    lock_name_at("", "HELD");
    ready.notify();
    // The holder never unlocks or closes anything itself, so only its death can free the lock and
    // bring the open count from 2 back to 1.
    for (;;) pause();
    return 0;
  });
  ASSERT_EQ(ready.wait(), '!');
  EXPECT_EQ(open_count(mine, -1), 2);
  EXPECT_EQ(tlock(lock_name_build("HELD", 0, nullptr), 1), 1);
  kill_station(holder);
  EXPECT_EQ(open_count(mine, -1), 1);
  EXPECT_EQ(tlock(lock_name_build("HELD", 0, nullptr), 1), 0);
}

TEST_F(Locks, CountersIncrementedByManyStationsLoseNothing) {
  constexpr int kStations = 4, kRounds = 1000;
  int fd = open(path("COUNT.DAT").c_str(), O_RDWR | O_CREAT, 0660);
  uint32_t zero = 0;
  // The counter must exist as four bytes first: on an empty file the stations' first pread would
  // return 0 and end them with 1.
  ASSERT_EQ(pwrite(fd, &zero, 4, 0), 4);
  std::string file = path("COUNT.DAT");
  std::vector<pid_t> stations;
  for (int s = 0; s < kStations; ++s) {
    stations.push_back(station(2 + s, [&] {
      int f = open(file.c_str(), O_RDWR);
      for (int i = 0; i < kRounds; ++i) {
        // The lock has to span read, increment and write. Without it two stations could both read
        // 7 and both write 8, losing one count.
        lock_path(file);
        uint32_t v = 0;
        if (pread(f, &v, 4, 0) != 4) return 1;
        ++v;
        if (pwrite(f, &v, 4, 0) != 4) return 1;
        unlock_path(file);
      }
      return 0;
    }));
  }
  for (pid_t p : stations) EXPECT_EQ(finish(p), 0);
  uint32_t total = 0;
  ASSERT_EQ(pread(fd, &total, 4, 0), 4);
  // 4 stations with 1000 rounds each must give exactly 4000; any lost update leaves the total
  // lower.
  EXPECT_EQ(total, static_cast<uint32_t>(kStations * kRounds));
  close(fd);
}

}  // namespace
}  // namespace zq::test
