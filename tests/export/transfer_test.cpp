// EXTRACT and IMPORT on the fixture job: extraction numbers and case
// marks, the .LXT log, the round trip of a text case file into an empty
// job, the import modes, cases kept aside, and damaged input.
#include <gtest/gtest.h>

#include <unistd.h>

#include "casedata/seq/seqfile.h"
#include "export/import/import.h"
#include "export/transfer/extract.h"
#include "tests/export/export_fixture.h"

namespace zq::test {
namespace {

bool there(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

ImportChoice choice(int mode, const std::string& file) {
  ImportChoice c;
  c.mode = mode;
  c.file = file;
  return c;
}

class Transfer : public ExportJob {
 protected:
  void SetUp() override {
    ExportJob::SetUp();
    make_job(30);
  }
  ExtractResult extract(const std::string& out, int take = 0, const std::string& questions = "") {
    ExtractResult r;
    EXPECT_TRUE(extract_run({out, questions, take}, r)) << testing::PrintToString(tab_shown);
    return r;
  }
  // Every stored answer of the job, case by case.
  std::vector<std::vector<std::string>> all_answers(int cases) {
    std::vector<std::vector<std::string>> out;
    for (int c = 1; c <= cases; ++c) out.push_back(answers(c, 9));
    return out;
  }
  // The job's data file emptied: a fresh one in its place.
  void empty_job() {
    job_files_close();
    ASSERT_EQ(unlink((dir.path() + "DEMO.QDT").c_str()), 0);
    open_job_files();
    ASSERT_EQ(job_file_open(kKindVQ, 0, 0, "DEMO"), 1);
  }
  std::string flat(std::string t) const {
    for (char& c : t)
      if (c == '\n') c = ' ';
    return t;
  }
};

TEST_F(Transfer, ExtractionsTakeEachCaseOnce) {
  ExtractResult a = extract("FIRST");
  EXPECT_EQ(a.number, 1);
  EXPECT_EQ(a.cases.size(), 30u);
  ExtractResult b = extract("SECOND");
  EXPECT_EQ(b.number, 2);
  EXPECT_TRUE(b.cases.empty());
  // The first extraction's cases are taken again by its number.
  ExtractResult again = extract("AGAIN", 1);
  EXPECT_EQ(again.cases.size(), 30u);
  SeqReader r;
  ASSERT_TRUE(seq_open(r, dir.path() + "FIRST.SEQ"));
  std::vector<std::string> got;
  ASSERT_EQ(qdt_scan_cases(r, 0, 0, 9, got), kSeqCase);
  EXPECT_EQ(r.case_number, 1);
  ASSERT_GE(r.values.size(), 2u);
  EXPECT_EQ(r.values[1], 1);
  std::string log = read_file(dir.path() + "DEMO.LXT");
  EXPECT_NE(log.find("FIRST.SEQ"), std::string::npos) << log;
  EXPECT_NE(log.find("1/30"), std::string::npos) << log;
}

TEST_F(Transfer, NewCasesGoWithTheNextExtraction) {
  extract("FIRST");
  std::vector<std::vector<std::string>> more = {{"1", "2", "1", "5", "1.5", "new", "1", "2", ""},
                                                 {"2", "3", "2", "6", "2.5", "newer", "2", "2", ""}};
  cases(more, 31);
  ExtractResult b = extract("SECOND");
  EXPECT_EQ(b.cases, (std::vector<int>{31, 32}));
}

TEST_F(Transfer, ExtractThenImportIntoAnEmptyJobGivesBackEveryAnswer) {
  std::string longtext(3000, 'x');
  cases({{"1", "1", "1", "1", "1.0", longtext, "1", "2", "1"}}, 31);
  std::vector<std::vector<std::string>> before = all_answers(31);
  extract("OUT");
  empty_job();
  ImportResult r;
  ASSERT_TRUE(import_run(choice(1, "OUT.SEQ"), r)) << testing::PrintToString(tab_shown);
  EXPECT_EQ(r.written, 31);
  std::vector<std::vector<std::string>> after = all_answers(31);
  for (size_t k = 0; k < before.size(); ++k)
    for (size_t q = 0; q < before[k].size(); ++q) EXPECT_EQ(after[k][q], flat(before[k][q])) << k << " " << q;
  EXPECT_EQ(after[30][5], longtext);
}

TEST_F(Transfer, ExportTextThenImportGivesBackEveryAnswer) {
  std::vector<std::vector<std::string>> before = all_answers(30);
  typed = {{"N", "", "", "", "", "0", "N", "", "TEXT", "0"}};
  ASSERT_EQ(run(EXPORT, "TEXT"), 0);
  empty_job();
  ImportResult r;
  ASSERT_TRUE(import_run(choice(1, "TEXT.SEQ"), r));
  EXPECT_EQ(r.written, 30);
  std::vector<std::vector<std::string>> after = all_answers(30);
  for (size_t k = 0; k < before.size(); ++k)
    for (size_t q = 0; q < before[k].size(); ++q) EXPECT_EQ(after[k][q], flat(before[k][q])) << k << " " << q;
}

TEST_F(Transfer, ExistingCasesAreKeptAsideUnlessChosen) {
  extract("OUT");
  qdt_state().engine.rewrite = 1;  // the case changed here since
  cases({{"2", "1", "1", "1", "1.0", "changed here", "1", "2", ""}}, 1);
  qdt_state().engine.rewrite = 0;
  std::vector<std::string> here = answers(1, 9);
  ImportResult r;
  ASSERT_TRUE(import_run(choice(1, "OUT.SEQ"), r));
  EXPECT_EQ(r.written, 0);
  EXPECT_EQ(r.kept_aside, 30);
  EXPECT_EQ(answers(1, 9), here);
  SeqReader kept;
  ASSERT_TRUE(seq_open(kept, dir.path() + "OUT.KEP"));
  std::vector<std::string> a;
  ASSERT_EQ(qdt_scan_cases(kept, 0, 0, 9, a), kSeqCase);
  EXPECT_EQ(kept.case_number, 1);
  EXPECT_TRUE(there(dir.path() + "OUT.SEQ"));
  // Chosen: the imported cases are written over the stored ones.
  ImportChoice c = choice(1, "OUT.SEQ");
  c.replace = true;
  ASSERT_TRUE(import_run(c, r));
  EXPECT_EQ(r.written, 30);
  EXPECT_EQ(answers(1, 9)[5], flat(data[0].comment));
}

TEST_F(Transfer, FirstCaseNumberMovesTheCases) {
  extract("OUT", 0, "1/2");
  ImportChoice c = choice(1, "OUT.SEQ");
  c.first = 100;
  ImportResult r;
  ASSERT_TRUE(import_run(c, r));
  EXPECT_EQ(r.written, 30);
  EXPECT_EQ(answers(101, 9)[0], std::to_string(data[0].gender));
  EXPECT_EQ(answers(101, 9)[5], "");
}

TEST_F(Transfer, UpdateChangesOnlyTheListedAnswers) {
  write_file(dir.path() + "UPD.SEQ", "6\n+2,0\nupdated\n+99,0\nnobody\n");
  ImportResult r;
  ASSERT_TRUE(import_run(choice(2, "UPD.SEQ"), r));
  EXPECT_EQ(r.written, 1);
  EXPECT_EQ(r.not_found, 1);
  std::vector<std::string> a = answers(2, 9);
  EXPECT_EQ(a[5], "updated");
  EXPECT_EQ(a[0], std::to_string(data[1].gender));
}

TEST_F(Transfer, KeyModeUpdatesTheCasesWithTheKey) {
  // Question 4 (hours) as the key: the first case with each key.
  std::string key = std::to_string(data[3].hours);
  write_file(dir.path() + "KEY.SEQ", "4,6\n+1,0\n" + key + "\nby key\n+2,0\nnosuchkey\nlost\n");
  ImportChoice c = choice(3, "KEY.SEQ");
  c.key = 4;
  c.every = true;
  ImportResult r;
  ASSERT_TRUE(import_run(c, r));
  EXPECT_EQ(r.not_found, 1);
  long matched = 0;
  for (size_t k = 0; k < data.size(); ++k)
    if (data[k].hours == data[3].hours) {
      ++matched;
      EXPECT_EQ(answers(static_cast<int32_t>(k + 1), 9)[5], "by key") << k;
    }
  EXPECT_EQ(r.written, matched);
}

struct BadInput {
  const char* text;
  int message;
  long written;
};

TEST_F(Transfer, DamagedInputIsSaidAndKeepsTheCasesBeforeIt) {
  empty_job();
  const BadInput inputs[] = {
      {"1/2\n+1,0\n1\n2\n2,0\n1\n1\n", 1106, 1},   // a case line without "+"
      {"1/2\n+1,0\n1\n2\n+2,0\n1\n", 7121, 1},     // cut inside a case
      {"1/40\n+1,0\n1\n", 7124, 0},                // questions beyond the questionnaire
      {"x\n+1,0\n", 7124, 0},                      // no question list
  };
  for (const BadInput& b : inputs) {
    empty_job();
    write_file(dir.path() + "BAD.SEQ", b.text);
    tab_shown.clear();
    ImportResult r;
    import_run(choice(1, "BAD.SEQ"), r);
    EXPECT_TRUE(was_shown(b.message)) << b.text << testing::PrintToString(tab_shown);
    EXPECT_EQ(r.written, b.written) << b.text;
  }
  tab_shown.clear();
  ImportResult r;
  EXPECT_FALSE(import_run(choice(1, "MISSING.SEQ"), r));
  EXPECT_TRUE(was_shown(7120));
}

TEST_F(Transfer, LongLinesAreReadWhole) {
  empty_job();
  std::string text(5000, 'y');
  write_file(dir.path() + "LONG.SEQ", "6\n+1,0\n" + text + "\n");
  ImportResult r;
  ASSERT_TRUE(import_run(choice(1, "LONG.SEQ"), r));
  EXPECT_EQ(answers(1, 9)[5], text);
}

TEST_F(Transfer, CancelledExtractChangesNothing) {
  typed.clear();
  EXPECT_EQ(run(EXTRACT), -1);
  ExtractResult r = extract("OUT");
  EXPECT_EQ(r.number, 1);
}

TEST_F(Transfer, BadExtractionNumbersAndNamesAreRefused) {
  ExtractResult r;
  EXPECT_FALSE(extract_run({"OUT", "", 70000}, r));
  EXPECT_TRUE(was_shown(7112));
  EXPECT_FALSE(extract_run({"../OUT", "", 0}, r));
  EXPECT_TRUE(was_shown(7101));
  EXPECT_FALSE(extract_run({"OUT", "5/3", 0}, r));
  EXPECT_TRUE(was_shown(1107));
  EXPECT_FALSE(there(dir.path() + "OUT.SEQ"));
}

}  // namespace
}  // namespace zq::test
