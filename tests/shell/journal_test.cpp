// The transaction journal: its file byte for byte, the forms of its events,
// readers that skip what was never written, stations appending at once, and
// the dispatcher's module events through it.
#include "shell/journal/journal.h"

#include <cstring>
#include <set>
#include <vector>

#include "runtime/files/channels.h"
#include "runtime/core/bytes.h"
#include "shell/core/jobs.h"
#include "shell/journal/localserver.h"
#include "tests/shell/shell_fixture.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/station_fixture.h"

namespace zq::test {
namespace {

// Built byte by byte, so zero bytes count as data; a string made from a plain literal would stop
// at the first of them.
std::string bytes(std::initializer_list<int> b) {
  std::string s;
  for (int c : b) s += static_cast<char>(c);
  return s;
}

// A header record with the given next-record number.
std::string header(uint32_t next) {
  // The record starts as zeros, so setting the low byte of the length at 2 is enough. The
  // next-record number is a little-endian 32-bit value at 4.
  std::string h(kTraRecordLength, '\0');
  h[0] = 1;
  h[2] = kTraRecordLength;
  le_put_u32(h.data(), 4, next);
  h[12] = 1;
  return h;
}

// Tests attach the job "JOB" through tra_ and check JOB.TRA in the fixture's directory, either as
// raw stored bytes or through the journal's own readers.
class Journal : public Installation {
 protected:
  void SetUp() override {
    Installation::SetUp();
    job_state_reset();
    journal_reset();
    // Set after job_state_reset(), so that the reset cannot undo it. It must also stand before a
    // test attaches, or the journal would not be made where file_ looks for it.
    job_state().data_path[kTraDataPath] = dir_ + "/";
    file_ = path("JOB.TRA");
  }
  void TearDown() override {
    // The journal is closed while the channels and the job state still stand; the resets and the
    // base class's clean-up follow.
    tra_close(tra_);
    channels_reset();
    job_state_reset();
    journal_reset();
    Installation::TearDown();
  }
  // Record n of the journal file as stored.
  std::string record(int n) const { return read_file(file_).substr(static_cast<size_t>(n - 1) * kTraRecordLength, kTraRecordLength); }

  TraFile tra_;
  std::string file_;
};

// Record 1 is the header, so an empty journal already names 2 as the next number, and one event
// moves it to 3.
TEST_F(Journal, ANewJournalGetsItsHeaderAndTheFirstEventGoesToRecord2) {
  FixedClock clock(0x01020304);
  tra_attach(tra_, "JOB");
  EXPECT_EQ(read_file(file_), header(2));
  EXPECT_EQ(tra_next_record(tra_), 2u);
  rt_config().station = 7;
  journal_state().client = 0x0105;
  // A negative number and the largest positive one show that the values are stored as full 32-bit
  // words, low byte first: -2 becomes FE FF FF FF.
  int32_t v[6] = {1, -2, 3, 0x7FFFFFFF, 5, 6};
  tra_write(tra_, 36, 41, v);
  EXPECT_EQ(record(1), header(3));
  // The class is at byte 0, the subtype at 1, the clock's 0x01020304 at 2 to 5 as 4 3 2 1, the
  // station at 6 and the client 0x0105 at 8 as 5 1. The six values fill bytes 16 to 39.
  std::string e = bytes({36, 41, 4, 3, 2, 1, 7, 0, 5, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF,
                         3, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 5, 0, 0, 0, 6, 0, 0, 0});
  EXPECT_EQ(record(2), e);
  // Attaching again keeps the journal as it is.
  tra_close(tra_);
  tra_attach(tra_, "JOB");
  EXPECT_EQ(tra_next_record(tra_), 3u);
  EXPECT_EQ(read_file(file_).size(), 2u * kTraRecordLength);
}

// The number passed with the text lands in the first value, at byte 16, and the text starts at
// byte 20. The empty text takes no record number, so the long one becomes record 2 and XY record
// 3.
TEST_F(Journal, TextEventsKeepEightCharactersAndAnEmptyTextWritesNothing) {
  tra_attach(tra_, "JOB");
  tra_text(tra_, "", 9);
  EXPECT_EQ(tra_next_record(tra_), 2u);
  tra_text(tra_, "ABCDEFGHIJ", 77);
  tra_text(tra_, "XY", 1);
  TraEvent e;
  ASSERT_TRUE(tra_read(tra_, 2, e));
  EXPECT_EQ(e.event_class, kTraText);
  EXPECT_EQ(e.value[0], 77);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(e.bytes) + 20, 12), std::string("ABCDEFGH\0\0\0\0", 12));
  ASSERT_TRUE(tra_read(tra_, 3, e));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(e.bytes) + 20, 8), std::string("XY\0\0\0\0\0\0", 8));
}

// One outcome is written under several event classes. Those marked true are followed by a text
// event with the name, and so use two record numbers instead of one.
TEST_F(Journal, OutcomeFormsAndTheTextEventsThatFollowThem) {
  tra_attach(tra_, "JOB");
  journal_state().client = 3;
  TraOutcome o{.subcode = 250, .record = 0x11223344, .calls = 7, .interviewer = 12, .time_number = 9,
               .subsample = 4, .name = "MAINLIST"};
  struct Case {
    int event_class;
    bool text;
  } cases[] = {{1, true},  {5, true},   {30, true},  {31, false}, {32, false},
               {33, true}, {42, false}, {kTraHandOver, true}, {kTraRecordChange, false}};
  for (const Case& c : cases) {
    // The cases share one journal, so the number is noted before each write; the outcome is then
    // at this number and its text, if there is one, at the next.
    uint32_t at = tra_next_record(tra_);
    tra_outcome(tra_, c.event_class, o);
    EXPECT_EQ(tra_next_record(tra_), at + (c.text ? 2 : 1)) << c.event_class;
    TraEvent e;
    ASSERT_TRUE(tra_read(tra_, at, e));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(e.bytes) + 16, 24),
              bytes({0x44, 0x33, 0x22, 0x11, 0, 0, 0, 0, 7, 0, 12, 0, 9, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // 250 does not fit a signed byte, so this also shows that the subtype is read back unsigned.
    EXPECT_EQ(e.subtype, 250);
    EXPECT_EQ(e.client, 3);
    if (!c.text) continue;
    ASSERT_TRUE(tra_read(tra_, at + 1, e));
    EXPECT_EQ(e.event_class, kTraText);
    // The text event repeats the outcome's record number, which ties the name to the same record.
    EXPECT_EQ(e.value[0], 0x11223344);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(e.bytes) + 20, 8), "MAINLIST");
  }
}

TEST_F(Journal, MarkTakesTheCallersValuesAndTheUsersRecordNumber) {
  tra_attach(tra_, "JOB");
  journal_state().client = 3;
  journal_state().user_record = 21;
  // The caller fills the buffer itself before the mark: bytes 16 to 19 hold two 16-bit numbers in
  // the place of the first value, and byte 20 starts the second value, read back below as
  // value[1].
  le_put_u16(tra_.buffer, 16, 2);
  le_put_u16(tra_.buffer, 18, 0xFFFF);
  le_put_u32(tra_.buffer, 20, 1234);
  tra_mark(tra_, kTraCase, 2);
  // The buffer is clear again for the next caller.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(tra_.buffer), kTraRecordLength), std::string(kTraRecordLength, '\0'));
  TraEvent e;
  ASSERT_TRUE(tra_read(tra_, 2, e));
  EXPECT_EQ(e.event_class, kTraCase);
  // The user's record number 21 stands where the other events carry the client, here 3.
  EXPECT_EQ(e.client, 21);
  EXPECT_EQ(le_u16(e.bytes, 18), 0xFFFF);
  EXPECT_EQ(e.value[1], 1234);
}

TEST_F(Journal, ServiceSecondsWrapAndAreZeroOffTheServer) {
  FixedClock clock(0x0001FFF0);
  tra_attach(tra_, "JOB");
  int32_t v[6] = {};
  // No service start has been set since the reset, so this first event stores 0 seconds.
  tra_write(tra_, 37, 1, v);
  journal_state().service_start = 0x0000FFF8;  // 0x1FFF0 - 0xFFF8 wraps in 16 bits
  tra_write(tra_, 37, 1, v);
  TraEvent e;
  ASSERT_TRUE(tra_read(tra_, 2, e));
  EXPECT_EQ(e.service, 0);
  ASSERT_TRUE(tra_read(tra_, 3, e));
  // The low words give 0xFFF0 - 0xFFF8 = -8, which as an unsigned 16-bit number is 0xFFF8, or
  // 65528.
  EXPECT_EQ(e.service, static_cast<uint16_t>(0xFFF0 - 0xFFF8));
}

TEST_F(Journal, ReadersSkipRecordsNeverWrittenAndReadTimesUnsigned) {
  // A station took numbers 3 and 5 and died before writing either; the
  // events of 2 and 4 stand, the second after 2038.
  std::string f = header(6);
  std::string e2(kTraRecordLength, '\0'), e4(kTraRecordLength, '\0');
  e2[0] = 5;
  e4[0] = 6;
  le_put_u32(e4.data(), 2, 0xF0000000u);
  // The file ends after record 4 although the header promises numbers up to 5. Record 3 is
  // therefore all zeros and record 5 lies past the end; a reader must refuse both.
  write_file(file_, f + e2 + std::string(kTraRecordLength, '\0') + e4);
  tra_attach(tra_, "JOB");
  std::vector<int> classes;
  TraEvent e;
  for (uint32_t n = 2; n < tra_next_record(tra_); ++n)
    if (tra_read(tra_, n, e)) classes.push_back(e.event_class);
  EXPECT_EQ(classes, (std::vector<int>{5, 6}));
  ASSERT_TRUE(tra_read(tra_, 4, e));
  EXPECT_EQ(e.time, 0xF0000000u);
  // Number 0 is no record and number 1 is the header, so neither may come back as an event.
  EXPECT_FALSE(tra_read(tra_, 0, e));
  EXPECT_FALSE(tra_read(tra_, 1, e));
}

TEST_F(Journal, BlocksReadWhatRecordsRead) {
  // More events than one block holds, one never written across the
  // block's end, and reads past the end.
  std::string f = header(5002);
  for (uint32_t n = 2; n < 5002; ++n) {
    std::string e(kTraRecordLength, '\0');
    // The class runs from 1 to 33 and is never 0 by chance, so 4097 is the one record that looks
    // unwritten.
    e[0] = n == 4097 ? 0 : static_cast<char>(1 + n % 33);
    le_put_u32(e.data(), 2, n * 7);
    // Byte 36 is the sixth value (16 + 5 * 4), so value[5] tells which record was really read.
    le_put_u32(e.data(), 36, n);
    f += e;
  }
  write_file(file_, f);
  tra_attach(tra_, "JOB");
  TraBlocks blocks;
  ASSERT_TRUE(tra_blocks_open(blocks, "JOB"));
  // The list takes the two numbers below the first event, both neighbours of the unwritten record,
  // the last event 5001, two numbers past it, and then goes back to 2 after reads far along the
  // file.
  for (uint32_t n : {0u, 1u, 2u, 3u, 4096u, 4097u, 4098u, 4500u, 5001u, 5002u, 9000u, 2u}) {
    TraEvent a, b;
    bool got = tra_read(tra_, n, a);
    EXPECT_EQ(tra_blocks_read(blocks, n, b), got) << n;
    // The bytes are compared even when the read fails, so both readers must also leave the same
    // contents behind on a refusal.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(a.bytes), kTraRecordLength),
              std::string(reinterpret_cast<char*>(b.bytes), kTraRecordLength))
        << n;
    EXPECT_EQ(a.time, b.time) << n;
    EXPECT_EQ(a.value[5], b.value[5]) << n;
  }
  TraBlocks none;
  EXPECT_FALSE(tra_blocks_open(none, "NOSUCHJOB"));
}

TEST_F(Journal, StationsAppendingAtOnceGetConsecutiveNumbersAndLoseNothing) {
  constexpr int kStations = 8, kEach = 150;
  std::vector<pid_t> pids;
  for (int s = 1; s <= kStations; ++s)
    pids.push_back(station(s, [s] {
      // Each station opens the journal for itself, and nothing has made the file beforehand, so
      // the stations also meet in creating its header.
      TraFile f;
      tra_attach(f, "JOB");
      for (int i = 0; i < kEach; ++i) {
        int32_t v[6] = {s, i, 0, 0, 0, 0};
        tra_write(f, 37, 1, v);
      }
      tra_close(f);
      return 0;
    }));
  for (pid_t p : pids) EXPECT_EQ(finish(p), 0);
  tra_attach(tra_, "JOB");
  // 8 stations with 150 events each make 1200 records, numbered 2 to 1201, so the next number must
  // be 1202.
  ASSERT_EQ(tra_next_record(tra_), static_cast<uint32_t>(2 + kStations * kEach));
  std::set<std::pair<int, int>> seen;
  // Stations count from 1, so slot 0 is unused; starting at -1 lets each station's event 0 pass
  // the order check.
  std::vector<int> last(kStations + 1, -1);
  TraEvent e;
  for (uint32_t n = 2; n < tra_next_record(tra_); ++n) {
    ASSERT_TRUE(tra_read(tra_, n, e)) << n;
    EXPECT_EQ(e.station, e.value[0]);
    // Each station's events stand in the order it wrote them.
    EXPECT_GT(e.value[1], last[e.value[0]]);
    last[e.value[0]] = e.value[1];
    seen.insert({e.value[0], e.value[1]});
  }
  // The set drops repeated pairs, so its full size proves that no event was stored twice in place
  // of another.
  EXPECT_EQ(seen.size(), static_cast<size_t>(kStations * kEach));
}

class JournalDispatch : public ShellInstall {
 protected:
  void SetUp() override {
    ShellInstall::SetUp();
    load_install();
    journal_register();
    neighbours().case_data.qdt_open_file = [](int, std::string_view, int) { return 1; };
    neighbours().case_data.qdt_close = [](int) {};
  }
};

TEST_F(JournalDispatch, ModuleStartAndEndGoToTheJobsJournalWithTheModuleNumber) {
  module_register({.number = kModuleAbout, .run = [](ModuleCall&) { return 1; }});
  module_register({.number = kModuleEntry, .run = [](ModuleCall&) { return 1; }, .own_journal = true});
  testing::internal::CaptureStdout();
  module_dispatch(kModuleAbout);
  module_dispatch(kModuleEntry);
  testing::internal::GetCapturedStdout();
  TraFile f;
  tra_attach(f, job_state().job_name);
  // Next number 4 means just two events, the start and end of the first module. The second was
  // registered with own_journal, and its run adds nothing here.
  ASSERT_EQ(tra_next_record(f), 4u);
  TraEvent e;
  ASSERT_TRUE(tra_read(f, 2, e));
  EXPECT_EQ(e.event_class, kTraModule);
  EXPECT_EQ(e.subtype, 1);
  EXPECT_EQ(e.module, kModuleAbout);
  ASSERT_TRUE(tra_read(f, 3, e));
  EXPECT_EQ(e.subtype, 2);
  EXPECT_EQ(e.module, kModuleAbout);
  tra_close(f);
}

// Both entries must answer -1, and the reason has to appear on standard output.
TEST_F(JournalDispatch, TheLocalServerEntriesSayThereIsNoServer) {
  testing::internal::CaptureStdout();
  ServerContext context;
  EXPECT_EQ(LocalServerOpen(context), -1);
  EXPECT_EQ(LocalServerRequest(context, 3, 1), -1);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("cannot serve its own requests"), std::string::npos) << out;
}

}  // namespace
}  // namespace zq::test
