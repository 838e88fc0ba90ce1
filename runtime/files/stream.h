// The buffered file layer under the file channels: one descriptor with a
// buffer for sequential (text) reads and writes, and record reads and writes
// at given offsets that go straight to the file (pread/pwrite), so that
// records shared between stations are never held in a buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/platform/fd.h"

namespace zq {

class Stream {
 public:
  // How to open: the open(2) flags the channel mode asks for.
  static std::shared_ptr<Stream> open(const std::string& path, int flags, int& err);
  // Takes over the descriptor (opened with those flags): the stream closes it.
  Stream(int fd, int flags) : Stream(Fd(fd), flags) {}
  Stream(Fd fd, int flags);
  ~Stream();
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  // Sequential access at the stream's position, through the buffer.
  // read returns the bytes read: fewer than n at the end of the file or on
  // an error (error() tells which).
  [[nodiscard]] size_t read(char* out, size_t n);
  int getc();  // the next byte, or -1 at the end of the file or on an error
  [[nodiscard]] bool write(const char* data, size_t n);
  [[nodiscard]] bool flush();
  uint64_t tell() const { return pos_; }
  [[nodiscard]] bool seek(uint64_t pos);

  // Records at offsets, unbuffered; the stream's position is not used.
  // pread_full returns the bytes read (fewer than n at the end), -1 on error.
  [[nodiscard]] long pread_full(uint64_t offset, char* out, size_t n);
  [[nodiscard]] bool pwrite_full(uint64_t offset, const char* data, size_t n);

  // Flushes and closes the descriptor; false (with error()) when either fails.
  // Any later access fails with EBADF.
  [[nodiscard]] bool close();
  bool is_open() const { return fd_.valid(); }
  void set_unbuffered();
  // Devices (printers): a write that the device cannot take at once waits
  // this long for it and then fails with ETIMEDOUT (0: as long as it takes).
  void set_write_timeout(int ms) { write_timeout_ms_ = ms; }
  // Run by close once the descriptor is closed (a spool file handed on);
  // false, with the errno in err, makes the close fail.
  void set_after_close(std::function<bool(int& err)> step) { after_close_ = std::move(step); }
  uint64_t size();  // the file's length now (0 for a device)

  int error() const { return err_; }
  bool eof() const { return eof_; }
  void clear_error() {
    err_ = 0;
    eof_ = false;
  }
  int fd() const { return fd_.get(); }

 private:
  bool fill();
  bool fail(int err);
  bool wait_writable();
  ssize_t raw_read(char* out, size_t n, uint64_t offset);
  bool raw_write(const char* data, size_t n, uint64_t offset);

  Fd fd_;
  bool seekable_ = true;
  bool append_ = false;
  bool writable_ = false;
  size_t capacity_ = 8192;
  std::vector<char> buf_;
  size_t rpos_ = 0, rend_ = 0;  // read buffer: bytes rpos_..rend_ not yet taken
  size_t wlen_ = 0;             // write buffer: bytes waiting to be written
  uint64_t pos_ = 0;            // position of the next sequential byte
  uint64_t wstart_ = 0;         // file offset of the write buffer's first byte
  int err_ = 0;
  bool eof_ = false;
  int write_timeout_ms_ = 0;
  std::function<bool(int& err)> after_close_;
};

}  // namespace zq
