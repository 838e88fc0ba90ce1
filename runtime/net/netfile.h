// Plumbing of the coordination layer: the shared files of the installation,
// open-file-description locks on them, and the names that stations exchange.
//
// Every lock here is an open-file-description lock (F_OFD_SETLK/F_OFD_GETLK):
// it belongs to the open file, not to the process, so closing some other
// descriptor of the same file never drops it, and the kernel (or the NFS
// server) drops it the moment the station's process dies.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace zq {

// The longest logical-record or semaphore name a station may send.
constexpr size_t kNetNameMax = 254;

// 64-bit FNV-1a of the bytes, mixed so that every bit depends on every byte.
// Stations on different machines must agree on it: it is part of the files.
uint64_t net_hash64(std::string_view bytes, uint64_t seed = 0);

// The byte offset of a logical record in the lock file (62 bits).
uint64_t net_lock_offset(std::string_view name);

// A name that fits kNetNameMax: longer names keep their first 237 characters
// followed by '~' and 16 hexadecimal digits of the hash of the whole name, so
// the same long name always gives the same short one.
std::string net_fit_name(std::string_view name);

// Opens (creating when missing, group-writable under the umask) one of the
// layer's files in the installation directory (the descriptor dir_fd) for
// reading and writing: never through a symbolic link, and only a regular
// file. -1 with errno set on failure (ELOOP for a link, EINVAL for anything
// that is not a regular file).
int net_open_shared(int dir_fd, const char* name);
// The same for reading only, without creating.
int net_open_existing(int dir_fd, const char* name, int flags);
// A file named relative to the directory dir_fd that lies beneath it: no
// absolute name, no "." or ".." step, no symbolic link on the way. -1 with
// errno set (EXDEV for a name that would lead outside).
int net_open_beneath(int dir_fd, std::string_view name, int flags);

// Whole-buffer pread/pwrite; false on error or (for reads) a short file.
bool net_pread(int fd, void* buf, size_t n, uint64_t offset);
bool net_pwrite(int fd, const void* buf, size_t n, uint64_t offset);
// Reads what there is, up to n bytes; -1 on error.
ssize_t net_pread_some(int fd, void* buf, size_t n, uint64_t offset);

// One open-file-description lock request without waiting: type F_RDLCK,
// F_WRLCK or F_UNLCK. 0 when done, EAGAIN when another open file holds a
// conflicting lock, otherwise the errno.
int ofd_lock(int fd, short type, uint64_t start, uint64_t length);

// The same, waiting as long as it takes (the short critical sections of the
// layer's own files: their holders never wait for anything while they hold
// them, and a holder that dies loses them). 0 or the errno.
int ofd_lock_wait(int fd, short type, uint64_t start, uint64_t length);

// True when another open file holds a lock that would conflict with a lock
// of the given type on the range.
bool ofd_conflicts(int fd, short type, uint64_t start, uint64_t length);

// The number of locks that other open files hold on the range.
int ofd_count_holders(int fd, uint64_t start, uint64_t length);

// Little-endian fields of records.
inline void put_u16(unsigned char* p, uint16_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}
inline void put_u32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
inline void put_u64(unsigned char* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
inline uint16_t get_u16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t get_u32(const unsigned char* p) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}
inline uint64_t get_u64(const unsigned char* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// ---- Names of files between stations ----
// The installation root: the real path of the configuration directory (the
// current directory when none is set), ending in '/'; empty when it does not
// exist.
std::string net_install_root();
// The name under which stations lock a file: the name that stations exchange
// (installation_relative of the path layer) in upper case, so that two
// spellings of one file give one lock.
std::string net_file_name(std::string_view path);

}  // namespace zq
