// The record layer: chains of physical records, the free list, the text
// sections, the nested lock table, and files and records that are damaged.
#include <gtest/gtest.h>

#include "runtime/net/locks.h"
#include "shell/core/startup.h"
#include "tests/sample/sample_fixture.h"

namespace zq::test {
namespace {

// Drives the record layer through one open descriptor, d_, and judges the outcome mostly from the
// raw bytes on disk. The helpers physical, header, type_of and link_of read the file afresh at the
// call, so a change has to have reached the file before a test can see it. The section tests work
// on the record buffer d_.rec and pass it through put_dat and SMSGetRec. The lock tests look at
// the lock table the descriptors of a process share, or ask a second station, which opens the same
// file for itself.
constexpr int kL = 256;
// The six bytes are the type word at offset 0 and the link at offset 2, which leaves 250 bytes of
// text in a physical record of 256.
constexpr int kPer = kL - 6;

class RecordLayer : public SampleFiles {
 protected:
  void SetUp() override {
    SampleFiles::SetUp();
    file_ = path("TEST.SMS");
    // SetUp returns here if the open fails, so the allocation loop below doesn't run on a closed
    // descriptor. That loop stops once record 9 is handed out, so the first record a test makes is
    // 10.
    ASSERT_EQ(SMSFileOpen(d_, kSmsSample, file_, kL), 0);
    // Records 2 to 9 are the file's own, as a sample file makes them.
    while (SMSAllocRec(d_) < 9) {
    }
  }
  void TearDown() override {
    // The file is closed before the base class resets the channels and the sample state it was
    // opened with.
    SMSFileClose(d_);
    SampleFiles::TearDown();
  }

  uint32_t header(size_t at) { return long_at(physical(file_, 1), at); }
  uint16_t type_of(uint32_t r) { return word_at(physical(file_, r), 0); }
  uint32_t link_of(uint32_t r) { return long_at(physical(file_, r), 2); }

  // A record of n bytes whose bytes count up from a seed.
  static std::string text_of(size_t n, int seed = 0) {
    std::string t(n, '\0');
    // Letters only, so text can't be mistaken for the zero padding behind it. Since 250 leaves 16
    // over 26, the second physical record starts with Q, not A, and swapped or repeated pieces of
    // a chain would show. A seed of 3 starts the text at D.
    for (size_t i = 0; i < n; ++i) t[i] = static_cast<char>('A' + (i + static_cast<size_t>(seed)) % 26);
    return t;
  }

  std::string file_;
  SMSDesc d_;
};

TEST_F(RecordLayer, ANewFileHasItsHeader) {
  std::string h = physical(file_, 1);
  EXPECT_EQ(word_at(h, kHdrVersion), 3);
  EXPECT_EQ(word_at(h, kHdrLength), kL);
  EXPECT_EQ(long_at(h, kHdrNextNew), 10u);
  EXPECT_EQ(long_at(h, kHdrFreeHead), 0u);
  EXPECT_EQ(word_at(h, kHdrLowest), 3);
  // Allocating record 9 has already lengthened the file to 9 * 256 = 2304 bytes, although nothing
  // was written to that record by the test.
  EXPECT_EQ(read_file(file_).size(), static_cast<size_t>(9 * kL));
}

TEST_F(RecordLayer, ARecordFillsWholePhysicalRecordsAndContinues) {
  struct Case {
    size_t length;
    // The lengths sit on both sides of a boundary: 250 bytes still fit one physical record, 251
    // need a second, 501 a third.
    size_t physicals;
  } cases[] = {{1, 1}, {kPer, 1}, {kPer + 1, 2}, {2 * kPer, 2}, {2 * kPer + 1, 3}};
  for (const Case& c : cases) {
    std::string text = text_of(c.length);
    // Record number 0 asks for a new chain; the result is the number of its first physical record.
    uint32_t first = SMSWrite(d_, 0, text);
    ASSERT_GE(first, 10u);
    std::vector<uint32_t> chain;
    for (uint32_t r = first; r; r = link_of(r)) chain.push_back(r);
    ASSERT_EQ(chain.size(), c.physicals) << c.length;
    EXPECT_EQ(type_of(first), kTypeFirst);
    // A continuation carries the first-record type as well as the continued bit, so a comparison
    // with kTypeFirst alone tells the start of a chain from its rest.
    for (size_t i = 1; i < chain.size(); ++i) EXPECT_EQ(type_of(chain[i]), kTypeFirst | kTypeContinued);
    std::string back;
    ASSERT_EQ(LowLevelReadDat(d_, first, back, kTypeFirst, false), 1);
    EXPECT_EQ(back.substr(0, c.length), text);
    // The read gives back whole physical records, not the length written: 251 bytes come back as
    // 500, the last 249 of them zero.
    EXPECT_EQ(back.size(), c.physicals * kPer);
    EXPECT_EQ(back.find_first_not_of('\0', c.length), std::string::npos);
  }
}

TEST_F(RecordLayer, ShorterRewritesFreeTheSurplusWhichTheNextAllocationsReuse) {
  uint32_t r = SMSWrite(d_, 0, text_of(4 * kPer));
  std::vector<uint32_t> chain;
  for (uint32_t x = r; x; x = link_of(x)) chain.push_back(x);
  ASSERT_EQ(chain.size(), 4u);
  // Written before the chain is shortened, so this record takes new space and leaves the surplus
  // for the allocations below.
  uint32_t other = SMSWrite(d_, 0, text_of(10));
  EXPECT_EQ(SMSWrite(d_, r, text_of(kPer, 3)), r);
  // The surplus in chain order, the last linked to the old (empty) head.
  EXPECT_EQ(header(kHdrFreeHead), chain[1]);
  EXPECT_EQ(link_of(chain[1]), chain[2]);
  EXPECT_EQ(link_of(chain[2]), chain[3]);
  EXPECT_EQ(link_of(chain[3]), 0u);
  for (size_t i = 1; i < 4; ++i) EXPECT_EQ(type_of(chain[i]), 0);
  EXPECT_EQ(link_of(r), 0u);
  // Taken before the reuse; the same value at the end proves that the allocations came from the
  // free list and didn't lengthen the file.
  uint32_t next_new = header(kHdrNextNew);
  EXPECT_EQ(SMSAllocRec(d_), chain[1]);
  EXPECT_EQ(header(kHdrFreeHead), chain[2]);
  // 750 bytes need three physical records and the chain has one, so it takes the two left on the
  // free list, in list order, and empties it.
  EXPECT_EQ(SMSWrite(d_, other, text_of(3 * kPer)), other);
  EXPECT_EQ(link_of(other), chain[2]);
  EXPECT_EQ(link_of(chain[2]), chain[3]);
  EXPECT_EQ(header(kHdrFreeHead), 0u);
  EXPECT_EQ(header(kHdrNextNew), next_new);
}

TEST_F(RecordLayer, AnEmptyTextFreesTheWholeChain) {
  uint32_t r = SMSWrite(d_, 0, text_of(2 * kPer));
  uint32_t second = link_of(r);
  // The number comes back as if the write had kept the record, but its first physical record is
  // now the free head, so a caller must not go on using it.
  EXPECT_EQ(SMSWrite(d_, r, ""), r);
  EXPECT_EQ(header(kHdrFreeHead), r);
  EXPECT_EQ(link_of(r), second);
  EXPECT_EQ(type_of(r), 0);
  EXPECT_EQ(type_of(second), 0);
}

TEST_F(RecordLayer, PutDatStoresLengthsAndStampsOnce) {
  startup_state().sysid = 4242;  // the installation's system number, as in a new case
  uint32_t r = SMSAllocRec(d_);
  SMSBlankRec(d_);
  ASSERT_EQ(sms_section_put(d_, kSecCati, "5551234"), 1);
  EXPECT_EQ(put_dat(d_, r), r);
  ASSERT_EQ(SMSGetRec(d_, r), 1);
  // The seven digits of the telephone number follow the fixed part directly.
  EXPECT_EQ(d_.rec.size(), static_cast<size_t>(kSmsFixed + 7));
  EXPECT_EQ(rec_u16(d_, kRecSectionTable), kSmsFixed + 7);
  EXPECT_EQ(rec_u16(d_, kRecFixedLength), kSmsFixed);
  uint32_t serial = rec_u32(d_, kRecStampSerial);
  EXPECT_NE(serial, 0u);
  EXPECT_EQ(rec_u16(d_, kRecStampWord), 4242);
  // A second put of a stamped record must keep its serial, or a record would change identity
  // whenever it is stored.
  EXPECT_EQ(put_dat(d_, r), r);
  ASSERT_EQ(SMSGetRec(d_, r), 1);
  EXPECT_EQ(rec_u32(d_, kRecStampSerial), serial);
  EXPECT_EQ(put_dat(d_, 0), 0u);
}

TEST_F(RecordLayer, ATotalLengthBelowTheFixedPartReadsAsTheFixedPart) {
  SMSBlankRec(d_);
  d_.rec += "tail";
  uint32_t r = SMSWrite(d_, 0, d_.rec);
  // SMSWrite stores the buffer as it stands. With put_dat the total length would be set again from
  // the buffer, and the 100 would not reach the disk.
  rec_put_u16(d_, kRecSectionTable, 100);
  ASSERT_EQ(SMSWrite(d_, r, d_.rec), r);
  ASSERT_EQ(SMSGetRec(d_, r), 1);
  EXPECT_EQ(d_.rec.size(), static_cast<size_t>(kSmsFixed));
}

// ---- Sections ----

struct SectionCase {
  const char* name;
  std::vector<std::pair<int, std::string>> put;  // in order
  int read;
  std::string expected;
};

TEST_F(RecordLayer, SectionsPresentAndAbsent) {
  const SectionCase cases[] = {
      {"absent", {}, 4, ""},
      {"one", {{1, "abc"}}, 1, "abc"},
      {"the last of two", {{1, "abc"}, {5, "xy"}}, 5, "xy"},
      {"the first of two", {{1, "abc"}, {5, "xy"}}, 1, "abc"},
      {"replaced goes last", {{1, "abc"}, {5, "xy"}, {1, "long text"}}, 1, "long text"},
      {"others kept", {{1, "abc"}, {5, "xy"}, {1, "long text"}}, 5, "xy"},
      {"4 absent beside 5", {{5, "five"}}, 4, ""},
      {"4 set after 5", {{5, "five"}, {4, "abc"}}, 4, "abc"},
      {"5 intact after 4", {{5, "five"}, {4, "abc"}}, 5, "five"},
      {"emptied", {{2, "q"}, {3, "r"}, {2, ""}}, 2, ""},
      {"emptied keeps the next", {{2, "q"}, {3, "r"}, {2, ""}}, 3, "r"},
  };
  for (const SectionCase& c : cases) {
    SMSBlankRec(d_);
    for (const auto& [n, text] : c.put) ASSERT_EQ(sms_section_put(d_, n, text), 1) << c.name;
    // The sections are read back from disk rather than from the buffer they were put into, so the
    // lengths put_dat stores are tested too.
    uint32_t r = put_dat(d_, SMSAllocRec(d_));
    ASSERT_EQ(SMSGetRec(d_, r), 1) << c.name;
    std::string got;
    // An absent section is no failure: the call returns 1 and the text is empty.
    EXPECT_EQ(SMSFileRec(d_, c.read, got), 1) << c.name;
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

TEST_F(RecordLayer, SectionNumbersOutsideOneToNineAreRefused) {
  SMSBlankRec(d_);
  ASSERT_EQ(sms_section_put(d_, 1, "abc"), 1);
  std::string before = d_.rec, got;
  for (int n : {0, 10, -1}) {
    EXPECT_EQ(SMSSetPtr(d_, n), 0) << n;
    EXPECT_EQ(SMSFileRec(d_, n, got), 0) << n;
    EXPECT_EQ(d_.rec, before) << n;
  }
  // Fifty bytes can't hold the fixed part with its section table, so even a valid section number
  // is refused.
  d_.rec.resize(50);
  EXPECT_EQ(SMSFileRec(d_, 1, got), 0);
  d_.kind = 7;
  EXPECT_EQ(SMSFileRec(d_, 1, got), 0);
  EXPECT_EQ(SMSSetPtr(d_, 1), 0);
  d_.kind = kSmsSample;
}

// ---- Locks ----

TEST_F(RecordLayer, NestedLocksCountAndOnlyTheTakerReleases) {
  ASSERT_EQ(SMSLockExcl(d_, 12), 1);
  EXPECT_EQ(SMSLockExcl(d_, 12), 0);  // twice at one level
  lock_level_inc();
  EXPECT_EQ(SMSLockExcl(d_, 12), 1);
  int inner = SMSLockSlot(12, d_);
  EXPECT_EQ(sample_state().locks[inner].state, 1);
  // Releases the inner level's lock only. The entry taken at level 0 stays, which the other
  // station finds out below.
  EXPECT_EQ(SMSUnlock(d_, 12), 1);
  lock_level_dec();
  std::string file = file_;
  auto other_takes = [&] {
    // Two answers in one number: the units are SMSTryLockRec's result, the tens are 1 when the
    // plain record lock was granted. So 1 means the record itself is held here, and 11 that both
    // were free.
    return finish(station(2, [&] {
      SMSDesc o;
      SMSFileOpen(o, kSmsSample, file, kL);
      return SMSTryLockRec(o, 12) + 10 * (tlock_record(o.channel, 12, nullptr) == 0 ? 1 : 0);
    }));
  };
  EXPECT_EQ(other_takes(), 1);  // the record is still locked; its "Remove" lock is free
  EXPECT_EQ(SMSUnlock(d_, 12), 1);
  EXPECT_EQ(other_takes(), 11);
  EXPECT_EQ(SMSUnlock(d_, 12), 0);  // not held
}

// A fault met again and again at one place (a walk in a list that runs
// into itself) fills no disk: its entry, the lock table and the trace stack
// are written once a minute, with a count.
TEST_F(RecordLayer, AFaultRepeatedAtOnePlaceIsLoggedOnceAMinute) {
  ASSERT_EQ(SMSLockExcl(d_, 12), 1);
  for (int i = 0; i < 500; ++i) EXPECT_EQ(SMSLockExcl(d_, 12), 0);
  std::string log = read_file(path("ZQ$ERR.LOG"));
  auto count = [&log](const std::string& what) {
    size_t n = 0;
    for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count(": fault 14 (12, 0,"), 1u) << log;
  EXPECT_EQ(count("Sample record locks at level 0"), 1u);
  EXPECT_EQ(count("Trace: "), 1u);
  // Even the fragment counted above, 18 characters, would come to 9000 bytes if it were logged 500
  // times.
  EXPECT_LT(log.size(), 2000u);
  EXPECT_EQ(SMSUnlock(d_, 12), 1);
}

TEST_F(RecordLayer, ClosingOneFileReleasesOnlyItsOwnLocks) {
  SMSDesc other;
  ASSERT_EQ(SMSFileOpen(other, kSmsSample, path("OTHER.SMS"), kL), 0);
  SMSLockExcl(d_, 20);
  SMSLockExcl(other, 21);
  SMSUnlockAll(d_);
  // A negative slot means that this descriptor has no lock on the record; slot 0 is a valid one.
  EXPECT_LT(SMSLockSlot(20, d_), 0);
  EXPECT_GE(SMSLockSlot(21, other), 0);
  SMSUnlockAll(other);
  SMSFileClose(other);
}

}  // namespace
}  // namespace zq::test
