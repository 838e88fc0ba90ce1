// The field transfer and CAPIGET among real station processes: a merge
// while eight stations finish cases loses and writes over none of them,
// and collections while stations append journal records take every
// record exactly once, each beginning just after the one before.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>
#include <set>

#include "casedata/qdt/qdt.h"
#include "casedata/seq/seqfile.h"
#include "export/transfer/capiget.h"
#include "export/transfer/transfer.h"
#include "runtime/core/bytes.h"
#include "runtime/core/rtconfig.h"
#include "sample/comms/activejobs.h"
#include "sample/comms/commsfile.h"
#include "shell/journal/journal.h"
#include "tests/export/export_fixture.h"
#include "tests/support/sanitized.h"
#include "tests/support/station_fixture.h"

namespace zq::test {
namespace {

// Forks stations 2 to 9 as processes while the test's own process, station 1, merges a field file
// or collects the journal. In the merge test the interviewers and the field file compete for the
// same case numbers, so each case ends up either as a station's, with the field's copy kept aside,
// or as the field's. In the collection test every record carries a station and count pair, which
// shows up both a repeat and a loss. Children share no memory with the parent, so results come
// back through report files, exit codes and the job's own files, and the final checks wait until
// all children have exited.
constexpr int kCases = sanitized_rounds(240, 48);
constexpr int kEvents = sanitized_rounds(300, 60);

// Element 0 is unused, so the comment of question 6 is at index 6 here and in scanned cases, but
// at index 5 in what answers() returns, which also lacks the "^".
std::vector<std::string> case_of(const std::string& comment) {
  return {"", "1^", "2^", "^", "5^", "^", comment + "^", "^", "^", "^"};
}

// An interviewer finishing the cases of its share of the numbers: each
// taken with a try and written only when the job does not hold it yet
// (as the case loop chooses a new case); the numbers it wrote go to its
// file.
int interviewer(const std::string& file, const std::string& report, int s) {
  QdtHandle h;
  if (qdt_open_file(h, file, 0) != 1) return 2;
  qdt_state().engine.result = -1;
  std::string wrote;
  for (int32_t c = 1; c <= kCases; ++c) {
    // Stations 2 to 9 take remainders 0 to 7, so no two write the same number: station 2 takes 8,
    // 16, 24 and station 9 takes 7, 15, 23.
    if (c % 8 != s - 2) continue;
    while (!qdt_case_try(h, c)) usleep(1000);
    // The merge may have added cases since the file was opened, so the header is read again before
    // the lookup. Both come after the case is taken, and it stays held until the write is done.
    qdt_reread_header(h);
    if (qdt_case_to_rec(h, c) <= 0) {
      h.current_case = c;
      if (qdt_write_case(h, 0, 9, case_of("station " + std::to_string(s))) != 0) return 3;
      wrote += std::to_string(c) + "\n";
    }
    qdt_case_release(h);
  }
  qdt_close(h);
  write_file(report, wrote);
  return 0;
}

class TransferStations : public ExportJob {
 protected:
  void SetUp() override {
    ExportJob::SetUp();
    rt_config().network = true;
    rt_config().station = 1;
    questionnaire(lines());
    questionnaire_load(kLoadExport);
    ASSERT_EQ(mkdir((dir.path() + "IN").c_str(), 0775), 0);
  }
};

TEST_F(TransferStations, AMergeWhileStationsInterviewLosesAndWritesOverNoCase) {
  {
    // The field file holds every number from 1 to kCases and is closed before any station is
    // forked.
    QdtHandle f;
    ASSERT_EQ(qdt_open_file(f, dir.path() + "IN/FIELD.QDT", 0), 1);
    qdt_state().engine.result = -1;
    for (int32_t c = 1; c <= kCases; ++c) {
      f.current_case = c;
      ASSERT_EQ(qdt_write_case(f, 0, 9, case_of("field " + std::to_string(c))), 0);
    }
    qdt_close(f);
  }
  std::string file = dir.path() + "DEMO.QDT";
  std::vector<pid_t> pids;
  for (int s = 2; s <= 9; ++s)
    pids.push_back(fork_station(s, [&, s] { return interviewer(file, dir.path() + "S" + std::to_string(s), s); }));
  TransferChoice c;
  c.pattern = "IN/FIELD.QDT";
  TransferResult r;
  ASSERT_TRUE(transfer_run(c, r)) << testing::PrintToString(tab_shown);
  for (pid_t p : pids) EXPECT_EQ(station_exit_code(p), 0);
  std::map<int, int> station_of;
  for (int s = 2; s <= 9; ++s) {
    std::string t = read_file(dir.path() + "S" + std::to_string(s));
    // Each number must end in a newline, as interviewer() writes it: a failed find would wrap at
    // back to 0. "8\n16\n" gives at = 0, 2, then 5, the end.
    for (size_t at = 0; at < t.size(); at = t.find('\n', at) + 1) station_of[std::atoi(t.c_str() + at)] = s;
  }
  std::set<int> kept;
  SeqReader k;
  if (there(dir.path() + "FIELD.KEP")) {
    ASSERT_TRUE(seq_open(k, dir.path() + "FIELD.KEP"));
    std::vector<std::string> a;
    while (qdt_scan_cases(k, 0, 0, 9, a) == kSeqCase) {
      EXPECT_EQ(a[6], "field " + std::to_string(k.case_number) + "^");
      kept.insert(static_cast<int>(k.case_number));
    }
  }
  EXPECT_EQ(r.cases + r.kept_aside, kCases);
  // A case kept aside twice would leave the set smaller than the count.
  EXPECT_EQ(static_cast<long>(kept.size()), r.kept_aside);
  for (int32_t n = 1; n <= kCases; ++n) {
    std::vector<std::string> a = answers(n, 9);
    ASSERT_EQ(a.size(), 9u) << n;
    if (station_of.count(n)) {
      EXPECT_EQ(a[5], "station " + std::to_string(station_of[n])) << n;
      EXPECT_TRUE(kept.count(n)) << n << ": the station's case is there, the field's must be kept aside";
    } else {
      EXPECT_EQ(a[5], "field " + std::to_string(n)) << n;
      EXPECT_FALSE(kept.count(n)) << n;
    }
  }
}

// A station appending journal records of its own (class 32, value 1 the
// station and value 2 a count).
int appender(int s) {
  TraFile j;
  tra_attach(j, "DEMO");
  for (int k = 0; k < kEvents; ++k) {
    // The pair s, k occurs once over all stations, so a repeated pair can only be a record
    // collected twice.
    int32_t v[6] = {s, k, 0, 0, 0, 0};
    tra_write(j, kTraJoin, 0, v);
  }
  tra_close(j);
  return 0;
}

TEST_F(TransferStations, CollectionsWhileStationsWriteTakeEveryJournalRecordOnce) {
  ASSERT_NO_FATAL_FAILURE(demo_job_active());
  ASSERT_EQ(mkdir((dir.path() + "OUT").c_str(), 0775), 0);
  std::vector<pid_t> pids;
  for (int s = 2; s <= 9; ++s) pids.push_back(fork_station(s, [s] { return appender(s); }));
  std::vector<CollectedJob> all;
  auto collect = [&] {
    std::vector<CollectedJob> got;
    ASSERT_TRUE(capiget_run(dir.path() + "OUT/", got)) << testing::PrintToString(tab_shown);
    ASSERT_EQ(got.size(), 1u);
    ASSERT_NE(got[0].number, 0);
    all.push_back(got[0]);
  };
  for (int k = 0; k < 3; ++k) {
    collect();
    usleep(20000);
  }
  for (pid_t p : pids) EXPECT_EQ(station_exit_code(p), 0);
  // Takes what was appended after the third collection; it must follow the waits, or the total
  // could fall short.
  collect();
  std::multiset<std::pair<int, int>> seen;
  for (size_t i = 0; i < all.size(); ++i) {
    if (i > 0) {
      EXPECT_EQ(all[i].first, all[i - 1].next) << i;
    }
    std::string trx = read_file(dir.path() + "OUT/" + capiget_base_name("DEMO", all[i].number) + ".TRX");
    // Records are 40 bytes and the first 40 bytes are passed over; values 1 and 2 are read at
    // offsets 16 and 20 of a record.
    for (size_t at = 40; at + 40 <= trx.size(); at += 40) {
      if (static_cast<unsigned char>(trx[at]) != kTraJoin) continue;
      seen.insert({static_cast<int>(le_u32(trx.data(), at + 16)), static_cast<int>(le_u32(trx.data(), at + 20))});
    }
  }
  std::set<std::pair<int, int>> once(seen.begin(), seen.end());
  EXPECT_EQ(once.size(), seen.size()) << "a record was collected twice";
  EXPECT_EQ(static_cast<int>(once.size()), 8 * kEvents);
}

}  // namespace
}  // namespace zq::test
