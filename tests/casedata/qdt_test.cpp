// The case data file on one station: a new file byte for byte, chains
// written, shrunk, rewritten and reused, statuses, the rules of rewriting,
// the index's reach, and damaged files.
#include <filesystem>

#include "runtime/core/bytes.h"
#include "shell/core/startup.h"
#include "tests/casedata/qdt_fixture.h"

namespace zq::test {
namespace {

std::string record_of(std::initializer_list<std::pair<int, uint32_t>> u16s, std::initializer_list<std::pair<int, uint32_t>> u32s) {
  std::string r(256, '\0');
  for (auto [at, v] : u16s) le_put_u16(r.data(), static_cast<size_t>(at), static_cast<uint16_t>(v));
  for (auto [at, v] : u32s) le_put_u32(r.data(), static_cast<size_t>(at), v);
  return r;
}

TEST_F(CaseFile, ANewFileHoldsItsHeaderAndAnIndexForOneCase) {
  show_messages();
  open();
  std::string want = record_of({{0, 6}, {2, 256}, {12, 6}}, {{4, 63}});
  std::string top = record_of({{0, 7}}, {{2, 3}, {6, 1}});
  for (uint32_t k = 0; k < 60; ++k) le_put_u32(top.data(), 16 + 4 * k, 3 + k);
  want += top;
  for (int k = 0; k < 60; ++k) want += record_of({{0, 7}}, {{6, 2}});
  qdt_close(h_);
  EXPECT_EQ(read_file(file_), want);
  // Opened again it is the same file, with no message.
  open();
  qdt_close(h_);
  EXPECT_EQ(read_file(file_), want);
  EXPECT_EQ(shown(), "");
}

std::string texts_of(size_t bytes) { return std::string(bytes - 1, 'x'); }  // one answer: bytes with its mark

TEST_F(CaseFile, ChainsWrittenShrunkRewrittenAndReused) {
  open();
  // Rewrites store the new answers alone (cases of status 2 under rewrite
  // setting 2).
  qdt_state().engine.rewrite = 2;
  struct Step {
    int32_t c;
    size_t data;                 // bytes of answer data
    std::string records, free;   // the case's records and the free list after
  } steps[] = {
      {1, 100, "63", ""},
      {1, 500, "64,65,66", " 63"},    // grows: a new chain, the old one freed
      {2, 10, "63", ""},              // the free list is used first
      {1, 50, "67", " 64 65 66"},     // shrinks: the whole old chain is freed at once
      {3, 300, "64,65", " 66"},
      {4, 217, "66", ""},             // exactly one first record of data
      {5, 218, "68,69", ""},          // one byte more: a continuation
      {5, 217 + 244, "70,71", " 68 69"},  // a full continuation
      {5, 217 + 244 + 1, "68,69,72", " 70 71"},
  };
  for (const Step& s : steps) {
    ASSERT_EQ(write(s.c, {texts_of(s.data)}, 2), 0) << s.c << " " << s.data;
    std::string d = dump();
    std::string line = "case " + std::to_string(s.c) + " status=2 records=" + s.records + " data=" + texts_of(s.data) + "^\n";
    EXPECT_NE(d.find(line), std::string::npos) << d;
    EXPECT_NE(d.find("\nfree" + s.free + "\n"), std::string::npos) << d;
    EXPECT_EQ(problems(), std::vector<std::string>{}) << d;
    EXPECT_EQ(read(s.c, 1), std::vector<std::string>{texts_of(s.data)});
  }
}

TEST_F(CaseFile, CasesReadBackWithTheirStatus) {
  open();
  ASSERT_EQ(write(7, {"1", "3,5", "", "12\"txt\""}), 0);
  int status = 9;
  EXPECT_EQ(read(7, 6, &status), (std::vector<std::string>{"1", "3,5", "", "12\"txt\"", "", ""}));
  EXPECT_EQ(status, kCaseComplete);
  std::vector<std::string> a;
  h_.current_case = 7;
  qdt_read_case(h_, 0, 1, a);
  EXPECT_EQ(a[0], "7^");
  EXPECT_EQ(read(8, 1, &status), std::vector<std::string>{});
  EXPECT_EQ(status, kCaseFailed);
  // One stored value for each meaning: complete and unfinished apart.
  qdt_state().engine.rewrite = 1;
  struct Case {
    int result;
    int stored;
  } cases[] = {{-1, kCaseComplete}, {0, kCaseInProgress}, {1, 1}, {2, 2}, {kCaseKeepStatus, 2}, {-1, kCaseComplete}};
  for (const Case& c : cases) {
    ASSERT_EQ(write(7, {"1"}, c.result), 0);
    read(7, 1, &status);
    EXPECT_EQ(status, c.stored) << c.result;
  }
  ASSERT_EQ(write(9, {"1"}, kCaseKeepStatus), 0);  // a new case kept as it is: not finished
  read(9, 1, &status);
  EXPECT_EQ(status, kCaseInProgress);
}

TEST_F(CaseFile, RefusedRewritesFailAndLeaveTheFileAsItWas) {
  open();
  struct Case {
    int old_result;   // the stored case's result (0: none stored)
    bool keep_old;
    int rewrite;
    int mode;
    bool allowed;
  } cases[] = {
      {99, false, 0, 0, true},  // a new case
      {-1, false, 0, 0, false}, {-1, false, 1, 0, true},  {2, false, 2, 0, true},  {1, false, 2, 0, false},
      {-1, false, 0, 1, true},  {-1, false, 0, 9, true},  {99, true, 0, 0, false}, {1, true, 0, 3, false},
      {1, true, 0, 6, true},    {-1, true, 0, 3, true},
  };
  int32_t c = 1;
  for (const Case& k : cases) {
    qdt_state().engine = QdtEngine{};
    if (k.old_result != 99) {
      ASSERT_EQ(write(c, {"old"}, k.old_result), 0);
    }
    qdt_state().engine.keep_old = k.keep_old;
    qdt_state().engine.rewrite = k.rewrite;
    std::string before = read_file(file_);
    EXPECT_EQ(write(c, {"new"}, -1, k.mode), k.allowed ? 0 : kCaseFailed) << c;
    if (!k.allowed) {
      EXPECT_EQ(read_file(file_), before) << c;
    }
    ++c;
  }
}

TEST_F(CaseFile, NormalRewritesJoinAndAResumedCaseIsNotDoubled) {
  open();
  qdt_state().engine.rewrite = 1;
  ASSERT_EQ(write(1, {"1", "2"}), 0);
  ASSERT_EQ(write(1, {"3", ""}), 0);
  EXPECT_EQ(read(1, 2), (std::vector<std::string>{"1\xC0" "3", "2\xC0"}));
  // A resumed case carries its stored answers on: they are not stored twice.
  ASSERT_EQ(write(1, {"1\xC0" "3\xC0" "4", "2\xC0"}), 0);
  EXPECT_EQ(read(1, 2), (std::vector<std::string>{"1\xC0" "3\xC0" "4", "2\xC0"}));
  // Keeping old answers: an empty answer keeps the stored one.
  qdt_state().engine.keep_old = true;
  ASSERT_EQ(write(1, {"", "9"}, -1, 6), 0);
  EXPECT_EQ(read(1, 2), (std::vector<std::string>{"1\xC0" "3\xC0" "4", "9"}));
}

TEST_F(CaseFile, EmptySlotsGiveTheNextCaseOfTheirBlock) {
  open();
  ASSERT_EQ(write(1, {"a"}), 0);
  ASSERT_EQ(write(5, {"b"}), 0);
  EXPECT_GT(qdt_case_to_rec(h_, 1), 0);
  EXPECT_EQ(qdt_case_to_rec(h_, 3), -5);
  EXPECT_EQ(qdt_case_to_rec(h_, 6), -61);  // none after it: one past the block
  EXPECT_EQ(qdt_case_to_rec(h_, 0), 0);
  EXPECT_EQ(qdt_case_count(h_), 5);
}

TEST_F(CaseFile, AFileCreatedEmptyTakesEveryCaseItsIndexReaches) {
  open();
  EXPECT_EQ(h_.max_case, 0u);
  ASSERT_EQ(write(3600, {"last"}), 0);  // n^2: the last case of top-level record 2
  std::string before = read_file(file_);
  EXPECT_EQ(write(3601, {"beyond"}), kCaseFailed);  // record 3 is a second-level record: not a top level
  EXPECT_EQ(read_file(file_), before);
  EXPECT_EQ(read(3601, 1), std::vector<std::string>{});
  EXPECT_EQ(read(3600, 1), std::vector<std::string>{"last"});
  EXPECT_EQ(qdt_case_reach(h_), 3600);
}

TEST_F(CaseFile, CasesNSquaredAndOneMoreFallInTopLevelRecordsTwoAndThree) {
  open();
  EXPECT_EQ(qdt_build_index(h_, 4000), 124u);
  ASSERT_EQ(write(3600, {"a"}), 0);
  ASSERT_EQ(write(3601, {"b"}), 0);
  QdtImage q = qdt_read_image(file_);
  EXPECT_EQ(q.problems, std::vector<std::string>{});
  EXPECT_EQ(q.u32(le_u32(q.at(q.cases.at(3600)), 6), 6), 2u);
  EXPECT_EQ(q.u32(le_u32(q.at(q.cases.at(3601)), 6), 6), 3u);
  // A maximum case number refuses the cases above it.
  EXPECT_EQ(write(4001, {"c"}), kCaseFailed);
  EXPECT_EQ(qdt_case_count(h_), 4000);
  EXPECT_EQ(qdt_case_reach(h_), 4000);
}

TEST_F(CaseFile, TheCaseNumberCounterAndTheCaseCount) {
  open();
  EXPECT_EQ(qdt_refresh_count(h_), 1);  // no cases yet
  EXPECT_EQ(qdt_header_get(h_, 3, 0), 1);
  EXPECT_EQ(h_.current_case, 1);
  EXPECT_EQ(qdt_header_get(h_, 3, 0), 2);
  EXPECT_EQ(qdt_header_get(h_, 2, 40), 40);
  EXPECT_EQ(qdt_header_get(h_, 1, 0), 40);
  ASSERT_EQ(write(12, {"x"}), 0);
  EXPECT_EQ(qdt_refresh_count(h_), 0);
  EXPECT_EQ(h_.case_count, 12);
}

TEST_F(CaseFile, CaseMarksFilterReads) {
  open();
  ASSERT_EQ(write(1, {"a"}), 0);
  ASSERT_EQ(write(2, {"b"}), 0);
  qdt_set_case_mark(h_, 2, 3);
  std::vector<bool> marks(8, false);
  marks[3] = true;
  std::vector<std::string> a;
  h_.current_case = 1;
  EXPECT_EQ(qdt_read_case_f(h_, 0, 1, &marks, -1, a), kCaseFailed);
  h_.current_case = 2;
  EXPECT_EQ(qdt_read_case_f(h_, 0, 1, &marks, 5, a), kCaseComplete);
  EXPECT_EQ(h_.case_mark, 5);
  EXPECT_EQ(qdt_read_case_f(h_, 0, 1, &marks, -1, a), kCaseFailed);  // now 5
}

TEST_F(CaseFile, TextChainsFollowTheirLinks) {
  open();
  uint32_t a = qdt_put_new(h_), b = qdt_put_new(h_);
  std::string ra(256, 'A'), rb(256, 'B');
  le_put_u16(ra.data(), 0, kQdtQuotaCell);
  le_put_u32(ra.data(), 12, b);
  le_put_u16(rb.data(), 0, kQdtQuotaMore);
  le_put_u32(rb.data(), 12, 0);
  std::string f = read_file(file_);
  f.replace((a - 1) * 256, 256, ra);
  f.replace((b - 1) * 256, 256, rb);
  write_file(file_, f);
  EXPECT_EQ(qdt_read_chain(h_, a), std::string(240, 'A') + std::string(240, 'B'));
  // The dump knows the quota records as the quota layer's.
  EXPECT_EQ(problems(), std::vector<std::string>{});
  EXPECT_NE(dump().find("\nquota " + std::to_string(a) + " " + std::to_string(b) + "\n"), std::string::npos) << dump();
  // A chain that comes round again ends there.
  le_put_u32(rb.data(), 12, a);
  f.replace((b - 1) * 256, 256, rb);
  write_file(file_, f);
  EXPECT_EQ(qdt_read_chain(h_, a).size(), 480u);
}

}  // namespace
}  // namespace zq::test

namespace zq::test {
namespace {

TEST_F(CaseFile, TelephoneCasesStoreTheirOutcomeAndDrawTheirSerial) {
  startup_state().sysid = 4242;  // the installation's system number stamps every new case
  open();
  QdtEngine& e = qdt_state().engine;
  e.telephone = true;
  e.rewrite = 1;
  struct Case {
    int pending;
    bool chosen_flag;
    int chosen, disposition;
    int outcome;
  } cases[] = {
      {0, false, 0, 5, 19},   {-12, false, 0, 5, 12},  {-12, false, 0, 998, 19}, {0, true, 8, 5, 8},
      {0, true, 27, 5, 27},   {0, true, 19, 5, 14},    {0, true, 28, 5, 19},     {-12, true, 9, 999, 19},
  };
  uint32_t serial = 0;
  for (const Case& c : cases) {
    e.pending_outcome = c.pending;
    e.outcome_chosen = c.chosen_flag;
    e.chosen_outcome = c.chosen;
    e.disposition = c.disposition;
    ASSERT_EQ(write(1, {"x"}), 0);
    QdtImage q = qdt_read_image(file_);
    const char* first = q.at(q.cases.at(1));
    EXPECT_EQ(le_u16(first, 26), c.outcome) << c.pending << " " << c.chosen;
    EXPECT_EQ(le_u16(first, 30), c.disposition);
    // The serial is drawn once, for the new case, and kept by every rewrite.
    if (serial == 0) serial = le_u32(first, 20);
    EXPECT_EQ(le_u32(first, 20), serial);
    EXPECT_EQ(le_u16(first, 24), 4242);
  }
  EXPECT_NE(serial, 0u);
  // Outside telephone interviewing a rewrite keeps what is stored.
  e.telephone = false;
  e.disposition = 7;
  ASSERT_EQ(write(1, {"y"}), 0);
  QdtImage q = qdt_read_image(file_);
  EXPECT_EQ(le_u16(q.at(q.cases.at(1)), 30), 999);
  EXPECT_EQ(le_u32(q.at(q.cases.at(1)), 20), serial);
}

}  // namespace
}  // namespace zq::test
