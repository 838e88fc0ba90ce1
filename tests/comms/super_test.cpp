// The supervisor's console: its alert table, its keys, which stations its
// list shows, and its scans, spreading and release on a real job (JOB1 in
// slot 1 of a temporary installation, the clock at Monday 15 July 2024
// 10:00).
#include <gtest/gtest.h>

#include <cstring>

#include "comms/station/station_stats.h"
#include "comms/super/super.h"
#include "shell/users/bnd.h"
#include "shell/core/settings.h"
#include "shell/core/setting_names.h"
#include "shell/input/keys.h"
#include "tests/comms/server_fixture.h"

namespace zq::test {
namespace {

TEST(SuperAlerts, TheTableKeepsItsFirst500AndSaysTheOverflow) {
  super_reset();
  SuperState& s = super_state();
  s.category = kAlertDue;
  for (int slot : {1, 2}) {
    s.scan = slot;
    for (uint32_t i = 0; i < 250; ++i) EXPECT_TRUE(alert_add(1000 * static_cast<uint32_t>(slot) + i, 0));
  }
  EXPECT_FALSE(s.overflow);
  s.scan = 3;
  EXPECT_FALSE(alert_add(7, 0));
  EXPECT_TRUE(s.overflow);
  ASSERT_EQ(s.alerts.size(), kSuperMostAlerts);
  EXPECT_EQ(s.alerts.back().item, 2249u);
  EXPECT_EQ(s.counts[kAlertDue], 500);
  // Slot 1's alerts go; slot 2's keep their order and their count.
  s.scan = 1;
  alert_drop_job();
  ASSERT_EQ(s.alerts.size(), 250u);
  EXPECT_EQ(s.alerts.front().item, 2000u);
  EXPECT_EQ(s.alerts.back().item, 2249u);
  EXPECT_EQ(s.counts[kAlertDue], 250);
  super_reset();
}

TEST(SuperKeys, TheIntervalStopsAtBothEnds) {
  struct Case {
    int interval, key, after;
  } cases[] = {{1000, '+', 900}, {1000, '-', 1100}, {100, '+', 100}, {200, '+', 100},
               {6000, '-', 6000}, {5900, '-', 6000}, {1000, 'x', 1000}};
  for (const Case& c : cases) EXPECT_EQ(super_interval_after(c.interval, c.key), c.after) << c.interval << " " << c.key;
}

TEST(SuperKeys, PagingNeverPassesTheLastLineNorGoesBelowTheFirst) {
  struct Case {
    int first, page, lines;
    bool down;
    int after;
  } cases[] = {{1, 20, 45, true, 21}, {21, 20, 45, true, 41}, {41, 20, 45, true, 41}, {1, 20, 20, true, 1},
               {41, 20, 45, false, 21}, {11, 20, 45, false, 1}, {1, 20, 45, false, 1}, {50, 20, 45, false, 50}};
  for (const Case& c : cases)
    EXPECT_EQ(super_page_after(c.first, c.page, c.lines, c.down), c.after) << c.first << (c.down ? " down" : " up");
}

TEST(SuperStations, EachModeListsItsStations) {
  super_reset();
  SuperState& s = super_state();
  s.slots[1].name = "DEMO";
  s.slots[2].name = "OTHER";
  s.slots[2].watched = true;
  s.display = 2;
  job_state().job_name = "DEMO";
  struct Case {
    int mode;
    uint16_t occupant, slot, status;
    int station;
    const char* ranges;
    bool listed;
  } cases[] = {
      {4, 0, 1, 0, 3, "", false},          // a free entry
      {4, 0xFFFF, 1, 0, 3, "", false},     // a console
      {4, 0xFFFE, 1, 0, 3, "", false},     // a server
      {4, 7, 0, 0, 3, "1/2", true},        // mode 4: every station
      {5, 7, 1, 0, 3, "", false},          // mode 5: flagged ones only
      {5, 7, 1, 1, 3, "", true},
      {1, 7, 1, 0, 3, "", true},           // mode 1: the current job's
      {1, 7, 2, 0, 3, "", false},
      {1, 7, 1, 0, 3, "1/2,5", false},     // outside the ranges
      {1, 7, 1, 0, 5, "1/2, 5", true},
      {2, 7, 2, 0, 3, "", true},           // mode 2: the display job's
      {2, 7, 1, 0, 3, "", false},
      {3, 7, 2, 0, 3, "", true},           // mode 3: the watched jobs'
      {3, 7, 1, 0, 3, "", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(super_station_listed(c.mode, c.occupant, c.slot, c.status, c.station, c.ranges), c.listed)
        << "mode " << c.mode << " occupant " << c.occupant << " slot " << c.slot << " ranges " << c.ranges;
  super_reset();
}

class SuperJob : public ServerCases {
 protected:
  void SetUp() override {
    ServerCases::SetUp();
    ASSERT_NO_FATAL_FAILURE(open_job());
    subsample(1, 1);
    super_reset();
    SuperState& s = super_state();
    s.slots[1].name = kJob;
    s.slots[1].watched = true;
    s.scan = s.display = 1;
    for (int c : {kAlertFullCell, kAlertFewFresh, kAlertDue, kAlertList7}) s.scans[c] = true;
    s.cell_limit = 999;
  }
  void TearDown() override {
    super_reset();
    ServerCases::TearDown();
  }
  uint32_t now() const { return static_cast<uint32_t>(clock_->at.seconds); }
  uint32_t time_of(uint32_t r) {
    SMSGetRec(sample(), r);
    return rec_u32(sample(), kRecTimeKey);
  }
  std::vector<SuperAlert> alerts_of(int category) {
    std::vector<SuperAlert> out;
    for (const SuperAlert& a : super_state().alerts)
      if (a.category == category) out.push_back(a);
    return out;
  }
};

TEST_F(SuperJob, AScanFindsDueCallsRecordsInList7AndFullCells) {
  uint32_t due = record(1, 22, now() - 60, "0301");
  record(1, 23, now() + 3 * 3600, "0302");  // due only in three hours
  record(1, 7, 0, "0303");
  {
    QdtHandle h;
    ASSERT_TRUE(qdt_open(h, kJob));
    quota_cell_add(h, kQuotaSample, "1(1)", 0, "Reached");
    quota_cell_add(h, kQuotaInterview, "1(2)", 5, "Open");
    quota_cell_add(h, kQuotaSample, "1(3)", 4, "Later sample");
    qdt_close(h);
  }
  super_select_job(1);
  super_scan_job();
  std::vector<SuperAlert> calls = alerts_of(kAlertDue), seven = alerts_of(kAlertList7), full = alerts_of(kAlertFullCell);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].item, due);
  ASSERT_EQ(seven.size(), 1u);
  EXPECT_EQ(seven[0].item, 1u);
  EXPECT_EQ(seven[0].value, 1);
  EXPECT_EQ(full.size(), 1u);
  // The display job's page: sample cells first, then interview cells.
  const std::vector<std::string>& shown = super_state().shown;
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0], "0      0        0        Reached");
  EXPECT_EQ(shown[1].substr(25), "Later sample");
  EXPECT_EQ(shown[2].substr(0, 7), "5      ");
  // The list of full cells names the job and the cell.
  EXPECT_EQ(super_quota_alert_lines(), std::vector<std::string>{" " + std::string(kJob) + std::string(10 - std::strlen(kJob), ' ') + "Reached"});
  // Scanned again, the job's alerts are replaced, not added to.
  alert_drop_job();
  super_scan_job();
  EXPECT_EQ(super_state().alerts.size(), 3u);
  EXPECT_EQ(super_state().counts[kAlertDue], 1);
}

// Category 2: a named sub-sample whose list 0 holds fewer numbers than
// setting 180 gives an alert with the count; an unnamed one never does,
// and one that reaches the setting does not.
TEST_F(SuperJob, AScanFindsNamedSubsamplesShortOfFreshNumbers) {
  subsample(2, 1);
  SMSDesc& d = sample();
  uint32_t at = SMSSubsample(d, 1, kSubMayBeMissing);
  ASSERT_TRUE(sms_raw_read(d, at));
  std::memcpy(d.buffer() + kSubName, "North", 5);
  sms_raw_write(d, at);
  SMSReadSubsamples(d, false);
  record(1, 0, 0, "0501");
  record(1, 0, 0, "0502");
  record(2, 0, 0, "0503");
  write_file(path("DEFAULT.SRF"), read_file(std::string(ZQ_BUILD_DIR) + "/demo/DEFAULT.SRF"));
  ASSERT_TRUE(settings_load_layer("DEFAULT", kLayerInstall));
  SuperState& s = super_state();
  std::fill(std::begin(s.scans), std::end(s.scans), false);
  s.scans[kAlertFewFresh] = true;
  struct Case {
    int32_t limit;
    std::vector<int16_t> counts;  // of sub-sample 1's alerts
  } cases[] = {{5, {2}}, {3, {2}}, {2, {}}, {0, {}}};
  for (const Case& c : cases) {
    ASSERT_EQ(set_setting_number(kLayerInstall, kSettingFreshNumberLimit, c.limit), 1);
    alert_drop_job();
    super_select_job(-1);
    super_select_job(1);
    super_scan_job();
    std::vector<SuperAlert> fresh = alerts_of(kAlertFewFresh);
    std::vector<int16_t> counts;
    for (const SuperAlert& a : fresh) {
      EXPECT_EQ(a.item, 1u) << c.limit;
      counts.push_back(a.value);
    }
    EXPECT_EQ(counts, c.counts) << "limit " << c.limit;
    EXPECT_EQ(s.counts[kAlertFewFresh], static_cast<int>(c.counts.size())) << c.limit;
  }
  settings_close_file();
  settings_free();
}

// The list of sub-samples short of fresh numbers: the job at column 2,
// the sub-sample's name at 12, the count at 32; alerts of
// other kinds are not listed.
TEST_F(SuperJob, TheFreshNumbersListPutsJobSubsampleAndCountInTheirColumns) {
  SuperState& s = super_state();
  s.scan = 1;
  s.category = kAlertFewFresh;
  ASSERT_TRUE(alert_add(1, 3));
  ASSERT_TRUE(alert_add(2, 12));
  s.category = kAlertDue;
  ASSERT_TRUE(alert_add(40, 0));
  std::vector<std::string> lines = super_fresh_lines();
  ASSERT_EQ(lines.size(), 2u);
  for (size_t k = 0; k < lines.size(); ++k) {
    EXPECT_EQ(lines[k].substr(1, 4), kJob) << lines[k];
    std::string name = SMSSubsampleName(super_state().sample, static_cast<uint16_t>(k + 1));
    name.resize(20, ' ');
    EXPECT_EQ(lines[k].substr(11, 20), name) << lines[k];
    EXPECT_EQ(lines[k].substr(31), k == 0 ? "3" : "12") << lines[k];
  }
}

TEST_F(SuperJob, SpreadingGivesTheDueCallsEvenTimesOverTheSpan) {
  uint32_t a = record(1, 16, now() - 600, "0401"), b = record(1, 16, now() - 300, "0402"),
           c = record(1, 16, now() + 3600, "0403"), late = record(1, 16, now() + 5 * 3600, "0404");
  EXPECT_EQ(super_spread_span(9000), 3);
  EXPECT_EQ(time_of(a), now());
  EXPECT_EQ(time_of(b), now() + 3000);
  EXPECT_EQ(time_of(c), now() + 6000);
  EXPECT_EQ(time_of(late), now() + 5 * 3600);
  // Nothing due within a minute: nothing moves.
  EXPECT_EQ(super_spread_span(60), 1);  // the one now at now
  EXPECT_EQ(time_of(b), now() + 3000);
}

TEST_F(SuperJob, ReleasingAStationThatHasGoneClearsItsEntriesAndJournalsIt) {
  SuperState& s = super_state();
  ASSERT_EQ(comms_open(s.comms, kCommsStations), 1);
  s.comms_open = true;
  constexpr int kGone = 20;
  SMSRawLock(s.comms, 0);
  ASSERT_TRUE(sms_raw_read(s.comms, kCommsStationTable));
  le_put_u16(s.comms.buffer(), 4 * kGone, 5);
  le_put_u16(s.comms.buffer(), 4 * kGone + 2, 1);
  sms_raw_write(s.comms, kCommsStationTable);
  SMSRawUnlock(s.comms, 0);
  EXPECT_TRUE(super_release_station(kGone));
  SMSRawShare(s.comms, 0);
  ASSERT_TRUE(sms_raw_read(s.comms, kCommsStationTable));
  EXPECT_EQ(le_u16(s.comms.buffer(), 4 * kGone), 0);
  SMSRawUnlock(s.comms, 0);
  super_select_job(-1);
  std::vector<TraEvent> left = events(kTraLeave);
  ASSERT_FALSE(left.empty());
  EXPECT_EQ(left.back().subtype, 1);
  EXPECT_EQ(left.back().value[0], 5);
}

// A station's line: the occupant, the flag, the station, its job, its
// status word (the current question; "idle" when 0), the time since its
// status value, and then its live statistics, which Left and Right shift
// by one value while the first 41 columns stay.
TEST_F(SuperJob, AStationsLineShowsItsQuestionTimeAndLiveStatistics) {
  SuperState& s = super_state();
  ASSERT_EQ(comms_open(s.comms, kCommsStations), 1);
  s.comms_open = true;
  auto entry = [&](uint32_t record, int n, uint32_t value, bool wide) {
    SMSRawLock(s.comms, 0);
    ASSERT_TRUE(sms_raw_read(s.comms, record));
    if (wide) le_put_u32(s.comms.buffer(), 4 * static_cast<size_t>(n), value);
    else le_put_u16(s.comms.buffer(), 4 * static_cast<size_t>(n), static_cast<uint16_t>(value));
    sms_raw_write(s.comms, record);
    SMSRawUnlock(s.comms, 0);
  };
  entry(kCommsStationTable, 12, 5 | (1u << 16), true);           // occupant 5 on slot 1
  entry(kCommsStatusWords, 12, kStatusStationFlag | (37u << 16), true);  // flagged, asking question 37
  entry(kCommsStatusValues, 12, now() - 125, true);               // 2:05 ago
  entry(kCommsStationTable, 13, 6 | (1u << 16), true);            // idle
  station_stats_service() = {
      .load = [] { return true; },
      .free = [] {},
      .text = [](int station, std::string& out, int) {
        for (int k = 0; k < 4; ++k) out += "  st" + std::to_string(station) + "v" + std::to_string(k);  // 8 each
        return 4;
      }};
  ASSERT_TRUE(station_stats_load());
  bnd_open();
  std::vector<std::string> lines = super_station_lines(4, 0);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].substr(15, 26), "* 12 JOB1     37     2:05 ");
  EXPECT_EQ(lines[0].substr(41), "  st12v0  st12v1  st12v2  st12v3");
  EXPECT_EQ(lines[1].substr(15, 26), "  13 JOB1     idle   0:00 ") << lines[1];
  // Mode 5: the flagged one only; shifted by one value.
  lines = super_station_lines(5, 1);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].substr(41), "  st12v1  st12v2  st12v3");
  std::string name = bnd_user_name(5).substr(0, 15);
  name.resize(15, ' ');
  EXPECT_EQ(lines[0].substr(0, 15), name);
  bnd_close();
  station_stats_reset();
}

}  // namespace
}  // namespace zq::test
