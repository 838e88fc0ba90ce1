// Two servers on one installation, each serving stations of its own, while
// the recall lists are spread again at every slot rollover: no server waits
// for the other in a circle, and every record stands in one list at the
// end (or is marked out of every list); and servers killed in the middle of
// it lose no record and hand none out twice.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <random>

#include "runtime/core/output.h"
#include "runtime/net/locks.h"
#include "runtime/net/netshell_internal.h"
#include "runtime/platform/ticks.h"
#include "tests/comms/server_fixture.h"
#include "tests/support/sms_dump.h"

namespace zq::test {
namespace {

// A schedule whose day slot spreads the recall lists over two hours.
constexpr const char* kRetimeSchedule =
    "VSM JOB1\n"
    "group 1 tries 60 calls 100 outofslot 2:00 busy 0:10 noanswer 1:00 aftertries 4:00\n"
    "slot days Mon-Fri class 1 next 1 from 9:00 to 17:30 tries 30 recall 0:00 retime 2:00\n"
    "timing early 0:15 reserve 0:30 late 2:00 look 1:00\n";

class Servers : public ServerCases {
 protected:
  static int ask_paused_at(ServerContext& c, uint32_t record, Signal& at, Signal& go, bool anywhere = false);
  // A request of a client written as its station writes it, with the
  // sections of the record it reports on, then served.
  static int ask(ServerContext& c, int client, int task, int value, uint32_t record) {
    std::vector<std::pair<int, std::string>> sections;
    if (record) {
      SMSGetRec(*c.sample, record);
      for (int n = 1; n <= 7; ++n) sections.emplace_back(n, sample_section(c, n));
    }
    write_request(c, client, task, value, record, sections);
    return serve_request(c, client, task, 0);
  }

  // The slot rollover made due again: the next search of a recall list
  // spreads both recall lists.
  static void rollover_due(SMSDesc& d) {
    SMSLockExcl(d, 1);
    sms_raw_read(d, 1);
    le_put_u32(d.buffer(), kHdrRollover, 0);
    {
      SmsTransaction t(d);
      sms_raw_write(d, 1);
    }
    SMSUnlock(d, 1);
  }

  // A server process serving its clients in turn: each takes its next
  // record and reports no answer or busy for it, so that the record goes
  // back into a recall list. With `spreads`, the rollover is made due
  // every few requests. The exit code: 0, or the run-time error's number.
  pid_t server(int number, std::vector<int> clients, int rounds, bool spreads) {
    return station(number, [=] {
      ServerContext c;
      if (!ServerOpenJobs(c, false) || !ServerSelectJob(c, 1)) return 90;
      std::mt19937 random(static_cast<uint32_t>(number));
      for (int i = 0; i < rounds; ++i) {
        int client = clients[static_cast<size_t>(i) % clients.size()];
        if (spreads && i % 4 == 0) rollover_due(*c.sample);
        if (ask(c, client, kTaskNextRecord, 0, 0) != kAnswerDone) continue;
        uint32_t r = rec_u32(c.comms, kReqRecord);
        int task = random() % 2 ? kTaskNoAnswer : kTaskBusy;
        if (ask(c, client, task, task, r) != kAnswerDone) return 91;
      }
      ServerCloseJobs(c, false);
      return 0;
    });
  }
};

// Where a server stops for a moment: at its first lock of a name inside a
// transaction (the lock trace names each lock before it is taken).
struct PauseAtLock {
  std::string line;
  Signal* at = nullptr;
  Signal* go = nullptr;
  bool done = false;
  bool anywhere = false;  // also outside a transaction
};
PauseAtLock g_pause;

void pause_at_lock(std::string_view text) {
  if (g_pause.done || text.find(g_pause.line) == std::string_view::npos) return;
  if (!g_pause.anywhere && !tts_in_transaction()) return;
  g_pause.done = true;
  g_pause.at->notify();
  (void)g_pause.go->wait();
}

// Asks the server for the next record, stopping it at its first lock of
// the sample's record `record` (see PauseAtLock); `at` is told 'n' when it
// never took that lock. The server's answer.
int Servers::ask_paused_at(ServerContext& c, uint32_t record, Signal& at, Signal& go, bool anywhere) {
  std::string source;
  int connection = 0;
  (void)locks_state().hooks.channel_lock_name(c.sample->channel, source, connection);
  g_pause = PauseAtLock{"  lock(" + lock_name_build(source, record, nullptr) + ")", &at, &go, false, anywhere};
  rt_config().trace_level = 11;
  output_hooks().write = pause_at_lock;
  int answer = ask(c, kClient, kTaskNextRecord, 0, 0);
  rt_config().trace_level = 0;
  output_hooks().write = nullptr;
  if (!g_pause.done) at.notify('n');
  return answer;
}

// Waits until the station waits for a lock, or until the file `done`
// (when one is named) stands: the station went on without waiting (a
// condition, not a time: it gives up only after half a minute).
bool station_waits(int station, const std::string& done = "") {
  for (int i = 0; i < 18 * 30; ++i) {
    for (int c = 1; c <= kNetConnections; ++c)
      if (net_connection_alive(c) && net_station_of(c) == station && shared_load(wait_slot(c) + 16) != 0) return true;
    if (!done.empty() && std::filesystem::exists(done)) return true;
    sleep_ticks(1);
  }
  return false;
}

// A server that opens its job's files to serve a join, while another server
// reads the station table in its own request's transaction and keeps the
// shareable lock of record 0 to that transaction's end: the first writes
// its bits once the other has written its own, and neither ends with a
// circle of waits (each keeping a shareable lock that the other must wait
// for before it can write).
TEST_F(Servers, AJoinThatOpensItsJobLeavesNoLockForAnotherServerToWaitFor) {
  open_job();
  ServerCloseJobs(c_, false);
  pid_t client = client_there(kOperator);
  Signal at, go, took, ask;
  pid_t server = station(51, [&] {
    ServerContext c;
    if (!ServerOpenJobs(c, false)) return at.notify('x'), 90;
    std::string source;
    int connection = 0;
    (void)locks_state().hooks.channel_lock_name(c.comms.channel, source, connection);
    g_pause = PauseAtLock{"  lock(" + lock_name_build(source, 0, nullptr) + ")", &at, &go};
    rt_config().trace_level = 11;
    output_hooks().write = pause_at_lock;
    write_request(c, kClient, kTaskJoin, 0, 0, {{1, std::to_string(kOperator)}, {2, kJob}});
    ServerRequest(c, kClient, kTaskJoin);
    rt_config().trace_level = 0;
    output_hooks().write = nullptr;
    acess_q(c.comms, 0, 2, kClient, kTaskJoin, 0, 0);
    int answer = static_cast<int16_t>(rec_u16(c.comms, kReqResult));
    ServerCloseJobs(c, false);
    return answer == kAnswerDone ? 0 : 91;
  });
  ASSERT_EQ(at.wait(), '!');
  pid_t other = station(52, [&] {
    SMSDesc q;
    if (comms_open(q, kCommsStations) != 1) return took.notify('x'), 90;
    {
      SmsTransaction t(q);
      SMSRawShare(q, 0);
      sms_raw_read(q, kCommsStationTable);
      SMSRawUnlock(q, 0);
      took.notify();
      if (ask.wait() != '!') return 91;
      SMSRawLock(q, 0);
      sms_raw_read(q, kCommsStatusWords);
      sms_raw_write(q, kCommsStatusWords);
      SMSRawUnlock(q, 0);
    }
    comms_close(q);
    return 0;
  });
  ASSERT_EQ(took.wait(), '!');
  go.notify();
  EXPECT_TRUE(station_waits(51));
  ask.notify();
  EXPECT_EQ(finish(other), 0);
  EXPECT_EQ(finish(server), 0);
  kill_station(client);
  EXPECT_EQ(read_file(path("ZQ$ERR.LOG")).find("waiting in a circle"), std::string::npos) << read_file(path("ZQ$ERR.LOG"));
}

// A server that takes a record out of a recall list for a hand-out keeps
// the list's head to the end of the request's transaction; another station
// holds record 1 to its own transaction's end (a record made longer) and
// then links a record into that list. The hand-over must not wait for
// record 1 while it holds the list: it reads the header's settings before
// it takes the record, and neither station ends with a circle of waits.
TEST_F(Servers, AHandOverLeavesRecordOneFreeWhileItHoldsTheList) {
  open_job();
  uint32_t r = record(0, 16, minutes(-5), "0700 1");
  SMSSubsample(sample(), 0, kSubMustExist);
  sms_raw_read(sample(), sample().current_entry()->record);
  uint32_t head = subsample_head(sample(), 16);
  ASSERT_NE(head, 0u);
  ServerCloseJobs(c_, false);
  const std::string done = path("HANDED.OUT");
  Signal at, go, took, link;
  pid_t server = station(51, [&] {
    ServerContext c;
    if (!ServerOpenJobs(c, false) || !ServerSelectJob(c, 1)) return at.notify('x'), 90;
    int answer = ask_paused_at(c, head, at, go);
    write_file(done, "1");
    bool handed = answer == kAnswerDone && rec_u32(c.comms, kReqRecord) == r;
    ServerCloseJobs(c, false);
    return handed ? 0 : 91;
  });
  ASSERT_EQ(at.wait(), '!');
  pid_t other = station(52, [&] {
    SMSDesc d;
    if (SMSOpen(d, kJob, false) != 1) return took.notify('x'), 90;
    {
      SmsTransaction t(d);
      // Record 1 as an allocation holds it, then the head as the link that
      // follows it takes it.
      SMSLockExcl(d, 1);
      took.notify();
      if (link.wait() != '!') return 91;
      SMSLockExcl(d, head);
      SMSUnlock(d, head);
      SMSUnlock(d, 1);
    }
    SMSClose(d);
    return 0;
  });
  ASSERT_EQ(took.wait(), '!');
  go.notify();
  // The server goes on: it either waits (for record 1) or hands the record
  // out without it.
  EXPECT_TRUE(station_waits(51, done));
  link.notify();
  EXPECT_EQ(finish(other), 0);
  EXPECT_EQ(finish(server), 0);
  EXPECT_EQ(read_file(path("ZQ$ERR.LOG")).find("waiting in a circle"), std::string::npos) << read_file(path("ZQ$ERR.LOG"));
}

// A server files an outcome: it counts the record's quota cells (their
// locks kept to its transaction's end) and then links the record into a
// list, taking the list's head. Another server hands a record of that list
// out meanwhile and counts it in the same cells: it takes the cells before
// it takes the record out of its list, so that it waits for them holding
// nothing of the list, and neither ends with a circle of waits.
TEST_F(Servers, AHandOverTakesTheQuotaCellsBeforeTheList) {
  open_job();
  ASSERT_NE(c_.qdt, nullptr);
  ASSERT_NE(quota_cell_add(*c_.qdt, kQuotaSample, "", 1000, "Every record"), 0u);
  uint32_t r = record(0, 16, minutes(-5), "0700 1");
  SMSSubsample(sample(), 0, kSubMustExist);
  sms_raw_read(sample(), sample().current_entry()->record);
  uint32_t head = subsample_head(sample(), 16);
  ASSERT_NE(head, 0u);
  ServerCloseJobs(c_, false);
  Signal held, link;
  pid_t other = station(52, [&] {
    SMSDesc d;
    QdtHandle h;
    if (SMSOpen(d, kJob, false) != 1 || !qdt_open(h, kJob)) return held.notify('x'), 90;
    {
      Transaction t(-1);
      SMSGetRec(d, r);
      quota_update(d, h, kQuotaResetPending, "", "");
      held.notify();
      if (link.wait() != '!') return 91;
      SMSLockExcl(d, head);
      SMSUnlock(d, head);
    }
    qdt_close(h);
    SMSClose(d);
    return 0;
  });
  ASSERT_EQ(held.wait(), '!');
  pid_t server = station(51, [&] {
    ServerContext c;
    if (!ServerOpenJobs(c, false) || !ServerSelectJob(c, 1)) return 90;
    int answer = ask(c, kClient, kTaskNextRecord, 0, 0);
    bool handed = answer == kAnswerDone && rec_u32(c.comms, kReqRecord) == r;
    ServerCloseJobs(c, false);
    return handed ? 0 : 91;
  });
  EXPECT_TRUE(station_waits(51));
  link.notify();
  EXPECT_EQ(finish(other), 0);
  EXPECT_EQ(finish(server), 0);
  EXPECT_EQ(read_file(path("ZQ$ERR.LOG")).find("waiting in a circle"), std::string::npos) << read_file(path("ZQ$ERR.LOG"));
}

// A hand-over counts its record in the quota's cells and writes the new
// QUOTA_ section: a record that fills its pieces to the last byte needs one
// more, and the allocation holds record 1 to the end of the request's
// transaction. Another station holds record 1 (a record it made longer)
// and then links into the list the record is taken from. The server takes
// record 1 after the cells and before the list, so that it waits for it
// holding nothing of the list, and neither ends with a circle of waits.
TEST_F(Servers, AHandOverThatLengthensItsRecordTakesRecordOneBeforeTheList) {
  open_job();
  ASSERT_NE(c_.qdt, nullptr);
  ASSERT_NE(quota_cell_add(*c_.qdt, kQuotaSample, "", 1000, "Every record"), 0u);
  uint32_t r = record(0, 16, minutes(-5), "0700 1");
  {
    SMSDesc& d = sample();
    size_t per = static_cast<size_t>(d.record_length - kSmsHead);
    SMSLockExcl(d, r);
    SMSGetRec(d, r);
    size_t pad = 1;
    for (int i = 0; i < 3; ++i) {
      sms_section_put(d, kSecTime, std::string(pad, 'x'));
      pad += (per - d.rec.size() % per) % per;
    }
    ASSERT_EQ(d.rec.size() % per, 0u);
    put_dat(d, r);
    SMSUnlock(d, r);
  }
  SMSSubsample(sample(), 0, kSubMustExist);
  sms_raw_read(sample(), sample().current_entry()->record);
  uint32_t head = subsample_head(sample(), 16);
  ASSERT_NE(head, 0u);
  ServerCloseJobs(c_, false);
  const std::string done = path("HANDED.OUT"), took = path("TOOK.ONE");
  Signal at, go, link;
  pid_t server = station(51, [&] {
    ServerContext c;
    if (!ServerOpenJobs(c, false) || !ServerSelectJob(c, 1)) return at.notify('x'), 90;
    int answer = ask_paused_at(c, head, at, go);
    write_file(done, "1");
    bool handed = answer == kAnswerDone && rec_u32(c.comms, kReqRecord) == r;
    ServerCloseJobs(c, false);
    return handed ? 0 : 91;
  });
  // The server stops just before it takes the list's head; the other
  // station then takes record 1 (or waits for it, the server holding it).
  ASSERT_EQ(at.wait(), '!');
  pid_t other = station(52, [&] {
    SMSDesc d;
    if (SMSOpen(d, kJob, false) != 1) return 90;
    {
      SmsTransaction t(d);
      SMSLockExcl(d, 1);
      write_file(took, "1");
      if (link.wait() != '!') return 91;
      SMSLockExcl(d, head);
      SMSUnlock(d, head);
      SMSUnlock(d, 1);
    }
    SMSClose(d);
    return 0;
  });
  EXPECT_TRUE(station_waits(52, took));
  go.notify();
  // The server goes on: it either waits (for record 1) or hands the record
  // out and ends its transaction.
  EXPECT_TRUE(station_waits(51, done));
  link.notify();
  EXPECT_EQ(finish(other), 0);
  EXPECT_EQ(finish(server), 0);
  EXPECT_EQ(read_file(path("ZQ$ERR.LOG")).find("waiting in a circle"), std::string::npos) << read_file(path("ZQ$ERR.LOG"));
  SMSDesc d;
  ASSERT_EQ(SMSOpen(d, kJob, false), 1);
  std::string cells;
  EXPECT_TRUE(SMSGetRec(d, r) && SMSFileRec(d, kSecQuota, cells) && !cells.empty());
  SMSClose(d);
}

// With quotas on appointments, the walk of an appointment list tests each
// coming appointment against the quota before it shows it in the waiting
// list. A server filing an outcome holds the cells it counted and then
// links into that list (here: locks the record the walk stands at). The
// walk reads the full cells before it holds any record of the list, so
// that neither ends with a circle of waits.
TEST_F(Servers, TheAppointmentWalkReadsTheQuotaBeforeItHoldsARecord) {
  open_job(kSchedule, kJobFlagQuotaAppointments | kJobFlagAllSeeAppointments);
  ASSERT_NE(c_.qdt, nullptr);
  ASSERT_NE(quota_cell_add(*c_.qdt, kQuotaSample, "", 1000, "Every record"), 0u);
  uint32_t r = record(0, 22, minutes(40), "0400 1");
  ServerCloseJobs(c_, false);
  const std::string done = path("ANSWERED");
  Signal at, go, held, link;
  pid_t server = station(51, [&] {
    ServerContext c;
    if (!ServerOpenJobs(c, false) || !ServerSelectJob(c, 1)) return at.notify('x'), 90;
    int answer = ask_paused_at(c, r, at, go, true);
    write_file(done, "1");
    ServerCloseJobs(c, false);
    return answer == kAnswerRefused ? 0 : 91;
  });
  // The server stops just before its walk takes the record; the other
  // station then counts in the cells, keeping them to its transaction's end.
  ASSERT_EQ(at.wait(), '!');
  pid_t other = station(52, [&] {
    SMSDesc d;
    QdtHandle h;
    if (SMSOpen(d, kJob, false) != 1 || !qdt_open(h, kJob)) return held.notify('x'), 90;
    {
      Transaction t(-1);
      SMSGetRec(d, r);
      quota_update(d, h, kQuotaResetPending, "", "");
      held.notify();
      if (link.wait() != '!') return 91;
      SMSLockExcl(d, r);
      SMSUnlock(d, r);
    }
    qdt_close(h);
    SMSClose(d);
    return 0;
  });
  ASSERT_EQ(held.wait(), '!');
  go.notify();
  // The walk goes on: it either waits (for the cells) or ends.
  EXPECT_TRUE(station_waits(51, done));
  link.notify();
  EXPECT_EQ(finish(other), 0);
  EXPECT_EQ(finish(server), 0);
  EXPECT_EQ(read_file(path("ZQ$ERR.LOG")).find("waiting in a circle"), std::string::npos) << read_file(path("ZQ$ERR.LOG"));
}

TEST_F(Servers, TwoServersHandOutWhileOneSpreadsTheRecallLists) {
  open_job(kRetimeSchedule);
  std::vector<uint32_t> records;
  for (int i = 0; i < 24; ++i) {
    int list = i % 3 == 0 ? 0 : (i % 3 == 1 ? 16 : 17);
    records.push_back(record(0, list, minutes(-5 - i), "0700 " + std::to_string(i)));
  }
  ServerCloseJobs(c_, false);
  const int rounds = kSanitized ? 30 : 100;
  pid_t spreading = server(51, {7, 8, 9}, rounds, true);
  pid_t other = server(52, {10, 11, 12}, rounds, false);
  EXPECT_EQ(finish(spreading), 0);
  EXPECT_EQ(finish(other), 0);
  for (const std::string& p : sms_check(path("JOB1.SMS"))) ADD_FAILURE() << p;
  // Every hand-out was reported: no record is left out of the lists.
  SmsImage f(path("JOB1.SMS"));
  for (uint32_t r : records) EXPECT_EQ(f.n16(r, kRecFlags) & kFlagOutOfList, 0) << "record " << r;
}

// A server killed while it spreads a recall list, just after the first
// record got its new key: the records after it still have their old keys,
// below the new one, so the pass must land whole or not at all. After the
// recovery the list is in key order with its old keys, and the next pass
// spreads it.
TEST_F(Servers, AServerKilledWhileItSpreadsARecallListLeavesTheListInOrder) {
  open_job(kRetimeSchedule);
  std::vector<uint32_t> records;
  for (int i = 0; i < 6; ++i) records.push_back(record(0, 16, minutes(-5 - i), "0900 " + std::to_string(i)));
  ServerCloseJobs(c_, false);
  SmsImage before(path("JOB1.SMS"));
  auto spread = [this](bool killed) {
    return station(51, [killed] {
      ServerContext c;
      if (!ServerOpenJobs(c, false) || !ServerSelectJob(c, 1)) return 90;
      auto die = [](uint32_t, uint32_t) { kill(getpid(), SIGKILL); };
      int moved = SMSListRetime(*c.sample, 16, 7200, killed ? +die : nullptr);
      ServerCloseJobs(c, false);
      return moved;
    });
  };
  ASSERT_EQ(finish(spread(true)), -SIGKILL);
  ASSERT_EQ(net_trust_check(), kNetOk);
  EXPECT_EQ(sms_check(path("JOB1.SMS")), std::vector<std::string>{});
  SmsImage after(path("JOB1.SMS"));
  for (uint32_t r : records) EXPECT_EQ(after.n32(r, kRecTimeKey), before.n32(r, kRecTimeKey)) << "record " << r;
  EXPECT_EQ(finish(spread(false)), 6);
  EXPECT_EQ(sms_check(path("JOB1.SMS")), std::vector<std::string>{});
  SmsImage spread_out(path("JOB1.SMS"));
  for (uint32_t r : records) EXPECT_GE(spread_out.n32(r, kRecTimeKey), minutes(0)) << "record " << r;
}

// Servers killed at any moment of a hand-out or of filing its outcome, and
// started again: after the recovery every record stands in exactly one
// list or is marked out of every list (and one marked out is in no list),
// and the journal never hands a record out again before its outcome came.
TEST_F(Servers, ServersKilledMidHandOutLoseNoRecordAndHandNoneOutTwice) {
  open_job(kRetimeSchedule);
  std::vector<uint32_t> records;
  for (int i = 0; i < 30; ++i) {
    int list = i % 3 == 0 ? 0 : (i % 3 == 1 ? 16 : 17);
    records.push_back(record(0, list, minutes(-5 - i), "0800 " + std::to_string(i)));
  }
  ServerCloseJobs(c_, false);
  const int kills = kSanitized ? 12 : 60;
  std::mt19937 random(23);
  pid_t servers[2] = {server(51, {7, 8, 9}, 1 << 30, true), server(52, {10, 11, 12}, 1 << 30, false)};
  // Each kill waits until the servers have journalled a hand-out since the
  // last one, so that it lands among hand-outs however slowly a server
  // starts (under the sanitizers, or on a loaded machine, a start alone can
  // outlast the pause).
  TraFile watch;
  tra_attach(watch, kJob);
  uint32_t seen = tra_next_record(watch);
  auto handed_since = [&](uint32_t from) {
    uint32_t end = tra_next_record(watch);
    for (uint32_t n = from; n < end; ++n) {
      TraEvent e;
      if (tra_read(watch, n, e) && e.event_class == kTraHandOver) return true;
    }
    return false;
  };
  for (int k = 0; k < kills; ++k) {
    for (int wait = 0; wait < 1000 && !handed_since(seen); ++wait) usleep(10000);
    usleep(std::uniform_int_distribution<useconds_t>(5000, 60000)(random));
    seen = tra_next_record(watch);
    size_t victim = random() % 2;
    kill_station(servers[victim]);
    servers[victim] = victim == 0 ? server(51, {7, 8, 9}, 1 << 30, true) : server(52, {10, 11, 12}, 1 << 30, false);
  }
  for (pid_t p : servers) kill_station(p);
  tra_close(watch);
  ASSERT_EQ(net_trust_check(), kNetOk);
  for (const std::string& p : sms_check(path("JOB1.SMS"))) ADD_FAILURE() << p;
  // Along the journal each record is handed out, then its outcome comes,
  // then it may be handed out again.
  std::map<uint32_t, bool> out;
  size_t handed = 0;
  TraFile f;
  tra_attach(f, kJob);
  uint32_t next = tra_next_record(f);
  for (uint32_t n = 2; n < next; ++n) {
    TraEvent e;
    if (!tra_read(f, n, e)) continue;
    uint32_t r = static_cast<uint32_t>(e.value[0]);
    if (e.event_class == kTraHandOver) {
      EXPECT_FALSE(out[r]) << "record " << r << " handed out again at journal record " << n;
      out[r] = true;
      ++handed;
    } else if (e.event_class == kTaskNoAnswer || e.event_class == kTaskBusy) {
      out[r] = false;
    }
  }
  tra_close(f);
  EXPECT_GT(handed, static_cast<size_t>(kills / 4));  // the kills land among hand-outs
  // A record the journal says is out is marked so, and in no list.
  SmsImage image(path("JOB1.SMS"));
  for (uint32_t r : records) {
    if (!out[r]) continue;
    EXPECT_NE(image.n16(r, kRecFlags) & kRecHandedOut, 0) << "record " << r;
  }
}

}  // namespace
}  // namespace zq::test
