// EXTRACT and IMPORT on the fixture job: extraction numbers and case
// marks, the .LXT log, the round trip of a text case file into an empty
// job, the import modes, cases kept aside, and damaged input.
#include <gtest/gtest.h>

#include <unistd.h>

#include "casedata/answers/codechars.h"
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

ImportChoice cards_choice(const std::string& file, int cards, int case_column, int case_width, int card_column,
                          bool delimited) {
  ImportChoice c = choice(1, file);
  c.format = 2;
  c.cards = cards;
  c.case_column = case_column;
  c.case_width = case_width;
  c.card_column = card_column;
  c.delimited = delimited;
  return c;
}

std::string padded(std::string t, size_t w) {
  t.resize(w, ' ');
  return t;
}

// A card of the fixture's questions in their columns: the case number in
// 3, then gender 1, age 1, channels 4 (a column per code), hours 3, spend
// 10, comment 40, the loop's station 1 and more 1 for each of its three
// iterations, brands 3.
std::string card(const std::string& id, const std::string& rest) { return id + rest; }

const std::string kCardAnswers = "2" "3" "1010" "045" + padded("12.50", 10) + padded("Don't, \"x\"", 40) + "12" "31" "  " "135";

// The answers of kCardAnswers, of the first `n` questions (with `passes`
// false, the loop's first pass alone).
void expect_card_answers(const std::vector<std::string>& a, size_t n = 9, bool passes = true) {
  // The loop's passes one after the other, the third not taken.
  std::string sep(1, static_cast<char>(code_chars().code_base + 65)), none(1, static_cast<char>(code_chars().blank));
  std::vector<std::string> want = {"2",   "3", "1,3", "045", "12.50", "Don't, \"x\"", "1" + sep + "3" + sep + none,
                                         "2" + sep + "1" + sep + none, "1,3,5"};
  if (!passes) want[6] = "1", want[7] = "2";
  ASSERT_EQ(a.size(), 9u);
  for (size_t q = 0; q < n; ++q) EXPECT_EQ(a[q], want[q]) << q + 1;
}

TEST_F(Transfer, CardImagesInFixedColumnsGiveTheirAnswers) {
  empty_job();
  write_file(dir.path() + "ONE.TXT", card("007", kCardAnswers) + "\r\n");
  ImportResult r;
  ASSERT_TRUE(import_run(cards_choice("ONE.TXT", 0, 1, 3, 0, false), r)) << testing::PrintToString(tab_shown);
  EXPECT_EQ(r.written, 1);
  expect_card_answers(answers(7, 9));
  // Two cards a case, and cards that follow while the case number is the
  // same and the card number is not 1: the card number in column 4.
  empty_job();
  std::string first = kCardAnswers.substr(0, 20), second = kCardAnswers.substr(20);
  write_file(dir.path() + "TWO.TXT", "0071" + first + "\n0072" + second + "\n0081" + first + "\n0082" + second + "\n");
  ASSERT_TRUE(import_run(cards_choice("TWO.TXT", 2, 1, 3, 4, false), r)) << testing::PrintToString(tab_shown);
  EXPECT_EQ(r.written, 2);
  expect_card_answers(answers(8, 9));
  empty_job();
  write_file(dir.path() + "VAR.TXT", "0071" + first + "\n0072" + second + "\n0071" + first + "\n0091" + first +
                                          "\n0092" + second + "\n");
  ASSERT_TRUE(import_run(cards_choice("VAR.TXT", 1, 1, 3, 4, false), r)) << testing::PrintToString(tab_shown);
  EXPECT_EQ(r.written, 2);  // the second case 7 begins with card 1 and is kept aside
  EXPECT_EQ(r.kept_aside, 1);
  expect_card_answers(answers(9, 9));
}

// Card images written with mode ALL (each loop iteration by iteration)
// come back through IMPORT's walk through the loop: exported again, the
// imported cases give the same cards, and each station's iteration holds
// the fixture's answers.
TEST_F(Transfer, CardsOfEveryIterationComeBackThroughTheLoop) {
  const std::vector<std::string> form = {"N", "", "", "", "", "0", "N", "", "OUT", "0", "80", "2"};
  ASSERT_EQ(export_with("CARDS ALL", form), 0) << testing::PrintToString(tab_shown);
  std::string cards = read_file(dir.path() + "OUT.CRD");
  empty_job();
  ImportResult r;
  ASSERT_TRUE(import_run(cards_choice("OUT.CRD", 0, 1, 2, 4, false), r)) << testing::PrintToString(tab_shown);
  EXPECT_EQ(r.written, 30);
  std::vector<std::string> again = form;
  again[8] = "AGAIN";
  ASSERT_EQ(export_with("CARDS ALL", again), 0) << testing::PrintToString(tab_shown);
  EXPECT_EQ(read_file(dir.path() + "AGAIN.CRD"), cards);
  std::string sep(1, static_cast<char>(code_chars().code_base + 65));
  for (size_t k = 0; k < data.size(); ++k) {
    std::vector<std::string> a = answers(static_cast<int32_t>(k) + 1, 9);
    ASSERT_EQ(a.size(), 9u);
    std::string stations, more;
    for (int s = 1; s <= 3; ++s) {
      auto it = std::find(data[k].stations.begin(), data[k].stations.end(), s);
      bool taken = it != data[k].stations.end();
      if (s > 1) stations += sep, more += sep;
      stations += taken ? std::to_string(s) : std::string(1, static_cast<char>(code_chars().blank));
      more += !taken ? std::string(1, static_cast<char>(code_chars().blank)) : it + 1 == data[k].stations.end() ? "2" : "1";
    }
    EXPECT_EQ(a[6], stations) << k;
    EXPECT_EQ(a[7], more) << k;
  }
}

// Delimited fields: blanks or a comma between them, two commas an empty
// field, a text between double quotes holding both.
TEST_F(Transfer, DelimitedCardsKeepEachAnswerInItsQuestion) {
  empty_job();
  write_file(dir.path() + "DEL.TXT", "1,1,,0110\n2, 2, 3, 1\n3  1  2  0001 7 1.5 \"a, b  c\"\n4,1,2,0,5,\"open\n");
  ImportResult r;
  ASSERT_TRUE(import_run(cards_choice("DEL.TXT", 0, 1, 1, 0, true), r)) << testing::PrintToString(tab_shown);
  EXPECT_EQ(r.written, 3);
  EXPECT_TRUE(was_shown(7127));  // the unclosed text of case 4
  std::vector<std::string> a = answers(1, 9);
  EXPECT_EQ(a[0], "1");
  EXPECT_EQ(a[1], std::string(1, static_cast<char>(code_chars().blank)));
  EXPECT_EQ(a[2], "2,3");
  a = answers(2, 9);
  EXPECT_EQ(a[0], "2");
  EXPECT_EQ(a[1], "3");
  EXPECT_EQ(a[2], "1");
  a = answers(3, 9);
  EXPECT_EQ(a[0], "1");
  EXPECT_EQ(a[1], "2");
  EXPECT_EQ(a[2], "4");
  EXPECT_EQ(a[3], "7");
  EXPECT_EQ(a[4], "1.5");
  EXPECT_EQ(a[5], "a, b  c");
  EXPECT_TRUE(answers(4, 9).empty());
}

ImportChoice defined_choice(const std::string& file, const std::string& definition, const std::string& questions,
                            int case_field) {
  ImportChoice c = choice(1, file);
  c.format = 3;
  c.definition = definition;
  c.questions = questions;
  c.case_field = case_field;
  return c;
}

// A definition file: two lines a case, the case number in columns 1 to
// 3, a constant, line and width changes, fields with widths of their own;
// nine fields for the nine questions, the case number among them, so
// that the brands are not imported.
TEST_F(Transfer, DefinedFieldsGoToTheListedQuestions) {
  empty_job();
  write_file(dir.path() + "CASES.DEF", "two lines a case\n#2\nC1\nW3\n1\nW1\n4\n5\n6 W4\n\"045\"\nC2\n1 W10\n11 W40\n"
                                        "51\n52\n");
  std::string line1 = "012" "2" "3" "1010", line2 = padded("12.50", 10) + padded("Don't, \"x\"", 40) + "1" "2" "135";
  write_file(dir.path() + "CASES.TXT", line1 + "\n" + line2 + "\n");
  ImportResult r;
  ASSERT_TRUE(import_run(defined_choice("CASES.TXT", "CASES.DEF", "", 1), r)) << testing::PrintToString(tab_shown);
  EXPECT_EQ(r.written, 1);
  expect_card_answers(answers(12, 9), 8, false);  // one field a question: the loop's first pass
  // Mode 2 with a question list: only the comment of case 12 changes.
  write_file(dir.path() + "UPD.DEF", "W3\n1\nW10\n4\n");
  write_file(dir.path() + "UPD.TXT", "012changed\n099nobody\n");
  ImportChoice c = defined_choice("UPD.TXT", "UPD.DEF", "6", 1);
  c.mode = 2;
  ASSERT_TRUE(import_run(c, r)) << testing::PrintToString(tab_shown);
  EXPECT_EQ(r.written, 1);
  EXPECT_EQ(r.not_found, 1);
  std::vector<std::string> a = answers(12, 9);
  EXPECT_EQ(a[5], "changed");
  EXPECT_EQ(a[0], "2");
  // Without a question list the fields follow the questions through the
  // loop: the ninth field is the station of its second pass.
  write_file(dir.path() + "WALK.DEF", "W1\n1\n2\nW4\n3\nW3\n7\nW1\n10\n11\n12\n13\n14\n");
  write_file(dir.path() + "WALK.TXT", "2310100455x123\n");
  ASSERT_TRUE(import_run(defined_choice("WALK.TXT", "WALK.DEF", "", 0), r)) << testing::PrintToString(tab_shown);
  EXPECT_EQ(r.written, 1);
  a = answers(1, 9);
  ASSERT_EQ(a.size(), 9u);
  EXPECT_EQ(a[5], "x");
  EXPECT_EQ(a[6], "1" + std::string(1, static_cast<char>(code_chars().code_base + 65)) + "3");
  EXPECT_EQ(a[7], "2");
}

TEST_F(Transfer, BadDefinitionsAreSaidAndImportNothing) {
  empty_job();
  write_file(dir.path() + "IN.TXT", "0011\n0022\n003");
  std::string many;
  for (int f = 1; f <= 12; ++f) many += std::to_string(f) + "\n";
  write_file(dir.path() + "MANY.DEF", many);
  ImportResult r;
  EXPECT_FALSE(import_run(defined_choice("IN.TXT", "MANY.DEF", "", 0), r));
  EXPECT_TRUE(was_shown(7134)) << testing::PrintToString(tab_shown);
  EXPECT_FALSE(import_run(defined_choice("IN.TXT", "NOSUCH.DEF", "", 0), r));
  EXPECT_TRUE(was_shown(2593));
  EXPECT_EQ(r.written, 0);
  // Two lines a case: the third line begins a case the input cuts short.
  write_file(dir.path() + "TWO.DEF", "#2\nW3\n1\nW1\n4\nC2\n4\n");
  tab_shown.clear();
  EXPECT_TRUE(import_run(defined_choice("IN.TXT", "TWO.DEF", "1,2", 1), r));
  EXPECT_TRUE(was_shown(7121)) << testing::PrintToString(tab_shown);
  EXPECT_EQ(r.written, 1);
  EXPECT_EQ(answers(1, 9)[0], "1");
  EXPECT_EQ(answers(1, 9)[1], "2");
}

}  // namespace
}  // namespace zq::test
