// The supervisor's record view beside telephone interviewing, with real
// processes on a copy of the demo installation whose clock stands on a
// Monday morning: a server serves the demo job, a console without a screen
// opens the record a telephone station would be handed first in the
// sample-record dialog, and the station is never handed it while the
// dialog holds it; the console's station names it in its holds meanwhile,
// and once the dialog is left the record is back on its list, journalled
// out and back. And consoles killed at random while they spread the due
// calls of lists 16 and 17: every record stays on its list, and every list
// stays in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <thread>

#include "sample/comms/holds.h"
#include "tests/e2e/telephone_stations.h"
#include "tests/support/sanitized.h"
#include "tests/support/sms_dump.h"
#include "tests/support/station_fixture.h"
#include "tests/support/tmux.h"

namespace zq {
namespace {

using namespace test;

constexpr int kConsoleStation = 5;

void demo_with_console(const TempDir& dir) {
  telephone_demo(dir, {q(1, "", "Colour"), c(1), c(2), c(3)});
  put_file(dir.path() + "SUPER.CMD", "SUPER\n");
}

// Waits (at most 30 s) until the record stands in no list.
bool out_of_lists(const TempDir& dir, uint32_t record) {
  for (int i = 0; i < 300; ++i) {
    SmsImage f(dir.path() + "DEMO.SMS");
    if (f.has(record) && (f.n16(record, kRecFlags) & kFlagOutOfList)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// The record a telephone station is handed first on a fresh copy of the
// demo (0 when none is).
uint32_t first_handed() {
  TempDir dry;
  demo_with_console(dry);
  Server server(dry);
  EXPECT_TRUE(server.wait_for("Job DEMO: served.")) << read_file(server.output);
  std::vector<uint32_t> handed = telephone_calls(dry, 1);
  EXPECT_EQ(server.leave(), 0) << read_file(server.output);
  return handed.empty() ? 0 : handed[0];
}

// A copy of the demo whose job a server serves, and the record a station
// would be handed first.
class ServedDemo : public ::testing::Test {
 protected:
  void SetUp() override {
    first = first_handed();
    ASSERT_NE(first, 0u);
    demo_with_console(dir);
    server = std::make_unique<Server>(dir);
    ASSERT_TRUE(server->wait_for("Job DEMO: served.")) << read_file(server->output);
  }
  // The record back on its list and out of the console's holds.
  void expect_back() {
    SmsImage f(dir.path() + "DEMO.SMS");
    EXPECT_EQ(f.n16(first, kRecFlags) & kFlagOutOfList, 0);
    EXPECT_EQ(comms_word(dir, kCommsHoldHeads, kConsoleStation), 0);
  }
  uint32_t first = 0;
  TempDir dir;
  std::unique_ptr<Server> server;
};

TEST_F(ServedDemo, ARecordTheConsoleOpensIsNotHandedOutUntilItIsBack) {
  // M, the demo job by record number, the record, its line of the list.
  Background console(dir, "S" + std::to_string(kConsoleStation), "SUPER.CMD",
                     "M\nDEMO\n2\n" + std::to_string(first) + "\n1\n");
  ASSERT_TRUE(out_of_lists(dir, first)) << read_file(console.output);
  EXPECT_NE(comms_word(dir, kCommsHoldHeads, kConsoleStation), 0) << "the console's holds name no record";
  std::vector<uint32_t> handed = telephone_calls(dir, 3);
  EXPECT_EQ(handed.size(), 3u);
  EXPECT_EQ(std::count(handed.begin(), handed.end(), first), 0);
  // The dialog left unchanged, the list left, no more numbers, the console
  // ended: the record is back on its list and handed out next.
  std::string leave(40, '\n');
  EXPECT_EQ(console.finish(leave + "0\n\nE\n"), 0) << read_file(console.output);
  expect_back();
  std::vector<uint32_t> after = telephone_calls(dir, 1);
  EXPECT_EQ(server->leave(), 0) << read_file(server->output);
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0], first);
  int outs = 0, backs = 0;
  for (const TraEvent& e : journal_events(dir, kTraFileEvent)) {
    if (static_cast<uint32_t>(e.value[0]) != first) continue;
    outs += e.subtype == 10;
    backs += e.subtype == 2;
  }
  EXPECT_EQ(outs, 1);
  EXPECT_EQ(backs, 1);
  std::vector<std::string> bad = sms_check(dir.path() + "DEMO.SMS");
  EXPECT_TRUE(bad.empty()) << bad.front();
}

// By index: the console offers the sample file's indexes, finds the
// record under its telephone number typed as a person types it, and opens
// it as by number: off its list while the dialog holds it, back after.
TEST_F(ServedDemo, TheConsoleFindsARecordByItsIndexAndPutsItBack) {
  std::string phone = telephone_of(dir, first);
  ASSERT_FALSE(phone.empty());
  // M, the demo job by index, the first index ("Phone #"), the key, its line.
  Background console(dir, "S" + std::to_string(kConsoleStation), "SUPER.CMD",
                     "M\nDEMO\n3\n1\n " + phone + " \n1\n");
  ASSERT_TRUE(out_of_lists(dir, first)) << read_file(console.output);
  std::string shown = read_file(console.output);
  EXPECT_NE(shown.find("Phone #"), std::string::npos) << shown;
  std::vector<uint32_t> handed = telephone_calls(dir, 2);
  EXPECT_EQ(std::count(handed.begin(), handed.end(), first), 0);
  std::string leave(40, '\n');
  EXPECT_EQ(console.finish(leave + "0\n0\n\nE\n"), 0) << read_file(console.output);
  expect_back();
  EXPECT_EQ(server->leave(), 0) << read_file(server->output);
  std::vector<std::string> bad = sms_check(dir.path() + "DEMO.SMS");
  EXPECT_TRUE(bad.empty()) << bad.front();
}

// The same on the screen: the console under tmux (the copy has no user
// register, so nobody signs on) finds the record by its number, opens it in the
// sample-record dialog and leaves it with Esc.
TEST_F(ServedDemo, OnTheScreenTheConsoleOpensARecordAndPutsItBack) {
  Tmux console(std::string(ZQ_BINARY) + " P " + dir.path() + " S" + std::to_string(kConsoleStation));
  console.wait_for("Interview");
  console.keys("i p");
  std::string main = console.wait_for("L/H stations");
  ASSERT_NE(main.find("L/H stations"), std::string::npos) << main;
  console.keys("m");
  std::string ask = console.wait_for("Find by");
  ASSERT_NE(ask.find("Job  DEMO"), std::string::npos) << ask;
  console.keys("F10");
  console.wait_for("Record number");
  console.keys(std::to_string(first) + " F10");
  std::string found = console.wait_for("Record Telephone");
  ASSERT_NE(found.find(std::to_string(first)), std::string::npos) << found;
  console.keys("Enter");
  std::string dialog = console.wait_for("Sub-status");
  EXPECT_NE(dialog.find("Record " + std::to_string(first)), std::string::npos) << dialog;
  ASSERT_TRUE(out_of_lists(dir, first));
  EXPECT_NE(comms_word(dir, kCommsHoldHeads, kConsoleStation), 0);
  std::vector<uint32_t> handed = telephone_calls(dir, 2);
  EXPECT_EQ(std::count(handed.begin(), handed.end(), first), 0);
  console.keys("Escape");
  std::string list = console.wait_gone("Sub-status");
  EXPECT_NE(list.find("Record Telephone"), std::string::npos) << list;
  console.keys("Escape");
  std::string asked = console.wait_for("Record number");
  EXPECT_NE(asked.find("Record number"), std::string::npos) << asked;
  console.keys("Escape");
  std::string back = console.wait_gone("Record number");
  EXPECT_EQ(back.find("Record number"), std::string::npos) << back;
  expect_back();
  console.keys("e");
  console.wait_for("End the supervisor's console?");
  console.keys("Right Enter");
  std::string menu = console.wait_for("Re-run part of the questionnaire");
  EXPECT_NE(menu.find("Re-run part of the questionnaire"), std::string::npos) << menu;
  EXPECT_EQ(server->leave(), 0) << read_file(server->output);
}

// The sample records of the demo job: each one's list and time key.
struct RecordState {
  int list = 0;
  uint32_t time = 0;
  bool out = false;
};
std::map<uint32_t, RecordState> record_states(const TempDir& dir) {
  SmsImage f(dir.path() + "DEMO.SMS");
  std::map<uint32_t, RecordState> out;
  for (uint32_t r = 1; r < f.next_new() && f.has(r); ++r) {
    if (f.type(r) != kTypeFirst) continue;
    out[r] = {f.at(r)[kSmsHead + kRecList], f.n32(r, kRecTimeKey), (f.n16(r, kRecFlags) & kFlagOutOfList) != 0};
  }
  return out;
}

// On the screen, beside the server: C shifts the fresh numbers (list 0,
// chosen with F4 from the lists offered) by an hour while a telephone
// station takes calls; every record not handed out meanwhile moved by the
// hour, none is left out of its lists, and the file is whole. Then D shows
// the day profile of a day (its sub-samples offered with F4) and A the
// day's appointments.
TEST_F(ServedDemo, OnTheScreenTheConsoleShiftsAListWhileCallsGoOnAndShowsTheDay) {
  std::map<uint32_t, RecordState> before = record_states(dir);
  std::vector<uint32_t> fresh;
  for (const auto& [r, st] : before)
    if (st.list == 0 && !st.out) fresh.push_back(r);
  ASSERT_GT(fresh.size(), 100u);
  Tmux console(std::string(ZQ_BINARY) + " P " + dir.path() + " S" + std::to_string(kConsoleStation));
  console.wait_for("Interview");
  console.keys("i p");
  console.wait_for("L/H stations");
  console.keys("c");
  console.wait_for("Action (1 set the time");
  console.keys("Tab F4");
  std::string lists = console.wait_for("List to change");
  for (const char* offered : {"Fresh", "List 4", "Refused (other)"}) EXPECT_NE(lists.find(offered), std::string::npos) << lists;
  EXPECT_EQ(lists.find("Generators"), std::string::npos) << lists;  // list 1 is the server's own
  console.keys("Enter");
  console.wait_gone("List to change");
  console.keys("Tab Tab Tab Tab Tab Tab Tab 2 F10");
  console.wait_for("Shift the times by hours");
  std::vector<uint32_t> handed;
  std::thread calls([&] { handed = telephone_calls(dir, 6); });
  console.keys("1 F10");
  calls.join();
  std::string counts = console.wait_for("Records walked");
  size_t at = counts.find("Records walked");
  int walked = 0, changed = 0;
  ASSERT_EQ(std::sscanf(counts.c_str() + at, "Records walked %d changed %d", &walked, &changed), 2) << counts;
  EXPECT_LE(changed, walked);
  EXPECT_LE(static_cast<size_t>(walked), fresh.size());
  std::map<uint32_t, RecordState> after = record_states(dir);
  size_t moved = 0;
  for (uint32_t r : fresh) {
    if (std::count(handed.begin(), handed.end(), r)) continue;
    EXPECT_EQ(after[r].time, before[r].time + 3600) << "record " << r;
    EXPECT_EQ(after[r].list, 0) << "record " << r;
    ++moved;
  }
  EXPECT_GE(static_cast<size_t>(changed), moved);
  for (const auto& [r, st] : after) EXPECT_FALSE(st.out) << "record " << r << " is in no list";
  std::vector<std::string> bad = sms_check(dir.path() + "DEMO.SMS");
  EXPECT_TRUE(bad.empty()) << bad.front();
  console.keys("Enter");
  console.wait_gone("Records walked");
  // The day profile of the demo's Monday, its sub-samples offered first.
  console.keys("d");
  console.wait_for("Output (1 printer, 2 screen)");
  console.keys("F4");
  std::string subs = console.wait_for_all({"North", "South", "Callbacks"});
  EXPECT_NE(subs.find("Search:"), std::string::npos) << subs;
  console.keys("Escape");
  console.wait_gone("Search:");
  console.keys("Tab 15/07/24 F10");
  std::string day = console.wait_for("Calls of job DEMO on 15/07/24");
  EXPECT_NE(day.find("List 17 List 16 List 22 List 23 List 21"), std::string::npos) << day;
  EXPECT_NE(day.find("Press a key"), std::string::npos) << day;
  for (int page = 0; page < 8 && console.capture().find("Calls of job DEMO") != std::string::npos; ++page) {
    console.keys("Enter");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  console.wait_for("L/H stations");
  // The appointments of that day.
  console.keys("a");
  console.wait_for("Appointments on the day");
  console.keys("15/07/24 F10");
  std::string appointments = console.wait_for("Appointments of job DEMO on 15/07/24");
  EXPECT_NE(appointments.find(" 21 "), std::string::npos) << appointments;
  console.keys("Escape");
  console.wait_gone("Appointments of job DEMO");
  console.keys("e");
  console.wait_for("End the supervisor's console?");
  console.keys("Right Enter");
  console.wait_for("Re-run part of the questionnaire");
  EXPECT_EQ(server->leave(), 0) << read_file(server->output);
}

// Moves `count` of the demo's records into lists 16 and 17 (in turn), due
// before the forked stations' clock (Monday 15 July 2024 10:00).
void due_calls(const TempDir& dir, uint32_t count) {
  reset_all_state();
  rt_config().config_dir = dir.path();
  job_state().data_path[4] = dir.path();
  SMSDesc d;
  ASSERT_EQ(SMSOpen(d, "DEMO", false), 1);
  uint32_t moved = 0, due = local_seconds(2024, 7, 15, 6, 0);
  for (uint32_t r = 10; r < 2000 && moved < count; ++r) {
    SkipPreds preds;
    if (!SMSGetRec(d, r) || !SkipLockLocate(d, r, preds)) continue;
    if (!SkipUnlink(d, r, preds)) continue;
    SMSLockExcl(d, r);
    SMSGetRec(d, r);
    rec_put_u32(d, kRecTimeKey, due + 37 * moved);
    put_dat(d, r);
    SMSSubsample(d, rec_u16(d, kRecSubsample), kSubCreate);
    SkipMoveLink(d, r, moved % 2 ? 17 : 16);
    SMSUnlock(d, r);
    ++moved;
  }
  SMSClose(d);
  reset_all_state();
  ASSERT_EQ(moved, count);
}

// The records of lists 16 and 17 of every sub-sample.
std::set<uint32_t> due_lists(const TempDir& dir) {
  SmsImage f(dir.path() + "DEMO.SMS");
  std::set<uint32_t> out;
  for (auto [sub, id] : sms_subsamples(f))
    for (int list : {16, 17})
      if (uint32_t head = f.u32(sub, kSubHeads + 4 * list))
        for (uint32_t r : sms_level(f, head, 0)) out.insert(r);
  return out;
}

// A console run with input to where it says done, timed; then, round after
// round, the same run killed with SIGKILL at a random moment of that time.
// After each kill the file is whole and the due calls are where they were.
void kill_consoles_at_random(const TempDir& dir, const std::string& input, const std::string& done, int rounds,
                             uint32_t seed, const std::set<uint32_t>& due) {
  std::mt19937 random(seed);
  auto started = std::chrono::steady_clock::now();
  {
    Background whole(dir, "S5", "SUPER.CMD", input);
    ASSERT_TRUE(whole.wait_for(done)) << read_file(whole.output);
    whole.kill_now();
  }
  auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  for (int round = 1; round <= rounds; ++round) {
    Background b(dir, "S5", "SUPER.CMD", input);
    std::uniform_int_distribution<long> at(0, took.count());
    std::this_thread::sleep_for(std::chrono::milliseconds(at(random)));
    b.kill_now();
    // A console killed while it applied a change left it half written in
    // the file until the next station replays it from the console's log.
    replay_dead_stations(dir.path());
    std::vector<std::string> bad = sms_check(dir.path() + "DEMO.SMS");
    ASSERT_TRUE(bad.empty()) << "round " << round << ": " << bad.front();
    ASSERT_EQ(due_lists(dir), due) << "round " << round;
  }
}

TEST(SuperRecordStations, ConsolesKilledWhileSpreadingLoseNoRecordAndKeepTheListsInOrder) {
  constexpr uint32_t kDue = 200;
  TempDir dir;
  demo_with_console(dir);
  ASSERT_NO_FATAL_FAILURE(due_calls(dir, kDue));
  std::set<uint32_t> due = due_lists(dir);
  ASSERT_GE(due.size(), kDue);  // and the demo's own
  const std::string spread = "S\n2:00\n";
  ASSERT_NO_FATAL_FAILURE(
      kill_consoles_at_random(dir, spread, "calls were given new times.", sanitized_rounds(24, 4), 20240715, due));
  // A whole spread at the end.
  Background last(dir, "S5", "SUPER.CMD", spread);
  ASSERT_TRUE(last.wait_for("calls were given new times.")) << read_file(last.output);
  EXPECT_EQ(last.finish("\n0\nE\n"), 0) << read_file(last.output);
  EXPECT_EQ(due_lists(dir), due);
  std::vector<std::string> bad = sms_check(dir.path() + "DEMO.SMS");
  EXPECT_TRUE(bad.empty()) << bad.front();
}

// Consoles killed at random while C shifts the times of list 16 by an
// hour: every record stays on its list and every list in order; a whole
// change at the end moves every record of the list once.
TEST(SuperRecordStations, ConsolesKilledWhileChangingTimesLoseNoRecordAndKeepTheListsInOrder) {
  constexpr uint32_t kDue = 200;
  TempDir dir;
  demo_with_console(dir);
  ASSERT_NO_FATAL_FAILURE(due_calls(dir, kDue));
  std::set<uint32_t> due = due_lists(dir);
  // C: every sub-sample, list 16, any result and operator, no range,
  // action 2; one hour and no minutes.
  const std::string change = "C\n\n16\n\n\n\n\n\n\n2\n1\n0\n";
  ASSERT_NO_FATAL_FAILURE(kill_consoles_at_random(dir, change, "Records walked", sanitized_rounds(16, 3), 20240716, due));
  std::map<uint32_t, RecordState> before = record_states(dir);
  Background last(dir, "S5", "SUPER.CMD", change);
  ASSERT_TRUE(last.wait_for("Records walked")) << read_file(last.output);
  EXPECT_EQ(last.finish("\nE\n"), 0) << read_file(last.output);
  EXPECT_EQ(due_lists(dir), due);
  std::map<uint32_t, RecordState> after = record_states(dir);
  int moved = 0;
  for (const auto& [r, st] : before) {
    if (st.list != 16 || st.out) continue;
    EXPECT_EQ(after[r].time, st.time + 3600) << "record " << r;
    EXPECT_EQ(after[r].list, 16) << "record " << r;
    ++moved;
  }
  EXPECT_GE(moved, 100);
  std::vector<std::string> bad = sms_check(dir.path() + "DEMO.SMS");
  EXPECT_TRUE(bad.empty()) << bad.front();
}

// The counts of a change as the console printed them.
bool change_counts(const std::string& output, int& walked, int& changed) {
  size_t at = output.rfind("Records walked");
  return at != std::string::npos && std::sscanf(output.c_str() + at, "Records walked %d changed %d", &walked, &changed) == 2;
}

// Two consoles on the one job shift the times of list 16 at once: every
// record moves by an hour for each console that changed it (a record the
// other moved meanwhile is passed over, never moved twice by one), the
// lists keep their records and their order.
TEST(SuperRecordStations, TwoConsolesChangingOneListAtOnceMoveEachRecordOnceEach) {
  TempDir dir;
  demo_with_console(dir);
  ASSERT_NO_FATAL_FAILURE(due_calls(dir, 200));
  std::set<uint32_t> due = due_lists(dir);
  std::map<uint32_t, RecordState> before = record_states(dir);
  const std::string change = "C\n\n16\n\n\n\n\n\n\n2\n1\n0\n";
  int walked[2] = {}, changed[2] = {};
  {
    Background a(dir, "S5", "SUPER.CMD", change), b(dir, "S6", "SUPER.CMD", change);
    ASSERT_TRUE(a.wait_for("Records walked")) << read_file(a.output);
    ASSERT_TRUE(b.wait_for("Records walked")) << read_file(b.output);
    EXPECT_EQ(a.finish("\nE\n"), 0) << read_file(a.output);
    EXPECT_EQ(b.finish("\nE\n"), 0) << read_file(b.output);
    ASSERT_TRUE(change_counts(read_file(a.output), walked[0], changed[0])) << read_file(a.output);
    ASSERT_TRUE(change_counts(read_file(b.output), walked[1], changed[1])) << read_file(b.output);
  }
  std::map<uint32_t, RecordState> after = record_states(dir);
  int in_list = 0, hours = 0;
  for (const auto& [r, st] : before) {
    if (st.list != 16 || st.out) continue;
    ++in_list;
    EXPECT_EQ(after[r].list, 16) << "record " << r;
    uint32_t shift = after[r].time - st.time;
    EXPECT_TRUE(shift == 3600 || shift == 7200) << "record " << r << " moved by " << shift;
    hours += static_cast<int>(shift / 3600);
  }
  EXPECT_GE(in_list, 100);
  EXPECT_EQ(hours, changed[0] + changed[1]);
  for (int k = 0; k < 2; ++k) EXPECT_LE(changed[k], in_list);
  EXPECT_EQ(due_lists(dir), due);
  std::vector<std::string> bad = sms_check(dir.path() + "DEMO.SMS");
  EXPECT_TRUE(bad.empty()) << bad.front();
}

}  // namespace
}  // namespace zq
