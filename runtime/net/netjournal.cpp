// The before-image journal: its records, its roll-back, and the journal
// flags through which stations find the journals that dead stations left.
//
// Journal record (little-endian), appended and synced before the data write
// that it protects:
//   +0  u32 magic "ZQBI"          +4  u32 record length (32 + n + d)
//   +8  u8  kind: 1 bytes before the write, 2 the file's length before the
//           transaction                                 +9 u8 reserved
//   +10 u16 name length n          +12 u32 data length d
//   +16 u64 file offset (kind 1) or length (kind 2)
//   +24 u32 length of the write (kind 1; d is less where it passed the end)
//   +28 n bytes: the file's name (relative to the installation root)
//   +28+n d bytes: the old bytes
//   +28+n+d u64 checksum (net_hash64 of everything before it)
// Rolling back applies the records from last to first, so every byte ends
// with the oldest value saved for it; then the file gets its old length back,
// unless the file now reaches past everything this transaction wrote (another
// station has appended since): then only the bytes it added are zeroed, and
// the other station's stay.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <map>

#include "runtime/core/errors.h"
#include "runtime/net/netfile.h"
#include "runtime/net/netshell.h"
#include "runtime/net/netshell_internal.h"
#include "runtime/platform/ticks.h"

namespace zq {

namespace {
constexpr uint32_t kJournalMagic = 0x4942515A;  // "ZQBI"
constexpr size_t kRecordHead = 28;
constexpr size_t kRecordExtra = 36;
constexpr uint8_t kJournalDamaged = 1;    // net_journal_rollback: not our records
constexpr int kOwnJournalTicks = 18 * 60;  // wait for a station rolling back ours

struct Record {
  uint8_t kind;
  std::string name;
  uint64_t where;
  const unsigned char* data;
  uint32_t length;
  uint32_t written;
};

bool all_zero(const unsigned char* p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (p[i]) return false;
  return true;
}

// The records of a journal image. A record cut short at the end (the station
// died while appending it, so its data write never happened) ends the list;
// anything else that is not a record makes the journal damaged.
bool parse_journal(const std::vector<unsigned char>& j, std::vector<Record>& out) {
  size_t p = 0;
  while (p < j.size()) {
    size_t left = j.size() - p;
    const unsigned char* r = j.data() + p;
    if (left < kRecordHead || get_u32(r) != kJournalMagic) return left < kRecordHead || all_zero(r, left);
    uint32_t total = get_u32(r + 4);
    uint16_t n = get_u16(r + 10);
    uint32_t d = get_u32(r + 12);
    if (total != kRecordExtra + n + static_cast<uint64_t>(d) || (r[8] != 1 && r[8] != 2)) return false;
    if (total > left) return true;
    if (net_hash64(std::string_view(reinterpret_cast<const char*>(r), total - 8)) != get_u64(r + total - 8))
      return total == left;
    out.push_back(Record{r[8], std::string(reinterpret_cast<const char*>(r + kRecordHead), n),
                         get_u64(r + 16), r + kRecordHead + n, d, get_u32(r + 24)});
    p += total;
  }
  return true;
}

uint8_t fail_file(const std::string& name) {
  net_state().last_error = name + ": " + std::strerror(errno);
  return kNetFailure;
}

// The file's old length back, or zeros over what the transaction added past
// it when the file has grown beyond the transaction's writes since.
bool restore_length(int fd, uint64_t old_length, const std::vector<const Record*>& recs) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return false;
  uint64_t now = static_cast<uint64_t>(st.st_size);
  if (now <= old_length) return ftruncate(fd, static_cast<off_t>(old_length)) == 0;
  std::vector<std::pair<uint64_t, uint64_t>> added;
  for (const Record* r : recs)
    if (r->kind == 1 && r->where + r->written > old_length)
      added.emplace_back(std::max(r->where, old_length), r->where + r->written);
  uint64_t reach = old_length;
  for (const auto& a : added) reach = std::max(reach, a.second);
  if (reach >= now) return ftruncate(fd, static_cast<off_t>(old_length)) == 0;
  for (const auto& a : added) {
    uint64_t end = std::min(a.second, now);
    if (end <= a.first) continue;
    std::vector<unsigned char> zeros(end - a.first);
    if (!net_pwrite(fd, zeros.data(), zeros.size(), a.first)) return false;
  }
  return true;
}

// Rolls one file back with its records (in journal order). 0 or 255.
uint8_t apply_file(const std::string& name, const std::vector<const Record*>& recs) {
  int fd = open((name[0] == '/' ? name : net_state().root + name).c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? kNetOk : fail_file(name);  // deleted since: nothing to restore
  bool ok = true;
  for (size_t k = recs.size(); ok && k-- > 0;)
    if (recs[k]->kind == 1) ok = net_pwrite(fd, recs[k]->data, recs[k]->length, recs[k]->where);
  for (const Record* r : recs)
    if (ok && r->kind == 2) {
      ok = restore_length(fd, r->where, recs);
      break;
    }
  if (ok) ok = fsync(fd) == 0;
  uint8_t rc = ok ? kNetOk : fail_file(name);
  close(fd);
  return rc;
}

uint8_t apply_records(const std::vector<Record>& records) {
  std::map<std::string, std::vector<const Record*>> files;
  for (const Record& r : records) files[r.name].push_back(&r);
  for (const auto& f : files)
    if (apply_file(f.first, f.second) != kNetOk) return kNetFailure;
  return kNetOk;
}

uint8_t read_flag(int c) {
  uint8_t v = 0;
  net_pread(net_state().conn_fd, &v, 1, static_cast<uint64_t>(c));
  return v;
}

bool put_flag(int c, uint8_t v) { return net_pwrite(net_state().conn_fd, &v, 1, static_cast<uint64_t>(c)); }
bool lock_flag(int c) { return ofd_lock_wait(net_state().conn_fd, F_WRLCK, static_cast<uint64_t>(c), 1, kShortWaitMs) == 0; }
void unlock_flag(int c) { ofd_lock(net_state().conn_fd, F_UNLCK, static_cast<uint64_t>(c), 1); }
uint64_t journal_lock(int c) { return kJournalLock + static_cast<uint64_t>(c); }

uint64_t file_size(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

// A damaged journal is kept beside under .BAD for inspection and emptied, so
// that the stations after us are not stopped by it again.
void set_aside(int fd, const std::string& path) {
  std::string bad = path.substr(0, path.size() - 4) + ".BAD";
  std::vector<unsigned char> image(file_size(fd));
  net_pread(fd, image.data(), image.size(), 0);
  int out = open(bad.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0660);
  if (out >= 0) {
    net_pwrite(out, image.data(), image.size(), 0);
    fsync(out);
    close(out);
  }
  if (ftruncate(fd, 0) == 0) fsync(fd);
  net_state().last_error = "journal " + path + " is damaged; kept as " + bad;
}

// Rolls back the journal of connection c, whose journal lock we hold and
// whose flag we have set to 2. Clears the flag when done.
uint8_t roll_back_held(int c, int fd, const std::string& path) {
  uint8_t rc = net_journal_rollback(fd, path);
  if (rc == kJournalDamaged) set_aside(fd, path);
  if (rc == kNetOk || rc == kJournalDamaged) {
    if (lock_flag(c)) {
      put_flag(c, 0);
      unlock_flag(c);
    }
  }
  return rc == kNetOk ? kNetOk : kNetFailure;
}
}  // namespace

std::vector<unsigned char> net_journal_record(uint8_t kind, std::string_view name, uint64_t where,
                                              const void* data, uint32_t length, uint32_t written) {
  size_t total = kRecordExtra + name.size() + length;
  std::vector<unsigned char> r(total);
  put_u32(r.data(), kJournalMagic);
  put_u32(r.data() + 4, static_cast<uint32_t>(total));
  r[8] = kind;
  put_u16(r.data() + 10, static_cast<uint16_t>(name.size()));
  put_u32(r.data() + 12, length);
  put_u64(r.data() + 16, where);
  put_u32(r.data() + 24, written);
  std::memcpy(r.data() + kRecordHead, name.data(), name.size());
  if (length) std::memcpy(r.data() + kRecordHead + name.size(), data, length);
  uint64_t sum = net_hash64(std::string_view(reinterpret_cast<const char*>(r.data()), total - 8));
  put_u64(r.data() + total - 8, sum);
  return r;
}

uint8_t net_journal_rollback(int fd, const std::string& path) {
  std::vector<unsigned char> image(file_size(fd));
  if (image.empty()) return kNetOk;
  if (!net_pread(fd, image.data(), image.size(), 0)) {
    net_state().last_error = path + ": " + std::strerror(errno);
    return kNetFailure;
  }
  std::vector<Record> records;
  if (!parse_journal(image, records)) return kJournalDamaged;
  uint8_t rc = apply_records(records);
  if (rc != kNetOk) return rc;
  if (ftruncate(fd, 0) != 0 || fsync(fd) != 0) {
    net_state().last_error = path + ": " + std::strerror(errno);
    return kNetFailure;
  }
  return kNetOk;
}

bool net_set_journal_flag(int c, uint8_t value) {
  if (!lock_flag(c)) return false;
  bool ok = put_flag(c, value);
  unlock_flag(c);
  return ok;
}

bool net_claim_own_journal() {
  NetState& n = net_state();
  int c = n.connection_number;
  for (int waited = 0;; ++waited) {
    if (!lock_flag(c)) break;
    int rc = ofd_lock(n.conn_fd, F_WRLCK, journal_lock(c), 1);
    if (rc == 0) {
      bool left = read_flag(c) != 0 || file_size(n.journal_fd) != 0;
      if (left) put_flag(c, 2);
      unlock_flag(c);
      return !left || roll_back_held(c, n.journal_fd, net_journal_path(c)) == kNetOk;
    }
    unlock_flag(c);
    if (rc != EAGAIN || waited >= kOwnJournalTicks) break;
    sleep_ticks(1);
  }
  n.last_error = "the journal of connection " + std::to_string(c) + " cannot be taken";
  return false;
}

uint8_t net_recover_connection(int c) {
  NetState& n = net_state();
  if (!lock_flag(c)) return kNetFailure;
  int rc = ofd_lock(n.conn_fd, F_WRLCK, journal_lock(c), 1);
  if (rc != 0) {
    unlock_flag(c);
    return rc == EAGAIN ? 1 : kNetFailure;
  }
  std::string path = net_journal_path(c);
  int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  bool left = read_flag(c) != 0 || (fd >= 0 && file_size(fd) != 0);
  if (left) put_flag(c, 2);
  unlock_flag(c);
  uint8_t result = kNetOk;
  if (left && fd >= 0) {
    result = roll_back_held(c, fd, path);
  } else if (left) {
    net_set_journal_flag(c, 0);  // a flag without a journal: nothing was written
  }
  if (fd >= 0) close(fd);
  ofd_lock(n.conn_fd, F_UNLCK, journal_lock(c), 1);
  return result;
}

uint8_t net_trust_check() {
  NetState& n = net_state();
  if (!n.started) return kNetOk;
  for (int round = 0;; ++round) {
    if (ofd_lock_wait(n.conn_fd, F_RDLCK, 1, kNetConnections, kShortWaitMs) != 0) {
      n.last_error = "journal flags held too long";
      return kNetFailure;
    }
    unsigned char flags[kNetConnections + 1] = {};
    net_pread(n.conn_fd, flags, sizeof flags, 0);
    std::vector<int> abandoned;
    bool busy = false;
    for (int c = 1; c <= kNetConnections; ++c) {
      if (c == n.connection_number || flags[c] == 0) continue;
      bool owned = ofd_conflicts(n.conn_fd, F_WRLCK, journal_lock(c), 1);
      if (!owned) abandoned.push_back(c);
      if (owned && flags[c] == 2) busy = true;  // another station is rolling it back
    }
    ofd_lock(n.conn_fd, F_UNLCK, 1, kNetConnections);
    if (abandoned.empty() && !busy) return kNetOk;
    for (int c : abandoned)
      if (net_recover_connection(c) == kNetFailure) return kNetFailure;
    if (busy) {
      if (round >= kOwnJournalTicks) {
        n.last_error = "a journal is being rolled back for too long";
        return kNetFailure;
      }
      sleep_ticks(1);
    }
  }
}

void net_fail_transaction_files() { fatal_error(kErrJournal, net_state().last_error); }

}  // namespace zq
