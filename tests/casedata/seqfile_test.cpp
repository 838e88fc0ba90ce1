// The text case file: its question list, the lines of a case, and reading
// cases by range from files whole, damaged, with long lines and CR LF.
#include <gtest/gtest.h>

#include "casedata/answers/codechars.h"
#include "casedata/seq/seqfile.h"
#include "tests/support/temp_dir.h"

namespace zq::test {
namespace {

// The same vector serves each parse, so the expected {2} also shows that a parse replaces the
// former content. Runs are written back as ranges even when only two long, as 7/8.
TEST(SeqList, TextAndNumbers) {
  std::vector<int> q;
  ASSERT_TRUE(seq_list_parse("1/3,5,7/8", q));
  EXPECT_EQ(q, (std::vector<int>{1, 2, 3, 5, 7, 8}));
  EXPECT_EQ(seq_list_text(q), "1/3,5,7/8");
  ASSERT_TRUE(seq_list_parse("2 the rest is a comment", q));
  EXPECT_EQ(q, (std::vector<int>{2}));
  // Refused are an empty list, a word, a falling range, question 0, an empty element and a range
  // without its end.
  for (const char* bad : {"", "x", "3/1", "0", "1,,2", "1/"}) EXPECT_FALSE(seq_list_parse(bad, q)) << bad;
}

TEST(SeqCase, LinesOfACase) {
  code_chars_reset();
  std::vector<std::string> a = {"", "1^", "2,3^", "a\nb^^"};
  // Element 0 of the answers is not a question, and the last list gives the order of the lines: 1,
  // 3, 2. Answer 3, "a\nb^^", must stay on one line, so its line break becomes a blank and both
  // end marks go.
  EXPECT_EQ(seq_case_lines(7, {0, 3}, a, {1, 3, 2}), "+7,0,3\n1\na b\n2,3\n");
}

class SeqRead : public testing::Test {
 protected:
  void SetUp() override { code_chars_reset(); }
  // Each call writes to the same name, so a test has one case file at a time.
  std::string file(const std::string& text) {
    std::string p = dir.path() + "DATA.SEQ";
    write_file(p, text);
    return p;
  }
  TempDir dir;
  SeqReader r;
  std::vector<std::string> a;
};

TEST_F(SeqRead, CasesByRange) {
  ASSERT_TRUE(seq_open(r, file("1/2 cases of May\r\n+1,0,1\r\n1\r\n1,2\r\n+2\n2\n\n+5\n1\n3\n")));
  EXPECT_EQ(r.first_word, "1/2");
  // Case 1 lies below the range 2 to 5. It is reported as skipped, yet the values of its "+1,0,1"
  // line are there to read.
  EXPECT_EQ(qdt_scan_cases(r, 2, 5, 3, a), kSeqSkip);
  EXPECT_EQ(r.values, (std::vector<long>{0, 1}));
  ASSERT_EQ(qdt_scan_cases(r, 2, 5, 3, a), kSeqCase);
  // Slot 0 holds the case number. Question 2 was an empty line and question 3 is not in the list
  // "1/2"; both come back as a bare mark.
  EXPECT_EQ(a, (std::vector<std::string>{"2^", "2^", "^", "^"}));
  ASSERT_EQ(qdt_scan_cases(r, 2, 5, 3, a), kSeqCase);
  EXPECT_EQ(a[2], "3^");
  EXPECT_EQ(qdt_scan_cases(r, 2, 5, 3, a), kSeqEnd);
  EXPECT_EQ(r.position_line, -1);
  ASSERT_TRUE(seq_rewind(r));
  // An upper bound of 0 does not shut out case 1.
  EXPECT_EQ(qdt_scan_cases(r, 1, 0, 3, a), kSeqCase);
  EXPECT_EQ(a[2], "1,2^");
}

TEST_F(SeqRead, LinesOfAnyLength) {
  std::string long_answer(100000, '7');
  ASSERT_TRUE(seq_open(r, file("1\n+1\n" + long_answer + "\n")));
  ASSERT_EQ(qdt_scan_cases(r, 1, 0, 1, a), kSeqCase);
  EXPECT_EQ(a[1], long_answer + "^");
}

TEST_F(SeqRead, DamagedFilesSayWhere) {
  struct Case {
    const char* text;
    int fault;
    long line;
  } cases[] = {
      {"", kSeqNoList, 1},
      {"cases\n", kSeqNoList, 1},
      {"1/2\n+1\n1\n", kSeqCutInCase, 2},
      {"1\n+1\n1\n+2\n", kSeqCutInCase, 4},
      {"1\n+1\n1\n2\n", kSeqBadCaseLine, 4},
      {"1\n+x\n", kSeqBadCaseLine, 2},
      {"1\n+1,y\n1\n", kSeqBadCaseLine, 2},
  };
  for (const Case& c : cases) {
    bool open = seq_open(r, file(c.text));
    // Starts as damaged, so that a file refused by seq_open passes the same check as one that
    // fails while its cases are read.
    int result = kSeqDamaged;
    while (open && (result = qdt_scan_cases(r, 1, 0, 2, a)) == kSeqCase) {
    }
    EXPECT_EQ(result, kSeqDamaged) << c.text;
    EXPECT_EQ(r.fault, c.fault) << c.text;
    EXPECT_EQ(r.fault_line, c.line) << c.text;
  }
  EXPECT_FALSE(seq_open(r, dir.path() + "MISSING.SEQ"));
  EXPECT_EQ(r.fault, kSeqNoFile);
}

}  // namespace
}  // namespace zq::test
