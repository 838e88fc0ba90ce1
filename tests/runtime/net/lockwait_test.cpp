// A station that waits for a lock another station holds: the notices, the
// holder's name, the HANG semaphores and the report.
#include "runtime/net/netfile.h"
#include "runtime/net/netshell_internal.h"
#include "runtime/platform/ticks.h"
#include "tests/support/station_fixture.h"

namespace zq::test {
namespace {

class LockWait : public Installation {};

TEST_F(LockWait, NoticesCountTheRetriesAndNameTheHolder) {
  rt_config().station = 4;
  lock_name_at("", "CASE 17");
  net_station_waits();  // as at a key wait: what it holds is published
  uint32_t hangtest = semaphores_state().hangtest[1];
  ASSERT_NE(hangtest, 0u);
  std::string err = path("waiter.err");
  Signal got;
  pid_t waiter = station(5, [&] {
    if (!freopen(err.c_str(), "w", stderr)) return 2;
    rt_config().lock_wait_ticks = 2;
    locks_state().retry_wait_ticks = 2;
    lock_name_at("", "CASE 17");
    got.notify('G');
    return sem_value(semaphores_state().hangtest[1]) == 0 ? 0 : 4;
  });
  // Hold on until the waiter has shown its third notice.
  bool hang_seen = false;
  for (int i = 0; i < 18 * 30 && read_file(err).find("Retrying 3") == std::string::npos; ++i) {
    hang_seen = hang_seen || sem_value(hangtest) == 1;
    sleep_ticks(1);
  }
  hang_seen = hang_seen || sem_value(hangtest) == 1;
  uint32_t hang = open_semaphore("HANG:CASE 17 0", -1);
  EXPECT_EQ(open_count(hang, -1), 2);  // the waiter and us
  close_semaphore(hang, -1);
  unlock_name_at("", "CASE 17");
  EXPECT_EQ(got.wait(), 'G');
  EXPECT_EQ(finish(waiter), 0);
  EXPECT_TRUE(hang_seen);
  EXPECT_EQ(sem_value(hangtest), 0);
  std::string text = read_file(err);
  EXPECT_NE(text.find("\n    Lock error (Time Out)\n       on lock (CASE 17 0)\n    Time Out\nStation 4 (connection 1, "),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(") holds it exclusively\n    Retrying 1. Please wait ....\n"), std::string::npos);
  EXPECT_NE(text.find("Retrying 2. Please wait"), std::string::npos);
  EXPECT_NE(text.find("\nLOCK FAILURE (Time Out)\nA workstation  seems to have frozen up.\n"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists("ZQLCK5.ERR"));
  std::string log = read_file(path("ZQ$ERR.LOG"));
  EXPECT_NE(log.find("\nStation 5 (Connection 2 User "), std::string::npos) << log;
  EXPECT_NE(log.find("locking(CASE 17 0), module(), wait(0)\n\nClient 0, task 0/0, g_id=0\nTime Out\nStation 4 "),
            std::string::npos)
      << log;
}

TEST_F(LockWait, AWaitOnALongNameMarksItsHangSemaphore) {
  std::string source = "JOBS/" + std::string(300, 'd') + "/DEMO.QDT";
  lock_name_at("", source);
  uint32_t hangtest = semaphores_state().hangtest[1];
  pid_t waiter = station(5, [&] {
    if (!freopen("/dev/null", "w", stderr)) return 2;
    rt_config().lock_wait_ticks = 2;
    lock_name_at("", source);
    return 0;
  });
  for (int i = 0; i < 18 * 30 && sem_value(hangtest) == 0; ++i) sleep_ticks(1);
  EXPECT_EQ(sem_value(hangtest), 1);
  unlock_name_at("", source);
  EXPECT_EQ(finish(waiter), 0);
}

TEST_F(LockWait, HangNamesOfLongLocksFitAndStayTheSame) {
  std::string name = lock_name_build(std::string(252, 'p'), 7, nullptr);
  ASSERT_EQ(name.size(), kNetNameMax);
  uint32_t a = sem_open(net_fit_name("HANG:" + name));
  uint32_t b = sem_open(net_fit_name("HANG:" + name));
  EXPECT_EQ(a, b);
  EXPECT_EQ(sem_examine(a), 2);
}

TEST_F(LockWait, TheReportNamesModuleTraceStackAndServerRequest) {
  locks_state().module_name = "ENTRY";
  locks_state().hooks.server_request = [] { return RequestInHand{3, 1, 2, 9}; };
  rt_config().lock_wait_ticks = 90;
  push_trace(710);
  trace_state().point = 4;
  push_trace(712);
  trace_state().point = 0x21;
  EXPECT_EQ(lock_report_text("locking", "CASE 17 0", "Time Out\nStation 2 holds it"),
            "locking(CASE 17 0), module(ENTRY), wait(5)\n712(33) 710(4) \nClient 3, task 1/2, g_id=9\n"
            "Time Out\nStation 2 holds it\n");
  EXPECT_EQ(lock_report_text("locking", "X 0", ""),
            "locking(X 0), module(ENTRY), wait(5)\n712(33) 710(4) \nClient 3, task 1/2, g_id=9\n");
}

// A holder that is busy (it never waits for a key, nor locks anything else)
// is named all the same: what it holds is in the shared page as it locks.
TEST_F(LockWait, ABusyHolderIsNamedWithoutItsHelp) {
  Signal locked;
  pid_t holder = station(3, [&] {
    lock_name_at("", "CASE 9");
    locked.notify();
    for (;;) pause();
    return 0;
  });
  ASSERT_EQ(locked.wait(), '!');
  std::vector<std::string> lines = logical_record_holders("CASE 9 0");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("Station 3 (connection ", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find(") holds it exclusively"), std::string::npos) << lines[0];
  EXPECT_TRUE(logical_record_holders("CASE 10 0").empty());
  EXPECT_EQ(std::filesystem::file_size(path(net_holder_name(2))), 0u);  // it wrote nothing for it
  kill_station(holder);
  EXPECT_TRUE(logical_record_holders("CASE 9 0").empty());  // the dead hold nothing
}

// Stations that wait for each other in a circle, with nobody at either:
// the one whose request closed the circle ends with error 420 (its
// transaction backed out, its locks freed) and the other goes on.
class Circles : public LockWait {
 protected:
  void SetUp() override {
    LockWait::SetUp();
    write_file(path("DATA.DAT"), std::string(8, '-'));
  }

  // A station that takes `first`, says so, waits for the word, then writes
  // its mark in DATA.DAT inside a transaction and takes `second` too.
  pid_t taker(int number, const std::string& first, const std::string& second, int first_mode, int second_mode,
              Signal& took, Signal& go, bool person) {
    std::string data = path("DATA.DAT"), err = path("err" + std::to_string(number));
    return station(number, [&, number, first, second, first_mode, second_mode, person, data, err] {
      if (!freopen(err.c_str(), "w", stderr)) return 2;
      if (person) locks_state().hooks.person_present = [] { return true; };
      int fd = open(data.c_str(), O_RDWR | O_CLOEXEC);
      (void)record_lock(first, 1, 0, nullptr, first_mode);
      took.notify();
      if (go.wait() != '!') return 3;
      Transaction t;
      char mark = static_cast<char>('0' + number);
      if (!tts_pwrite(fd, data, &mark, 1, static_cast<uint64_t>(number))) return 4;
      (void)record_lock(second, 1, 0, nullptr, second_mode);
      return 0;
    });
  }

  std::string log() { return read_file(path("ZQ$ERR.LOG")); }
};

TEST_F(Circles, XThenYAgainstYThenX) {
  Signal took2, took3, go2, go3;
  pid_t a = taker(2, "X", "Y", kLockExclusive, kLockExclusive, took2, go2, false);
  pid_t b = taker(3, "Y", "X", kLockExclusive, kLockExclusive, took3, go3, false);
  ASSERT_EQ(took2.wait(), '!');
  ASSERT_EQ(took3.wait(), '!');
  go2.notify();
  go3.notify();
  int ra = finish(a), rb = finish(b);
  EXPECT_TRUE((ra == 0 && rb == (420 & 0xFF)) || (rb == 0 && ra == (420 & 0xFF))) << ra << " " << rb;
  std::string text = log();
  EXPECT_NE(text.find("waiting in a circle("), std::string::npos) << text;
  // The station that ended reported it, naming both stations and both locks
  // (the other may have seen it too).
  bool by3 = text.find("waits for the lock (Y 0), which this station holds; this station (station 3) waits for the "
                       "lock (X 0), which station 2 (connection ") != std::string::npos;
  bool by2 = text.find("waits for the lock (X 0), which this station holds; this station (station 2) waits for the "
                       "lock (Y 0), which station 3 (connection ") != std::string::npos;
  EXPECT_TRUE(ra == 0 ? by3 : by2) << text;
  // The one that ended left nothing of its transaction; the other's landed.
  std::string data = read_file(path("DATA.DAT"));
  EXPECT_EQ(data, ra == 0 ? "--2-----" : "---3----");
}

TEST_F(Circles, TwoShareableHoldersBothAskingForTheExclusiveLock) {
  Signal took2, took3, go2, go3;
  pid_t a = taker(2, "X", "X", kLockShareable, kLockExclusive, took2, go2, false);
  pid_t b = taker(3, "X", "X", kLockShareable, kLockExclusive, took3, go3, false);
  ASSERT_EQ(took2.wait(), '!');
  ASSERT_EQ(took3.wait(), '!');
  go2.notify();
  go3.notify();
  int ra = finish(a), rb = finish(b);
  EXPECT_TRUE((ra == 0 && rb == (420 & 0xFF)) || (rb == 0 && ra == (420 & 0xFF))) << ra << " " << rb;
  std::string text = log();
  EXPECT_NE(text.find("waits for the lock (X 0), which this station holds; this station (station "), std::string::npos)
      << text;
  EXPECT_EQ(read_file(path("DATA.DAT")), ra == 0 ? "--2-----" : "---3----");
}

// With a person at both stations, each is told at once and goes on waiting:
// the person ends one of them, and the other goes on.
TEST_F(Circles, APersonAtTheStationIsToldAndDecides) {
  Signal took2, took3, go2, go3;
  pid_t a = taker(2, "X", "Y", kLockExclusive, kLockExclusive, took2, go2, true);
  pid_t b = taker(3, "Y", "X", kLockExclusive, kLockExclusive, took3, go3, true);
  ASSERT_EQ(took2.wait(), '!');
  ASSERT_EQ(took3.wait(), '!');
  go2.notify();
  go3.notify();
  auto told = [&](int number) {
    return read_file(path("err" + std::to_string(number))).find("\nLOCK FAILURE (Waiting in a circle)\n") !=
           std::string::npos;
  };
  for (int i = 0; i < 18 * 60 && !(told(2) && told(3)); ++i) sleep_ticks(1);
  EXPECT_TRUE(told(2));
  EXPECT_TRUE(told(3));
  kill_station(b);
  EXPECT_EQ(finish(a), 0);
  EXPECT_EQ(read_file(path("DATA.DAT")), "--2-----");
}

TEST_F(LockWait, LockTracesAtLevelEleven) {
  static std::string out;
  out.clear();
  output_hooks().write = [](std::string_view t) { out.append(t); };
  rt_config().trace_level = 11;
  lock_name_at("", "T");
  EXPECT_EQ(tlock(lock_name_build("U", 0, nullptr), 1), 0);
  unlock_name_at("", "T");
  EXPECT_EQ(out, "\n  lock(T 0) - End\n tlock(U 0)\nunlock(T 0) - End");
}

}  // namespace
}  // namespace zq::test
