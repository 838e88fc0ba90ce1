// The station's posting of its requests: the pending bit set once, and
// only the repeat bit while the request of the task before is still
// pending; which tasks a station serving itself keeps to itself; and the
// wait for a request slot to be free, which raises the repeat bit until a
// server has answered.
#include <gtest/gtest.h>

#include "comms/station/station.h"
#include "tests/comms/server_fixture.h"

namespace zq::test {
namespace {

constexpr uint32_t bit(int task) { return 1u << (task - 1); }

class StationQueue : public ServerCases {
 protected:
  uint32_t word(uint32_t record, int station) {
    SMSDesc& q = c_.comms;
    CommsLook look(q);
    sms_raw_read(q, record);
    return le_u32(q.buffer(), static_cast<size_t>(4 * station));
  }
  void put_word(uint32_t record, int station, uint32_t value) {
    SMSDesc& q = c_.comms;
    SMSRawLock(q, 0);
    sms_raw_read(q, record);
    le_put_u32(q.buffer(), static_cast<size_t>(4 * station), value);
    sms_raw_write(q, record);
    SMSRawUnlock(q, 0);
  }
};

TEST_F(StationQueue, APostSetsThePendingBitOnceAndOnlyTheRepeatBitWhileItIsSet) {
  open_job();
  struct Case {
    const char* what;
    uint32_t pending, repeated;
    int task;
    bool set;
    uint32_t pending_after, repeated_after;
  } cases[] = {
      {"a new request", 0, 0, kTaskNoAnswer, true, bit(kTaskNoAnswer), 0},
      {"posted again without setting", 0, 0, kTaskNoAnswer, false, 0, 0},
      {"still pending", bit(kTaskNoAnswer), 0, kTaskNoAnswer, true, bit(kTaskNoAnswer), bit(kTaskNoAnswer)},
      {"still pending, without setting", bit(kTaskNoAnswer), 0, kTaskNoAnswer, false, bit(kTaskNoAnswer),
       bit(kTaskNoAnswer)},
      {"beside another task", bit(kTaskNextRecord), 0, kTaskNoAnswer, true, bit(kTaskNextRecord) | bit(kTaskNoAnswer),
       0},
      {"another task's repeat kept", bit(kTaskNextRecord) | bit(kTaskBusy), bit(kTaskNextRecord), kTaskBusy, true,
       bit(kTaskNextRecord) | bit(kTaskBusy), bit(kTaskNextRecord) | bit(kTaskBusy)},
      {"a leave", 0, 0, kTaskLeave, true, bit(kTaskLeave), 0},
      {"a join", 0, 0, kTaskJoin, true, bit(kTaskJoin), 0},
  };
  const uint32_t neighbour = 0x5A5A5A5A;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    put_word(kCommsPending, kClient, k.pending);
    put_word(kCommsRepeated, kClient, k.repeated);
    for (uint32_t r : {kCommsPending, kCommsRepeated}) {
      put_word(r, kClient - 1, neighbour);
      put_word(r, kClient + 1, neighbour);
    }
    comms_post(c_.comms, kClient, k.task, k.set);
    EXPECT_EQ(word(kCommsPending, kClient), k.pending_after);
    EXPECT_EQ(word(kCommsRepeated, kClient), k.repeated_after);
    for (uint32_t r : {kCommsPending, kCommsRepeated}) {
      EXPECT_EQ(word(r, kClient - 1), neighbour);
      EXPECT_EQ(word(r, kClient + 1), neighbour);
    }
    EXPECT_EQ(comms_pending(c_.comms, kClient, k.task), (k.pending_after & bit(k.task)) != 0);
  }
}

// Local serving 1 keeps every task; 2 its joins, leaves and requests for
// records, and posts the call outcomes; 0 keeps none. A kept task is never
// pending at a server, whatever its bit says.
TEST_F(StationQueue, AStationServingItselfKeepsItsOwnTasks) {
  open_job();
  const int tasks[] = {kTaskNextRecord, kTaskRecordRequest, kTaskCallback, kTaskNoAnswer, kTaskComplete,
                       kTaskAbandoned, kTaskLeave, kTaskJoin};
  struct Case {
    int mode;
    std::vector<int> kept;
  } cases[] = {
      {0, {}},
      {1, {kTaskNextRecord, kTaskRecordRequest, kTaskCallback, kTaskNoAnswer, kTaskComplete, kTaskAbandoned,
           kTaskLeave, kTaskJoin}},
      {2, {kTaskNextRecord, kTaskRecordRequest, kTaskLeave, kTaskJoin}},
  };
  put_word(kCommsPending, kClient, 0xFFFFFFFF);
  for (const Case& k : cases) {
    station_state().mode = k.mode;
    for (int task : tasks) {
      SCOPED_TRACE("mode " + std::to_string(k.mode) + ", task " + std::to_string(task));
      bool kept = std::find(k.kept.begin(), k.kept.end(), task) != k.kept.end();
      EXPECT_EQ(task_is_local(task), kept);
      EXPECT_EQ(comms_pending(c_.comms, kClient, task), !kept);
    }
  }
  station_state().mode = 0;
}

// A station whose request of a task is still pending waits for the slot
// to be free before it writes the next one: it raises the repeat bit (the
// server picks a repeated task first) and waits until a server has
// answered, which clears both bits.
TEST_F(StationQueue, WaitingForAFreeSlotRaisesTheRepeatBitUntilTheServerAnswers) {
  open_job();
  SMSDesc& q = c_.comms;
  SMSRawLock(q, 0);
  sms_raw_read(q, kCommsStationTable);
  le_put_u16(q.buffer(), 4 * kClient, kOperator);
  le_put_u16(q.buffer(), 4 * kClient + 2, 1);
  sms_raw_write(q, kCommsStationTable);
  SMSRawUnlock(q, 0);
  write_request(c_, kClient, kTaskNoAnswer, kTaskNoAnswer, 0, {});
  put_word(kCommsPending, kClient, bit(kTaskNoAnswer));
  pid_t p = station(kClient, [] {
    StationState& s = station_state();
    s.station = kClient;
    if (comms_open(s.server.comms, kCommsStationMode) != 1) return 90;
    int r = comms_wait_free(comms_desc(), kClient, kTaskNoAnswer);
    return r == kAnswerDone ? 0 : 91;
  });
  bool raised = false;
  for (int i = 0; i < 300 && !raised; ++i) {
    raised = word(kCommsRepeated, kClient) & bit(kTaskNoAnswer);
    if (!raised) usleep(100000);
  }
  EXPECT_TRUE(raised);
  EXPECT_EQ(word(kCommsPending, kClient), bit(kTaskNoAnswer));
  // The server picks it, and answers.
  ASSERT_TRUE(ServerPickRequest(c_));
  EXPECT_EQ(c_.client, kClient);
  EXPECT_EQ(c_.task, kTaskNoAnswer);
  acess_q(q, 0, 2, kClient, kTaskNoAnswer, 0, 0);
  ServerReply(c_, 1, kClient, kTaskNoAnswer, 0, kAnswerRefused);
  EXPECT_EQ(finish(p), 0);
  for (uint32_t r : {kCommsPending, kCommsInService, kCommsRepeated}) EXPECT_EQ(word(r, kClient), 0u) << r;
}

}  // namespace
}  // namespace zq::test
