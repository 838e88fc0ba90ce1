// Buffered sequential access and unbuffered record access on one descriptor.
#include "runtime/files/stream.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace zq {

std::shared_ptr<Stream> Stream::open(const std::string& path, int flags, int& err) {
  Fd fd = fd_open(path, flags, 0664);
  if (!fd) {
    err = errno;
    return nullptr;
  }
  err = 0;
  return std::make_shared<Stream>(std::move(fd), flags);
}

Stream::Stream(Fd fd, int flags) : fd_(std::move(fd)) {
  append_ = (flags & O_APPEND) != 0;
  writable_ = (flags & O_ACCMODE) != O_RDONLY;
  seekable_ = ::lseek(fd_.get(), 0, SEEK_CUR) >= 0;
  // Appending streams start at the end. A device that cannot seek starts at 0, because its lseek
  // fails and end is negative.
  if (append_ || !seekable_) {
    off_t end = ::lseek(fd_.get(), 0, SEEK_END);
    pos_ = end > 0 ? static_cast<uint64_t>(end) : 0;
  }
}

// Whatever is still buffered is written; a failure there has no one left to
// hear it (close reports it to a caller that asks).
Stream::~Stream() {
  if (fd_) (void)flush();
}

bool Stream::fail(int err) {
  err_ = err;
  return false;
}

ssize_t Stream::raw_read(char* out, size_t n, uint64_t offset) {
  for (;;) {
    // pread leaves the descriptor's own offset alone, so record and sequential access do not
    // disturb each other; a device ignores offset and reads in arrival order.
    ssize_t r = seekable_ ? ::pread(fd_.get(), out, n, static_cast<off_t>(offset)) : ::read(fd_.get(), out, n);
    if (r >= 0 || errno != EINTR) return r;
  }
}

// A device opened without waiting that cannot take more yet: wait for it,
// up to the write time-out.
bool Stream::wait_writable() {
  if (write_timeout_ms_ <= 0) return false;
  pollfd p{fd_.get(), POLLOUT, 0};
  int n;
  do {
    n = ::poll(&p, 1, write_timeout_ms_);
  } while (n < 0 && errno == EINTR);
  if (n == 1 && !(p.revents & (POLLERR | POLLHUP))) return true;
  // raw_write reports errno as the stream's error, so a time-out has to be put there by hand.
  errno = n == 0 ? ETIMEDOUT : EIO;
  return false;
}

// Goes on after a partial write: of 8192 bytes with 5000 taken, the next pass sends 3192 at offset
// + 5000. Append streams and devices use write, where the offset plays no part.
bool Stream::raw_write(const char* data, size_t n, uint64_t offset) {
  if (!fd_) return fail(EBADF);
  while (n > 0) {
    ssize_t w = (seekable_ && !append_) ? ::pwrite(fd_.get(), data, n, static_cast<off_t>(offset))
                                        : ::write(fd_.get(), data, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN && wait_writable()) continue;
      return fail(errno);
    }
    // A write that takes nothing could loop forever, so it counts as a full disk.
    if (w == 0) return fail(ENOSPC);
    data += w;
    n -= static_cast<size_t>(w);
    offset += static_cast<uint64_t>(w);
  }
  return true;
}

bool Stream::flush() {
  if (wlen_ == 0) return true;
  bool ok = raw_write(buf_.data(), wlen_, wstart_);
  // Emptied even after a failure, so the result and error() are what tell the caller; a second
  // flush returns true.
  wlen_ = 0;
  return ok;
}

bool Stream::fill() {
  if (!fd_) return fail(EBADF);
  if (buf_.size() < capacity_) buf_.resize(capacity_ ? capacity_ : 1);
  // An unbuffered stream still needs room for one byte, so getc and read work on it a byte at a
  // time.
  size_t want = capacity_ ? capacity_ : 1;
  ssize_t r = raw_read(buf_.data(), want, pos_);
  if (r < 0) return fail(errno);
  rpos_ = 0;
  rend_ = static_cast<size_t>(r);
  if (r == 0) eof_ = true;
  return r > 0;
}

size_t Stream::read(char* out, size_t n) {
  if (wlen_ && !flush()) return 0;
  size_t got = 0;
  while (got < n) {
    if (rpos_ == rend_ && !fill()) break;
    size_t take = std::min(n - got, rend_ - rpos_);
    std::memcpy(out + got, buf_.data() + rpos_, take);
    rpos_ += take;
    pos_ += take;
    got += take;
  }
  return got;
}

int Stream::getc() {
  // Bytes ready here mean nothing waits to be written, since write drops the read-ahead and read
  // flushes first; that is why this path needs no flush.
  if (rpos_ < rend_) {
    ++pos_;
    return static_cast<unsigned char>(buf_[rpos_++]);
  }
  char c;
  return read(&c, 1) == 1 ? static_cast<unsigned char>(c) : -1;
}

bool Stream::write(const char* data, size_t n) {
  if (!fd_) return fail(EBADF);
  rpos_ = rend_ = 0;  // what was read ahead is stale once we write
  if (wlen_ == 0) wstart_ = pos_;
  // A large piece bypasses the buffer, after a flush so that the bytes keep their order.
  if (capacity_ == 0 || n >= capacity_) {
    if (!flush()) return false;
    bool ok = raw_write(data, n, pos_);
    if (ok) pos_ += n;
    return ok;
  }
  // With 8000 bytes waiting, 300 more do not fit in 8192: the 8000 go out and the 300 start a new
  // buffer at pos_.
  if (wlen_ + n > capacity_ && !flush()) return false;
  if (wlen_ == 0) wstart_ = pos_;
  if (buf_.size() < capacity_) buf_.resize(capacity_);
  std::memcpy(buf_.data() + wlen_, data, n);
  wlen_ += n;
  pos_ += n;
  return true;
}

bool Stream::seek(uint64_t pos) {
  if (!flush()) return false;
  rpos_ = rend_ = 0;
  eof_ = false;
  if (!seekable_) return fail(ESPIPE);
  pos_ = pos;
  return true;
}

long Stream::pread_full(uint64_t offset, char* out, size_t n) {
  if (!fd_) {
    fail(EBADF);
    return -1;
  }
  if (wlen_ && !flush()) return -1;
  // pos_ stays put, so the next sequential read fills the buffer afresh from there.
  rpos_ = rend_ = 0;
  size_t got = 0;
  while (got < n) {
    ssize_t r = raw_read(out + got, n - got, offset + got);
    if (r < 0) {
      fail(errno);
      return -1;
    }
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  return static_cast<long>(got);
}

bool Stream::pwrite_full(uint64_t offset, const char* data, size_t n) {
  if (wlen_ && !flush()) return false;
  rpos_ = rend_ = 0;
  return raw_write(data, n, offset);
}

bool Stream::close() {
  if (!fd_) return fail(EBADF);
  bool ok = flush();
  // The first failure is the one reported: flush, then closing, then the after-close step, which
  // runs even when an earlier one failed.
  int saved = err_;
  if (!fd_.close() && ok) {
    ok = false;
    saved = errno;
  }
  if (after_close_) {
    auto step = std::move(after_close_);
    after_close_ = nullptr;
    int e = 0;
    if (!step(e) && ok) {
      ok = false;
      saved = e;
    }
  }
  err_ = ok ? 0 : saved;
  return ok;
}

void Stream::set_unbuffered() {
  // Switched before the first record access, when nothing waits in the
  // buffer; a failure of what did wait stays in error().
  (void)flush();
  rpos_ = rend_ = 0;
  capacity_ = 0;
}

// Bytes still in the write buffer are not counted.
uint64_t Stream::size() {
  struct stat st;
  if (!fd_ || ::fstat(fd_.get(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  return static_cast<uint64_t>(st.st_size);
}

}  // namespace zq
