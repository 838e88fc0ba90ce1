// Semaphores between station processes and the station's handle table.
#include "runtime/platform/ticks.h"
#include "tests/support/station_fixture.h"

namespace zq::test {
namespace {

class Semaphores : public Installation {
 protected:
  void SetUp() override {
    Installation::SetUp();
    // The trace test compares what the runtime prints through printed(), so the capture has to be
    // running before the test body starts.
    capture_output();
  }
};

TEST_F(Semaphores, HandleZeroAndNoConnection) {
  // Handle 0 with connection -1 is tolerated: it counts as open once, and closing it raises no
  // error.
  EXPECT_EQ(open_count(0, -1), 1);
  close_semaphore(0, -1);
  EXPECT_EQ(open_semaphore("X", 42), 0u);  // an index without a connection
  rt_config().network = false;
  EXPECT_EQ(open_semaphore("X", -1), 0u);
}

TEST_F(Semaphores, OpenCountValueWaitAndSignal) {
  uint32_t h = open_semaphore("JOB: DEMO", -1);
  ASSERT_NE(h, 0u);
  EXPECT_EQ(open_count(h, -1), 1);
  EXPECT_EQ(sem_value(h), 0);
  // The value starts at 0, so this wait times out. One signal raises it to 1, the next wait takes
  // that unit, and the wait after it times out again.
  EXPECT_EQ(wait_semaphore(h), kNetTimeOut);
  EXPECT_EQ(signal_semaphore(h), kNetOk);
  EXPECT_EQ(sem_value(h), 1);
  EXPECT_EQ(wait_semaphore(h), kNetOk);
  EXPECT_EQ(wait_semaphore(h), kNetTimeOut);
  Signal opened, done;
  pid_t other = station(2, [&] {
    uint32_t o = open_semaphore("JOB: DEMO", -1);
    opened.notify();
    done.wait();
    // The child reports through its exit status: 0 if the same name gave it the same handle as the
    // parent. It stays alive until done is notified, so the count of 2 is read while both have the
    // semaphore open.
    return o == h ? 0 : 1;
  });
  ASSERT_EQ(opened.wait(), '!');
  EXPECT_EQ(open_count(h, -1), 2);
  done.notify();
  EXPECT_EQ(finish(other), 0);
  // The child's lambda has no close of its own, yet its open no longer counts once the station has
  // finished.
  EXPECT_EQ(open_count(h, -1), 1);
  close_semaphore(h, -1);
}

TEST_F(Semaphores, NewSemaphoreTakesTheInitialValueOnceNobodyHoldsIt) {
  semaphores_state().initial_value = 1;
  uint32_t h = sem_open("SERVER JOB");
  EXPECT_EQ(sem_value(h), 1);
  signal_semaphore(h);
  // This was the last open, so the semaphore goes, and its value of 2 (1 initial plus 1 signal)
  // with it. The reopened one reads 0, the initial value set just before.
  sem_close(h);
  semaphores_state().initial_value = 0;
  uint32_t again = sem_open("SERVER JOB");
  EXPECT_EQ(sem_value(again), 0);
  EXPECT_NE(again, h);  // a new semaphore, a new handle
}

TEST_F(Semaphores, WaitAcrossStationsEndsWithTheSignal) {
  uint32_t h = sem_open("GO");
  Signal waiting;
  pid_t waiter = station(2, [&] {
    uint32_t w = sem_open("GO");
    waiting.notify();
    uint8_t rc = WaitOnSemaphore(w, 18 * 60);
    sem_close(w);  // a station that ends closes what it opened: the unit it took stays taken
    return rc;
  });
  ASSERT_EQ(waiting.wait(), '!');
  // The child notifies before it waits, so this pause lets it get into the wait. If it were late,
  // the signal would still be there as a unit to take, and the result would be the same.
  sleep_ticks(2);
  signal_semaphore(h);
  EXPECT_EQ(finish(waiter), kNetOk);
  EXPECT_EQ(sem_value(h), 0);
}

TEST_F(Semaphores, HandlesNeverOpenedAreTheNumberedErrors) {
  uint32_t bogus = 0x00070001;
  // Each operation reports an unknown handle under its own number, so the number alone tells which
  // call failed.
  EXPECT_EQ(error_of([&] { sem_examine(bogus); }), 99);
  EXPECT_EQ(error_of([&] { sem_close(bogus); }), 100);
  EXPECT_EQ(error_of([&] { signal_semaphore(bogus); }), 211);
  EXPECT_EQ(error_of([&] { (void)wait_semaphore(bogus); }), 212);
  EXPECT_EQ(error_of([&] { sem_open(""); }), 98);
}

TEST_F(Semaphores, StationSemaphoresOpenOncePerConnection) {
  // Set before net_select, because the station number becomes part of the semaphore name that the
  // child opens below.
  rt_config().station = 7;
  int c = net_select(-1);
  EXPECT_EQ(c, 1);
  uint32_t hang = semaphores_state().hangtest[1];
  uint32_t stn = semaphores_state().station[1];
  EXPECT_NE(hang, 0u);
  EXPECT_NE(stn, 0u);
  // Selecting again must keep the handle already stored. A second open would also push the count
  // the child reads past 2: one open here and one in the child.
  net_select(0);
  EXPECT_EQ(semaphores_state().hangtest[1], hang);
  pid_t other = station(3, [&] {
    uint32_t h = sem_open("ZQ Station 7");
    return sem_examine(h);
  });
  EXPECT_EQ(finish(other), 2);
  net_close_down();
  for (const SemTableEntry& e : semaphores_state().table) EXPECT_EQ(e.handle, 0u);
  EXPECT_TRUE(net_state().semaphores.empty());
}

TEST_F(Semaphores, TracesAtLevelTen) {
  rt_config().trace_level = 10;
  uint32_t h = open_semaphore("T", -1);
  int n = open_count(h, -1);
  close_semaphore(h, -1);
  char want[128];
  // The handle is known only at run time, so the expected text is built from it. Searching for one
  // string also checks that the three traces follow each other directly.
  std::snprintf(want, sizeof want, "\nopen_semaphore(\"T\", -1)=%08X\nopen_count(%08X, -1) = %d\nclose_semaphore(%08X, -1)",
                h, h, n, h);
  EXPECT_NE(printed().find(want), std::string::npos) << printed();
}

TEST_F(Semaphores, TheHundredAndFirstEndsTheProgram) {
  std::string out = path("out.txt");
  pid_t s = station(2, [&] {
    // Without the fixture's output hooks the fatal message goes to stdout, which the next line
    // sends to a file the parent can read.
    output_hooks() = OutputHooks{};
    if (!freopen(out.c_str(), "w", stdout)) return 2;
    net_start();
    // The names all differ, so that each open needs a table entry of its own. Getting through the
    // loop would return 0, and the parent expects 1.
    for (int i = 0; i < kSemTableSize + 1; ++i) sem_open("S" + std::to_string(i));
    return 0;
  });
  EXPECT_EQ(finish(s), 1);
  std::string text = read_file(out);
  EXPECT_NE(text.find("\nFATAL: more than 100 semaphores needed"), std::string::npos);
}

}  // namespace
}  // namespace zq::test
