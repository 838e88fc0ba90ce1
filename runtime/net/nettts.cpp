// Transaction tracking: begin, end and abort over the before-image journal,
// the write guard that the file layer calls, and the transactional marks.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "runtime/core/errors.h"
#include "runtime/files/paths.h"
#include "runtime/net/netfile.h"
#include "runtime/net/netshell.h"
#include "runtime/net/netshell_internal.h"

namespace zq {

namespace {

TouchedFile* find_touched(std::string_view path) {
  for (TouchedFile& t : net_state().touched)
    if (t.path == path) return &t;
  return nullptr;
}

bool covered(const TouchedFile& t, uint64_t start, uint64_t end) {
  for (const auto& s : t.saved)
    if (s.first <= start && end <= s.second) return true;
  return false;
}

void add_saved(TouchedFile& t, uint64_t start, uint64_t end) {
  std::vector<std::pair<uint64_t, uint64_t>> merged;
  for (const auto& s : t.saved) {
    if (s.second < start || s.first > end) {
      merged.push_back(s);
      continue;
    }
    start = std::min(start, s.first);
    end = std::max(end, s.second);
  }
  merged.emplace_back(start, end);
  t.saved = std::move(merged);
}

// Appends records to our journal and syncs it; on failure the journal is cut
// back to what it held.
bool journal_append(const std::vector<unsigned char>& bytes) {
  NetState& n = net_state();
  if (!n.tts_flag_set) {
    if (!net_set_journal_flag(n.connection_number, 1)) return false;
    n.tts_flag_set = true;
  }
  if (net_pwrite(n.journal_fd, bytes.data(), bytes.size(), n.journal_size) && fdatasync(n.journal_fd) == 0) {
    n.journal_size += bytes.size();
    return true;
  }
  int saved = errno;
  if (ftruncate(n.journal_fd, static_cast<off_t>(n.journal_size)) == 0) fdatasync(n.journal_fd);
  errno = saved;
  return false;
}

// Closes the transaction's bookkeeping after it ended either way.
void finish_transaction() {
  NetState& n = net_state();
  for (TouchedFile& t : n.touched)
    if (t.fd >= 0) close(t.fd);
  n.touched.clear();
  n.journal_size = 0;
  if (n.tts_flag_set && net_set_journal_flag(n.connection_number, 0)) n.tts_flag_set = false;
  n.tts_active = false;
  ++n.tts_reference;
  net_release_deferred();
}

uint8_t roll_back_own() {
  NetState& n = net_state();
  uint8_t rc = net_journal_rollback(n.journal_fd, net_journal_path(n.connection_number));
  if (rc != kNetOk) {
    if (n.last_error.empty()) n.last_error = "own journal damaged";
    net_fail_transaction_files();
  }
  finish_transaction();
  return kNetOk;
}

[[noreturn]] void refuse_write(std::string_view path, int err) {
  NetState& n = net_state();
  std::string why = std::strerror(err);
  if (n.tts_active) roll_back_own();
  n.last_error = why;
  fatal_error(kErrWriteUnprotected, path, why);
}
}  // namespace

int tts_is_available() { return net_ready() ? 1 : 0; }
bool tts_in_transaction() { return net_state().tts_active; }
uint8_t tts_set_thresholds(uint8_t, uint8_t) { return net_ready() ? kNetOk : kNetFailure; }

uint8_t tts_begin_transaction() {
  if (!net_ready()) return kNetFailure;
  NetState& n = net_state();
  if (n.tts_active) return kNetOk;
  if (n.journal_fd < 0) {
    n.last_error = "no journal";
    return kNetFailure;
  }
  n.journal_size = 0;
  n.tts_active = true;
  return kNetOk;
}

uint8_t tts_end_transaction(uint32_t& reference) {
  NetState& n = net_state();
  reference = n.tts_reference;
  if (!n.tts_active) return kNetOk;
  bool ok = true;
  for (TouchedFile& t : n.touched) {
    if (fsync(t.fd) != 0) {
      n.last_error = t.path + ": " + std::strerror(errno);
      ok = false;
    }
  }
  // Emptying the journal is the commit; its sync makes the commit durable.
  if (ok && n.journal_size > 0) {
    ok = ftruncate(n.journal_fd, 0) == 0;
    if (!ok) n.last_error = std::string("journal: ") + std::strerror(errno);
    if (ok) fsync(n.journal_fd);
  }
  if (!ok) {
    roll_back_own();
    return kNetFailure;
  }
  finish_transaction();
  return kNetOk;
}

uint8_t tts_abort_transaction() {
  if (!net_state().tts_active) return kNetFailure;
  return roll_back_own();
}

void tts_before_write(int fd, std::string_view path, uint64_t offset, uint64_t n) {
  NetState& st = net_state();
  if (!st.tts_active || n == 0) return;
  TouchedFile* t = find_touched(path);
  std::vector<unsigned char> bytes;
  if (!t) {
    // The first write to a file: its journal record of the old length goes
    // out with the first image.
    struct stat sb {};
    int copy = fstat(fd, &sb) == 0 ? fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
    if (copy < 0) refuse_write(path, errno);
    st.touched.push_back(TouchedFile{std::string(path), installation_relative(path), copy, {}});
    t = &st.touched.back();
    bytes = net_journal_record(2, t->name, static_cast<uint64_t>(sb.st_size), nullptr, 0);
  }
  if (covered(*t, offset, offset + n)) return;
  std::vector<unsigned char> old(n);
  ssize_t got = net_pread_some(t->fd, old.data(), n, offset);
  if (got < 0) refuse_write(path, errno);
  std::vector<unsigned char> image = net_journal_record(1, t->name, offset, old.data(), static_cast<uint32_t>(got),
                                                          static_cast<uint32_t>(n));
  bytes.insert(bytes.end(), image.begin(), image.end());
  if (!journal_append(bytes)) refuse_write(path, errno);
  add_saved(*t, offset, offset + n);
}

bool tts_pwrite(int fd, std::string_view path, const void* data, size_t n, uint64_t offset) {
  tts_before_write(fd, path, offset, n);
  return net_pwrite(fd, data, n, offset);
}

// ---- Transactional marks ----

namespace {
bool lock_marks(short type) {
  return ofd_lock_wait(net_state().attr_fd, type, kAttrTableLock, 1, kShortWaitMs) == 0;
}
void unlock_marks() { ofd_lock(net_state().attr_fd, F_UNLCK, kAttrTableLock, 1); }

// The record of a name, and the first free record: -1 when none.
void find_mark(const std::string& name, int64_t& at, int64_t& free_at, uint8_t& attributes) {
  at = free_at = -1;
  attributes = 0;
  unsigned char rec[kAttrRecordSize];
  for (int64_t i = 0;; ++i) {
    ssize_t got = net_pread_some(net_state().attr_fd, rec, sizeof rec, static_cast<uint64_t>(i) * kAttrRecordSize);
    if (got < static_cast<ssize_t>(sizeof rec)) {
      if (free_at < 0) free_at = i;
      return;
    }
    if (rec[0] == 0 && free_at < 0) free_at = i;
    if (rec[0] == name.size() && std::memcmp(rec + 2, name.data(), name.size()) == 0) {
      at = i;
      attributes = rec[1];
      return;
    }
  }
}

uint8_t file_state(std::string_view path) {
  struct stat sb {};
  if (stat(std::string(path).c_str(), &sb) == 0) return kNetOk;
  return errno == ENOENT ? kNetNoSuchFile : kNetFailure;
}

// The mark table's name of a file that exists, the table locked for the
// access; kNetOk, or the answer for the caller.
uint8_t open_marks(std::string_view path, short type, std::string* name) {
  if (!net_ready()) return kNetFailure;
  uint8_t rc = file_state(path);
  if (rc != kNetOk) return rc;
  *name = net_fit_name(net_file_name(path));
  return lock_marks(type) ? kNetOk : kNetFailure;
}
}  // namespace

uint8_t GetExtendedFileAttr(std::string_view path, uint8_t& attributes) {
  attributes = 0;
  std::string name;
  if (uint8_t rc = open_marks(path, F_RDLCK, &name); rc != kNetOk) return rc;
  int64_t at, free_at;
  find_mark(name, at, free_at, attributes);
  unlock_marks();
  return kNetOk;
}

uint8_t SetExtendedFileAttr(std::string_view path, uint8_t attributes) {
  std::string name;
  if (uint8_t rc = open_marks(path, F_WRLCK, &name); rc != kNetOk) return rc;
  int64_t at, free_at;
  uint8_t old;
  find_mark(name, at, free_at, old);
  unsigned char rec[kAttrRecordSize] = {};
  if (attributes) {
    rec[0] = static_cast<unsigned char>(name.size());
    rec[1] = attributes;
    std::memcpy(rec + 2, name.data(), name.size());
  }
  int64_t where = at >= 0 ? at : free_at;
  bool ok = (at < 0 && !attributes) ||
            net_pwrite(net_state().attr_fd, rec, sizeof rec, static_cast<uint64_t>(where) * kAttrRecordSize);
  unlock_marks();
  return ok ? kNetOk : kNetFailure;
}

bool tts_file_marked(std::string_view path) {
  uint8_t attributes = 0;
  return GetExtendedFileAttr(path, attributes) == kNetOk && (attributes & kAttrTransactional);
}

}  // namespace zq
