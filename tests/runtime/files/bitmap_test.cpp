#include "runtime/files/bitmap.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "runtime/core/errors.h"
#include "runtime/core/rtconfig.h"
#include "runtime/files/channels.h"
#include "runtime/files/tempname.h"
#include "tests/support/reset_all.h"
#include "tests/support/temp_dir.h"

namespace zq {
namespace {

using zq::test::TempDir;

class BitSets : public ::testing::Test {
 protected:
  TempDir dir;
  BitMapFile set;
  void SetUp() override {
    test::reset_all_state();
    errors_state().throw_for_tests = true;
    temp_name_state().directory = dir.path();
    tempfile_init(&set);
  }
  void TearDown() override {
    tempfile_free(&set);
    test::reset_all_state();
  }
  int files() const {
    int n = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.path())) n += e.path().extension() == ".BIT";
    return n;
  }
};

TEST_F(BitSets, SparseTestsCreateNoFile) {
  EXPECT_EQ(bitmap_test(&set, 10000000), 0);
  EXPECT_EQ(bitmap_set(&set, 0), 0);
  EXPECT_EQ(bitmap_set(&set, 2048), 0);
  EXPECT_EQ(set.channel, 0);
  EXPECT_EQ(files(), 0);
  EXPECT_EQ(bitmap_test(&set, 0), 1);
  EXPECT_EQ(bitmap_test(&set, 1), 0);
  EXPECT_EQ(bitmap_test(&set, 2048), 1);
  EXPECT_EQ(bitmap_op(nullptr, 5, 1), 0);
}

TEST_F(BitSets, SetTwiceReturnsTheOldBitAndChangesNothing) {
  bitmap_set(&set, 77);
  set.cache[0].flags &= static_cast<uint16_t>(~kBitPageChanged);
  EXPECT_NE(bitmap_set(&set, 77), 0);
  EXPECT_EQ(set.cache[0].flags & kBitPageChanged, 0);
  EXPECT_EQ(bitmap_clear(&set, 77), 1);
  EXPECT_EQ(bitmap_clear(&set, 77), 0);
  EXPECT_EQ(bitmap_test(&set, 77), 0);
}

TEST_F(BitSets, PagesWrittenOutComeBackWithTheirBits) {
  // Six pages, the last far away: zero pages fill the gap in the file.
  const uint32_t numbers[] = {3, 2048 + 5, 4096 + 7, 6144 + 9, 8192 + 11, 40 * 2048 + 1};
  for (uint32_t n : numbers) EXPECT_EQ(bitmap_set(&set, n), 0);
  EXPECT_EQ(files(), 1);
  ASSERT_NE(set.channel, 0);  // a random file channel of one page a record
  EXPECT_EQ(GetFCB(set.channel).record_length, kBitPageBytes);
  std::string_view name = vec_view(GetFCB(set.channel).name);
  EXPECT_EQ(name.substr(0, dir.path().size()), dir.path());
  EXPECT_EQ(name.substr(name.size() - 4), ".BIT");
  EXPECT_GE(set.pages, 2u);
  for (uint32_t n : numbers) {
    EXPECT_EQ(bitmap_test(&set, n), 1) << n;
    EXPECT_EQ(bitmap_test(&set, n + 1), 0) << n;
  }
  EXPECT_EQ(bitmap_test(&set, 20 * 2048), 0);  // in the gap
  EXPECT_EQ(set.highest, 40u * 2048 + 1);
}

TEST_F(BitSets, NextWalksTheMembersAndEnds) {
  const uint32_t numbers[] = {0, 9, 2047, 2048, 100000, 5000000};
  for (uint32_t n : numbers) bitmap_set(&set, n);
  std::vector<uint32_t> seen;
  for (uint32_t n = bitmap_next(&set, 0); n != 0; n = bitmap_next(&set, n)) seen.push_back(n);
  EXPECT_EQ(seen, (std::vector<uint32_t>{9, 2047, 2048, 100000, 5000000}));
  EXPECT_EQ(bitmap_next(&set, 5000000), 0u);
  EXPECT_EQ(bitmap_next(&set, 0xFFFFFFFFu), 0u);
  BitMapFile empty;
  tempfile_init(&empty);
  EXPECT_EQ(bitmap_next(&empty, 0), 0u);
}

TEST_F(BitSets, HighestNumbersWork) {
  EXPECT_EQ(bitmap_set(&set, 0xFFFFFFFFu), 0);
  EXPECT_EQ(bitmap_test(&set, 0xFFFFFFFFu), 1);
  EXPECT_EQ(bitmap_next(&set, 0xFFFFFFF0u), 0xFFFFFFFFu);
}

TEST_F(BitSets, FreeDeletesTheFile) {
  for (uint32_t p = 0; p < 6; ++p) bitmap_set(&set, p * 2048);
  ASSERT_EQ(files(), 1);
  int channel = set.channel;
  tempfile_free(&set);
  EXPECT_EQ(files(), 0);
  EXPECT_EQ(set.channel, 0);
  EXPECT_EQ(channels_state().fcb[channel].name, 0);  // the channel is free again
  EXPECT_EQ(set.highest, 0u);
}

TEST_F(BitSets, NoPlaceForTheFileIsAClearError) {
  temp_name_state().directory = dir / "missing/";
  for (uint32_t p = 0; p < 4; ++p) bitmap_set(&set, p * 2048);
  try {
    bitmap_set(&set, 4 * 2048);
    ADD_FAILURE();
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.number, 229);  // no temporary name can be had there
  }
}

}  // namespace
}  // namespace zq
