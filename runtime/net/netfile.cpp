/*
 * Turns names into hashes and lock offsets, and wraps positioned file I/O and fcntl range locks so
 * that a signal does not cut a transfer or a lock request short. A record name becomes one byte
 * position through net_hash64 and net_lock_offset, and the range functions work on such positions.
 * Nothing here keeps state between calls: locks live with the descriptor passed in, and
 * descriptors returned by the open functions belong to the caller.
 */
#include "runtime/net/netfile.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "runtime/files/paths.h"
#include "runtime/platform/beneath.h"

namespace zq {

uint64_t net_hash64(std::string_view bytes, uint64_t seed) {
  uint64_t h = 0xcbf29ce484222325ull ^ seed;
  // Read as unsigned: a signed char would extend bytes above 127 and change the hash between
  // platforms.
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  // Final mix (the 64-bit finaliser of MurmurHash3).
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ull;
  h ^= h >> 33;
  return h;
}

// Dropping the top two bits keeps the offset, and a short length added to it, positive as a signed
// 64-bit file position. Names that agree in the low 62 bits share one lock.
uint64_t net_lock_offset(std::string_view name) { return net_hash64(name) & ((1ull << 62) - 1); }

std::string net_fit_name(std::string_view name) {
  if (name.size() <= kNetNameMax) return std::string(name);
  char tail[20];
  std::snprintf(tail, sizeof tail, "~%016llx", static_cast<unsigned long long>(net_hash64(name)));
  // A 255-byte name keeps 237 bytes and gains a 17-byte tail, which makes exactly 254; fitting the
  // result again leaves it unchanged.
  std::string out(name.substr(0, kNetNameMax - 17));
  out += tail;
  return out;
}

// The layer's own files are opened as every file of the installation is:
// never through a link, and only a regular file (open_beneath).
int net_open_shared(int dir_fd, const char* name) {
  return open_beneath(dir_fd, name, O_RDWR | O_CREAT | O_NONBLOCK, 0660).release();
}

int net_open_existing(int dir_fd, const char* name, int flags) {
  // Without O_NONBLOCK, opening a FIFO for reading would hang until a writer came.
  return open_beneath(dir_fd, name, flags | O_NONBLOCK).release();
}

int net_open_beneath(int dir_fd, std::string_view name, int flags) {
  return open_beneath(dir_fd, name, flags).release();
}

// A count below n means the end of the file was reached; an error after some bytes gives -1, not
// the partial count.
ssize_t net_pread_some(int fd, void* buf, size_t n, uint64_t offset) {
  size_t done = 0;
  auto* p = static_cast<char*>(buf);
  while (done < n) {
    ssize_t r = pread(fd, p + done, n - done, static_cast<off_t>(offset + done));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return -1;
    if (r == 0) break;
    done += static_cast<size_t>(r);
  }
  return static_cast<ssize_t>(done);
}

bool net_pread(int fd, void* buf, size_t n, uint64_t offset) {
  return net_pread_some(fd, buf, n, offset) == static_cast<ssize_t>(n);
}

bool net_pwrite(int fd, const void* buf, size_t n, uint64_t offset) {
  size_t done = 0;
  auto* p = static_cast<const char*>(buf);
  while (done < n) {
    ssize_t r = pwrite(fd, p + done, n - done, static_cast<off_t>(offset + done));
    if (r < 0 && errno == EINTR) continue;
    // A write of 0 bytes fails too, or the loop might never end. Bytes written before a failure
    // stay in the file.
    if (r <= 0) return false;
    done += static_cast<size_t>(r);
  }
  return true;
}

namespace {
struct flock range_lock(short type, uint64_t start, uint64_t length) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(start);
  // To fcntl a length of 0 means everything from start onwards, not an empty range.
  fl.l_len = static_cast<off_t>(length);
  fl.l_pid = 0;  // required to be 0 for open-file-description locks
  return fl;
}
}  // namespace

int ofd_lock(int fd, short type, uint64_t start, uint64_t length) {
  struct flock fl = range_lock(type, start, length);
  for (;;) {
    if (fcntl(fd, F_OFD_SETLK, &fl) == 0) return 0;
    if (errno == EINTR) continue;
    // POSIX allows either errno for a conflict, so callers need to test only EAGAIN.
    return errno == EACCES ? EAGAIN : errno;
  }
}

int ofd_lock_wait(int fd, short type, uint64_t start, uint64_t length) {
  struct flock fl = range_lock(type, start, length);
  for (;;) {
    // The kernel detects no deadlock among these locks: two holders waiting for each other here
    // would wait forever.
    if (fcntl(fd, F_OFD_SETLKW, &fl) == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

bool ofd_conflicts(int fd, short type, uint64_t start, uint64_t length) {
  struct flock fl = range_lock(type, start, length);
  if (fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
  // GETLK overwrites fl with a conflicting lock, or sets its type to F_UNLCK when there is none.
  return fl.l_type != F_UNLCK;
}

int ofd_count_holders(int fd, uint64_t start, uint64_t length) {
  // GETLK names one conflicting lock somewhere in the range; count it and
  // look again on both sides of it.
  if (length == 0) return 0;
  // A write request conflicts with shared and exclusive locks alike, so both kinds are found.
  struct flock fl = range_lock(F_WRLCK, start, length);
  if (fcntl(fd, F_OFD_GETLK, &fl) != 0 || fl.l_type == F_UNLCK) return 0;
  uint64_t end = start + length;
  uint64_t ls = static_cast<uint64_t>(fl.l_start);
  uint64_t le = fl.l_len == 0 ? end : ls + static_cast<uint64_t>(fl.l_len);
  // The lock found may reach past the range; clamping keeps the lengths below from wrapping round
  // as unsigned values.
  if (ls < start) ls = start;
  if (le > end) le = end;
  // For range 100 to 109 and a lock on 103 and 104, this counts 1 and searches 100 to 102 and 105
  // to 109.
  return 1 + ofd_count_holders(fd, start, ls - start) + ofd_count_holders(fd, le, end - le);
}

// ---- Names ----

std::string net_install_root() {
  char buf[PATH_MAX];
  if (!realpath(installation_root().c_str(), buf)) return {};
  std::string root = buf;
  if (root.back() != '/') root += '/';
  return root;
}

std::string net_file_name(std::string_view path) {
  std::string name = installation_relative(path);
  // Only ASCII letters change, whatever the locale, so stations with different locales still agree
  // on the name.
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return name;
}

}  // namespace zq
