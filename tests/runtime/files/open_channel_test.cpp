// Channels owned by a scope: closed on every way out, moved, released, and a
// failed close reported once.
#include "runtime/files/open_channel.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <utility>

#include "runtime/files/print.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/files_fixture.h"

namespace zq {
namespace {

using namespace test;

class OpenChannelTest : public FilesTest {
 protected:
  bool is_open(int ch) const { return ch > 0 && channels_state().fcb[ch].name != 0; }
  // A channel whose close fails: what it holds is written only at the close.
  // Its buffered text cannot be written at the close: the disk is full
  // (within the caller's FileSizeLimit).
  OpenChannel failing_close() {
    OpenChannel ch(vec_copy(path("FULL.TXT")), 'O', 0);
    FPRINT(ch.get(), "S", {"delayed until the close"});
    return ch;
  }
};

TEST_F(OpenChannelTest, ClosedWhenItsScopeEnds) {
  int n;
  {
    OpenChannel ch(vec_copy(path("A.DAT")), 'R', 16);
    n = ch.get();
    EXPECT_TRUE(is_open(n));
  }
  EXPECT_FALSE(is_open(n));
  EXPECT_EQ(error_of([&] { GetFCB(n); }), 69);
}

TEST_F(OpenChannelTest, MovedReleasedAndClosedEarly) {
  OpenChannel a(vec_copy(path("A.DAT")), 'R', 16), b(vec_copy(path("B.DAT")), 'R', 16);
  int na = a.get(), nb = b.get();
  b = std::move(a);
  EXPECT_FALSE(is_open(nb)) << "the channel the target held was left open";
  EXPECT_EQ(b.get(), na);
  EXPECT_EQ(a.get(), 0);
  int kept;
  {
    OpenChannel c(std::move(b));
    kept = c.release();
  }
  EXPECT_TRUE(is_open(kept));
  OpenChannel d(kept);
  d.close();
  EXPECT_FALSE(is_open(kept));
  EXPECT_EQ(d.get(), 0);
  d.close();  // an empty owner closes nothing
}

TEST_F(OpenChannelTest, AChannelClosedMeanwhileIsLeftAlone) {
  EXPECT_EQ(error_of([&] {
              OpenChannel ch(vec_copy(path("A.DAT")), 'R', 16);
              int all = -1;
              CLOSE(all);
            }),
            0);
}

TEST_F(OpenChannelTest, AFailedCloseAtTheScopesEndIsAFileError) {
  FileSizeLimit full(4);
  int n = 0;
  EXPECT_EQ(error_of([&] {
              OpenChannel ch = failing_close();
              n = ch.get();
            }),
            70);
  EXPECT_FALSE(is_open(n)) << "the entry is free all the same";
}

TEST_F(OpenChannelTest, AnErrorOnItsWayOutIsNotReportedOver) {
  FileSizeLimit full(4);
  int n = 0;
  EXPECT_EQ(error_of([&] {
              OpenChannel ch = failing_close();
              n = ch.get();
              GetFCB(kChannelCount - 1);  // run-time error 69 while the channel is open
            }),
            69);
  EXPECT_FALSE(is_open(n));
}

}  // namespace
}  // namespace zq
