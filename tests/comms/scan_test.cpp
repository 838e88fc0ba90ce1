// The server's side of the queue beyond the handlers: which request its
// scan picks (lowest task first, a repeated request before a first one,
// stations in turn from the one after the last served), the job cache's
// size from the files the process may still open, and the jobs opened again
// when the active-job table changes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <dirent.h>

#include <map>
#include <utility>

#include "tests/comms/server_fixture.h"

namespace zq::test {
namespace {

// The images of records 2 to 8 as SMSLoadBlocks holds them.
constexpr size_t kStationImage = 0, kServiceImage = 2, kPendingImage = 4, kInServiceImage = 5, kRepeatedImage = 6;

class Scan : public ServerCases {
 protected:
  void TearDown() override {
    for (pid_t p : present_) kill_station(p);
    ServerCases::TearDown();
  }

  // Station n as a process that holds its presence.
  void there(int n) {
    Signal up;
    present_.push_back(station(n, [&] {
      SMSDesc q;
      comms_open(q, kCommsStationMode);
      up.notify();
      pause();
      return 0;
    }));
    ASSERT_EQ(up.wait(), '!');
  }

  // Changes records 2 to 8 under the lock of record 0, as stations do.
  template <typename F>
  void edit(F change) {
    SMSDesc& q = c_.comms;
    SMSRawLock(q, 0);
    {
      SmsTransaction t(q);
      SMSLoadBlocks(q);
      change(q.blocks);
      SMSSaveBlocks(q);
    }
    SMSRawUnlock(q, 0);
  }
  static uint32_t at(const std::vector<unsigned char>& b, int n) { return le_u32(b.data(), static_cast<size_t>(4 * n)); }
  static void put(std::vector<unsigned char>& b, int n, uint32_t v) { le_put_u32(b.data(), static_cast<size_t>(4 * n), v); }

  // A station joined to slot 1 (or the occupant given) with requests of
  // tasks pending, some of them repeated.
  void waiting(int n, std::initializer_list<int> tasks, std::initializer_list<int> repeated = {},
               uint16_t occupant = kOperator) {
    edit([&](auto& b) {
      le_put_u16(b[kStationImage].data(), static_cast<size_t>(4 * n), occupant);
      le_put_u16(b[kStationImage].data(), static_cast<size_t>(4 * n + 2), 1);
      for (int t : tasks) put(b[kPendingImage], n, at(b[kPendingImage], n) | 1u << (t - 1));
      for (int t : repeated) put(b[kRepeatedImage], n, at(b[kRepeatedImage], n) | 1u << (t - 1));
    });
  }

  // The requests the scans pick, one after another, each answered (its
  // bits cleared) before the next scan, until none is left. by_answer: each
  // is answered as the server answers, whose clear picks the next one.
  std::vector<std::pair<int, int>> picks(bool by_answer = false) {
    std::vector<std::pair<int, int>> out;
    while (out.size() < 20 && ServerPickRequest(c_)) {
      out.emplace_back(c_.client, c_.task);
      if (by_answer) {
        ServerReply(c_, 1, c_.client, c_.task, 0, kAnswerDone);
        continue;
      }
      int client = c_.client;
      uint32_t bit = 1u << (c_.task - 1);
      edit([&](auto& b) {
        put(b[kPendingImage], client, at(b[kPendingImage], client) & ~bit);
        put(b[kInServiceImage], client, at(b[kInServiceImage], client) & ~bit);
        put(b[kInServiceImage], c_.station, at(b[kInServiceImage], c_.station) & ~bit);
      });
    }
    return out;
  }

  std::vector<pid_t> present_;
};

struct Waiting {
  int station;
  std::vector<int> tasks, repeated;
};
struct ScanCase {
  const char* name;
  int served_last;
  std::vector<Waiting> stations;
  std::vector<std::pair<int, int>> order;  // station, task
};

TEST_F(Scan, PicksTheLowestTaskFirstARepeatedOneBeforeAnyAndStationsInTurn) {
  open_job();
  for (int n : {7, 8, 9, 10}) there(n);
  const ScanCase cases[] = {
      {"lowest task first", 0, {{7, {16}, {}}, {8, {1}, {}}, {9, {2}, {}}}, {{8, 1}, {9, 2}, {7, 16}}},
      {"in turn after the last served", 8, {{7, {1}, {}}, {8, {1}, {}}, {9, {1}, {}}, {10, {1}, {}}},
       {{9, 1}, {10, 1}, {7, 1}, {8, 1}}},
      {"the turn wraps from the last station", 10, {{7, {1}, {}}, {10, {1}, {}}}, {{7, 1}, {10, 1}}},
      {"a repeated request before any first one", 0, {{7, {1}, {}}, {8, {20}, {20}}, {9, {2}, {2}}},
       {{9, 2}, {8, 20}, {7, 1}}},
      {"a station's own lowest task first", 0, {{7, {19, 1, 16}, {}}}, {{7, 1}, {7, 16}, {7, 19}}},
      {"a repeat bit of another task does not lift a request", 0, {{7, {16}, {1}}, {8, {2}, {}}},
       {{8, 2}, {7, 16}}},
      {"the same task in turn even when repeated", 9, {{7, {16}, {16}}, {9, {16}, {16}}, {10, {16}, {16}}},
       {{10, 16}, {7, 16}, {9, 16}}},
  };
  for (const ScanCase& k : cases) {
    SCOPED_TRACE(k.name);
    edit([](auto& b) {
      for (size_t i : {kPendingImage, kInServiceImage, kRepeatedImage}) std::fill(b[i].begin(), b[i].end(), 0);
    });
    for (const Waiting& w : k.stations) {
      waiting(w.station, {});
      edit([&](auto& b) {
        for (int t : w.tasks) put(b[kPendingImage], w.station, at(b[kPendingImage], w.station) | 1u << (t - 1));
        for (int t : w.repeated) put(b[kRepeatedImage], w.station, at(b[kRepeatedImage], w.station) | 1u << (t - 1));
      });
    }
    c_.served_last = k.served_last;
    EXPECT_EQ(picks(), k.order);
  }
}

// The server's answer clears the request and picks the next one under the
// same lock: the order is the scan's, the next request is in service (by
// this server) as soon as the answer is written, and the answered one's
// bits are gone.
TEST_F(Scan, AnAnswerPicksTheNextRequestInTheScansOrder) {
  open_job();
  for (int n : {7, 8, 9}) there(n);
  waiting(7, {16});
  waiting(8, {1});
  waiting(9, {2}, {2});
  ASSERT_TRUE(ServerPickRequest(c_));
  ASSERT_EQ(std::make_pair(c_.client, c_.task), std::make_pair(9, 2));
  ServerReply(c_, 1, 9, 2, 0, kAnswerDone);
  edit([&](auto& b) {
    EXPECT_EQ(at(b[kPendingImage], 9) | at(b[kRepeatedImage], 9) | at(b[kInServiceImage], 9), 0u);
    EXPECT_EQ(at(b[kInServiceImage], 8), 1u);
    EXPECT_EQ(at(b[kInServiceImage], c_.station), 1u);
    EXPECT_EQ(le_u16(b[kServiceImage].data(), static_cast<size_t>(4 * c_.station)), 8);
  });
  EXPECT_EQ(picks(true), (std::vector<std::pair<int, int>>{{8, 1}, {7, 16}}));
  edit([&](auto& b) {
    for (size_t i : {kPendingImage, kInServiceImage, kRepeatedImage})
      for (int n : {7, 8, 9, c_.station}) EXPECT_EQ(at(b[i], n), 0u) << i << " " << n;
  });
}

// A request picked by an answer and not served is given back, in service by
// nobody, for any server to pick: when the server closes its jobs, and when
// the job is no longer served here by the time it would be served.
TEST_F(Scan, ARequestPickedAheadAndNotServedIsGivenBack) {
  open_job();
  for (int n : {7, 8}) there(n);
  for (bool closing : {true, false}) {
    SCOPED_TRACE(closing ? "the server closes its jobs" : "the job is no longer served");
    waiting(7, {1});
    waiting(8, {1});
    c_.served_last = 0;
    ASSERT_TRUE(ServerPickRequest(c_));
    ASSERT_EQ(c_.client, 7);
    ServerReply(c_, 1, 7, 1, 0, kAnswerDone);
    edit([&](auto& b) { ASSERT_EQ(at(b[kInServiceImage], 8), 1u); });
    if (closing) {
      ServerCloseJobs(c_, false);
    } else {
      c_.jobs[1].served = false;
      EXPECT_FALSE(ServerPickRequest(c_));
      ServerCloseJobs(c_, false);
    }
    // Read through a file of its own: opening the jobs again would clear
    // what this server's run before left.
    SMSDesc q;
    ASSERT_EQ(comms_open(q, kCommsStations), 1);
    {
      CommsLook look(q);
      SMSLoadBlocks(q);
    }
    auto& b = q.blocks;
    EXPECT_EQ(at(b[kPendingImage], 8), 1u);
    EXPECT_EQ(at(b[kInServiceImage], 8), 0u);
    EXPECT_EQ(at(b[kInServiceImage], kServerStation), 0u);
    EXPECT_EQ(le_u16(b[kServiceImage].data(), static_cast<size_t>(4 * kServerStation)), 0);
    comms_close(q);
    open_job();
    edit([&](auto& images) { put(images[kPendingImage], 8, 0); });
  }
}

// A station that is not there, a server's entry and a request already in
// service are passed over; a station that has joined no job is served only
// its join, and its other bits are cleared.
TEST_F(Scan, PassesOverStationsItMustNotServe) {
  open_job();
  there(7);
  there(9);
  there(10);
  waiting(7, {16});
  waiting(8, {1});  // no process holds station 8's presence
  waiting(9, {1}, {}, kOccupantServer);
  waiting(10, {2, kTaskJoin});
  edit([](auto& b) {
    le_put_u16(b[kStationImage].data(), 4 * 10 + 2, 0);  // station 10 has no job
  });
  EXPECT_EQ(picks(), (std::vector<std::pair<int, int>>{{7, 16}, {10, kTaskJoin}}));
  edit([](auto& b) {
    EXPECT_EQ(at(b[kPendingImage], 10), 0u);
    EXPECT_EQ(at(b[kPendingImage], 8), 1u);  // kept for when it comes back
  });
  // A request another server has in hand is not picked again.
  waiting(7, {1});
  edit([](auto& b) { put(b[kInServiceImage], 7, 1); });
  EXPECT_FALSE(ServerPickRequest(c_));
}

// The number of files the process may still open, with 16 kept for the
// program's own, sizes the cache: three files a job, one job's worth left
// over, at most 200 files; too few for one job leaves no cache.
TEST_F(Scan, SizesTheJobCacheFromTheFilesTheProcessMayOpen) {
  struct Case {
    long spare;  // files above those open and the 16 kept
    int jobs, entries;
  } const cases[] = {
      {1000, 5, 5}, {18, 5, 5}, {17, 5, 4}, {9, 5, 2}, {6, 5, 1}, {5, 5, 0}, {0, 5, 0},
      {1000, 100, 65}, {1000, 0, 0}, {1000, 1, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE("spare " + std::to_string(k.spare) + ", jobs " + std::to_string(k.jobs));
    pid_t p = station(kServerStation, [&] {
      long open = 0;
      if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d)) ++open;
        closedir(d);
        open -= 3;
      }
      struct rlimit lim {};
      getrlimit(RLIMIT_NOFILE, &lim);
      lim.rlim_cur = static_cast<rlim_t>(open + 16 + k.spare);
      if (setrlimit(RLIMIT_NOFILE, &lim) != 0) return 250;
      return ServerCacheSize(k.jobs);
    });
    EXPECT_EQ(finish(p), k.entries);
  }
}

// A server whose process may open too few files serves nothing and says so.
TEST_F(Scan, AServerWithoutRoomForItsFilesServesNoJob) {
  open_job();
  ServerCloseJobs(c_, false);
  pid_t p = station(kServerStation, [] {
    struct rlimit lim {};
    getrlimit(RLIMIT_NOFILE, &lim);
    long open = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
      while (readdir(d)) ++open;
      closedir(d);
      open -= 3;
    }
    // Room for the files the open itself needs, and nothing more.
    lim.rlim_cur = static_cast<rlim_t>(open + 18);
    if (setrlimit(RLIMIT_NOFILE, &lim) != 0) return 250;
    ServerContext c;
    uint32_t up = ServerOpenJobs(c, false);
    int entries = static_cast<int>(c.cache.size());
    ServerCloseJobs(c, false);
    return up == 0 && entries == 0 ? 0 : 1;
  });
  EXPECT_EQ(finish(p), 0);
}

// A change of the active-job table opens the jobs again: a job moved to
// another slot is served in its new slot, a job taken out is served no
// more; without a change nothing is opened again.
TEST_F(Scan, OpensTheJobsAgainWhenTheActiveJobTableChanges) {
  open_job();
  EXPECT_EQ(ServerCheckJobs(c_), 0);
  EXPECT_TRUE(c_.jobs[1].served);
  ActiveJobTable t;
  t[3] = ActiveJob{kJob, "", 'A'};
  ActiveJobSave(c_.comms, t);
  EXPECT_EQ(ServerCheckJobs(c_), 1);
  EXPECT_FALSE(c_.jobs[1].served);
  EXPECT_TRUE(c_.jobs[1].name.empty());
  EXPECT_TRUE(c_.jobs[3].served);
  EXPECT_EQ(c_.jobs[3].name, kJob);
  EXPECT_TRUE(ServerSelectJob(c_, 3));
  EXPECT_EQ(ServerCheckJobs(c_), 0);
  // Taken out of the table, it is served no more.
  ActiveJobSave(c_.comms, ActiveJobTable{});
  EXPECT_EQ(ServerCheckJobs(c_), 1);
  for (int slot = 1; slot <= kActiveJobs; ++slot) EXPECT_FALSE(c_.jobs[static_cast<size_t>(slot)].served) << slot;
}

}  // namespace
}  // namespace zq::test
