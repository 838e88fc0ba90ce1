/*
 * Checks that an Fd closes its descriptor exactly when it still owns it: at the end of its scope,
 * on being assigned over and on close, but not after a move or a release. The tests keep the bare
 * number and ask the system about it afterwards.
 */
#include "runtime/platform/fd.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "tests/support/temp_dir.h"

namespace zq {
namespace {

// Whether the process still has this descriptor open.
bool is_open(int fd) { return fcntl(fd, F_GETFD) != -1; }

// Members are built in the order declared, so dir must stay ahead of file.
class FdOwner : public ::testing::Test {
 protected:
  test::TempDir dir;
  std::string file = dir.write("DATA.DAT", "abc");
  Fd open_data() { return fd_open(file, O_RDONLY); }
};

TEST_F(FdOwner, ClosesWhenItsOwnerGoes) {
  int n;
  {
    Fd fd = open_data();
    ASSERT_TRUE(fd.valid());
    n = fd.get();
    EXPECT_TRUE(is_open(n));
    EXPECT_TRUE(fcntl(n, F_GETFD) & FD_CLOEXEC) << "not inherited by outside commands";
  }
  // Nothing may be opened between the close and this check, because the system hands out the
  // lowest free number again.
  EXPECT_FALSE(is_open(n));
}

TEST_F(FdOwner, MovingHandsOwnershipOnAndClosesWhatTheTargetHeld) {
  Fd a = open_data();
  Fd b = open_data();
  int na = a.get(), nb = b.get();
  b = std::move(a);
  EXPECT_FALSE(a.valid());
  EXPECT_EQ(b.get(), na);
  EXPECT_FALSE(is_open(nb)) << "the replaced descriptor leaked";
  Fd c(std::move(b));
  EXPECT_EQ(c.get(), na);
  EXPECT_TRUE(is_open(na));
}

TEST_F(FdOwner, ReleasedDescriptorStaysOpenForItsNewOwner) {
  int n;
  {
    Fd fd = open_data();
    n = fd.release();
    EXPECT_FALSE(fd);
  }
  EXPECT_TRUE(is_open(n));
  // The released number is now the test's to close.
  char c;
  EXPECT_EQ(read(n, &c, 1), 1);
  ::close(n);
}

TEST_F(FdOwner, CloseReportsWhetherItWorkedAndEmptiesTheOwner) {
  Fd fd = open_data();
  int n = fd.get();
  EXPECT_TRUE(fd.close());
  EXPECT_FALSE(fd.valid());
  EXPECT_FALSE(is_open(n));
  // Clearing errno first proves that EBADF comes from the second close.
  errno = 0;
  EXPECT_FALSE(fd.close()) << "closing an empty owner is an error, not a second close";
  EXPECT_EQ(errno, EBADF);
}

TEST_F(FdOwner, FailedOpenIsEmptyWithTheReason) {
  errno = 0;
  Fd fd = fd_open(dir / "NONE.DAT", O_RDONLY);
  EXPECT_FALSE(fd.valid());
  EXPECT_EQ(errno, ENOENT);
  Fd made = fd_open(dir / "NEW.DAT", O_WRONLY | O_CREAT | O_EXCL, 0600);
  EXPECT_TRUE(made.valid());
}

}  // namespace
}  // namespace zq
