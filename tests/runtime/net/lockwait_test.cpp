// A station that waits for a lock another station holds: the notices, the
// holder's name, the HANG semaphores and the report.
#include "runtime/net/netfile.h"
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
