// Damaged case data files: broken, looping and foreign chains, an index
// that points outside the file or at the wrong records, a file cut short,
// a damaged header and a broken free list. Each is a clear message or a
// refusal, the file left as it was and no other case touched.
#include "runtime/core/bytes.h"
#include "runtime/files/msgfile.h"
#include "tests/casedata/qdt_fixture.h"

namespace zq::test {
namespace {

class DamagedFile : public CaseFile {
 protected:
  void SetUp() override {
    CaseFile::SetUp();
    open();
    qdt_state().engine.rewrite = 1;
  }
  void TearDown() override {
    msg_shutdown();
    CaseFile::TearDown();
  }
  // The messages of the demo installation, so that what is shown can be read.
  void messages() {
    show_messages();
    int ch = OPEN(vec_copy(std::string(ZQ_BUILD_DIR) + "/demo/ZQMSG.BIN"), 'B', 1);
    msg_load(ch, vec_copy("ENGLISH"));
  }
  uint32_t u32(uint32_t record, int at) const { return le_u32(read_file(file_).data(), (record - 1) * 256 + static_cast<size_t>(at)); }
  // The damage is done as a write of another station would be: the
  // header's change count moves, so that the index records kept are read
  // again.
  void set_u32(uint32_t record, int at, uint32_t v) const {
    std::string f = read_file(file_);
    le_put_u32(f.data(), (record - 1) * 256 + static_cast<size_t>(at), v);
    if (record != 1) le_put_u32(f.data(), kChanges, le_u32(f.data(), kChanges) + 1);
    write_file(file_, f);
  }
  void set_u16(uint32_t record, int at, uint16_t v) const {
    std::string f = read_file(file_);
    le_put_u16(f.data(), (record - 1) * 256 + static_cast<size_t>(at), v);
    if (record != 1) le_put_u32(f.data(), kChanges, le_u32(f.data(), kChanges) + 1);
    write_file(file_, f);
  }
  static constexpr size_t kChanges = 50;  // the header's change count
  static constexpr uint32_t kSecond = 3;  // the second-level record of cases 1 to 60
  uint32_t slot(int32_t c) const { return u32(kSecond, 16 + 4 * (c - 1)); }
  void set_slot(int32_t c, uint32_t r) const { set_u32(kSecond, 16 + 4 * (c - 1), r); }
  std::string big() const { return std::string(600, 'q'); }  // three records
};

TEST_F(DamagedFile, BrokenChainsAreErrorsNeverShortCases) {
  ASSERT_EQ(write(1, {"a", big(), "c"}), 0);
  ASSERT_EQ(write(2, {"other"}), 0);
  uint32_t first = slot(1), second = u32(first, 2), third = u32(second, 2);
  struct Case {
    const char* what;
    uint32_t record;
    int at;
    uint32_t value;
    bool u16;
  } cases[] = {
      {"a next of 0 too early", second, 2, 0, false},
      {"a chain that comes round again", third, 2, second, false},
      {"a chain that runs out of the file", second, 2, 9999, false},
      {"a continuation of the wrong kind", third, 0, kQdtFirst, true},
      {"a back link to another record", third, 6, first, false},
  };
  std::string good = read_file(file_);
  for (const Case& c : cases) {
    write_file(file_, good);
    if (c.u16)
      set_u16(c.record, c.at, static_cast<uint16_t>(c.value));
    else
      set_u32(c.record, c.at, c.value);
    std::string damaged = read_file(file_);
    int status = 0;
    EXPECT_EQ(read(1, 3, &status), std::vector<std::string>{}) << c.what;
    EXPECT_EQ(status, kCaseFailed) << c.what;
    // A rewrite would store what it could not read: it is refused, and
    // nothing (the old chain least of all) is freed or written.
    EXPECT_EQ(write(1, {"new"}), kCaseFailed) << c.what;
    EXPECT_EQ(read_file(file_), damaged) << c.what;
    EXPECT_EQ(read(2, 1), std::vector<std::string>{"other"}) << c.what;
  }
}

TEST_F(DamagedFile, AnIndexEntryOfAnotherCaseIsANewCaseAndFreesNothingOfIt) {
  ASSERT_EQ(write(1, {"a", big()}), 0);
  ASSERT_EQ(write(2, {"b"}), 0);
  set_slot(2, slot(1));  // case 2's slot names case 1's first record
  EXPECT_EQ(read(2, 1), std::vector<std::string>{});
  ASSERT_EQ(write(2, {"b2"}), 0);
  EXPECT_EQ(read(2, 1), std::vector<std::string>{"b2"});
  EXPECT_EQ(read(1, 2), (std::vector<std::string>{"a", big()}));
  EXPECT_EQ(qdt_read_image(file_).free_head, 0u);
}

TEST_F(DamagedFile, AnIndexThatPointsOutsideTheFileOrAtOtherRecords) {
  ASSERT_EQ(write(1, {"a"}), 0);
  ASSERT_EQ(write(2, {"b"}), 0);
  set_slot(1, 99999);
  EXPECT_EQ(read(1, 1), std::vector<std::string>{});
  ASSERT_EQ(write(1, {"a2"}), 0);  // a new chain in its place
  EXPECT_EQ(read(1, 1), std::vector<std::string>{"a2"});
  // A top-level entry that names a case's record instead of a second-level
  // one: no case of that block is read or written through it.
  set_u32(2, 16, slot(2));
  std::string damaged = read_file(file_);
  EXPECT_EQ(read(2, 1), std::vector<std::string>{});
  EXPECT_EQ(write(3, {"c"}), kCaseFailed);
  EXPECT_EQ(read_file(file_), damaged);
}

TEST_F(DamagedFile, AFileCutByAByteStillOpensAndSaysSo) {
  messages();
  ASSERT_EQ(write(1, {"a"}), 0);
  ASSERT_EQ(write(2, {"b"}), 0);
  qdt_close(h_);
  std::string f = read_file(file_);
  write_file(file_, f.substr(0, f.size() - 1));
  shown();
  open();
  EXPECT_NE(shown().find("does not match its header"), std::string::npos);
  EXPECT_EQ(read(1, 1), std::vector<std::string>{"a"});
  EXPECT_EQ(read(2, 1), std::vector<std::string>{});  // its record is the one cut
  ASSERT_EQ(write(3, {"c"}), 0);
  EXPECT_EQ(read(3, 1), std::vector<std::string>{"c"});
}

TEST_F(DamagedFile, AHeaderThatCannotBeOneIsNotOpened) {
  messages();
  qdt_close(h_);
  set_u16(1, 2, 3);
  std::string damaged = read_file(file_);
  shown();
  EXPECT_EQ(qdt_open_file(h_, file_, 0), 0);
  EXPECT_NE(shown().find("is damaged"), std::string::npos);
  EXPECT_EQ(read_file(file_), damaged);
}

TEST_F(DamagedFile, ABrokenFreeListIsDroppedNeverFollowed) {
  ASSERT_EQ(write(1, {"a"}), 0);
  ASSERT_EQ(write(1, {"a2"}), 0);  // frees the first record
  ASSERT_EQ(write(2, {"b"}), 0);   // takes it again
  qdt_close(h_);
  set_u32(1, 8, slot(2));          // the free list names case 2's record
  open();
  ASSERT_EQ(write(3, {"c"}), 0);
  EXPECT_EQ(read(2, 1), std::vector<std::string>{"b"});
  EXPECT_EQ(read(3, 1), std::vector<std::string>{"c"});
  EXPECT_EQ(problems(), std::vector<std::string>{});
}

TEST_F(DamagedFile, RefusalsAndFaultsAreShown) {
  messages();
  qdt_state().engine.rewrite = 0;
  ASSERT_EQ(write(1, {"a", big()}), 0);
  shown();
  EXPECT_EQ(write(1, {"b"}), kCaseFailed);
  EXPECT_NE(shown().find("Case 1 has been interviewed already"), std::string::npos);
  uint32_t second = u32(slot(1), 2);
  set_u32(second, 2, 0);
  read(1, 2);
  EXPECT_NE(shown().find("The records of case 1 end before its answers do"), std::string::npos);
}

}  // namespace
}  // namespace zq::test
