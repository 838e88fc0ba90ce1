// Job activity semaphores between stations: who may fix, change or serve a
// job while others hold it, the served test and the server's presence.
#include <gtest/gtest.h>

#include "shell/core/jobs.h"
#include "shell/core/jobsem.h"
#include "tests/support/station_fixture.h"

namespace zq::test {
namespace {

class JobSemaphores : public Installation {
 protected:
  void SetUp() override {
    Installation::SetUp();
    capture_output();
    job_state().data_path[kPathJobs] = dir_ + "/";
  }
  void TearDown() override {
    job_state_reset();
    jobsem_reset();
    Installation::TearDown();
  }

  // Another server (station 2) that comes up: it counts while it runs and
  // no longer once it has ended.
  void another_server_counts() {
    Signal up, go;
    pid_t server = station(2, [&] {
      uint32_t h = server_up(true);
      up.notify(h ? '!' : '0');
      go.wait();
      return 0;
    });
    ASSERT_EQ(up.wait(), '!');
    EXPECT_EQ(server_up(false), 1u);
    go.notify();
    finish(server);
    EXPECT_EQ(server_up(false), 0u);
  }

  // A station that takes a claim of one kind on JOB1 and holds it until
  // told to go; started() is after the claim was tried.
  struct Holder {
    pid_t pid = 0;
    Signal started, go;
    char answer = 0;
  };
  void hold(Holder& h, int number, int kind) {
    h.pid = station(number, [&h, kind] {
      uint32_t handle = 0;
      int refused = job_access("JOB1", kind, &handle, nullptr);
      h.started.notify(refused ? 'r' : 'g');
      h.go.wait();
      sem_close_if(handle);
      return refused;
    });
    h.answer = h.started.wait();
  }
  void release(Holder& h) {
    h.go.notify();
    finish(h.pid);
  }
  int test(int kind) { return job_access("JOB1", kind, nullptr, nullptr); }
};

TEST_F(JobSemaphores, WhoMayWorkBesideWhom) {
  struct Case {
    int held;
    int asked;
    int refused;
  } cases[] = {
      {kAccessChanging, kAccessChanging, 0}, {kAccessChanging, kAccessFixing, 1},
      {kAccessFixing, kAccessChanging, 1},   {kAccessFixing, kAccessFixing, 1},
      {kAccessFixing, kAccessServing, 1},    {kAccessServing, kAccessServing, 0},
      {kAccessServing, kAccessChanging, 0},  {kAccessChanging, kAccessServing, 0},
      {kAccessServing, kAccessFixing, 1},    {kAccessServing, kAccessServed, 1},
      {kAccessChanging, kAccessServed, 0},
  };
  for (const Case& c : cases) {
    Holder h;
    hold(h, 2, c.held);
    ASSERT_EQ(h.answer, 'g');
    EXPECT_EQ(test(c.asked), c.refused) << c.held << " then " << c.asked;
    release(h);
    EXPECT_EQ(test(c.asked), 0) << c.asked << " alone";
  }
}

TEST_F(JobSemaphores, TwoChangersShutOutARepair) {
  Holder a, b;
  hold(a, 2, kAccessChanging);
  hold(b, 3, kAccessChanging);
  EXPECT_EQ(a.answer, 'g');
  EXPECT_EQ(b.answer, 'g');
  EXPECT_EQ(test(kAccessFixing), 1);
  release(a);
  EXPECT_EQ(test(kAccessFixing), 1);
  release(b);
  uint32_t mine = 0;
  EXPECT_EQ(job_access("JOB1", kAccessFixing, &mine, nullptr), 0);
  EXPECT_NE(mine, 0u);
  Holder c;
  hold(c, 4, kAccessChanging);
  EXPECT_EQ(c.answer, 'r');
  release(c);
  sem_close_if(mine);
  EXPECT_EQ(mine, 0u);
}

TEST_F(JobSemaphores, TheServedTestFollowsTheLastServer) {
  job_state().job_name = "JOB1";
  EXPECT_EQ(job_served(), 0);
  Holder a, b;
  hold(a, 2, kAccessServing);
  hold(b, 3, kAccessServing);
  EXPECT_EQ(job_served(), 1);
  release(a);
  EXPECT_EQ(job_served(), 1);
  release(b);
  EXPECT_EQ(job_served(), 0);
}

TEST_F(JobSemaphores, AStartingServerLearnsWhetherItIsTheFirst) {
  EXPECT_EQ(server_up(false), 0u);
  ASSERT_NO_FATAL_FAILURE(another_server_counts());
}

// A server asking whether another runs does not count its own SERVER.UP.
TEST_F(JobSemaphores, AServerDoesNotCountItselfAsAnotherServer) {
  uint32_t own = server_up(true);
  ASSERT_NE(own, 0u);
  EXPECT_EQ(server_up(false), 0u);
  ASSERT_NO_FATAL_FAILURE(another_server_counts());
  server_up_release(own);
  EXPECT_EQ(own, 0u);
  EXPECT_EQ(server_up(false), 0u);
}

TEST_F(JobSemaphores, ADeadHolderHoldsNothing) {
  Holder h;
  hold(h, 2, kAccessFixing);
  EXPECT_EQ(test(kAccessChanging), 1);
  kill_station(h.pid);
  EXPECT_EQ(test(kAccessChanging), 0);
}

TEST_F(JobSemaphores, WithoutTheNetworkEverythingIsGranted) {
  Holder h;
  hold(h, 2, kAccessFixing);
  rt_config().network = false;
  uint32_t handle = 7;
  EXPECT_EQ(job_access("JOB1", kAccessChanging, &handle, nullptr), 0);
  EXPECT_EQ(handle, 0u);
  EXPECT_EQ(server_up(true), 0u);
  rt_config().network = true;
  release(h);
}

TEST_F(JobSemaphores, TheDiaryComesFirst) {
  static int opened = 0, closed = 0;
  jobsem_state().diary_open = [] { return ++opened > 1 ? 1 : 0; };
  jobsem_state().diary_close = [] { ++closed; };
  uint32_t handle = 5;
  EXPECT_EQ(job_access_if("JOB1", kAccessChanging, &handle, nullptr), 0);
  EXPECT_EQ(handle, 5u);  // the diary could not be opened: no claim taken
  EXPECT_EQ(job_access_if("JOB1", kAccessChanging, &handle, nullptr), 0);
  EXPECT_NE(handle, 5u);
  job_release(handle);
  EXPECT_EQ(handle, 0u);
  EXPECT_EQ(closed, 1);
}

}  // namespace
}  // namespace zq::test
