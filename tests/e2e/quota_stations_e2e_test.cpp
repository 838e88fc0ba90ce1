// QUOTA saving while the job is busy: a server serves the demo job, eight
// telephone stations (the program itself, from its command file, with
// piped input) take records and interview them to their end, and QUOTA's
// list (the program again, in a process of its own each time) sets every
// cell's target over and over. The stations count the interview cells at
// the end of each interview, the server counts the sample cell at each
// hand-out and outcome, and each save writes targets and enabling only,
// where the cells lie. Afterwards the counters equal a recount of the
// stored cases and of the records filed complete, every cell has the last
// target saved, the case data file and the sample file hold together, and
// every quota record is where it was at the start: none was freed (and so
// none was written after it was freed), none lies on the free list.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <set>

#include "casedata/filter/filter.h"
#include "sample/quota/quota.h"
#include "tests/casedata/filter_fixture.h"
#include "tests/e2e/telephone_stations.h"
#include "tests/support/installation_scope.h"
#include "tests/support/qdt_dump.h"
#include "tests/support/sanitized.h"
#include "tests/support/sms_dump.h"

namespace zq {
namespace {

using namespace test;

constexpr int kStations = 8;
constexpr int kInterviews = sanitized_rounds(25, 4);  // each station's
constexpr int kFirstUser = 10;                        // station n signs on as user kFirstUser + n
// The server and QUOTA sign on as one supervisor, whose rights ask for a
// code: the server's first sign-on chooses it (typed twice).
constexpr const char* kSupervisorSignOn = "1\nquota-trial\n";
constexpr int kSaveAfterStations = 2;  // saves once every station has ended
constexpr int32_t kFirstTarget = 5000;

std::string tool(const char* name) { return std::string(ZQ_BUILD_DIR) + "/tools/" + name; }

// The answers of station s's interview i: a code of question 1 (three)
// and of question 2 (two).
std::pair<int, int> answers_of(int s, int i) { return {1 + (s + i) % 3, 1 + (s * i) % 2}; }

// The interview cells: three single ones on question 1 and a table of
// question 2 by question 1. The sample cell: every record (an empty
// condition holds of all), counted by the server.
const char* const kSingleCells[] = {"1(1)", "1(2)", "1(3)"};
const std::vector<std::vector<std::string>> kTableLevels = {{"2(1)", "2(2)"}, {"1(1)", "1(2)", "1(3)"}};

class QuotaAmongStations : public ::testing::Test {
 protected:
  void SetUp() override {
    telephone_demo(dir_, {q(1, "", "Colour"), c(1), c(2), c(3), q(2, "", "Size"), c(1), c(2)});
    const int records = kStations * (kInterviews + 1) + 10;
    put_file(dir_.path() + "LOAD.txt", "SAMPLE DEMO\nrecords " + std::to_string(records) +
                                           " 0 0 0 0 01632 700000;Resident;Leeds\n");
    ProcessResult sms = run_program(tool("zqsms"), {"-o", dir_.path() + "DEMO.SMS", dir_.path() + "LOAD.txt"});
    ASSERT_EQ(sms.exit_code, 0) << sms.output;
    // The sign-on lists the users by name: the supervisor first, then
    // station n at line n + 1.
    std::string users = "GROUP 1 Supervisors: SERVER QUOTA\nGROUP 2 Interviewers: JOB ENTRY\nUSER 2 Quota supervisor: Supervisors\n";
    for (int n = 1; n <= kStations; ++n)
      users += "USER " + std::to_string(kFirstUser + n) + " Station " + std::to_string(n) + ": Interviewers\n";
    put_file(dir_.path() + "USERS.txt", users);
    ProcessResult bnd = run_program(tool("zqbnd"), {"-o", dir_.path() + "DEFAULT.BND", dir_.path() + "USERS.txt"});
    ASSERT_EQ(bnd.exit_code, 0) << bnd.output;
    put_file(dir_.path() + "QUOTA.CMD", "QUOTA LIST\n");

    InstallationScope in(dir_.path());
    // The installation's operator characters: AND '&' joins a table
    // cell's levels.
    ASSERT_TRUE(filter_ops_use(test::default_ops()));
    QdtHandle h;
    ASSERT_EQ(qdt_open_file(h, data(), 0), 1);
    // The trial's cells alone: whatever the demo has goes first.
    if (!quota_cells(h).empty()) quota_delete_all(h, [](int) {});
    for (const char* condition : kSingleCells) quota_cell_add(h, kQuotaInterview, condition, 1);
    ASSERT_NE(quota_table_add(h, kQuotaInterview, 4, kTableLevels, 1), 0u);
    quota_cell_add(h, kQuotaSample, "", 1 << 20, "Every record");
    cells_ = static_cast<int>(quota_cells(h).size());
    ASSERT_EQ(cells_, 3 + 6 + 1);
    qdt_close(h);
  }

  std::string data() const { return dir_.path() + "DEMO.QDT"; }

  // One run of QUOTA's list: every cell's target set to the given one,
  // then the list left, which saves. The job must be busy for it.
  void save_targets(int32_t target) {
    std::string input = kSupervisorSignOn;
    for (int n = 1; n <= cells_; ++n) input += std::to_string(n) + "\n\n" + std::to_string(target) + "\n";
    input += "0\n";
    ProcessResult r = run_in_child([&] { return run_program_here(dir_.path(), "S20", "QUOTA.CMD"); }, input);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    ASSERT_NE(r.output.find("job busy: only targets"), std::string::npos) << r.output;
  }

  // The quota records of the case data file (cells, descriptions, tables
  // and level lists) with their bytes, a cell's target and counts blanked.
  std::map<uint32_t, std::string> quota_records(const QdtImage& image) const {
    std::map<uint32_t, std::string> out;
    for (auto [r, what] : image.use) {
      if (what != "quota") continue;
      std::string bytes(image.at(r), image.length);
      if (image.kind(r) == 13) bytes.replace(kCellTarget, 12, 12, '\0');
      out[r] = bytes;
    }
    return out;
  }

  TempDir dir_;
  int cells_ = 0;
};

TEST_F(QuotaAmongStations, SavesWhileEightStationsCountAndAServerServesLoseNoCount) {
  const std::map<uint32_t, std::string> quota_before = quota_records(qdt_read_image(data()));
  ASSERT_FALSE(quota_before.empty());
  Background server(dir_, "S9", "SERVER.CMD", std::string(kSupervisorSignOn) + "quota-trial\n");
  ASSERT_TRUE(server.wait_for("Job DEMO: served.")) << read_file(server.output);
  int32_t target = kFirstTarget;
  save_targets(target);
  if (HasFatalFailure()) return;
  std::vector<std::unique_ptr<Background>> stations;
  for (int s = 1; s <= kStations; ++s) {
    std::string input = std::to_string(s + 1) + "\n";
    for (int i = 1; i <= kInterviews; ++i) {
      auto [a1, a2] = answers_of(s, i);
      input += "98\n" + std::to_string(a1) + "\n" + std::to_string(a2) + "\n";
    }
    // The record after the last interview is given back.
    stations.push_back(std::make_unique<Background>(dir_, "S" + std::to_string(s), "PHONE.CMD", input + "stop\n"));
  }
  auto all_ended = [&] {
    for (auto& st : stations)
      if (st->pid > 0) {
        int status = 0;
        if (waitpid(st->pid, &status, WNOHANG) != st->pid) return false;
        st->pid = -1;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file(st->output);
      }
    return true;
  };
  // A station that never ends (a hang) is killed after a few minutes,
  // and the trial fails with what it printed.
  auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(5);
  int during = 0;
  for (; !all_ended(); ++during) {
    if (std::chrono::steady_clock::now() > give_up) {
      for (auto& st : stations)
        if (st->pid > 0) {
          st->kill_now();
          ADD_FAILURE() << "a station did not end\n" << read_file(st->output);
        }
      break;
    }
    save_targets(++target);
    if (HasFatalFailure()) return;
  }
  for (int k = 0; k < kSaveAfterStations; ++k) save_targets(++target);
  EXPECT_EQ(server.leave(), 0) << read_file(server.output);
  std::string trial = std::to_string(during) + " saves while the stations interviewed";
  EXPECT_GE(during, 1) << trial;

  // The stored cases: each whole, complete, and one of a station's.
  QdtImage image = qdt_read_image(data());
  EXPECT_EQ(image.problems, std::vector<std::string>{}) << trial;
  EXPECT_EQ(image.cases.size(), static_cast<size_t>(kStations * kInterviews)) << trial;
  // The records interviewed to their end, filed complete by the server.
  std::vector<uint32_t> handed = handed_records(dir_);
  EXPECT_EQ(handed.size(), static_cast<size_t>(kStations * (kInterviews + 1))) << trial;
  int complete = 0;
  for (auto [r, list] : lists_of(dir_, handed)) complete += list == 19;
  EXPECT_EQ(complete, kStations * kInterviews) << trial;
  std::map<std::string, int> recount{{"", complete}};  // by the cell's condition
  std::vector<QuotaCell> cells;
  {
    InstallationScope in(dir_.path());
    QdtHandle h;
    ASSERT_EQ(qdt_open_file(h, data(), 0), 1);
    for (const auto& [n, first] : image.cases) {
      (void)first;
      std::vector<std::string> a;
      h.current_case = static_cast<int32_t>(n);
      ASSERT_EQ(qdt_read_case(h, 0, 2, a), kCaseComplete) << n;
      ASSERT_EQ(a.size(), 3u);
      for (std::string& t : a) t.pop_back();  // the end marks
      std::string q1 = "1(" + a[1] + ")", q2 = "2(" + a[2] + ")";
      ++recount[q1];
      ++recount[q2 + "&" + q1];
    }
    cells = quota_cells(h);
    qdt_close(h);
  }
  // No count lost, none doubled, none left pending; one target, the last
  // one saved, on every cell.
  ASSERT_EQ(static_cast<int>(cells.size()), cells_);
  for (const QuotaCell& cell : cells) {
    EXPECT_EQ(cell.complete, recount[cell.condition]) << "cell " << cell.number << " " << cell.condition << "; " << trial;
    EXPECT_EQ(cell.pending, 0) << "cell " << cell.number << " " << cell.condition << "; " << trial;
    EXPECT_EQ(cell.target, target) << "cell " << cell.number << "; " << trial;
  }
  // Every quota record where it was, holding what it held but its target
  // and counts: a save while busy moves and frees nothing, and no record
  // on the free list is a quota record.
  std::map<uint32_t, std::string> quota_after = quota_records(image);
  for (const auto& [r, bytes] : quota_before) {
    auto it = quota_after.find(r);
    EXPECT_TRUE(it != quota_after.end() && it->second == bytes) << "quota record " << r << " changed; " << trial;
  }
  for (const auto& [r, bytes] : quota_after)
    EXPECT_EQ(quota_before.count(r), 1u) << "quota record " << r << " made; " << trial;
  std::set<uint32_t> seen;
  for (uint32_t r = image.free_head; r != 0 && seen.insert(r).second; r = image.u32(r, 2))
    EXPECT_EQ(quota_before.count(r), 0u) << "record " << r << " freed; " << trial;
  EXPECT_EQ(sms_check(dir_.path() + "DEMO.SMS"), std::vector<std::string>{}) << trial;
}

}  // namespace
}  // namespace zq
