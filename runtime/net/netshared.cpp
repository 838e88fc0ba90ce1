// The shared words of ZQ$CONN.SYS. On a local file system every station maps
// the file and the words are atomic operations on the mapping (one page
// cache: every station sees a store at once); a station that sleeps on a
// change count is woken through the kernel's futex on the mapped page. On a
// network file system the mapping would not be coherent between machines,
// so each word is read and written with pread/pwrite under a lock of its
// own, and sleepers poll.
#include <fcntl.h>
#include <linux/futex.h>
#include <sys/mman.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "runtime/core/bytes.h"
#include "runtime/core/errors.h"
#include "runtime/net/netfile.h"
#include "runtime/net/netshell_internal.h"

namespace zq {

namespace {

// File systems whose pages are not shared between the machines that mount them.
bool network_file_system(long type) {
  switch (static_cast<unsigned long>(type)) {
    case 0x6969:      // NFS
    case 0x517B:      // SMB
    case 0xFF534D42:  // CIFS
    case 0xFE534D42:  // SMB2
    case 0x65735546:  // FUSE (sshfs and the like)
    case 0x01021997:  // 9P
    case 0x00C36400:  // Ceph
    case 0x5346414F:  // AFS
    case 0x73757245:  // Coda
    case 0x47504653:  // GPFS
    case 0x0BD00BD0:  // Lustre
      return true;
    default:
      return false;
  }
}

[[noreturn]] void shared_failed(const char* what) {
  NetState& n = net_state();
  fatal_error(kErrNetFiles, net_conn_file_path(n.root, "ZQ$CONN.SYS"), std::string(what) + ": " + std::strerror(errno));
}

std::atomic_ref<uint64_t> word(uint64_t at) {
  return std::atomic_ref<uint64_t>(*reinterpret_cast<uint64_t*>(net_state().shared + at));
}

// The plain path: the word's own lock around a read and a write.
struct WordLock {
  explicit WordLock(uint64_t at, short type = F_WRLCK) : at_(at) {
    if (ofd_lock_wait(net_state().conn_fd, type, kWordLock + at, 8) != 0) shared_failed("lock");
  }
  ~WordLock() { (void)ofd_lock(net_state().conn_fd, F_UNLCK, kWordLock + at_, 8); }
  uint64_t at_;
};

uint64_t plain_read(uint64_t at) {
  unsigned char b[8] = {};
  if (net_pread_some(net_state().conn_fd, b, 8, at) < 0) shared_failed("read");
  return le_u64(b, 0);
}

void plain_write(uint64_t at, uint64_t v) {
  unsigned char b[8];
  le_put_u64(b, 0, v);
  if (!net_pwrite(net_state().conn_fd, b, 8, at)) shared_failed("write");
}

// Changes a word under its lock; the old value.
template <class F>
uint64_t plain_change(uint64_t at, F f) {
  WordLock l(at);
  uint64_t old = plain_read(at);
  plain_write(at, f(old));
  return old;
}

long futex(uint64_t at, int op, uint32_t value, const timespec* timeout) {
  return syscall(SYS_futex, reinterpret_cast<uint32_t*>(net_state().shared + at), op, value, timeout, nullptr, 0);
}
}  // namespace

bool net_map_shared() {
  NetState& n = net_state();
  struct statfs fs {};
  n.plain = n.force_plain || fstatfs(n.conn_fd, &fs) != 0 || network_file_system(fs.f_type);
  if (n.plain) return false;
  void* p = mmap(nullptr, kConnFileSize, PROT_READ | PROT_WRITE, MAP_SHARED, n.conn_fd, 0);
  if (p == MAP_FAILED) {
    n.plain = true;  // the plain path works wherever the file does
    return false;
  }
  n.shared = static_cast<unsigned char*>(p);
  return true;
}

void net_unmap_shared() {
  NetState& n = net_state();
  if (n.shared) munmap(n.shared, kConnFileSize);
  n.shared = nullptr;
}

uint64_t shared_load(uint64_t at) {
  if (net_state().shared) return word(at).load();
  WordLock l(at, F_RDLCK);
  return plain_read(at);
}

void shared_store(uint64_t at, uint64_t value) {
  if (net_state().shared) return word(at).store(value);
  WordLock l(at);
  plain_write(at, value);
}

uint64_t shared_add(uint64_t at, uint64_t delta) {
  if (net_state().shared) return word(at).fetch_add(delta);
  return plain_change(at, [&](uint64_t v) { return v + delta; });
}

uint64_t shared_exchange(uint64_t at, uint64_t value) {
  if (net_state().shared) return word(at).exchange(value);
  return plain_change(at, [&](uint64_t) { return value; });
}

void shared_or(uint64_t at, uint64_t bits) {
  if (net_state().shared) return (void)word(at).fetch_or(bits);
  plain_change(at, [&](uint64_t v) { return v | bits; });
}

void shared_and(uint64_t at, uint64_t bits) {
  if (net_state().shared) return (void)word(at).fetch_and(bits);
  plain_change(at, [&](uint64_t v) { return v & bits; });
}

void shared_raise(uint64_t at, uint64_t value) {
  if (!net_state().shared) {
    plain_change(at, [&](uint64_t v) { return v < value ? value : v; });
    return;
  }
  uint64_t v = word(at).load();
  while (v < value && !word(at).compare_exchange_weak(v, value)) {
  }
}

void shared_read(uint64_t at, void* out, size_t n) {
  if (net_state().shared) {
    std::atomic_thread_fence(std::memory_order_seq_cst);
    std::memcpy(out, net_state().shared + at, n);
    return;
  }
  if (net_pread_some(net_state().conn_fd, out, n, at) < 0) shared_failed("read");
}

void shared_write(uint64_t at, const void* data, size_t n) {
  if (net_state().shared) {
    std::memcpy(net_state().shared + at, data, n);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    return;
  }
  if (!net_pwrite(net_state().conn_fd, data, n, at)) shared_failed("write");
}

uint32_t shared_count(uint64_t at) { return static_cast<uint32_t>(shared_load(at)); }

void shared_sleep(uint64_t at, uint32_t seen, int ms) {
  timespec t{ms / 1000, (ms % 1000) * 1000000L};
  if (!net_state().shared) {
    nanosleep(&t, nullptr);
    return;
  }
  futex(at, FUTEX_WAIT, seen, &t);
}

void shared_bump(uint64_t at) {
  shared_add(at, 1);
  if (net_state().shared) futex(at, FUTEX_WAKE, INT32_MAX, nullptr);
}

uint64_t applying_word(int connection) { return kApplyingBase + static_cast<uint64_t>(connection) * 8; }
uint64_t settled_word(int connection) { return kSettledBase + static_cast<uint64_t>(connection) * 8; }

void settled_raise(int connection, uint64_t seq) {
  shared_raise(settled_word(connection), seq);
  shared_bump(kConnSettlements);
}

void settlement_wait(uint32_t seen) { shared_sleep(kConnSettlements, seen, 1); }
uint64_t early_word(int connection) { return kEarlyBase + static_cast<uint64_t>(connection) * 8; }
uint64_t held_area(int connection) { return kHeldBase + static_cast<uint64_t>(connection) * kHeldAreaSize; }
uint64_t wait_slot(int connection) { return kWaitSlotBase + static_cast<uint64_t>(connection) * kWaitSlotSize; }
uint64_t bucket_mask(int bucket) { return kBucketMaskBase + static_cast<uint64_t>(bucket) * 32; }

bool net_connection_alive(int connection) {
  return ofd_conflicts(net_state().conn_fd, F_WRLCK, kSlotLock + static_cast<uint64_t>(connection), 1);
}

}  // namespace zq
