// Transactions: nesting, held writes, the commit through the redo log, and
// what happens when a step of it fails.
#include <sys/stat.h>

#include <filesystem>

#include "tests/runtime/net/two_files.h"

namespace zq::test {
namespace {

class Transactions : public TwoFiles {
 protected:
  // Reads the log from disk at each call, so an image taken before a commit or checkpoint does not
  // show it.
  LogImage own_log() {
    return net_log_parse(read_file(path(net_log_name(net_state().connection_number))), net_state().connection_number);
  }
};

TEST_F(Transactions, WritesAreHeldUntilTheEndAndAnAbortLandsNothing) {
  int fa = open_rw(a_), fb = open_rw(b_);
  transaction(fa, fb, 0);
  EXPECT_EQ(state(), 1);
  ASSERT_EQ(tts_begin_transaction(), kNetOk);
  std::string r = record_of(9);
  EXPECT_TRUE(tts_pwrite(fa, a_, r.data(), kRec, 0));
  // After the first transaction B has 6 records, so this write at record 40 leaves a gap. The held
  // end is the end of the furthest write: (40 + 1) * 64 = 2624 bytes.
  EXPECT_TRUE(tts_pwrite(fb, b_, r.data(), kRec, 40 * kRec));  // far past the end
  EXPECT_EQ(state(), 1);  // nothing written yet
  EXPECT_EQ(tts_held_end(net_file_id(fb)), 41u * kRec);
  EXPECT_EQ(tts_abort_transaction(), kNetOk);
  EXPECT_EQ(state(), 1);
  EXPECT_EQ(tts_held_end(net_file_id(fb)), 0u);
  close(fa);
  close(fb);
}

TEST_F(Transactions, TheStationsOwnReadsSeeItsHeldWritesByFileAndRange) {
  int fa = open_rw(a_);
  // The writes go through fa and the reads through this one, so held writes must be found by the
  // file's identity, not by the descriptor number.
  int other = open_rw(a_);  // another descriptor of the same file
  ASSERT_EQ(tts_begin_transaction(), kNetOk);
  EXPECT_TRUE(tts_pwrite(fa, a_, "XXXX", 4, 10));
  // Overlaps the second half of the write before it. The later write wins, so bytes 10 to 13 read
  // as XXYY.
  EXPECT_TRUE(tts_pwrite(fa, a_, "YY", 2, 12));
  // A is 512 bytes long and this write starts at 514. The last case reads 8 bytes from 510: two
  // from the file, two zeros for the gap, then ZZ. That makes 6 bytes, so the read still ends
  // short.
  EXPECT_TRUE(tts_pwrite(fa, a_, "ZZ", 2, kRecsA * kRec + 2));
  struct Case {
    uint64_t offset;
    size_t n;
    std::string want;
  } cases[] = {
      {8, 8, image_a(0).substr(8, 2) + "XXYY" + image_a(0).substr(14, 2)},
      {12, 2, "YY"},
      {kRecsA * kRec - 2, 8, image_a(0).substr(kRecsA * kRec - 2) + std::string(2, '\0') + "ZZ"},
  };
  for (const Case& c : cases) {
    std::string buf(c.n, '?');
    ssize_t got = net_pread_some(other, buf.data(), c.n, c.offset);
    size_t have = tts_read_overlay(net_file_id(other), c.offset, buf.data(), static_cast<size_t>(got), c.n);
    EXPECT_EQ(buf.substr(0, have), c.want) << c.offset;
  }
  EXPECT_EQ(tts_abort_transaction(), kNetOk);
  close(fa);
  close(other);
}

// Another station reads the old bytes while the writer holds its writes,
// and the new ones once its commit is in place.
TEST_F(Transactions, OtherStationsSeeACommitWholeAndOnlyAfterItsEnd) {
  int fa = open_rw(a_), fb = open_rw(b_);
  Signal held, looked, done;
  pid_t writer = station(2, [&] {
    int wa = open_rw(a_);
    {
      // The block ends the transaction before done is notified; with a wider scope the parent
      // could look before the commit.
      Transaction t;
      std::string r = record_of(1);
      for (int i = 0; i < kRecsA; ++i) (void)tts_pwrite(wa, a_, r.data(), kRec, static_cast<uint64_t>(i) * kRec);
      held.notify();
      looked.wait();
    }
    done.notify();
    return 0;
  });
  ASSERT_EQ(held.wait(), '!');
  EXPECT_EQ(read_file(a_), image_a(0));
  looked.notify();
  ASSERT_EQ(done.wait(), '!');
  // B was not touched, so state() would give -1 here. File A is compared by itself instead.
  EXPECT_EQ(read_file(a_), image_a(1));
  EXPECT_EQ(finish(writer), 0);
  close(fa);
  close(fb);
}

TEST_F(Transactions, EachCommitIsOneRecordOfTheLogNumberedInOrder) {
  int fa = open_rw(a_), fb = open_rw(b_);
  for (uint32_t v = 0; v < 3; ++v) transaction(fa, fb, v);
  EXPECT_EQ(state(), 3);
  LogImage log = own_log();
  ASSERT_FALSE(log.damaged) << log.why;
  ASSERT_EQ(log.commits.size(), 3u);
  EXPECT_LT(log.commits[0].seq, log.commits[1].seq);
  EXPECT_LT(log.commits[1].seq, log.commits[2].seq);
  ASSERT_EQ(log.commits[2].files.size(), 2u);
  EXPECT_EQ(log.commits[2].files[0].name, "A.DAT");
  // Eight records of A, the first five of B and one appended to B.
  EXPECT_EQ(log.commits[2].writes.size(), 14u);
  // The log keeps its laid-out size: its sync never commits a new length.
  struct stat st {};
  ASSERT_EQ(stat(path(net_log_name(1)).c_str(), &st), 0);
  EXPECT_EQ(static_cast<uint64_t>(st.st_size), kLogInitial);
  close(fa);
  close(fb);
}

TEST_F(Transactions, ACheckpointMakesTheFilesDurableAndStartsTheLogAgain) {
  int fa = open_rw(a_), fb = open_rw(b_);
  // The 64th commit brings on the checkpoint: the files hold state 64 while the log is already
  // empty. The transaction after it is then the single commit in the restarted log.
  for (uint32_t v = 0; v < 64; ++v) transaction(fa, fb, v);
  EXPECT_EQ(state(), 64);
  LogImage log = own_log();
  EXPECT_TRUE(log.commits.empty());
  EXPECT_EQ(log.epoch, 2u);
  uint64_t top = shared_load(kConnCommitSeq);
  NetFileId a = net_file_id(fa);
  // The mark has reached the newest commit number, so no commit to A still depends on the log that
  // was just emptied.
  EXPECT_EQ(net_durable_mark(a.dev, a.ino), top);
  transaction(fa, fb, 64);
  EXPECT_EQ(own_log().commits.size(), 1u);
  net_stop();  // the end of the station is a checkpoint too
  net_start();
  EXPECT_TRUE(own_log().commits.empty());
  close(fa);
  close(fb);
}

// The descriptor the station keeps of a file its transactions wrote goes
// when asked outside a transaction, with a checkpoint that makes the file
// durable first; inside one it stays, and the request says so.
TEST_F(Transactions, TheKeptDescriptorOfAWrittenFileIsGivenUpOnRequest) {
  // Counts this process's open descriptors of a file through the links in /proc/self/fd. Those
  // links give resolved paths, so the name is made canonical first. A link that cannot be read
  // gives an empty path and is not counted.
  auto descriptors_of = [](const std::string& name) {
    std::filesystem::path file = std::filesystem::canonical(name);
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd"))
      if (std::error_code ec; std::filesystem::read_symlink(e.path(), ec) == file) ++n;
    return n;
  };
  int fa = open_rw(a_), fb = open_rw(b_);
  transaction(fa, fb, 0);
  NetFileId a = net_file_id(fa);
  close(fa);
  EXPECT_EQ(descriptors_of(a_), 1);  // the station's own, kept for the checkpoint
  ASSERT_EQ(tts_begin_transaction(), kNetOk);
  // Refused although this transaction has written nothing: being inside one is enough.
  EXPECT_FALSE(net_let_go_of_file(a));
  EXPECT_EQ(tts_abort_transaction(), kNetOk);
  // Taken before the request, to show that the checkpoint it causes covers the last commit.
  uint64_t top = shared_load(kConnCommitSeq);
  EXPECT_TRUE(net_let_go_of_file(a));
  EXPECT_EQ(descriptors_of(a_), 0);
  EXPECT_EQ(net_durable_mark(a.dev, a.ino), top);
  EXPECT_TRUE(own_log().commits.empty());
  EXPECT_TRUE(net_let_go_of_file(a));  // nothing kept: nothing to do
  close(fb);
}

TEST_F(Transactions, AScopedTransactionEndsWithItsScopeAndIsAbandonedByAnError) {
  int fa = open_rw(a_);
  std::string r = record_of(1);
  {
    Transaction outer;
    Transaction inner;
    EXPECT_TRUE(tts_pwrite(fa, a_, r.data(), kRec, 0));
    // Ending the inner one only lowers the nesting. The write lands when the outer one goes out of
    // scope.
    inner.end();
    EXPECT_TRUE(tts_in_transaction());
  }
  EXPECT_FALSE(tts_in_transaction());
  EXPECT_EQ(read_file(a_).substr(0, kRec), r);
  std::string s = record_of(2);
  EXPECT_EQ(error_of([&] {
              Transaction outer;
              Transaction inner;
              // Record 2 is written over record 1 and abandoned by the error, so finding record 1
              // afterwards proves that nothing landed.
              EXPECT_TRUE(tts_pwrite(fa, a_, s.data(), kRec, 0));
              fatal_error_args(73, {"x"});
            }),
            73);
  EXPECT_FALSE(tts_in_transaction());
  EXPECT_EQ(semaphores_state().tts_count[1], 0);
  EXPECT_EQ(read_file(a_).substr(0, kRec), r);
  // Abandoned scopes must not go on to end a transaction that is already gone; that would log the
  // refusal checked in AnEndWithoutABeginIsRefused.
  EXPECT_EQ(read_file(path("ZQ$ERR.LOG")).find("without tts_begin"), std::string::npos);
  close(fa);
}

TEST_F(Transactions, NestedPairsReachTheServerOnce) {
  rt_config().trace_level = 12;
  tts_begin(-1);
  tts_begin(0);
  // Both -1 and 0 count on connection 1, so the two begins nest. The trace shows one begin and one
  // end, for the outermost pair.
  EXPECT_EQ(semaphores_state().tts_count[1], 2);
  EXPECT_TRUE(tts_in_transaction());
  tts_end(0);
  EXPECT_TRUE(tts_in_transaction());
  tts_end(-1);
  EXPECT_FALSE(tts_in_transaction());
  EXPECT_EQ(printed(), "TTSBegin = 0x00\nTTSEnd = 0x00\n");
}

TEST_F(Transactions, AnEndWithoutABeginIsRefused) {
  tts_end(-1);
  EXPECT_EQ(semaphores_state().tts_count[1], 0);
  EXPECT_NE(read_file(path("ZQ$ERR.LOG")).find("tts_end without tts_begin refused (connection 1)\n"),
            std::string::npos);
  // A full pair after the refusal shows that the count did not drop below zero, which would upset
  // the next begin.
  tts_begin(-1);
  EXPECT_TRUE(tts_in_transaction());
  tts_end(-1);
  EXPECT_FALSE(tts_in_transaction());
  EXPECT_EQ(semaphores_state().tts_count[1], 0);
}

TEST_F(Transactions, UnlocksInsideATransactionWaitForItsEnd) {
  tts_begin(-1);
  lock_name_at("", "REC");
  unlock_name_at("", "REC");
  // Here tlock gives 1 when the record is still held and 0 when it was obtained. An unlock that
  // took effect at once would let another station in before the held writes had landed.
  pid_t other = station(2, [] { return tlock(lock_name_build("REC", 0, nullptr), 1); });
  EXPECT_EQ(finish(other), 1);
  tts_end(-1);
  other = station(2, [] { return tlock(lock_name_build("REC", 0, nullptr), 1); });
  EXPECT_EQ(finish(other), 0);
}

TEST_F(Transactions, MarkingFilesTransactional) {
  std::string f = path("NEW.SMS");
  tts_mark_file(f, -1);
  EXPECT_TRUE(std::filesystem::exists(f));
  EXPECT_TRUE(tts_file_marked(f));
  rt_config().notts = true;
  // With notts set, marking a file takes an existing mark away instead of leaving it.
  tts_mark_file(f, -1);
  EXPECT_FALSE(tts_file_marked(f));
  rt_config().notts = false;
  // Marked again so that the unmark below has something to remove.
  tts_mark_file(f, -1);
  tts_unmark_file(f);
  EXPECT_FALSE(tts_file_marked(f));
  uint8_t attributes = 0;
  EXPECT_EQ(GetExtendedFileAttr(path("MISSING"), attributes), kNetNoSuchFile);
}

TEST_F(Transactions, WithNottsBeginAndEndDoNothing) {
  rt_config().notts = true;
  tts_begin(-1);
  EXPECT_FALSE(tts_in_transaction());
  tts_end(-1);
  EXPECT_EQ(semaphores_state().tts_count[1], 0);
}

TEST_F(Transactions, AWriteTooLargeForTheLogNeverLands) {
  int fa = open_rw(a_);
  tts_begin(-1);
  std::string r = record_of(5);
  EXPECT_TRUE(tts_pwrite(fa, a_, r.data(), kRec, 0));
  // As large as the log's limit by itself, so it cannot fit beside the record already held.
  std::string huge(kLogMax, 'h');
  EXPECT_EQ(error_of([&] { (void)tts_pwrite(fa, a_, huge.data(), huge.size(), kRec); }), 246);
  EXPECT_FALSE(tts_in_transaction());
  // The small write had been accepted, but it goes with the rest of the transaction. Had it
  // landed, A would hold mixed records and state() would give -1.
  EXPECT_EQ(state(), 0);
  semaphores_reset();
  close(fa);
}

TEST_F(Transactions, ATransactionThatCannotBeginStopsTheStation) {
  // Started explicitly so that there is a real log descriptor to save and put back.
  net_start();
  int log = net_state().log_fd;
  net_state().log_fd = -1;
  EXPECT_EQ(error_of([] { tts_begin(-1); }), 243);
  net_state().log_fd = log;
  // A begin that failed must not count, since no end will follow to take it back.
  EXPECT_EQ(semaphores_state().tts_count[1], 0);
  EXPECT_FALSE(tts_in_transaction());
}

TEST_F(Transactions, ACommitThatCannotReachTheLogLandsNothingAndIsReported) {
  int fa = open_rw(a_), fb = open_rw(b_);
  tts_begin(-1);
  std::string r = record_of(1);
  EXPECT_TRUE(tts_pwrite(fa, a_, r.data(), kRec, 0));
  EXPECT_TRUE(tts_pwrite(fb, b_, r.data(), kRec, 0));
  int log = net_state().log_fd;
  // Swapped in after the begin and the held writes, so that the failure strikes the commit itself
  // and not the begin, as in the test above.
  net_state().log_fd = open(path("A.DAT").c_str(), O_RDONLY);  // the log write fails
  EXPECT_EQ(error_of([] { tts_end(-1); }), 244);
  close(net_state().log_fd);
  net_state().log_fd = log;
  // Each file was given one new record, so a write landing in either of them would give -1 instead
  // of 0.
  EXPECT_EQ(state(), 0);
  EXPECT_FALSE(tts_in_transaction());
  EXPECT_EQ(shared_load(applying_word(1)), 0u);
  close(fa);
  close(fb);
}

}  // namespace
}  // namespace zq::test
