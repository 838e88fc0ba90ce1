// Joining and leaving, the requests for particular records (task 2), the
// number generator, and requests that are not what they should be.
#include <gtest/gtest.h>

#include <set>

#include "runtime/net/netshell.h"
#include "tests/comms/server_fixture.h"

namespace zq::test {
namespace {

class Requests : public ServerCases {
 protected:
  int join(int op, const std::string& job = kJob) {
    request(kTaskJoin, 0, 0, {{1, std::to_string(op)}, {2, job}});
    c_.client_slot = 0;
    c_.operator_number = 0;
    ServerRequest(c_, kClient, kTaskJoin);
    acess_q(c_.comms, 0, 2, kClient, kTaskJoin, 0, 0);
    return static_cast<int16_t>(rec_u16(c_.comms, kReqResult));
  }
  uint16_t entry_word(uint32_t record, int station, int k = 0) {
    SMSDesc& q = c_.comms;
    sms_raw_read(q, record);
    return le_u16(q.buffer(), static_cast<size_t>(4 * station + 2 * k));
  }
  // Station 7's word of a record of the comms file, written under the
  // file's lock as a station writes it.
  void put_client_word(uint32_t record, uint32_t value) {
    SMSDesc& q = c_.comms;
    SMSRawLock(q, 0);
    sms_raw_read(q, record);
    le_put_u32(q.buffer(), 4 * kClient, value);
    sms_raw_write(q, record);
    SMSRawUnlock(q, 0);
  }
};

TEST_F(Requests, AJoinIsCheckedAgainstTheJobTheOperatorAndTheUserSignedOn) {
  open_job();
  pid_t p = client_there(kOperator);
  struct Case {
    const char* what;
    int op;
    std::string job;
    int answer, reason;
  } cases[] = {
      {"an unknown job", kOperator, "NOJOB", kAnswerRefused, kJoinUnknownJob},
      {"not the user signed on there", 9, kJob, kAnswerRefused, kJoinNotSignedOn},
      {"accepted", kOperator, kJob, kAnswerDone, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_EQ(join(k.op, k.job), k.answer);
    if (k.answer == kAnswerRefused) {
      EXPECT_EQ(c_.comms.rec[kReqCode], k.reason);
    }
  }
  EXPECT_EQ(entry_word(kCommsStationTable, kClient), kOperator);
  EXPECT_EQ(entry_word(kCommsStationTable, kClient, 1), 1);
  kill_station(p);
  // The operator in use at another station: refused with that station.
  SMSDesc& q = c_.comms;
  SMSRawLock(q, 0);
  sms_raw_read(q, kCommsStationTable);
  le_put_u16(q.buffer(), 4 * kClient, 0);
  le_put_u16(q.buffer(), 4 * 8, kOperator);
  sms_raw_write(q, kCommsStationTable);
  SMSRawUnlock(q, 0);
  p = client_there(kOperator);
  EXPECT_EQ(join(kOperator), kAnswerRefused);
  EXPECT_EQ(c_.comms.rec[kReqCode], kJoinOperatorInUse);
  EXPECT_EQ(answered_record(), 8u);
  kill_station(p);
}

TEST_F(Requests, ALeaveWaitsForTheStationsOtherRequests) {
  open_job();
  SMSDesc& q = c_.comms;
  uint32_t leave = 1u << 30, next = 1u;
  put_client_word(kCommsPending, leave | next);
  put_client_word(kCommsInService, leave);
  request(kTaskLeave, 0, 0);
  EXPECT_EQ(serve(kTaskLeave), 0);  // not answered
  sms_raw_read(q, kCommsInService);
  EXPECT_EQ(le_u32(q.buffer(), 4 * kClient), 0u);  // put back, to be served later
  put_client_word(kCommsPending, leave);
  EXPECT_EQ(serve(kTaskLeave), kAnswerDone);
  for (uint32_t r : {kCommsPending, kCommsInService, kCommsRepeated}) {
    sms_raw_read(q, r);
    EXPECT_EQ(le_u32(q.buffer(), 4 * kClient), 0u) << r;
  }
}

// A station killed before its leave was served and started again asks to
// join while that leave waits: the leave is picked first (a join does not
// hold it back), keeps the join's bit, and the join is picked next.
TEST_F(Requests, ALeaveLeftByARunBeforeARestartIsServedBeforeTheNextJoin) {
  open_job();
  SMSDesc& q = c_.comms;
  pid_t p = client_there(kOperator);
  uint32_t leave = 1u << 30, joining = 1u << 31;
  // The run before the restart had joined the job in slot 1.
  put_client_word(kCommsStationTable, 1u << 16 | kOperator);
  put_client_word(kCommsPending, leave | joining);
  request(kTaskLeave, 0, 0);
  EXPECT_TRUE(ServerPickRequest(c_));
  EXPECT_EQ(c_.client, kClient);
  EXPECT_EQ(c_.task, kTaskLeave);
  EXPECT_EQ(serve(kTaskLeave), kAnswerDone);
  sms_raw_read(q, kCommsPending);
  EXPECT_EQ(le_u32(q.buffer(), 4 * kClient), joining);
  EXPECT_TRUE(ServerPickRequest(c_));
  EXPECT_EQ(c_.client, kClient);
  EXPECT_EQ(c_.task, kTaskJoin);
  kill_station(p);
}

TEST_F(Requests, RecordsAreHandedOutOnDemandAndNewNumbersKeptUnique) {
  open_job();
  uint32_t r = record(0, 0, minutes(0), "1500 1");
  uint32_t out = record(0, 5, minutes(0), "1500 2");
  struct Case {
    const char* what;
    uint32_t asked;
    int answer;
  } cases[] = {
      {"a record of a list one may take", r, kAnswerDone},
      {"a record in another list", out, kAnswerRefused},
      {"a record handed out already", r, kAnswerRefused},
      {"a number that is no record", 999, kAnswerRefused},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    request(kTaskRecordRequest, 0, k.asked);
    EXPECT_EQ(serve(kTaskRecordRequest), k.answer);
  }
  // A new record whose number is there already is refused before anything
  // is written.
  uint32_t before = sms_file_records(sample());
  request(kTaskRecordRequest, 4, 0, {{1, "0,0,1500 2;dup"}});
  EXPECT_EQ(serve(kTaskRecordRequest), kAnswerRefused);
  EXPECT_EQ(sms_file_records(sample()), before);
  request(kTaskRecordRequest, 4, 0, {{1, "0,0,1500 3;new"}});
  EXPECT_EQ(serve(kTaskRecordRequest), kAnswerDone);
  uint32_t added = answered_record();
  EXPECT_EQ(index_lookup(sample(), 0, "1500 3", 0), added);
  // A change of number: the index follows, and the record gets its mark.
  request(kTaskRecordRequest, 1, added, {{1, "1500 9;new"}, {4, "1500 3;new"}});
  EXPECT_EQ(serve(kTaskRecordRequest), kAnswerDone);
  EXPECT_EQ(index_lookup(sample(), 0, "1500 9", 0), added);
  EXPECT_EQ(index_lookup(sample(), 0, "1500 3", 0), 0u);
  EXPECT_TRUE(flags_of(added) & kRecPriority);
  // To a number in use: refused.
  request(kTaskRecordRequest, 1, added, {{1, "1500 2"}, {4, "1500 9"}});
  EXPECT_EQ(serve(kTaskRecordRequest), kAnswerRefused);
}

TEST_F(Requests, SearchesAndListingsAnswerWithLines) {
  open_job();
  uint32_t a = record(0, 16, minutes(60), "1600 1");
  record(0, 19, minutes(0), "1600 2");
  request(kTaskRecordRequest, 2, 10, {{1, "1600 1"}});
  EXPECT_EQ(serve(kTaskRecordRequest), kAnswerDone);
  std::string six = answer_section(kSecTime);
  ASSERT_GE(six.size(), 56u);
  EXPECT_EQ(le_u32(six.data(), six.size() - 4), a);
  request(kTaskRecordRequest, 2, 10, {{1, "1600 2"}});  // in list 19: not searched
  EXPECT_EQ(serve(kTaskRecordRequest), kAnswerRefused);
  request(kTaskRecordRequest, 3, 10, {{1, "16/19"}});
  EXPECT_EQ(serve(kTaskRecordRequest), kAnswerDone);
  six = answer_section(kSecTime);
  EXPECT_EQ(six.find('\0'), 100u);  // two lines
}

TEST_F(Requests, BadRequestsAreRefusedAndTheServerGoesOn) {
  open_job();
  record(0, 0, minutes(0), "1700 1");
  // A request naming one of the sample file's own records.
  request(kTaskNextRecord, 0, 5);
  EXPECT_EQ(serve(kTaskNextRecord), kAnswerRefused);
  // A task no handler takes, and a client of no job.
  request(4, 0, 0);
  EXPECT_EQ(serve(4), kAnswerRefused);
  request(kTaskNextRecord, 0, 0);
  c_.client_slot = 0;
  ServerRequest(c_, kClient, kTaskNextRecord);
  acess_q(c_.comms, 0, 2, kClient, kTaskNextRecord, 0, 0);
  EXPECT_EQ(static_cast<int16_t>(rec_u16(c_.comms, kReqResult)), kAnswerRefused);
  EXPECT_EQ(answered_record(), 10u);
  // Still serving.
  EXPECT_EQ(next_record(), kAnswerDone);
}

// A generator of list 1 with one bank of random suffixes.
class Generator : public ServerCases {
 protected:
  uint32_t bank(int excluded) {
    std::string data(16, '\0');
    data[0] = 0;                          // kind 0
    data[8] = static_cast<char>(excluded);
    le_put_u16(data.data(), 10, 4711);    // the seed
    data.replace(13, 3, "0170");
    data = data.substr(0, 13) + "017000;";
    return raw_record(0, data);
  }
  uint32_t generator(uint32_t bank_record, uint16_t capacity, uint16_t weight) {
    std::string data(22, '\0');
    le_put_u16(data.data(), 6, capacity);
    le_put_u16(data.data(), 14, weight);
    data[21] = ';';
    std::string entry(10, '\0');
    le_put_u32(entry.data(), 2, bank_record);
    return raw_record(1, data + entry);
  }
  uint32_t raw_record(int list, const std::string& data) {
    std::string cati(2, '\0');
    le_put_u16(cati.data(), 0, static_cast<uint16_t>(data.size()));
    uint32_t r = record(0, list, minutes(0), "x");
    SMSDesc& d = sample();
    SMSLockExcl(d, r);
    SMSGetRec(d, r);
    sms_section_put(d, kSecCati, cati + data);
    put_dat(d, r);
    SMSUnlock(d, r);
    if (list != 1) {
      SkipPreds p;
      EXPECT_TRUE(SkipLockLocate(d, r, p) && SkipUnlink(d, r, p));
    }
    return r;
  }
  std::set<std::string> draw_all() {
    std::set<std::string> numbers;
    for (int i = 0; i < 120 && next_record() == kAnswerDone; ++i) {
      std::string cati = answer_section(kSecCati);
      EXPECT_TRUE(numbers.insert(cati.substr(0, cati.find(';'))).second) << cati;
    }
    return numbers;
  }
};

TEST_F(Generator, ABankYieldsEachSuffixOnceAndIsThenExhausted) {
  open_job();
  generator(bank(100), 200, 1);
  std::set<std::string> numbers = draw_all();
  EXPECT_EQ(numbers.size(), 100u);
  EXPECT_EQ(*numbers.begin(), "017000");
  EXPECT_EQ(*numbers.rbegin(), "017099");
}

TEST_F(Generator, ABankWithAnExcludedSuffixEndsAfterTheOthers) {
  open_job();
  generator(bank(42), 200, 1);
  std::set<std::string> numbers = draw_all();
  EXPECT_EQ(numbers.size(), 99u);
  EXPECT_FALSE(numbers.count("017042"));
}

TEST_F(Generator, AGeneratorWhoseLengthRunsPastItsEndIsPassedOver) {
  open_job();
  uint32_t g = generator(bank(100), 200, 1);
  SMSDesc& d = sample();
  SMSLockExcl(d, g);
  SMSGetRec(d, g);
  std::string cati;
  SMSFileRec(d, kSecCati, cati);
  le_put_u16(cati.data(), 0, 9999);
  sms_section_put(d, kSecCati, cati);
  put_dat(d, g);
  SMSUnlock(d, g);
  EXPECT_EQ(next_record(), kAnswerRefused);
}

}  // namespace
}  // namespace zq::test
