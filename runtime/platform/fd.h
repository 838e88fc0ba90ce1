// An owned file descriptor: closed when its owner goes, moved but never
// copied. Code that keeps a descriptor across calls (a station's lock file,
// a log, a device) holds it in an Fd so that every way out closes it once.
// get() lends the number to the system calls; release() hands it on to
// another owner (fdopen, a Stream) and leaves the Fd empty.
#pragma once

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace zq {

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  explicit operator bool() const { return valid(); }

  // The descriptor, no longer owned: the caller closes it.
  [[nodiscard]] int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes what is held (a failure there is of no use to anyone) and owns fd.
  void reset(int fd = -1) {
    if (fd_ >= 0 && fd_ != fd) ::close(fd_);
    fd_ = fd;
  }
  // Closes now, for a caller that must know the close worked (data written
  // through the descriptor reaches the file only then on some file systems):
  // false, with errno set, when it failed. The Fd is empty afterwards either way.
  [[nodiscard]] bool close() {
    if (fd_ < 0) {
      errno = EBADF;
      return false;
    }
    return ::close(release()) == 0;
  }

 private:
  int fd_ = -1;
};

// open(2) with O_CLOEXEC added, tried again when a signal interrupts it;
// an empty Fd, with errno set, when it fails.
inline Fd fd_open(const std::string& path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return Fd(fd);
}

// Writes all of bytes through the descriptor, again where a signal or a
// short write stops it: 0, or the errno (EIO for a write that takes none).
inline int fd_write_all(const Fd& fd, const char* bytes, size_t size) {
  for (size_t at = 0; at < size;) {
    ssize_t n = ::write(fd.get(), bytes + at, size - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    at += static_cast<size_t>(n);
  }
  return 0;
}

}  // namespace zq
