// The sample tools beside telephone interviewing, with real processes on a
// copy of the demo installation whose clock stands on a Monday morning: a
// telephone station asks for records while SPFIND's dialog or an SPBATCH
// selection holds records of the same job, and is never handed one of them;
// and SPBATCH killed at random and started again leaves every record in
// exactly one list, the run that ends saying what it did; and SPFIND and
// SPBATCH killed at random while a server hands records of the sample out
// to two telephone stations lose no record and let none be handed out
// twice or while a tool holds it; and the recovery after a killed tool
// tells a record a station has from one it reported on.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

#include "sample/comms/holds.h"
#include "tests/e2e/telephone_stations.h"
#include "tests/support/sanitized.h"
#include "tests/support/sms_dump.h"
#include "tests/support/station_fixture.h"

namespace zq {
namespace {

using namespace test;

constexpr size_t kDemoRecords = 315;  // the sample records of the demo's sample file

// Each sample record of the file with the number of lists it stands in.
std::map<uint32_t, int> list_counts(const TempDir& dir) {
  SmsImage f(dir.path() + "DEMO.SMS");
  std::map<uint32_t, int> out;
  for (uint32_t r = 10; r < f.next_new() && r <= f.records(); ++r)
    if (f.type(r) == kTypeFirst) out[r] = 0;
  for (auto [sub, id] : sms_subsamples(f))
    for (int list = 0; list < kLists; ++list)
      if (uint32_t head = f.u32(sub, kSubHeads + 4 * list))
        for (uint32_t r : sms_level(f, head, 0)) ++out[r];
  return out;
}

// The records of a list of a sub-sample, in the list's order.
std::vector<uint32_t> members(const TempDir& dir, uint16_t id, int list) {
  SmsImage f(dir.path() + "DEMO.SMS");
  for (auto [sub, sid] : sms_subsamples(f))
    if (sid == id)
      if (uint32_t head = f.u32(sub, kSubHeads + 4 * list)) return sms_level(f, head, 0);
  return {};
}

// Every record in exactly one list, and the file whole.
void expect_every_record_listed_once(const TempDir& dir) {
  std::map<uint32_t, int> counts = list_counts(dir);
  EXPECT_EQ(counts.size(), kDemoRecords);
  for (auto [r, n] : counts) EXPECT_EQ(n, 1) << "record " << r;
  std::vector<std::string> bad = sms_check(dir.path() + "DEMO.SMS");
  EXPECT_TRUE(bad.empty()) << bad.front();
}

// Waits (at most 30 s) until no record of the set stands in a list.
bool all_out(const TempDir& dir, const std::vector<uint32_t>& records) {
  for (int i = 0; i < 300; ++i) {
    std::map<uint32_t, int> counts = list_counts(dir);
    if (std::all_of(records.begin(), records.end(), [&](uint32_t r) { return counts[r] == 0; })) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// A sample record's COMM_ section.
std::string comment_of(const TempDir& dir, uint32_t record) { return section_of(dir, record, kSecComm); }

void demo_with_tools(const TempDir& dir) {
  telephone_demo(dir, {q(1, "", "Colour"), c(1), c(2), c(3)});
  put_file(dir.path() + "FIND.CMD", "SPFIND 4\n");
  put_file(dir.path() + "BATCH.CMD", "SPBATCH\n");
}

// The records a telephone station is handed first on a fresh copy of the
// demo: those a tool holds in the trials, so that without the hold the
// station would have been handed exactly them.
std::vector<uint32_t> first_hand_outs(int calls) {
  TempDir dry;
  demo_with_tools(dry);
  Server server(dry);
  EXPECT_TRUE(server.wait_for("Job DEMO: served.")) << read_file(server.output);
  std::vector<uint32_t> handed = telephone_calls(dry, calls);
  EXPECT_EQ(server.leave(), 0) << read_file(server.output);
  return handed;
}

std::string numbers(const std::vector<uint32_t>& records) {
  std::string out;
  for (uint32_t r : records) out += (out.empty() ? "" : ",") + std::to_string(r);
  return out;
}

// Station 40 in a process of its own, the demo's sample file open, holding
// what take took (a lock) until it is released: its answer '!' when take
// succeeded.
void hold_at_station_40(HoldingStation& holder, const TempDir& dir, const std::function<bool(SMSDesc&)>& take) {
  std::string path = dir.path();
  hold_station(holder, 40, [&] {
    reset_all_state();
    rt_config().config_dir = path;
    rt_config().network = true;
    rt_config().station = 40;
    job_state().data_path[4] = path;
    static SMSDesc d;
    return SMSOpen(d, "DEMO", false) == 1 && take(d) ? '!' : '?';
  });
}

TEST(SampleToolStations, ARecordOpenInTheDialogIsNotHandedOutUntilItIsBack) {
  std::vector<uint32_t> first = first_hand_outs(2);
  ASSERT_EQ(first.size(), 2u);
  TempDir dir;
  demo_with_tools(dir);
  Server server(dir);
  ASSERT_TRUE(server.wait_for("Job DEMO: served.")) << read_file(server.output);
  // SPFIND at station 5 opens the record the station would be handed first
  // for a change, and waits in its dialog.
  Background find(dir, "S5", "FIND.CMD", std::to_string(first[0]) + "\n");
  ASSERT_TRUE(all_out(dir, {first[0]})) << read_file(find.output);
  std::vector<uint32_t> handed = telephone_calls(dir, 3);
  EXPECT_EQ(std::count(handed.begin(), handed.end(), first[0]), 0) << numbers(handed);
  EXPECT_EQ(handed[0], first[1]);
  // The dialog left unchanged: the record is back in its list, and the
  // next station is handed it.
  std::string leave(40, '\n');
  EXPECT_EQ(find.finish(leave + "0\n"), 0) << read_file(find.output);
  std::map<uint32_t, int> counts = list_counts(dir);
  EXPECT_EQ(counts[first[0]], 1);
  std::vector<uint32_t> after = telephone_calls(dir, 1);
  EXPECT_EQ(server.leave(), 0) << read_file(server.output);
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0], first[0]);
  // The journal says when the record was out: nothing handed it out then.
  bool out = false;
  int outs = 0;
  for (const TraEvent& e : journal_events(dir, 0)) {
    if (static_cast<uint32_t>(e.value[0]) != first[0]) continue;
    if (e.event_class == kTraFileEvent && e.subtype == 10) out = true, ++outs;
    if (e.event_class == kTraFileEvent && e.subtype == 2) out = false;
    if (e.event_class == kTraHandOver) {
      EXPECT_FALSE(out) << "handed out while the dialog held it";
    }
  }
  EXPECT_EQ(outs, 1);
  expect_every_record_listed_once(dir);
}

TEST(SampleToolStations, RecordsABatchSelectedAreNotHandedOutUntilItLinksThemBack) {
  constexpr int kCalls = 4;
  std::vector<uint32_t> first = first_hand_outs(kCalls);
  ASSERT_EQ(first.size(), static_cast<size_t>(kCalls));
  TempDir dir;
  demo_with_tools(dir);
  // A finished record (sub-sample 1, list 5, which no server hands out) is
  // locked by another station, so that the batch, having taken the
  // records before it out of their lists, waits there.
  std::vector<uint32_t> finished = members(dir, 1, 5);
  ASSERT_FALSE(finished.empty());
  uint32_t locked = finished.front();
  HoldingStation holder;
  hold_at_station_40(holder, dir, [&](SMSDesc& d) { return SMSLockExcl(d, locked) != 0; });
  ASSERT_EQ(holder.answer, '!');
  Server server(dir);
  ASSERT_TRUE(server.wait_for("Job DEMO: served.")) << read_file(server.output);
  put_file(dir.path() + "BATCH.TXT",
           "Select\n#refnum=" + numbers(first) + "," + std::to_string(locked) + "\nEdit\n#comment=Held\n");
  Background batch(dir, "S4", "BATCH.CMD", "BATCH.TXT\nBATCH.LOG\n2\n\n");
  ASSERT_TRUE(all_out(dir, first)) << read_file(batch.output);
  std::vector<uint32_t> handed = telephone_calls(dir, kCalls);
  for (uint32_t r : handed)
    EXPECT_EQ(std::count(first.begin(), first.end(), r), 0) << "record " << r << " handed out while held";
  EXPECT_EQ(list_counts(dir)[first[0]], 0);  // still held: the batch waits
  release_station(holder);
  EXPECT_TRUE(batch.wait_for("records done")) << read_file(batch.output);
  EXPECT_EQ(batch.finish(), 0) << read_file(batch.output);
  EXPECT_NE(read_file(batch.output).find(std::to_string(kCalls + 1) + " records done"), std::string::npos)
      << read_file(batch.output);
  for (uint32_t r : first) EXPECT_EQ(comment_of(dir, r), "Held") << r;
  EXPECT_EQ(comment_of(dir, locked), "Held");
  // Linked back, they are handed out again.
  std::vector<uint32_t> after = telephone_calls(dir, 1);
  EXPECT_EQ(server.leave(), 0) << read_file(server.output);
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(std::count(first.begin(), first.end(), after[0]), 1) << after[0];
  expect_every_record_listed_once(dir);
}

// SPFIND opens the record it finds for a change, taking it out of its
// list, unless the setting of its search says that it may not change
// records (192 for searches 1 to 3, 193 for the search by record number)
// or another station is taking the record out of its list: the dialog
// then shows the record where it stands.
TEST(SampleToolStations, TheSearchSettingsOpenTheRecordForViewingOnly) {
  struct Case {
    const char* what;
    int setting;  // 0 none
    std::string command, input;
    bool held_elsewhere, taken;
  } cases[] = {
      {"by number", 0, "SPFIND 4\n", "15\n", false, true},
      {"by number, 193 on", 193, "SPFIND 4\n", "15\n", false, false},
      {"by number, 192 on", 192, "SPFIND 4\n", "15\n", false, true},
      {"by telephone", 0, "SPFIND 2\n", "01632 960000\n", false, true},
      {"by telephone, 192 on", 192, "SPFIND 2\n", "01632 960000\n", false, false},
      {"by telephone, 193 on", 193, "SPFIND 2\n", "01632 960000\n", false, true},
      {"held by another station", 0, "SPFIND 4\n", "15\n", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    demo_with_tools(dir);
    ASSERT_EQ(telephone_of(dir, 15), "01632 960000");
    if (c.setting) test::installation_flag_on(dir, c.setting);
    put_file(dir.path() + "FIND.CMD", c.command);
    HoldingStation holder;
    // The lock a station takes a record out of its list under.
    if (c.held_elsewhere) hold_at_station_40(holder, dir, [](SMSDesc& d) { return SMSTryLockRec(d, 15) == 1; });
    if (c.held_elsewhere) {
      ASSERT_EQ(holder.answer, '!');
    }
    Background find(dir, "S5", "FIND.CMD", c.input);
    ASSERT_TRUE(find.wait_for("Sample record")) << read_file(find.output);
    EXPECT_EQ(list_counts(dir)[15], c.taken ? 0 : 1) << read_file(find.output);
    find.kill_now();
    if (c.held_elsewhere) release_station(holder);
  }
}

// A batch that edits every record of the sample, killed with SIGKILL at a
// random moment of its run, round after round; then started again to its
// end. The records the killed runs left out of their lists are put back by
// the next run, which edits every one of them and says so.
TEST(SampleToolStations, ABatchKilledAtRandomAndStartedAgainLeavesEveryRecordInOneList) {
  const int rounds = sanitized_rounds(6, 2);
  std::mt19937 random(20240715);
  TempDir dir;
  demo_with_tools(dir);
  auto batch_file = [&](int round) {
    put_file(dir.path() + "BATCH.TXT", "Select\n#list=0/33\nEdit\n#comment=Round " + std::to_string(round) + "\n");
  };
  // A whole run first, to know how long one takes.
  batch_file(0);
  auto started = std::chrono::steady_clock::now();
  {
    Background whole(dir, "S4", "BATCH.CMD", "BATCH.TXT\n\n2\n\n");
    ASSERT_TRUE(whole.wait_for("records done")) << read_file(whole.output);
    EXPECT_EQ(whole.finish(), 0);
  }
  auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  int killed_holding = 0;
  for (int round = 1; round <= rounds; ++round) {
    batch_file(round);
    Background b(dir, "S4", "BATCH.CMD", "BATCH.TXT\n\n2\n\n");
    std::uniform_int_distribution<long> at(0, took.count());
    std::this_thread::sleep_for(std::chrono::milliseconds(at(random)));
    b.kill_now();
    std::map<uint32_t, int> counts = list_counts(dir);
    for (auto [r, n] : counts) ASSERT_LE(n, 1) << "round " << round << ": record " << r << " in two lists";
    killed_holding += std::any_of(counts.begin(), counts.end(), [](auto& c) { return c.second == 0; });
  }
  batch_file(99);
  Background last(dir, "S4", "BATCH.CMD", "BATCH.TXT\n\n2\n\n");
  ASSERT_TRUE(last.wait_for("records done")) << read_file(last.output);
  EXPECT_EQ(last.finish(), 0);
  std::string said = read_file(last.output);
  EXPECT_NE(said.find(std::to_string(kDemoRecords) + " records selected: edited"), std::string::npos) << said;
  EXPECT_NE(said.find(std::to_string(kDemoRecords) + " records done"), std::string::npos) << said;
  expect_every_record_listed_once(dir);
  for (auto [r, n] : list_counts(dir)) EXPECT_EQ(comment_of(dir, r), "Round 99") << r;
  std::printf("%d of %d kills left records out of their lists\n", killed_holding, rounds);
}

// The milliseconds a run of the program at a station takes to its end.
long run_took(const TempDir& dir, const std::string& station, const std::string& command_file, const std::string& input) {
  auto started = std::chrono::steady_clock::now();
  Background whole(dir, station, command_file, input);
  EXPECT_EQ(whole.finish(), 0) << read_file(whole.output);
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
}

// What the journal says of each record, in its order: 'H' handed out to a
// station, 'O' an outcome filed or the record given back by the station,
// 'T' taken out of its list by SPFIND's dialog, 'B' back from the dialog
// or put back for a tool that was killed.
std::map<uint32_t, std::string> record_stories(const TempDir& dir) {
  std::map<uint32_t, std::string> story;
  for (const TraEvent& e : journal_events(dir, 0)) {
    auto value = [&](int k) { return static_cast<uint32_t>(e.value[k]); };
    if (e.event_class == kTraHandOver) story[value(0)] += 'H';
    bool outcome = e.event_class == 16 || e.event_class == 27;
    if (outcome && e.subtype < 100) story[value(0)] += 'O';
    if (e.event_class == kTraFileEvent && e.subtype == 10) story[value(0)] += 'T';
    if (e.event_class == kTraFileEvent && e.subtype == 2) story[value(0)] += 'B';
    if (e.event_class == kTraListInsert) story[value(1)] += 'B';
  }
  return story;
}

// Whether a record's story is sound: never handed out while it is out
// already (to a station, or held by the dialog).
bool story_sound(const std::string& story) {
  bool handed = false, held = false;
  for (char c : story) {
    if (c == 'H' && (handed || held)) return false;
    if (c == 'H') handed = true;
    if (c == 'O') handed = false;
    if (c == 'T') held = true;
    if (c == 'B') held = false;
  }
  return true;
}

// Waits (at most 30 s) until what is asked holds.
bool soon(const std::function<bool()>& holds) {
  for (int i = 0; i < 300; ++i) {
    if (holds()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// A tool killed at station 40 holding two records: one it had taken out of
// its list after a telephone station's report on it was answered (that
// report still names it), and the one the station was handed next (as if
// killed before finding it gone from its list). The next tool's recovery
// puts back the first and leaves the second with the station, which gives
// it back when it stops.
TEST(SampleToolStations, ARecordAStationReportedOnIsPutBackForAKilledTool) {
  TempDir dir;
  demo_with_tools(dir);
  Server server(dir);
  ASSERT_TRUE(server.wait_for("Job DEMO: served.")) << read_file(server.output);
  Background s3(dir, "S3", "PHONE.CMD", "1\n");
  ASSERT_TRUE(soon([&] { return handed_records(dir).size() == 1; })) << read_file(s3.output);
  uint32_t reported = handed_records(dir)[0];
  s3.say("16\n");
  ASSERT_TRUE(soon([&] { return handed_records(dir).size() == 2 && list_counts(dir)[reported] == 1; }))
      << read_file(s3.output);
  uint32_t at_station = handed_records(dir)[1];
  ASSERT_NE(at_station, reported);
  HoldingStation tool;
  hold_at_station_40(tool, dir, [&](SMSDesc& d) {
    static HoldFile holds;
    static HeldRecords held;
    if (!hold_file_open(holds, "DEMO") || !held_begin(held, holds.comms, holds.slot)) return false;
    held_add(held, reported);
    SkipPreds preds;
    if (!SMSGetRec(d, reported) || !SMSSubsample(d, rec_u16(d, kRecSubsample), kSubCreate) ||
        !SkipLockLocate(d, reported, preds) || !SkipUnlink(d, reported, preds))
      return false;
    held_add(held, at_station);
    return true;
  });
  ASSERT_EQ(tool.answer, '!');
  kill(tool.pid, SIGKILL);
  EXPECT_EQ(station_exit_code(tool.pid), -SIGKILL);
  ASSERT_EQ(list_counts(dir)[reported], 0);
  put_file(dir.path() + "BATCH.TXT", "Select\n#refnum=" + std::to_string(reported) + "\nEdit\n#comment=Back\n");
  Background batch(dir, "S4", "BATCH.CMD", "BATCH.TXT\n\n2\n\n");
  ASSERT_TRUE(batch.wait_for("records done")) << read_file(batch.output);
  EXPECT_EQ(batch.finish(), 0);
  EXPECT_NE(read_file(batch.output).find("1 records done"), std::string::npos) << read_file(batch.output);
  EXPECT_EQ(comment_of(dir, reported), "Back");
  std::map<uint32_t, int> counts = list_counts(dir);
  EXPECT_EQ(counts[reported], 1);
  EXPECT_EQ(counts[at_station], 0) << "put back while the station has it";
  EXPECT_EQ(comms_long(dir, kCommsHoldHeads, 40), 0u) << "the killed tool's hold list is left";
  EXPECT_EQ(s3.finish("stop\n"), 0) << read_file(s3.output);
  EXPECT_EQ(server.leave(), 0) << read_file(server.output);
  expect_every_record_listed_once(dir);
  for (auto& [r, story] : record_stories(dir)) EXPECT_TRUE(story_sound(story)) << "record " << r << ": " << story;
}

// What a killed tool's hold names is settled by the requests of a station
// that is there (station 3, its requests written as a telephone station's
// would stand): handed out to it and not reported on, or a report of it
// waiting for its answer, the record is the station's; reported on and
// answered, it is put back; handed out again after an answered report, it
// could be either, and stays in the hold list until the station has moved
// on. Each case: a tool at station 40 killed holding a record it took out
// of its list, then a recovery at station 5.
TEST(SampleToolStations, AKilledToolsRecordIsSettledByTheRequestsOfTheStationsThatAreThere) {
  constexpr int kNone = 1;  // no request names the record
  struct Case {
    const char* what;
    int handed, reported;  // the results of the requests for a record and of the report
    bool put_back, kept;
  } cases[] = {
      {"named by no request", kNone, kNone, true, false},
      {"reported on, answered", kNone, -2, true, false},
      {"handed out", -2, kNone, false, false},
      {"refused when asked for", -1, kNone, true, false},
      {"reported on, the answer to come", -2, 16, false, false},
      {"handed out again after its answered report", -2, -2, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    demo_with_tools(dir);
    uint32_t record = members(dir, 1, 0).front();
    std::string path = dir.path();
    auto station_at = [&](int n) {
      reset_all_state();
      rt_config().config_dir = path;
      rt_config().network = true;
      rt_config().station = n;
      job_state().data_path[4] = path;
    };
    HoldingStation tool;
    hold_at_station_40(tool, dir, [&](SMSDesc& d) {
      static HoldFile holds;
      static HeldRecords held;
      if (!hold_file_open(holds, "DEMO") || !held_begin(held, holds.comms, holds.slot)) return false;
      held_add(held, record);
      SkipPreds preds;
      return SMSGetRec(d, record) && SMSSubsample(d, rec_u16(d, kRecSubsample), kSubCreate) &&
             SkipLockLocate(d, record, preds) && SkipUnlink(d, record, preds);
    });
    ASSERT_EQ(tool.answer, '!');
    kill(tool.pid, SIGKILL);
    station_exit_code(tool.pid);
    HoldingStation station;
    hold_station(station, 3, [&] {
      station_at(3);
      static SMSDesc q;
      if (!comms_open(q, kCommsStationMode)) return '?';
      for (auto [task, result] : {std::pair{1, c.handed}, std::pair{16, c.reported}}) {
        if (result == kNone) continue;
        SMSBlankRec(q);
        rec_put_u32(q, kReqRecord, record);
        acess_q(q, 0, 1, 3, task, 0, result);
      }
      return '!';
    });
    ASSERT_EQ(station.answer, '!');
    auto recover = [&] {
      pid_t pid = fork_station(5, [&] {
        station_at(5);
        SMSDesc d;
        HoldFile holds;
        if (SMSOpen(d, "DEMO", false) != 1 || !hold_file_open(holds, "DEMO")) return 99;
        int put = held_recover_sample(d, holds);
        hold_file_close(holds);
        SMSClose(d);
        return put;
      });
      return station_exit_code(pid);
    };
    EXPECT_EQ(recover(), c.put_back ? 1 : 0);
    EXPECT_EQ(list_counts(dir)[record], c.put_back ? 1 : 0);
    EXPECT_EQ(comms_long(dir, kCommsHoldHeads, 40) != 0, c.kept);
    // The station gone, what was left is put back.
    release_station(station);
    if (c.kept) {
      EXPECT_EQ(recover(), 1);
      EXPECT_EQ(list_counts(dir)[record], 1);
      EXPECT_EQ(comms_long(dir, kCommsHoldHeads, 40), 0u);
    }
  }
}

// A register for the kill trial's copy of the demo (the demo has none, and
// two telephone stations of one interviewer would be refused): the sign-on
// lists the users by name, so each station's first answer is its line.
// No personal codes are asked for (setting 251 off).
struct TrialUsers {
  static constexpr const char *kCallerOne = "1\n", *kCallerTwo = "2\n", *kServer = "3\n", *kBatch = "4\n",
                              *kFind = "5\n";
};

void trial_register(const TempDir& dir) {
  installation_setting(dir, 251, 1, 0);
  put_file(dir.path() + "USERS.txt",
           "GROUP 1 Supervisors: SERVER SPFIND SPBATCH\nGROUP 2 Interviewers: JOB ENTRY\n"
           "USER 2 Server: Supervisors\nUSER 11 Caller One: Interviewers\nUSER 12 Caller Two: Interviewers\n"
           "USER 13 Tools Batch: Supervisors\nUSER 14 Tools Find: Supervisors\n");
  ProcessResult bnd = run_program(std::string(ZQ_BUILD_DIR) + "/tools/zqbnd",
                                  {"-o", dir.path() + "DEFAULT.BND", dir.path() + "USERS.txt"});
  ASSERT_EQ(bnd.exit_code, 0) << bnd.output;
}

// SPFIND (opening one record for a change and leaving it) and SPBATCH
// (editing every record) killed with SIGKILL at random moments, turn about,
// while a server hands records out to two telephone stations that take them
// and report no answer. After each kill no record stays in two lists
// (for more than a moment: the server moves records meanwhile); once the next run of a tool has looked, every record stands in
// exactly one list, in order, the journal shows no record handed out
// twice or while the dialog held it, and a last batch edits every record.
TEST(SampleToolStations, ToolsKilledAtRandomWhileAServerHandsOutLoseNoRecord) {
  const int rounds = sanitized_rounds(8, 3);
  // A station that has ended is not written to again: its end is what the
  // trial reports.
  signal(SIGPIPE, SIG_IGN);
  std::mt19937 random(20270101);
  TempDir dir;
  demo_with_tools(dir);
  trial_register(dir);
  auto batch_file = [&](int round) {
    put_file(dir.path() + "BATCH.TXT", "Select\n#list=0/33\nEdit\n#comment=Round " + std::to_string(round) + "\n");
  };
  const std::string batch_input = std::string(TrialUsers::kBatch) + "BATCH.TXT\n\n2\n\n",
                    leave = std::string(40, '\n') + "0\n";
  std::vector<uint32_t> records;
  for (auto [r, n] : list_counts(dir)) records.push_back(r);
  ASSERT_EQ(records.size(), kDemoRecords);
  batch_file(0);
  long batch_took = run_took(dir, "S4", "BATCH.CMD", batch_input);
  auto find_input = [&](uint32_t record) { return std::string(TrialUsers::kFind) + std::to_string(record) + "\n" + leave; };
  long find_took = run_took(dir, "S5", "FIND.CMD", find_input(records[0]));
  Background server(dir, "S9", "SERVER.CMD", TrialUsers::kServer);
  ASSERT_TRUE(server.wait_for("Job DEMO: served.")) << read_file(server.output);
  // Each station's answer after its sign-on chooses the sub-sample North.
  Background s3(dir, "S3", "PHONE.CMD", std::string(TrialUsers::kCallerOne) + "1\n");
  Background s6(dir, "S6", "PHONE.CMD", std::string(TrialUsers::kCallerTwo) + "1\n");
  int kills = 0;
  for (int round = 1; round <= rounds; ++round) {
    s3.say("16\n16\n");
    s6.say("16\n");
    bool find = round % 2 == 1;
    std::uniform_int_distribution<long> at(0, find ? find_took : batch_took);
    std::uniform_int_distribution<size_t> which(0, records.size() - 1);
    batch_file(round);
    Background tool = find ? Background(dir, "S5", "FIND.CMD", find_input(records[which(random)]))
                           : Background(dir, "S4", "BATCH.CMD", batch_input);
    std::this_thread::sleep_for(std::chrono::milliseconds(at(random)));
    siginfo_t ended{};
    waitid(P_PID, static_cast<id_t>(tool.pid), &ended, WEXITED | WNOHANG | WNOWAIT);
    kills += ended.si_pid == 0;
    tool.kill_now();
    // The dump reads the file without locks while the server goes on
    // moving records (and puts right what the killed run left), so a record
    // may stand in two lists for a moment; it must not stay there.
    std::map<uint32_t, int> counts = list_counts(dir);
    for (int look = 0; look < 40 && std::any_of(counts.begin(), counts.end(), [](auto& c) { return c.second > 1; });
         ++look) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      counts = list_counts(dir);
    }
    for (auto [r, n] : counts) ASSERT_LE(n, 1) << "round " << round << ": record " << r << " in two lists";
  }
  // The stations give their last records back and stop; the last batch
  // puts back what the killed runs held.
  EXPECT_EQ(s3.finish("stop\n"), 0) << read_file(s3.output);
  EXPECT_EQ(s6.finish("stop\n"), 0) << read_file(s6.output);
  // Both stations called (as far as they came with their answers).
  EXPECT_GE(count_of(read_file(s3.output), "What happened"), 2u) << read_file(s3.output);
  EXPECT_GE(count_of(read_file(s6.output), "What happened"), 2u) << read_file(s6.output);
  batch_file(99);
  Background last(dir, "S4", "BATCH.CMD", batch_input);
  ASSERT_TRUE(last.wait_for("records done")) << read_file(last.output);
  EXPECT_EQ(last.finish(), 0);
  EXPECT_EQ(server.leave(), 0) << read_file(server.output);
  std::string said = read_file(last.output);
  EXPECT_NE(said.find(std::to_string(kDemoRecords) + " records done"), std::string::npos) << said;
  expect_every_record_listed_once(dir);
  for (uint32_t r : records) EXPECT_EQ(comment_of(dir, r), "Round 99") << r;
  int handed = 0;
  for (auto& [r, story] : record_stories(dir)) {
    EXPECT_TRUE(story_sound(story)) << "record " << r << ": " << story;
    handed += static_cast<int>(std::count(story.begin(), story.end(), 'H'));
  }
  EXPECT_GT(handed, 0);
  std::printf("%d of %d tools killed before their end; %d hand-outs\n", kills, rounds, handed);
}

}  // namespace
}  // namespace zq
