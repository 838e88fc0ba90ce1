// Stations killed while they commit or recover: both files always end
// wholly before or wholly after a transaction, and a commit that reached the
// log survives.
#include <sys/stat.h>

#include <map>
#include <random>

#include "tests/runtime/net/two_files.h"
#include "tests/support/sanitized.h"

namespace zq::test {
namespace {

constexpr int kTrials = sanitized_rounds(1000, 150);  // the sanitizers make each trial many times slower

class Recovery : public TwoFiles {
 protected:
  // A station on connection 2 that runs transactions from the files' state
  // on, ending (as if killed) at the given step; -1 when it ran through n
  // transactions without reaching it.
  int run_until_step(long step, int n = 1000000, int checkpoint_every = 64) {
    std::string a = a_, b = b_;
    pid_t writer = station(2, [&] {
      net_start();
      net_state().checkpoint_every = checkpoint_every;
      int fa = open_rw(a), fb = open_rw(b);
      int v = state_after_recovery();
      if (v < 0) return 3;
      net_state().crash_at_step = step;
      for (int k = 0; k < n; ++k) transaction(fa, fb, static_cast<uint32_t>(v + k));
      return 0;
    });
    int rc = finish(writer);
    return rc == -SIGKILL ? 1 : rc == 0 ? -1 : 100 + rc;
  }

  // A station that recovers what the writer left, killed at a step of it.
  void recover_until_step(long step) {
    pid_t r = station(3, [&] {
      net_state().crash_at_step = step;  // its start may replay the dead writer's commit
      net_start();
      return state_after_recovery() >= 0 ? 0 : 4;
    });
    finish(r);
  }
};

// The steps of a commit on both paths (the plain one syncs each data file
// after its writes: one step more per file).
class KillSteps : public Recovery, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    Recovery::SetUp();
    net_state().force_plain = GetParam();
  }
};

TEST_P(KillSteps, AKillAtEveryStepOfACommitLeavesBothFilesWholeAndACommitInTheLogSurvives) {
  // The steps of one transaction: the log write, its sync and 14 writes in
  // place (on a local file system the sync comes after the writes, which the
  // next station replays from the log when the writer dies before it). From
  // the log write on, the commit survives a kill.
  for (long step = 0; step < 16; ++step) {
    ASSERT_EQ(state(), static_cast<int>(step == 0 ? 0 : step));
    int before = state();
    ASSERT_EQ(run_until_step(step, 1), 1) << step;
    int after = state_after_recovery();
    EXPECT_EQ(after, step == 0 ? before : before + 1) << "step " << step;
    if (step == 0) {
      // The kill tore the log write itself: nothing of it may land, ever.
      ASSERT_EQ(run_until_step(1, 1), 1);
      ASSERT_EQ(state_after_recovery(), 1);
    }
  }
}

// The trials run in a memory file system where the machine has one: a
// killed process leaves the page cache as it is on any file system, and
// there the syncs cost nothing, so that a thousand trials stay quick.
TEST_F(Recovery, ThousandsOfKillsAtRandomPointsOfCommitsCheckpointsAndRecovery) {
  TempDir memory(std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : dir_);
  ASSERT_FALSE(memory.path().empty());
  place(memory.path());
  std::mt19937 random(20260131);
  int last = 0, killed_in_recovery = 0;
  for (int trial = 0; trial < kTrials; ++trial) {
    // Up to about 8 transactions of 16 steps, with a checkpoint (4 steps)
    // after every third.
    long step = std::uniform_int_distribution<long>(0, 8 * 16 + 8)(random);
    ASSERT_EQ(run_until_step(step, 1000000, 3), 1) << "trial " << trial;
    if (trial % 4 == 0) {
      recover_until_step(std::uniform_int_distribution<long>(0, 6)(random));
      ++killed_in_recovery;
    }
    int now = state_after_recovery();
    ASSERT_GE(now, last) << "trial " << trial << ": files torn or a commit lost";
    last = now;
  }
  EXPECT_GT(last, kTrials);  // the writers got on
  EXPECT_GT(killed_in_recovery, 0);
}

// A station that is already running trusts a lock after one look while no
// commit is being applied. A writer killed in the middle of announcing its
// commit (before anything of it is in the log) must not make that look miss
// a later writer's half-applied commit: at every write in place where the
// later one dies, the lock alone brings both files whole after it.
TEST_F(Recovery, AKillWhileACommitIsAnnouncedHidesNoLaterHalfAppliedCommit) {
  ASSERT_EQ(state_after_recovery(), 0);  // this station runs throughout
  std::string a = a_, b = b_;
  auto writer = [&](uint32_t from, bool announcing, long step) {
    return station(2, [&, from, announcing, step] {
      int fa = open_rw(a), fb = open_rw(b);
      net_state().crash_announcing = announcing;
      net_state().crash_at_step = step;
      transaction(fa, fb, from);
      return 0;
    });
  };
  for (long step = 2; step < 16; ++step) {
    int before = state_after_recovery();
    ASSERT_GE(before, 0) << step;
    ASSERT_EQ(finish(writer(static_cast<uint32_t>(before), true, -1)), -SIGKILL) << step;
    EXPECT_EQ(state_after_recovery(), before) << "step " << step << ": nothing of an announced commit lands";
    ASSERT_EQ(finish(writer(static_cast<uint32_t>(before), false, step)), -SIGKILL) << step;
    EXPECT_EQ(state_after_recovery(), before + 1) << "step " << step << ": the files are torn";
  }
}

TEST_F(Recovery, ACommittedTransactionSurvivesAKillRightAfterIt) {
  std::string a = a_, b = b_;
  Signal committed;
  pid_t writer = station(2, [&] {
    int fa = open_rw(a), fb = open_rw(b);
    transaction(fa, fb, 0);
    committed.notify();
    for (;;) pause();
    return 0;
  });
  ASSERT_EQ(committed.wait(), '!');
  kill_station(writer);
  EXPECT_EQ(state_after_recovery(), 1);
}

// A file reached by two names (a hard link and a symbolic link) is one file
// to the transaction: a kill while its writes are applied recovers it whole.
// (A file with a second hard link is never replayed into: see the logs' tests.)
TEST_F(Recovery, AFileWrittenUnderTwoNamesIsRecoveredWhole) {
  std::string hard = a_, soft = path("A3.DAT");
  ASSERT_EQ(symlink("A.DAT", soft.c_str()), 0);
  for (long step = 2; step < 2 + kRecsA; ++step) {
    int before = state();
    std::string a = a_;
    pid_t writer = station(2, [&] {
      int one = open_rw(hard), two = open_rw(soft);
      Transaction t;
      RecordLock txn = RecordLock::name_at("", "TXN");
      std::string r = record_of(static_cast<uint32_t>(before + 1));
      for (int i = 0; i < kRecsA; ++i)
        (void)tts_pwrite(i % 2 ? one : two, i % 2 ? hard : soft, r.data(), kRec, static_cast<uint64_t>(i) * kRec);
      net_state().crash_at_step = step;
      return 0;
    });
    ASSERT_EQ(finish(writer), -SIGKILL);
    RecordLock txn = RecordLock::name_at("", "TXN");
    EXPECT_EQ(read_file(a_), image_a(static_cast<uint32_t>(before + 1))) << step;
    write_file(b_, image_b(static_cast<uint32_t>(before + 1)));  // B was not part of it
  }
}

TEST_P(KillSteps, ManyStationsCountingInTransactionsLoseNoUpdate) {
  constexpr int kStations = 8;
  const int kRounds = GetParam() ? 25 : 100;  // the plain path syncs each file at each commit
  std::string file = path("COUNT.DAT");
  write_file(file, std::string(4, '\0'));
  std::vector<pid_t> stations;
  for (int s = 0; s < kStations; ++s) {
    stations.push_back(station(2 + s, [&] {
      int f = open_rw(file);
      for (int i = 0; i < kRounds; ++i) {
        Transaction t;
        RecordLock count = RecordLock::path(file);
        uint32_t v = 0;
        if (pread(f, &v, 4, 0) != 4) return 1;
        ++v;
        if (!tts_pwrite(f, file, &v, 4, 0)) return 1;
      }
      return 0;
    }));
  }
  for (pid_t p : stations) EXPECT_EQ(finish(p), 0);
  uint32_t total = 0;
  std::string bytes = read_file(file);
  std::memcpy(&total, bytes.data(), 4);
  EXPECT_EQ(total, static_cast<uint32_t>(kStations * kRounds));
}

INSTANTIATE_TEST_SUITE_P(Paths, KillSteps, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Plain" : "Mapped"; });

// After the machine restarts, the data files may lack whatever was written
// since their last sync; every log is replayed in commit order, except what
// a checkpoint has already made durable: an older commit of one station
// never lands over a newer one of another.
class Restart : public Recovery {
 protected:
  void restart_machine() {
    forget_network();
    int fd = open(path("ZQ$CONN.SYS").c_str(), O_RDWR);
    char other[kBootIdSize] = "a machine before a restart";
    ASSERT_EQ(pwrite(fd, other, sizeof other, kConnBootId), static_cast<ssize_t>(sizeof other));
    close(fd);
  }
};

TEST_F(Restart, EveryCommitInTheLogsIsReplayed) {
  // The writer dies after its commit reached the log, before any write in
  // place, and its applying word is lost with the machine.
  ASSERT_EQ(run_until_step(1, 1), 1);
  EXPECT_EQ(state(), 0);
  int fd = open(path("ZQ$CONN.SYS").c_str(), O_RDWR);
  uint64_t zero = 0;
  ASSERT_EQ(pwrite(fd, &zero, 8, applying_word(2)), 8);
  close(fd);
  restart_machine();
  net_start();
  EXPECT_EQ(state(), 1);
}

TEST_F(Restart, ACheckpointedNewerWriteIsNotUndoneByAnOlderCommit) {
  std::string a = a_, b = b_;
  // Station 2 commits state 1 and stays (its log keeps the commit).
  Signal first, second;
  pid_t older = station(2, [&] {
    int fa = open_rw(a), fb = open_rw(b);
    transaction(fa, fb, 0);
    first.notify();
    for (;;) pause();
    return 0;
  });
  ASSERT_EQ(first.wait(), '!');
  // Station 3 commits state 2 over the same records and checkpoints.
  pid_t newer = station(3, [&] {
    int fa = open_rw(a), fb = open_rw(b);
    transaction(fa, fb, 1);
    return net_checkpoint() ? 0 : 5;
  });
  EXPECT_EQ(finish(newer), 0);
  kill_station(older);
  restart_machine();
  net_start();
  EXPECT_EQ(state(), 2);
}

// A commit whose locks went early may reach the disk before one it read
// from: the replay after a restart leaves out a commit that read from one
// found in no log (and not made durable by a checkpoint), and every later
// commit of its station; the others are replayed.
TEST_F(Restart, ACommitThatReadFromOneThatNeverReachedTheDiskIsLeftOut) {
  net_start();
  restart_machine();
  auto id = [](const std::string& p) {
    struct stat st {};
    stat(p.c_str(), &st);
    return static_cast<uint64_t>(st.st_ino);
  };
  std::map<std::string, std::string> bytes;  // kept alive for the commits' views
  auto commit = [&](uint64_t seq, const std::string& file, char c, std::vector<std::pair<int, uint64_t>> from) {
    write_file(path(file), "0000");
    bytes[file] = std::string(4, c);
    LogCommit made;
    made.seq = seq;
    made.files = {LogFile{0, id(path(file)), file}};
    made.writes = {LogWrite{0, 0, bytes[file]}};
    made.read_from = std::move(from);
    return made;
  };
  auto log = [&](int c, uint64_t durable, const std::vector<LogCommit>& commits) {
    std::string image = net_log_header(c, 3, kLogInitial, durable);
    for (const LogCommit& k : commits) image += net_log_commit(3, k);
    write_file(path(net_log_name(c)), image);
  };
  LogCommit six = commit(6, "X.DAT", '6', {{2, 5}});  // commit 5 of connection 2 never reached its log
  LogCommit seven = commit(7, "Y.DAT", '7', {});
  LogCommit eight = commit(8, "Y8.DAT", '8', {});
  LogCommit nine = commit(9, "Z.DAT", '9', {{3, 6}});
  LogCommit ten = commit(10, "W.DAT", 'a', {{4, 7}, {5, 4}});  // 4 of connection 5 is durable
  log(2, 0, {});
  log(3, 0, {six, eight});
  log(4, 0, {seven, nine});
  log(5, 4, {});
  log(6, 0, {ten});
  net_start();
  EXPECT_EQ(read_file(path("X.DAT")), "0000");
  EXPECT_EQ(read_file(path("Y.DAT")), "7777");
  EXPECT_EQ(read_file(path("Y8.DAT")), "0000");  // after the left-out 6 of its station
  EXPECT_EQ(read_file(path("Z.DAT")), "0000");   // read from the left-out 6
  EXPECT_EQ(read_file(path("W.DAT")), "aaaa");
  std::string notes = read_file(path("ZQ$ERR.LOG"));
  EXPECT_NE(notes.find("commit 6 of connection 3 is left out: it read from commit 5 of connection 2, which never"),
            std::string::npos)
      << notes;
  EXPECT_NE(notes.find("commit 8 of connection 3 is left out: an earlier commit of its station"), std::string::npos);
  EXPECT_NE(notes.find("commit 9 of connection 4 is left out: it read from commit 6 of connection 3"),
            std::string::npos);
  EXPECT_EQ(notes.find("commit 10 "), std::string::npos);
}

}  // namespace
}  // namespace zq::test
