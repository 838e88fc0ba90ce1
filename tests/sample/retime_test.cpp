// Re-timing a sorted list: the records due within the span get keys spread
// from now in their order, the others keep theirs, and the list stays sorted.
#include <gtest/gtest.h>

#include "tests/sample/sample_fixture.h"
#include "tests/support/fixed_clock.h"

namespace zq::test {
namespace {

class Retime : public SampleFiles {
 protected:
  void SetUp() override {
    SampleFiles::SetUp();
    ASSERT_EQ(SMSOpen(d_, "JOB1", false), 1);
    SMSSubsample(d_, 0, kSubMustExist);
  }
  void TearDown() override {
    SMSClose(d_);
    SampleFiles::TearDown();
  }
  std::vector<std::pair<uint32_t, uint32_t>> walked(int list) {
    SkipWalker w;
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (uint32_t r = SkipWalkFirst(d_, list, w); r; r = SkipWalkNext(d_, w)) {
      SMSGetRec(d_, r);
      out.emplace_back(r, rec_u32(d_, kRecTimeKey));
    }
    SkipWalkClose(d_, w);
    return out;
  }
  SMSDesc d_;
};

TEST_F(Retime, DueRecordsAreSpreadFromNowInTheirOrder) {
  FixedClock clock(1'000'000);
  std::vector<uint32_t> records;
  // Four due (one long overdue), two after the span.
  for (uint32_t t : {900'000u, 999'000u, 1'000'500u, 1'003'000u, 1'004'000u, 1'100'000u}) {
    uint32_t r = new_record(d_, 0, t, "0100 " + std::to_string(t));
    link(d_, r, 16);
    records.push_back(r);
  }
  EXPECT_EQ(SMSListRetime(d_, 16, 3600), 4);
  auto got = walked(16);
  ASSERT_EQ(got.size(), 6u);
  const uint32_t expected[] = {1'000'000, 1'000'900, 1'001'800, 1'002'700, 1'004'000, 1'100'000};
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].first, records[i]) << i;
    EXPECT_EQ(got[i].second, expected[i]) << i;
  }
  EXPECT_EQ(SMSListRetime(d_, 12, 3600), 0);  // empty
  EXPECT_EQ(SMSListRetime(d_, 5, 3600), 0);   // not a sorted list
}

TEST_F(Retime, MoreRecordsThanSecondsStayInTheirOrder) {
  FixedClock clock(2'000'000);
  std::vector<uint32_t> records;
  for (int i = 0; i < 12; ++i) {
    uint32_t r = new_record(d_, 0, 1'999'000u + static_cast<uint32_t>(i), "0200 " + std::to_string(i));
    link(d_, r, 17);
    records.push_back(r);
  }
  EXPECT_EQ(SMSListRetime(d_, 17, 5), 12);
  auto got = walked(17);
  ASSERT_EQ(got.size(), 12u);
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].first, records[i]) << i;
    EXPECT_GE(got[i].second, 2'000'000u);
    EXPECT_LE(got[i].second, 2'000'005u);
  }
  // A record linked afterwards still finds its place.
  uint32_t r = new_record(d_, 0, 2'000'002u, "0200 x");
  link(d_, r, 17);
  got = walked(17);
  for (size_t i = 1; i < got.size(); ++i) EXPECT_LE(got[i - 1].second, got[i].second) << i;
}

}  // namespace
}  // namespace zq::test
