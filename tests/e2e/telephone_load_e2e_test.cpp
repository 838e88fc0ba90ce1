// Telephone interviewing under load: fifty telephone stations (the program
// itself, from its command file, with piped input) share one ZQ$COMMS.SYS
// and its servers, and are killed with SIGKILL at random and started
// again, over thousands of hand-outs. Afterwards the job's journal and
// sample file must show that no record was ever held by two stations at
// once, that each hand-out got exactly one outcome filed, that every
// record is in exactly one list and held by nobody, that each record's
// call count is the calls filed for it, and that no request is left in
// the queue, and that the quota's counts are those a recount of the sample
// file gives.
//
// Two servers serve, each killed at random in its turn while the other
// serves and started again at once at its station. A station that does not
// end within a minute gets its stacks, its queue entries and the error
// log's lines about it added to its output, which the failure shows; a
// failure names the records and stations concerned with each station's
// journal events in order and what the station's runs printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>

#include "casedata/filter/filter.h"
#include "sample/quota/quota.h"
#include "tests/casedata/filter_fixture.h"
#include "tests/e2e/telephone_stations.h"
#include "tests/support/installation_scope.h"
#include "tests/support/sanitized.h"

namespace zq {
namespace {

using namespace test;

constexpr int kStations = 50;
constexpr int kServers = 2;
constexpr int kFirstUser = 10;  // station n signs on as user kFirstUser + n
// The servers sign on as one user, whose right to SERVER asks for a code:
// the first sign-on chooses it.
constexpr const char* kServerSignOn = "1\nload-test\n";

// The outcomes a station reports (the demo's call screen entries): no
// answer, busy, refused; a stop gives the record back (27).
constexpr int kOutcomes[] = {16, 17, 8};

std::string tool(const char* name) { return std::string(ZQ_BUILD_DIR) + "/tools/" + name; }

// The job's sample: fresh records enough for every hand-out, in one
// sub-sample that has no name (so that a station joining chooses none); a
// register of one interviewer per station; and one sample cell that every
// record falls in (an empty condition holds of all), which the servers
// count at each hand-out and each outcome.
void load_demo(const TempDir& dir, int records) {
  telephone_demo(dir, {q(1, "", "Colour"), c(1), c(2), c(3)});
  put_file(dir.path() + "LOAD.txt", "SAMPLE DEMO\nrecords " + std::to_string(records) +
                                        " 0 0 0 0 01632 700000;Resident;Leeds\n");
  ProcessResult sms = run_program(tool("zqsms"), {"-o", dir.path() + "DEMO.SMS", dir.path() + "LOAD.txt"});
  ASSERT_EQ(sms.exit_code, 0) << sms.output;
  // The sign-on lists the users by name: the server first, then station
  // n at line n + 1.
  std::string users = "GROUP 1 Supervisors: SERVER\nGROUP 2 Interviewers: JOB ENTRY\nUSER 2 Server: Supervisors\n";
  for (int n = 1; n <= kStations; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "Station %02d", n);
    users += "USER " + std::to_string(kFirstUser + n) + " " + name + ": Interviewers\n";
  }
  put_file(dir.path() + "USERS.txt", users);
  ProcessResult bnd = run_program(tool("zqbnd"), {"-o", dir.path() + "DEFAULT.BND", dir.path() + "USERS.txt"});
  ASSERT_EQ(bnd.exit_code, 0) << bnd.output;
  InstallationScope in(dir.path());
  ASSERT_TRUE(filter_ops_use(test::default_ops()));
  QdtHandle h;
  ASSERT_EQ(qdt_open_file(h, dir.path() + "DEMO.QDT", 0), 1);
  if (!quota_cells(h).empty()) quota_delete_all(h, [](int) {});
  quota_cell_add(h, kQuotaSample, "", 1 << 20, "Every record");
  ASSERT_EQ(quota_cells(h).size(), 1u);
  qdt_close(h);
}

// The quota's counts by cell number, pending and complete.
using QuotaCounts = std::map<int, std::pair<int32_t, int32_t>>;

// Each cell's counts as the case data file holds them.
QuotaCounts quota_counts_stored(const TempDir& dir) {
  InstallationScope in(dir.path());
  QdtHandle h;
  QuotaCounts out;
  if (qdt_open_file(h, dir.path() + "DEMO.QDT", 0) != 1) return out;
  for (const QuotaCell& cell : quota_cells(h)) out[cell.number] = {cell.pending, cell.complete};
  qdt_close(h);
  return out;
}

// One station's run: its sign-on, then an outcome for each record, then a
// stop that gives the last record back.
std::string station_input(int n, const std::vector<int>& outcomes) {
  std::string in = std::to_string(n + 1) + "\n";
  for (int o : outcomes) in += (o < 10 ? "0" : "") + std::to_string(o) + "\n";
  return in + "stop\n";
}

// The stacks of a process that should have ended, for the report.
std::string stacks_of(pid_t pid) {
  ProcessResult gdb = run_program("/usr/bin/gdb", {"-batch", "-p", std::to_string(pid), "-ex", "thread apply all bt"});
  return "stacks of process " + std::to_string(pid) + ":\n" + gdb.output;
}

// What the queue holds of the station whose output file is given (its
// entries in the records of pending, in-service and repeated bits, and of
// the station table), and the error log's lines about it.
std::string queue_entries_of(const std::string& output) {
  std::string dir = output.substr(0, output.rfind('/') + 1);
  int n = std::atoi(output.c_str() + dir.size() + 1);
  std::string comms = read_file(dir + "ZQ$COMMS.SYS"), out = "queue entries of station " + std::to_string(n) + ":";
  for (uint32_t rec : {kCommsPending, kCommsInService, kCommsRepeated, kCommsStationTable}) {
    size_t at = static_cast<size_t>(rec - 1) * kCommsRecord + 4 * static_cast<size_t>(n);
    char entry[40];
    std::snprintf(entry, sizeof entry, " record %u: %08X", rec, at + 4 <= comms.size() ? le_u32(comms.data(), at) : 0u);
    out += entry;
  }
  out += "\nerror log:\n";
  std::istringstream log(read_file(dir + "ZQ$ERR.LOG"));
  std::string station = "Station " + std::to_string(n) + ":";
  for (std::string line; std::getline(log, line);)
    if (line.find(station) != std::string::npos || line.find("presence") != std::string::npos) out += line + "\n";
  return out;
}

// The exit code of a station whose input has ended, once it has ended; -1
// (and the station killed) when it has not ended within a minute: its
// stacks are then added to the station's output file, so that the report
// of the station shows where it stood.
int finish_within_a_minute(Background& b) {
  if (b.pid <= 0) return 0;
  close(b.input);
  for (int i = 0; i < 600; ++i) {
    int status = 0;
    if (waitpid(b.pid, &status, WNOHANG) == b.pid) {
      b.pid = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  std::string stacks = stacks_of(b.pid) + queue_entries_of(b.output);
  if (std::FILE* f = std::fopen(b.output.c_str(), "a")) {
    std::fputs(("\n" + stacks).c_str(), f);
    std::fclose(f);
  }
  kill(b.pid, SIGKILL);
  waitpid(b.pid, nullptr, 0);
  b.pid = -1;
  return -1;
}

bool ended(Background& b) {
  if (b.pid <= 0) return true;
  int status = 0;
  if (waitpid(b.pid, &status, WNOHANG) != b.pid) return false;
  b.pid = -1;
  close(b.input);
  return true;
}

struct Journal {
  // By record: its hand-outs and outcome reports in the journal's order
  // ('H' a hand-out, else the outcome's task).
  std::map<uint32_t, std::string> story;
  std::map<uint32_t, int> calls;  // outcomes filed that count a call
  int refused = 0;                // outcome reports the server refused
  std::string refusals;           // each: its class, subtype, station and record
  // By station served: its events in order (class/subtype:record), for
  // the report of a record whose story is wrong.
  std::map<int, std::string> by_station;
  std::map<uint32_t, int> station_of;  // the station a record was last handed to

  std::string around(uint32_t record) {
    auto it = station_of.find(record);
    if (it == station_of.end()) return {};
    return "; station " + std::to_string(it->second) + ": " + by_station[it->second];
  }
};

Journal read_journal(const TempDir& dir) {
  Journal j;
  for (const TraEvent& e : journal_events(dir, 0)) {
    uint32_t rec = static_cast<uint32_t>(e.value[0]);
    j.by_station[e.client] += " " + std::to_string(e.event_class) + "/" + std::to_string(e.subtype) + ":" +
                              std::to_string(rec);
    if (e.event_class == kTraHandOver) {
      j.story[rec] += 'H';
      j.station_of[rec] = e.client;
    }
    bool outcome = e.event_class == 16 || e.event_class == 17 || e.event_class == 8 || e.event_class == 27;
    if (!outcome) continue;
    if (e.subtype >= 100) {
      ++j.refused;
      j.refusals += " " + std::to_string(e.event_class) + "/" + std::to_string(e.subtype) + " station " +
                    std::to_string(e.client) + " record " + std::to_string(rec) + j.around(rec) + "; station " +
                    std::to_string(e.client) + ":" + j.by_station[e.client];
      continue;
    }
    j.story[rec] += e.event_class == 27 ? 'G' : 'O';
    if (e.event_class != 27) ++j.calls[rec];
  }
  return j;
}

// The trial over about that many hand-outs.
void load_trial(int hand_outs) {
  const uint32_t seed = 20240715;
  std::mt19937 random(seed);
  TempDir dir;
  load_demo(dir, hand_outs + 2 * kStations);
  std::unique_ptr<Background> servers[2];
  auto start_server = [&](int s, const std::string& sign_on) {
    servers[s] = std::make_unique<Background>(dir, "S" + std::to_string(201 + s), "SERVER.CMD", sign_on);
    return servers[s]->wait_for("Job DEMO: served.");
  };
  // The first sign-on chooses the code (typed twice), the others type it.
  ASSERT_TRUE(start_server(0, std::string(kServerSignOn) + "load-test\n")) << read_file(servers[0]->output);
  for (int s = 1; s < kServers; ++s) ASSERT_TRUE(start_server(s, kServerSignOn)) << read_file(servers[s]->output);
  std::vector<std::unique_ptr<Background>> stations(kStations);
  // What each station's runs printed, kept as each run ends (the next run
  // writes its output file anew), for the report of a record it held.
  std::vector<std::string> printed(kStations);
  auto keep_printed = [&](int i) {
    printed[static_cast<size_t>(i)] += "\n--- a run of station " + std::to_string(i + 1) + ":\n" + read_file(stations[i]->output);
  };
  auto printed_by = [&](uint32_t record, Journal& j) {
    auto it = j.station_of.find(record);
    if (it == j.station_of.end() || it->second < 1 || it->second > kStations) return std::string();
    const std::string& all = printed[static_cast<size_t>(it->second - 1)];
    return "\n" + all.substr(all.size() > 12000 ? all.size() - 12000 : 0);
  };
  std::vector<std::chrono::steady_clock::time_point> kill_at(kStations);
  auto now = [] { return std::chrono::steady_clock::now(); };
  auto start_station = [&](int i, bool last) {
    std::vector<int> outcomes;
    int count = last ? 0 : std::uniform_int_distribution<int>(5, 40)(random);
    for (int k = 0; k < count; ++k) outcomes.push_back(kOutcomes[random() % std::size(kOutcomes)]);
    stations[i] = std::make_unique<Background>(dir, "S" + std::to_string(i + 1), "PHONE.CMD", station_input(i + 1, outcomes));
    // One run in four is killed, somewhere in its first few seconds.
    bool killed = !last && random() % 4 == 0;
    kill_at[i] = killed ? now() + std::chrono::milliseconds(random() % 3000) : std::chrono::steady_clock::time_point::max();
    return count;
  };
  int planned = 0, kills = 0, server_kills = 0;
  for (int i = 0; i < kStations; ++i) planned += start_station(i, false);
  auto server_kill_at = now() + std::chrono::seconds(2);
  while (planned < hand_outs) {
    for (int i = 0; i < kStations && planned < hand_outs; ++i) {
      if (now() >= kill_at[i]) {
        stations[i]->kill_now();
        ++kills;
      }
      if (ended(*stations[i])) {
        keep_printed(i);
        planned += start_station(i, false);
      }
    }
    for (int s = 0; s < kServers; ++s)
      ASSERT_FALSE(ended(*servers[s])) << "a server ended by itself\n" << read_file(servers[s]->output);
    // A server is killed only while another serves, and started again at
    // once: a station never finds its job without a server.
    if (kServers > 1 && now() >= server_kill_at) {
      int s = static_cast<int>(random() % kServers);
      servers[s]->kill_now();
      ASSERT_TRUE(start_server(s, kServerSignOn)) << read_file(servers[s]->output);
      ++server_kills;
      server_kill_at = now() + std::chrono::milliseconds(2000 + random() % 4000);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // The runs under way end by themselves; then each station gives back
  // what it holds.
  for (int i = 0; i < kStations; ++i) {
    if (kill_at[i] != std::chrono::steady_clock::time_point::max()) stations[i]->kill_now();
    EXPECT_EQ(finish_within_a_minute(*stations[i]), 0) << "station " << i + 1 << "\n" << read_file(stations[i]->output);
    keep_printed(i);
  }
  for (int i = 0; i < kStations; ++i) {
    start_station(i, true);
    EXPECT_EQ(finish_within_a_minute(*stations[i]), 0) << "station " << i + 1 << "\n" << read_file(stations[i]->output);
  }
  for (int s = 0; s < kServers; ++s) {
    servers[s]->say("leave\n");
    EXPECT_EQ(finish_within_a_minute(*servers[s]), 0) << read_file(servers[s]->output);
  }
  std::string trial = "seed " + std::to_string(seed) + ", " + std::to_string(kills) + " stations and " +
                      std::to_string(server_kills) + " servers killed";

  Journal j = read_journal(dir);
  EXPECT_EQ(j.refused, 0) << trial << j.refusals;
  size_t handed = 0;
  for (auto& [record, story] : j.story) {
    handed += static_cast<size_t>(std::count(story.begin(), story.end(), 'H'));
    // Hand-out, outcome, hand-out, outcome: never a second hand-out while
    // the record is out, never an outcome without one, none left out.
    for (size_t k = 0; k < story.size(); ++k)
      ASSERT_EQ(story[k] == 'H', k % 2 == 0) << "record " << record << ": " << story << "; " << trial << j.around(record)
                                             << printed_by(record, j);
    ASSERT_EQ(story.size() % 2, 0u) << "record " << record << ": " << story << "; " << trial << j.around(record)
                                    << printed_by(record, j);
  }
  // Runs killed early leave some of their planned calls unmade.
  EXPECT_GE(handed, static_cast<size_t>(hand_outs) * 3 / 4) << trial;

  // Every record in one list, held by nobody, its calls those filed.
  reset_all_state();
  rt_config().config_dir = dir.path();
  job_state().data_path[4] = dir.path();
  SMSDesc d;
  ASSERT_EQ(SMSOpen(d, "DEMO", false), 1);
  std::map<uint32_t, int> in_lists;
  for (int list = 0; list <= 33; ++list) {
    SkipWalker w;
    for (uint32_t r = SkipWalkFirst(d, list, w); r; r = SkipWalkNext(d, w)) ++in_lists[r];
    SkipWalkClose(d, w);
  }
  uint32_t records = 0;
  // The recount: a record counts pending in the cells its QUOTA_ section
  // names while it is handed out or waits in an appointment list (22, 23),
  // and complete in list 19; every cell starts at 0.
  QuotaCounts recount;
  for (auto& [number, counts] : quota_counts_stored(dir)) recount[number] = {0, 0};
  for (auto& [r, n] : in_lists) {
    EXPECT_EQ(n, 1) << "record " << r << "; " << trial;
    ASSERT_TRUE(SMSGetRec(d, r));
    EXPECT_EQ(rec_u16(d, kRecFlags) & kRecHandedOut, 0) << "record " << r << "; " << trial;
    EXPECT_EQ(rec_u16(d, kRecCount), j.calls[r]) << "record " << r << ": " << j.story[r] << "; " << trial;
    int list = static_cast<unsigned char>(d.rec[kRecList]);
    bool pending = (rec_u16(d, kRecFlags) & kRecHandedOut) || list == 22 || list == 23;
    std::string cells;
    SMSFileRec(d, kSecQuota, cells);
    for (int cell : quota_list_cells(cells)) {
      if (pending) ++recount[cell].first;
      if (list == 19) ++recount[cell].second;
    }
    ++records;
  }
  EXPECT_EQ(records, static_cast<uint32_t>(hand_outs + 2 * kStations)) << trial;
  SMSClose(d);
  reset_all_state();
  QuotaCounts stored = quota_counts_stored(dir);
  EXPECT_EQ(stored.size(), 1u) << trial;
  for (auto& [cell, counts] : stored)
    EXPECT_EQ(counts, recount[cell]) << "cell " << cell << " (pending, complete); " << trial;
  reset_all_state();
  // No request pending, repeated or in service.
  std::string comms = read_file(dir.path() + "ZQ$COMMS.SYS");
  for (uint32_t rec : {kCommsPending, kCommsInService, kCommsRepeated})
    for (int n = 0; n < kCommsStations; ++n) {
      size_t at = static_cast<size_t>(rec - 1) * kCommsRecord + 4 * static_cast<size_t>(n);
      ASSERT_LE(at + 4, comms.size());
      EXPECT_EQ(le_u32(comms.data(), at), 0u) << "record " << rec << " entry " << n << "; " << trial;
    }
  // Every station's request of a task has a record of its own.
  std::map<uint32_t, std::string> owner;
  for (int task = 1; task <= kCommsTasks; ++task)
    for (int n = 0; n < kCommsStations; ++n) {
      size_t at = static_cast<size_t>(kCommsTaskDirectory + static_cast<uint32_t>(task) - 1) * kCommsRecord + 4 * static_cast<size_t>(n);
      if (at + 4 > comms.size()) continue;
      uint32_t r = le_u32(comms.data(), at);
      if (r == 0) continue;
      std::string who = "station " + std::to_string(n) + " task " + std::to_string(task);
      auto [it, fresh] = owner.emplace(r, who);
      EXPECT_TRUE(fresh) << "request record " << r << " of " << it->second << " and " << who << "; " << trial;
    }
}

// 10,000 hand-outs (about a minute on a loaded machine), 300 under the
// sanitizers; ZQ_LOAD_HAND_OUTS asks for another count.
TEST(TelephoneLoad, FiftyStationsKilledAtRandomAndStartedAgain) {
  int hand_outs = sanitized_rounds(10000, 300);
  if (const char* asked = std::getenv("ZQ_LOAD_HAND_OUTS")) hand_outs = std::max(1, std::atoi(asked));
  load_trial(hand_outs);
}

}  // namespace
}  // namespace zq
