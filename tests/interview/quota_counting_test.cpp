// The counting after an interview: a case counts once in the cells its
// answers qualify for, however often it is counted (written twice, or
// counted again at its call's end after its write), and moves between
// pending and complete when its result changes.
#include <gtest/gtest.h>

#include "interview/cases/case_control.h"
#include "interview/cases/quota_counting.h"
#include "interview/engine/state.h"
#include "tests/sample/quota_fixture.h"

namespace zq::test {
namespace {

class QuotaCounting : public QuotaFile {
 protected:
  void SetUp() override {
    QuotaFile::SetUp();
    quota_counting_reset();
    engine_state().engine_mode = kModeInterview;
    engine_state().replay_check = false;
    engine_state().case_handle = &h_;
  }
  void TearDown() override {
    engine_state().case_handle = nullptr;
    quota_counting_reset();
    QuotaFile::TearDown();
  }
  // The case counted after a write (or a call's end) with this result.
  void counted(int32_t case_number, int result) {
    case_control().case_number = case_number;
    case_control().result_type = result;
    quota_after_interview(0);
  }
};

TEST_F(QuotaCounting, ACaseCountsOnceHoweverOftenItIsCounted) {
  quota_cell_add(h_, kQuotaInterview, "", 10);      // every case
  quota_cell_add(h_, kQuotaInterview, "1(2)", 10);  // not this one's
  answer(1, "1");
  struct Step {
    const char* what;
    int32_t case_number;
    int result;
    int32_t pending, complete;
  } steps[] = {
      {"case 5 written pending", 5, 1, 1, 0},
      {"the same counted again at the call's end", 5, 1, 1, 0},
      {"case 5 written complete", 5, -1, 0, 1},
      {"counted again at the call's end", 5, -1, 0, 1},
      {"and once more", 5, -1, 0, 1},
      {"case 6 written complete", 6, -1, 0, 2},
      {"case 7 going on counts nothing", 7, 0, 0, 2},
  };
  for (const Step& s : steps) {
    counted(s.case_number, s.result);
    EXPECT_EQ(cell(1).pending, s.pending) << s.what;
    EXPECT_EQ(cell(1).complete, s.complete) << s.what;
    EXPECT_EQ(cell(2).complete, 0) << s.what;
    EXPECT_EQ(quota_case_list(), ",1,") << s.what;
  }
}

TEST_F(QuotaCounting, ACaseReadBackGivesBackWhatItCountedWhenWrittenAgain) {
  quota_cell_add(h_, kQuotaInterview, "", 10);
  answer(1, "1");
  counted(5, -1);
  ASSERT_EQ(cell(1).complete, 1);
  // Another station's process reads case 5 back, stored complete, and
  // writes it again complete, then counts it at the call's end.
  quota_counting_reset();
  case_control().case_number = 5;
  case_control().stored = kCaseComplete;
  quota_after_interview(1);
  counted(5, -1);
  counted(5, -1);
  EXPECT_EQ(cell(1).complete, 1);
  EXPECT_EQ(cell(1).pending, 0);
}

}  // namespace
}  // namespace zq::test
