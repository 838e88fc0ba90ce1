// The inverted response file: chains written question by question and read
// back case by case, chains over several blocks, chains written afresh and
// padded, and files that are no inverted file.
#include <gtest/gtest.h>

#include "casedata/answers/codechars.h"
#include "casedata/inv/invfile.h"
#include "runtime/files/channels.h"
#include "tests/support/station_fixture.h"

namespace zq::test {
namespace {

class Inverted : public Installation {
 protected:
  void SetUp() override {
    Installation::SetUp();
    code_chars_reset();
    file_ = path("JOB.INV");
    open();
  }
  void TearDown() override {
    qdt_close(h_);
    channels_reset();
    Installation::TearDown();
  }
  void open() { ASSERT_EQ(qdt_open_file(h_, file_, 0, kQdtPlain), 1); }
  // The answers of the questions, case by case, without their marks.
  std::vector<std::vector<std::string>> read(const std::vector<int>& qs) {
    InvFile f;
    EXPECT_EQ(qdt_refresh_header(f, h_), 0);
    inv_list(f, qs);
    std::vector<std::vector<std::string>> out;
    std::vector<std::string> a;
    while (inv_case_next(f, 9, a)) {
      std::vector<std::string> row;
      for (int q : qs) row.push_back(a[static_cast<size_t>(q)].substr(0, a[static_cast<size_t>(q)].size() - 1));
      out.push_back(row);
    }
    EXPECT_EQ(f.current, -1);
    return out;
  }
  QdtHandle h_;
  std::string file_;
};

TEST_F(Inverted, QuestionsWrittenApartReadCaseByCase) {
  InvFile f;
  inv_create(f, h_, 9);
  std::string long_text(600, 'x');  // three blocks
  for (int c = 1; c <= 3; ++c) {
    ASSERT_TRUE(InvertAddAnswer(f, 1, std::to_string(c) + "^"));
    ASSERT_TRUE(InvertAddAnswer(f, 7, c == 2 ? long_text : "1,2"));
  }
  EXPECT_FALSE(InvertAddAnswer(f, 10, "1"));
  inv_chains_flush(f);
  EXPECT_EQ(f.cases, 3);
  EXPECT_EQ(read({7, 1}), (std::vector<std::vector<std::string>>{{"1,2", "1"}, {long_text, "2"}, {"1,2", "3"}}));
  // A question without a chain reads empty.
  EXPECT_EQ(read({4}), (std::vector<std::vector<std::string>>{{""}, {""}, {""}}));
}

TEST_F(Inverted, AChainWrittenAfreshAndPadded) {
  {
    InvFile f;
    inv_create(f, h_, 5);
    for (int c = 0; c < 100; ++c) ASSERT_TRUE(InvertAddAnswer(f, 2, "a long old answer"));
    ASSERT_TRUE(InvertAddAnswer(f, 1, "1"));
    inv_chains_flush(f);
  }
  InvFile f;
  ASSERT_EQ(qdt_refresh_header(f, h_), 0);
  uint32_t records = f.records;
  inv_chains_pad(f, 0);
  ASSERT_TRUE(InvertAddAnswer(f, 2, "new"));
  inv_chains_pad(f, 2);
  inv_chains_flush(f);
  EXPECT_EQ(f.records, records);  // the old chain's blocks are taken again
  auto rows = read({2});
  ASSERT_EQ(rows.size(), 100u);
  EXPECT_EQ(rows[0][0], "new");
  EXPECT_EQ(rows[1][0], "");
  EXPECT_EQ(rows[3][0], "");
  EXPECT_EQ(rows[99][0], "");
}

TEST_F(Inverted, NoInvertedFile) {
  InvFile f;
  EXPECT_EQ(qdt_refresh_header(f, h_), -1);  // empty
  inv_create(f, h_, 3);
  EXPECT_EQ(qdt_refresh_header(f, h_), 1);  // no cases
}

}  // namespace
}  // namespace zq::test
