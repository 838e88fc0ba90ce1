// ZQ$COMMS.SYS: made on first open, its request records allocated once per
// station and task, requests checked and cleared, files that are not one;
// and the active-job table in its records 16 to 20.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "runtime/files/paths.h"
#include "sample/comms/activejobs.h"
#include "sample/comms/commsfile.h"
#include "sample/zones/zones.h"
#include "tests/sample/sample_fixture.h"

namespace zq::test {
namespace {

constexpr int kR = kCommsRecord;

class Comms : public SampleFiles {
 protected:
  void SetUp() override {
    SampleFiles::SetUp();
    file_ = path(kCommsName);
  }
  void TearDown() override {
    comms_close(d_);
    SampleFiles::TearDown();
  }
  std::string rec(uint32_t r) { return physical(file_, r, kR); }
  uint32_t entry_of(uint32_t r, int n) { return long_at(rec(r), static_cast<size_t>(4 * n)); }
  void set_entry(uint32_t r, int n, uint32_t v) { patch(file_, r, static_cast<size_t>(4 * n), v, 4, kR); }

  std::string file_;
  SMSDesc d_;
};

TEST_F(Comms, AMissingFileIsMadeWithItsTables) {
  ASSERT_EQ(comms_open(d_, kCommsStations), 1);
  EXPECT_EQ(read_file(file_).size(), static_cast<size_t>(64 * kR));
  std::string h = rec(1);
  EXPECT_EQ(word_at(h, kHdrVersion), 2);
  EXPECT_EQ(word_at(h, kHdrLength), kR);
  EXPECT_EQ(long_at(h, kHdrNextNew), 65u);
  EXPECT_EQ(long_at(h, kHdrFreeHead), 0u);
  EXPECT_EQ(word_at(h, kCommsHdrWord12), 2);
  EXPECT_EQ(word_at(h, kCommsHdrStations), 512);
  for (uint32_t r = 2; r <= 64; ++r)
    EXPECT_EQ(rec(r), std::string(kR, r >= 16 && r <= 20 ? ' ' : '\0')) << r;
  for (auto& b : d_.blocks) EXPECT_EQ(b.size(), static_cast<size_t>(kR));
  comms_close(d_);
  ASSERT_EQ(comms_open(d_, kCommsStationMode), 1);
  for (auto& b : d_.blocks) EXPECT_EQ(b.size(), 4u);
}

TEST_F(Comms, ARequestRecordIsAllocatedOnceForAStationAndTask) {
  ASSERT_EQ(comms_open(d_, kCommsStations), 1);
  SMSBlankRec(d_);
  sms_section_put(d_, 2, "DEMO");
  EXPECT_EQ(acess_q(d_, 0, 1, 7, 32, 0, -1), 1);
  EXPECT_EQ(entry_of(kCommsTaskDirectory + 32, 7), 65u);
  EXPECT_EQ(acess_q(d_, 1, 2, 7, 32, 0, 0), 1);
  std::string got;
  SMSFileRec(d_, 2, got);
  EXPECT_EQ(got, "DEMO");
  EXPECT_EQ(static_cast<int16_t>(rec_u16(d_, kReqResult)), -1);
  EXPECT_EQ(static_cast<uint8_t>(d_.rec[kReqValue]), 0xFF);
  EXPECT_EQ(acess_q(d_, 1, 3, 7, 32, 4, -2), 1);
  EXPECT_EQ(rec_u16(d_, kReqServer), 4);
  EXPECT_EQ(static_cast<uint8_t>(d_.rec[kReqValue]), 0xFF);  // the server leaves the value byte
  EXPECT_EQ(entry_of(kCommsTaskDirectory + 32, 7), 65u);
  EXPECT_EQ(acess_q(d_, 0, 1, 8, 32, 0, 0), 1);
  EXPECT_EQ(entry_of(kCommsTaskDirectory + 32, 8), 66u);
}

TEST_F(Comms, RequestsAreCheckedForStationTaskAndRecord) {
  ASSERT_EQ(comms_open(d_, kCommsStations), 1);
  struct Case {
    int client, task;
    uint32_t record;
    int valid;
  } cases[] = {{511, 1, 0, 1}, {512, 1, 0, 0}, {0, 1, 0, 0}, {5, 0, 0, 0}, {5, 33, 0, 0},
               {5, 1, 10, 1},  {5, 1, 9, 0},   {5, 1, 1, 0}, {5, 31, 9, 1}, {5, 32, 5, 1}};
  for (const Case& c : cases) {
    SMSBlankRec(d_);
    rec_put_u32(d_, kReqRecord, c.record);
    EXPECT_EQ(acess_q(d_, 0, 1, c.client, c.task, 0, 0), c.valid) << c.client << "/" << c.task << "/" << c.record;
  }
  SMSBlankRec(d_);
  rec_put_u32(d_, kReqRecord, 9);
  // A server refuses it and goes on: the error is in the station's log.
  EXPECT_EQ(acess_q(d_, 1, 1, 5, 1, 0, 0), 0);
  EXPECT_NE(read_file(path("ZQ$ERR.LOG")).find("Run-time error 207 (station 5, task 1, record 9)"),
            std::string::npos);
}

TEST_F(Comms, ClearingARequestClearsItsBitsAndTheServersTrace) {
  ASSERT_EQ(comms_open(d_, kCommsStations), 1);
  comms_close(d_);
  const uint32_t task_bit = 1u << 4, other = 1u << 9;
  for (uint32_t r : {kCommsPending, kCommsRepeated, kCommsInService}) set_entry(r, 12, task_bit | other);
  set_entry(kCommsInService, 3, task_bit | other);
  set_entry(kCommsServiceTable, 3, 12);
  ASSERT_EQ(comms_open(d_, kCommsStations), 1);
  CommsServer server;
  server.station = 3;
  comms_clear_request(d_, server, 12, 5);
  for (uint32_t r : {kCommsPending, kCommsRepeated, kCommsInService}) EXPECT_EQ(entry_of(r, 12), other) << r;
  EXPECT_EQ(entry_of(kCommsInService, 3), other);
  EXPECT_EQ(entry_of(kCommsServiceTable, 3), 0u);
  // A station serving its own requests has no bits; client 512 has no entry.
  std::string before = read_file(file_);
  server.serves_own = true;
  comms_clear_request(d_, server, 12, 10);
  server.serves_own = false;
  comms_clear_request(d_, server, 512, 10);
  comms_clear_request(d_, server, 0, 10);
  EXPECT_EQ(read_file(file_), before);
}

TEST_F(Comms, AFileThatIsNoneOfOursIsLeftAsItWas) {
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"cut short", std::string(100, 'x')},
      {"one record", std::string(kR, '\0')},
      {"not whole records", std::string(64 * kR + 10, '\0')},
  };
  for (const Case& c : cases) {
    write_file(file_, c.bytes);
    EXPECT_EQ(comms_open(d_, kCommsStations), 0) << c.name;
    EXPECT_EQ(read_file(file_), c.bytes) << c.name;
  }
  write_file(file_, "");
  ASSERT_EQ(comms_open(d_, kCommsStations), 1);
  comms_close(d_);
  std::string good = read_file(file_);
  patch(file_, 1, kHdrLength, 1024, 2, kR);
  std::string bad = read_file(file_);
  EXPECT_EQ(comms_open(d_, kCommsStations), 0);
  EXPECT_EQ(read_file(file_), bad);
  write_file(file_, good);
  patch(file_, 1, kHdrNextNew, 900, 4, kR);
  EXPECT_EQ(comms_open(d_, kCommsStations), 0);
  write_file(file_, good);
  patch(file_, 1, kHdrVersion, 3, 2, kR);
  EXPECT_EQ(error_of([&] { comms_open(d_, kCommsStations); }), 192);
  comms_close(d_);
  write_file(file_, good);
  rt_config().station = 512;
  EXPECT_EQ(error_of([&] { comms_open(d_, kCommsStations); }), 194);
}

// ---- The active-job table ----

class ActiveJobs : public Comms {
 protected:
  void SetUp() override {
    Comms::SetUp();
    ASSERT_EQ(comms_open(d_, kCommsStations), 1);
  }
  std::string slot_bytes(int slot) {
    return rec(active_job_record(slot)).substr(active_job_offset(slot), kJobSlotBytes);
  }
};

TEST_F(ActiveJobs, SlotsStayInPlaceAndRemovedOnesAreBlanked) {
  ActiveJobTable t;
  t[1] = {"ALPHA", "", 'A'};
  t[2] = {"LONGNAME", "JOBS\\LONG\\", 'B'};
  t[17] = {"SEVENTH", "", kJobInactive};
  ActiveJobSave(d_, t);
  EXPECT_EQ(active_job_record(17), 17u);
  EXPECT_EQ(active_job_offset(17), 0u);
  EXPECT_EQ(slot_bytes(2).substr(0, 21), "BLONGNAMEJOBS\\LONG\\  ");
  EXPECT_EQ(slot_bytes(17).substr(0, 9), " SEVENTH ");
  EXPECT_EQ(word_at(rec(1), kCommsHdrJobSaves), 1);
  t[1] = ActiveJob{};
  ActiveJobSave(d_, t);
  EXPECT_EQ(slot_bytes(1), std::string(kJobSlotBytes, ' '));
  EXPECT_EQ(word_at(rec(1), kCommsHdrJobSaves), 2);
  ActiveJobTable served, shown;
  ActiveJobLoad(d_, served);
  ActiveJobLoad(d_, shown, true);
  EXPECT_EQ(served[2].name, "LONGNAME");  // the whole name, in its own slot
  EXPECT_EQ(served[2].path, "JOBS\\LONG\\");
  EXPECT_EQ(served[1].status, 0);
  EXPECT_EQ(served[17].status, 0);  // inactive: not served
  EXPECT_EQ(shown[17].status, kJobInactive);
  EXPECT_EQ(ActiveJobNth(0, served), 2);
  EXPECT_EQ(ActiveJobNth(1, served), 80);
  EXPECT_EQ(ActiveJobNth(1, shown), 17);
  EXPECT_EQ(active_job_find(served, "longname"), 2);
  EXPECT_EQ(active_job_find(served, "SEVENTH"), 0);
}

TEST_F(ActiveJobs, DirectoriesOutsideTheInstallationAreNotFollowed) {
  struct Case {
    const char* stored;
    bool confined;
  } cases[] = {{"", true},         {"\\", true},          {"JOBS\\DEMO\\", true}, {"..\\OTHER\\", false},
               {"JOBS\\..\\..\\", false}, {"C:\\JOBS\\", false}, {"/etc/", false},      {"\\ROOT\\", false}};
  for (const Case& c : cases) {
    std::string host;
    EXPECT_EQ(active_job_path_host(c.stored, host), c.confined) << c.stored;
    ActiveJobTable t;
    t[3] = {"JOB3", c.stored, 'A'};
    ActiveJobSave(d_, t);
    ActiveJobLoad(d_, t);
    EXPECT_EQ(t[3].status != 0, c.confined) << c.stored;
  }
  std::string stored;
  EXPECT_TRUE(active_job_path_store(dir_ + "/JOBS/DEMO/", stored));
  EXPECT_EQ(stored, "JOBS\\DEMO\\");
  EXPECT_TRUE(active_job_path_store("", stored));
  EXPECT_EQ(stored, "");
  EXPECT_FALSE(active_job_path_store("/tmp", stored));
}

TEST_F(ActiveJobs, AJobWithAJoinedStationIsInUse) {
  set_entry(kCommsStationTable, 9, 0x00050000u | 33);  // user 33, slot 5
  EXPECT_EQ(ActiveJobInUse(d_, 5), 1);
  EXPECT_EQ(ActiveJobInUse(d_, 6), 0);
}

}  // namespace
}  // namespace zq::test

namespace zq::test {
namespace {

// The working images of records 2 to 8 are read and written whole, in the
// order 2, 4, 3, 5, 6, 7, 8.
// A station's slot of records 4 and 5: the question being asked and its
// time, and the station's flag, each left as the other set it.
TEST_F(Comms, AStationsSlotHoldsItsQuestionItsTimeAndItsFlag) {
  ASSERT_EQ(comms_open(d_, kCommsStations), 1);
  set_entry(kCommsStatusValues, 7, 1000);  // the join's time, as the server writes it
  CommsSlot slot;
  ASSERT_TRUE(comms_slot_read(d_, 7, slot));
  EXPECT_EQ(slot.time, 1000u);
  ASSERT_TRUE(comms_slot_flag(d_, 7, true));
  ASSERT_TRUE(comms_slot_question(d_, 7, 12, 2000));
  EXPECT_EQ(entry_of(kCommsStatusWords, 7), 12u << 16 | kStatusStationFlag);
  EXPECT_EQ(entry_of(kCommsStatusValues, 7), 2000u);
  ASSERT_TRUE(comms_slot_flag(d_, 7, false));
  ASSERT_TRUE(comms_slot_read(d_, 7, slot));
  EXPECT_EQ(slot.status, 0);
  EXPECT_EQ(slot.question, 12);
  EXPECT_EQ(entry_of(kCommsStatusWords, 6) | entry_of(kCommsStatusWords, 8), 0u);
  EXPECT_FALSE(comms_slot_question(d_, 0, 1, 1));   // a station without a number has no slot
  EXPECT_FALSE(comms_slot_question(d_, kCommsStations, 1, 1));
}

// A server that died while it served a station leaves its entries and the
// station's in-service bit: they are cleared once its presence lock is
// free, so that the station's request (its pending bit kept) is served
// again by another server; while the server is there nothing is touched.
TEST_F(Comms, ADeadServersEntriesAreClearedAndALiveOnesAreLeftAlone) {
  constexpr int kServer = 60, kClient = 7;
  ASSERT_EQ(comms_open(d_, kCommsStations), 1);
  set_entry(kCommsStationTable, kServer, 0xFFFE);
  set_entry(kCommsServiceTable, kServer, kClient);
  set_entry(kCommsInService, kServer, 1);
  set_entry(kCommsInService, kClient, 1);
  set_entry(kCommsPending, kClient, 1);
  HoldingStation h;
  hold_station(h, kServer, [&] {
    static SMSDesc q;
    return comms_open(q, kCommsStations) == 1 && q.presence ? '!' : '?';
  });
  ASSERT_EQ(h.answer, '!');
  EXPECT_FALSE(comms_release_station(d_, kServer));
  EXPECT_EQ(entry_of(kCommsInService, kClient), 1u);
  release_station(h);
  ReleasedStation r;
  ASSERT_TRUE(comms_release_station(d_, kServer, &r));
  EXPECT_EQ(r.occupant, 0xFFFE);
  EXPECT_EQ(r.service, kClient);
  for (uint32_t rec : {kCommsStationTable, kCommsServiceTable, kCommsInService})
    EXPECT_EQ(entry_of(rec, kServer), 0u) << rec;
  EXPECT_EQ(entry_of(kCommsInService, kClient), 0u);
  EXPECT_EQ(entry_of(kCommsPending, kClient), 1u);
}

// A station that starts while a server looks whether it is there (the
// look takes the station's presence lock for a moment) waits for the look
// to end and takes its presence: without it the servers would take it for
// gone and never serve its requests.
TEST_F(Comms, AStationStartingDuringAServersLookTakesItsPresence) {
  constexpr int kClient = 7;
  ASSERT_EQ(comms_open(d_, kCommsStations), 1);
  ASSERT_EQ(tlock_record(d_.channel, kClient, "PRESENT"), 0);  // the server's look, under way
  Signal opening;
  pid_t station = fork_station(kClient, [&] {
    SMSDesc q;
    opening.notify();
    return comms_open(q, kCommsStationMode) == 1 && q.presence ? 0 : 1;
  });
  ASSERT_EQ(opening.wait(), '!');
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  unlock_record(d_.channel, kClient, "PRESENT");
  EXPECT_EQ(station_exit_code(station), 0);
  EXPECT_FALSE(comms_station_present(d_, kClient));  // gone with the station
}

TEST_F(Comms, TheWorkingImagesAreTheTablesRecords) {
  ASSERT_EQ(comms_open(d_, kCommsStations), 1);
  SMSLoadBlocks(d_);
  const uint32_t order[7] = {2, 4, 3, 5, 6, 7, 8};
  for (size_t i = 0; i < 7; ++i) d_.blocks[i][4 * 9] = static_cast<unsigned char>(order[i]);
  SMSSaveBlocks(d_);
  for (uint32_t r = 2; r <= 8; ++r) EXPECT_EQ(static_cast<unsigned char>(rec(r)[4 * 9]), r) << r;
  EXPECT_EQ(rec(9), std::string(kR, '\0'));
}

TEST_F(Comms, WithoutTheTimeZoneVariableTheStationRunsInTheSystemsZone) {
  const char* tz = std::getenv("TZ");
  std::string saved = tz ? tz : "";
  unsetenv("TZ");
  EXPECT_EQ(error_of([] { tz_env_check(); }), 0);
  if (tz) setenv("TZ", saved.c_str(), 1);
}

}  // namespace
}  // namespace zq::test
