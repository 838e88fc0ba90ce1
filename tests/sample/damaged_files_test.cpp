// Sample files that are truncated, damaged or of another version, and
// writes over damaged chains: a clear report, the file left as it was.
#include <gtest/gtest.h>

#include <random>

#include "tests/sample/sample_fixture.h"

namespace zq::test {
namespace {

// Builds small sample files, damages chosen bytes on disk and checks that opening, reading and
// writing answer with an error value or a numbered run-time error instead of going on. Most tests
// start from make_file, patch the closed file, keep its damaged bytes and reopen it through the
// shared descriptor d_. Comparing the bytes afterwards shows that a refused call wrote nothing.
// The last test swaps the chosen damage for random bytes and cuts.
constexpr int kL = 256;
// Each physical record starts with a 2-byte type and a 4-byte link to the next, which leaves 250
// of the 256 bytes for data.
constexpr int kPer = kL - 6;

class DamagedFiles : public SampleFiles {
 protected:
  void SetUp() override {
    SampleFiles::SetUp();
    file_ = path("TEST.SMS");
  }
  // Also runs after a refused open or an earlier close, so SMSFileClose has to accept a descriptor
  // that is not open.
  void TearDown() override {
    SMSFileClose(d_);
    SampleFiles::TearDown();
  }

  // A file with its own records 2 to 9 and two logical records: a of three
  // physical records, b of one.
  void make_file() {
    ASSERT_EQ(SMSFileOpen(d_, kSmsSample, file_, kL), 0);
    while (SMSAllocRec(d_) < 9) {
    }
    // 750 bytes fill exactly three physical records, so a_ has a second and a third link to
    // damage.
    a_ = SMSWrite(d_, 0, std::string(3 * kPer, 'a'));
    b_ = SMSWrite(d_, 0, std::string(10, 'b'));
    SMSFileClose(d_);
  }

  // Gives 1 for an existing file that is accepted, 0 for one newly made and -1 for a refusal.
  int reopen() { return SMSFileOpen(d_, kSmsSample, file_, kL); }
  std::string log() { return read_file(path("ZQ$ERR.LOG")); }
  // Reads the link from the file's bytes, not through d_, so it works while the file is closed.
  uint32_t link_of(uint32_t r) { return long_at(physical(file_, r), 2); }

  std::string file_;
  SMSDesc d_;
  uint32_t a_ = 0, b_ = 0;
};

struct HeaderCase {
  const char* name;
  size_t at;
  uint32_t value;
  int width;
};

TEST_F(DamagedFiles, AHeaderThatPointsOutsideTheFileIsRefused) {
  const HeaderCase cases[] = {
      {"next new past the end", kHdrNextNew, 99, 4},
      {"next new below 2", kHdrNextNew, 1, 4},
      {"free head past the end", kHdrFreeHead, 500, 4},
      {"free head at the header", kHdrFreeHead, 1, 4},
      {"record length odd", kHdrLength, 257, 2},
      {"record length tiny", kHdrLength, 8, 2},
  };
  make_file();
  std::string good = read_file(file_);
  for (const HeaderCase& c : cases) {
    // Starting again from the good bytes keeps each case to a single damage.
    write_file(file_, good);
    patch(file_, 1, c.at, c.value, c.width);
    std::string damaged = read_file(file_);
    EXPECT_EQ(reopen(), -1) << c.name;
    EXPECT_EQ(d_.channel, 0) << c.name;
    EXPECT_EQ(read_file(file_), damaged) << c.name;
  }
  EXPECT_NE(log().find("fault 61"), std::string::npos);
}

TEST_F(DamagedFiles, ATruncatedHeaderIsRefusedAndNotRewritten) {
  write_file(file_, std::string(100, 'x'));
  EXPECT_EQ(reopen(), -1);
  EXPECT_EQ(read_file(file_), std::string(100, 'x'));
}

TEST_F(DamagedFiles, AFileOfAnotherVersionIsNotTakenWithoutAPerson) {
  make_file();
  patch(file_, 1, kHdrVersion, 2, 2);
  std::string before = read_file(file_);
  EXPECT_EQ(reopen(), -1);
  EXPECT_EQ(read_file(file_), before);
  EXPECT_FALSE(std::filesystem::exists(path("TEST.BKS")));
  EXPECT_NE(log().find("fault 63"), std::string::npos);
  patch(file_, 1, kHdrLowest, 4, 2);
  EXPECT_EQ(error_of([&] { reopen(); }), 203);
  SMSFileClose(d_);
  // Error 203 broke off the open, so the next one starts from a fresh descriptor.
  d_ = SMSDesc{};
  EXPECT_EQ(SMSFileOpen(d_, -kSmsSample, file_, kL), 1);  // no version check
}

TEST_F(DamagedFiles, AChainThatRunsIntoItselfFailsTheReadAndTheWrite) {
  make_file();
  uint32_t last = link_of(link_of(a_));
  // The third record now links back to the first: a_, second, third, a_.
  patch(file_, last, 2, a_, 4);
  std::string before = read_file(file_);
  ASSERT_EQ(reopen(), 1);
  EXPECT_EQ(SMSGet(d_, a_, false), 0);
  // One record's worth of data would leave the rest of the chain over, while the five records'
  // worth below would extend it; both have to follow the loop.
  EXPECT_EQ(SMSWrite(d_, a_, std::string(kPer, 'z')), 0u);
  EXPECT_EQ(SMSWrite(d_, a_, std::string(5 * kPer, 'z')), 0u);
  EXPECT_EQ(read_file(file_), before);
  // The space after the number keeps a fault such as 10 from matching.
  EXPECT_NE(log().find("fault 1 "), std::string::npos);
}

TEST_F(DamagedFiles, AForeignRecordInAChainLeavesRecordAndFreeListAsTheyWere) {
  make_file();
  uint32_t second = link_of(a_);
  patch(file_, second, 0, kTypeListHead, 2);
  std::string before = read_file(file_);
  ASSERT_EQ(reopen(), 1);
  // Longer, as long and shorter: each refused before a byte is written.
  for (size_t n : {size_t{5 * kPer}, size_t{3 * kPer}, size_t{10}}) {
    EXPECT_EQ(SMSWrite(d_, a_, std::string(n, 'z')), 0u) << n;
    EXPECT_EQ(read_file(file_), before) << n;
  }
  std::string got;
  EXPECT_EQ(LowLevelReadDat(d_, a_, got, kTypeFirst, true), 0);
  EXPECT_NE(log().find("fault 8 "), std::string::npos);
}

TEST_F(DamagedFiles, ASurplusRecordOfAForeignTypeIsNotFreed) {
  make_file();
  uint32_t third = link_of(link_of(a_));
  patch(file_, third, 0, kTypeSubsample, 2);
  std::string before = read_file(file_);
  ASSERT_EQ(reopen(), 1);
  // Ten bytes need one record, so the second and third are surplus. The third's type must be
  // checked before the second is freed, or the bytes would differ.
  EXPECT_EQ(SMSWrite(d_, a_, std::string(10, 'z')), 0u);
  EXPECT_EQ(read_file(file_), before);
}

TEST_F(DamagedFiles, ADamagedFreeListIsNeverHandedOut) {
  make_file();
  // The free list's head is a record in use: b.
  patch(file_, 1, kHdrFreeHead, b_, 4);
  std::string before = read_file(file_);
  ASSERT_EQ(reopen(), 1);
  EXPECT_EQ(SMSWrite(d_, 0, "new"), 0u);
  // Growing b from one physical record to two needs a free record, just as a new record does.
  EXPECT_EQ(SMSWrite(d_, b_, std::string(2 * kPer, 'z')), 0u);
  EXPECT_EQ(error_of([&] { SMSAllocRec(d_); }), 204);
  EXPECT_EQ(read_file(file_), before);
  EXPECT_NE(log().find("fault 62"), std::string::npos);
}

TEST_F(DamagedFiles, SectionTablesThatDisagreeWithTheRecordFailTheRead) {
  struct Case {
    const char* name;
    size_t at;  // in the logical record (the first physical record here)
    uint16_t value;
  } cases[] = {
      {"total length past the bytes", kRecSectionTable, 900},
      {"a section past the end", kRecSectionTable + 2, 240},
      {"a section in the fixed part", kRecSectionTable + 4, 12},
  };
  ASSERT_EQ(SMSFileOpen(d_, kSmsSample, file_, kL), 0);
  while (SMSAllocRec(d_) < 9) {
  }
  SMSBlankRec(d_);
  sms_section_put(d_, kSecCati, "5551234");
  uint32_t r = put_dat(d_, SMSAllocRec(d_));
  SMSFileClose(d_);
  std::string good = read_file(file_);
  for (const Case& c : cases) {
    write_file(file_, good);
    // The 6 skips the physical record's type and link, as c.at counts from the start of the data.
    patch(file_, r, 6 + c.at, c.value, 2);
    // The header is whole, so the open succeeds and the damage shows only when the record is read.
    ASSERT_EQ(reopen(), 1) << c.name;
    EXPECT_EQ(SMSGet(d_, r, false), 0) << c.name;
    SMSFileClose(d_);
  }
}

// Files of random bytes, and good files cut anywhere: opening and reading
// every record ends with an answer each time.
TEST_F(DamagedFiles, RandomAndCutFilesNeverCrashOrHang) {
  make_file();
  std::string good = read_file(file_);
  // The fixed seed repeats the same damage on each run, so a failing round can be reproduced.
  std::mt19937 random(7);
  for (int round = 0; round < 60; ++round) {
    std::string bytes = good;
    if (round % 2) {
      // Both ends are possible: 0 leaves an empty file, good.size() the whole one.
      bytes.resize(std::uniform_int_distribution<size_t>(0, good.size())(random));
    } else {
      for (int k = 0; k < 40; ++k)
        bytes[std::uniform_int_distribution<size_t>(0, bytes.size() - 1)(random)] = static_cast<char>(random());
    }
    write_file(file_, bytes);
    // A file that asks for a newer program ends the run with that error.
    int error = error_of([&] {
      if (SMSFileOpen(d_, kSmsSample, file_, kL) != 1) return;
      // Goes from the header, record 1, to one record past the end.
      for (uint32_t r = 1; r <= sms_file_records(d_) + 1; ++r) SMSGet(d_, r, true);
      SMSWrite(d_, a_, std::string(kPer + 1, 'w'));
    });
    EXPECT_TRUE(error == 0 || error == 203) << round << ": " << error;
    SMSFileClose(d_);
  }
}

}  // namespace
}  // namespace zq::test
