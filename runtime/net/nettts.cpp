// Transaction tracking over the redo log: the writes a transaction holds,
// its commit (one log write and one sync, and the writes in place), the
// early release of its locks and what keeps it sound (netshell.h), the
// checkpoint that lets the log be used again, and the transactional marks.
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sched.h>
#include <sys/stat.h>
#include <time.h>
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
constexpr uint64_t kHeldOverhead = 64;     // log bytes a write takes beside its data
constexpr int kApplierSpins = 200000;

uint64_t held_limit() { return kLogMax - kLogHead - 64 * 1024; }

// The name a file goes by in the log: where its descriptor really leads,
// relative to the installation root (so a link's name never stands for it).
std::string log_name_of(int fd, std::string_view path) {
  char link[64], real[PATH_MAX];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, real, sizeof real - 1);
  if (n <= 0) return installation_relative(path);
  return installation_relative(std::string_view(real, static_cast<size_t>(n)));
}

// Drops the open transaction and ends the program: the write never happens
// unprotected.
[[noreturn]] void refuse_write(std::string_view path, int err) {
  NetState& n = net_state();
  std::string why = std::strerror(err);
  (void)tts_abort_transaction();
  n.last_error = why;
  fatal_error(kErrWriteUnprotected, path, why);
}

// The file's entry among those written since the last checkpoint.
size_t file_slot(int fd, NetFileId id, std::string_view path) {
  NetState& n = net_state();
  auto it = n.file_index.find(id);
  if (it != n.file_index.end()) return it->second;
  int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) refuse_write(path, errno);
  n.files.push_back(HeldFile{id, log_name_of(copy, path), copy});
  n.file_index[id] = n.files.size() - 1;
  return n.files.size() - 1;
}

void forget_files() {
  NetState& n = net_state();
  for (HeldFile& f : n.files)
    if (f.fd >= 0) close(f.fd);
  n.files.clear();
  n.file_index.clear();
}

// Closes the transaction's bookkeeping after it ended either way.
void finish_transaction() {
  NetState& n = net_state();
  n.held.clear();
  n.held_bytes = 0;
  n.tts_active = false;
  ++n.tts_reference;
  net_release_deferred();
}

// Our applying word: a number no greater than the commit's while it is being
// taken, then the commit's own (see net_wait_appliers_below).
//
// The count of applying stations lets a station that takes a lock skip the
// look at every applying word while it is 0, so it must never be 0 while a
// word is set: it goes up before our word is set and down only after it is
// cleared. A station killed between the two leaves it one too high, which
// costs that look and nothing else; one too low would let a half-applied
// commit of a dead station go unreplayed.
uint64_t announce_commit() {
  NetState& n = net_state();
  int me = n.connection_number;
  shared_add(kConnApplyingCount, 1);
  if (n.crash_announcing) kill(getpid(), SIGKILL);
  shared_store(applying_word(me), shared_load(kConnCommitSeq) + 1);
  uint64_t seq = shared_add(kConnCommitSeq, 1) + 1;
  shared_store(applying_word(me), seq);
  return seq;
}

void commit_done() {
  if (shared_exchange(applying_word(net_state().connection_number), 0) != 0)
    shared_add(kConnApplyingCount, ~0ull);
}

void test_point(int point) {
  if (auto hook = net_state().test_hook) hook(point);
}

// A short wait for another station: yields at first, then sleeps a little.
void pause_a_little(int round) {
  if (round < 64) {
    sched_yield();
    return;
  }
  timespec t{0, 200 * 1000};
  nanosleep(&t, nullptr);
}

// Waits until connection c's commits up to seq are settled; one that died
// meanwhile is cleared, which settles them. The wait sleeps until the next
// settlement rather than spinning: many stations wait at once, and their
// spinning took the processor from those whose commits they waited for.
bool wait_settled(int c, uint64_t seq) {
  for (int round = 0;; ++round) {
    uint32_t seen = shared_count(kConnSettlements);
    if (shared_load(settled_word(c)) >= seq) return true;
    if (round % 32 == 31 && !net_connection_alive(c) && net_clear_if_dead(c) != kNetOk) return false;
    settlement_wait(seen);
  }
}

// The commits this station read from that are still unsettled.
std::vector<std::pair<int, uint64_t>> unsettled_sources() {
  std::vector<std::pair<int, uint64_t>> out;
  for (const auto& [c, seq] : net_state().read_from)
    if (shared_load(settled_word(c)) < seq) out.emplace_back(c, seq);
  return out;
}

uint64_t early_bit_word(int c) { return kConnEarlyMask + 8 * static_cast<uint64_t>(c / 64); }

void go_early(uint64_t seq) {
  int me = net_state().connection_number;
  shared_store(early_word(me), seq);
  shared_or(early_bit_word(me), 1ull << (me % 64));
}

bool log_sync() {
  NetState& n = net_state();
  net_step();
  if (fdatasync(n.log_fd) == 0) return true;
  n.last_error = std::strerror(errno);
  return false;
}

// An early commit is settled: its log synced (unless it was before its
// writes), then every commit it read from settled.
void settle(uint64_t seq, bool synced) {
  NetState& n = net_state();
  int me = n.connection_number;
  if (!synced) {
    test_point(kHookBeforeLogSync);
    if (!log_sync()) fatal_error(kErrLogUnsynced, n.root + net_log_name(me), n.last_error);
  }
  if (!n.read_from.empty()) test_point(kHookWaitingForSources);
  if (!net_wait_settled()) net_fail_transaction_files();
  settled_raise(me, seq);
  shared_store(early_word(me), 0);
  shared_and(early_bit_word(me), ~(1ull << (me % 64)));
}

bool reset_log(uint64_t epoch, uint64_t durable_through) {
  NetState& n = net_state();
  std::string head = net_log_header(n.connection_number, epoch, n.log_size, durable_through);
  net_step();
  if (!net_pwrite(n.log_fd, head.data(), head.size(), 0) || fdatasync(n.log_fd) != 0) {
    n.last_error = net_log_name(n.connection_number) + ": " + std::strerror(errno);
    return false;
  }
  n.log_epoch = epoch;
  n.log_end = kLogHead;
  return true;
}

// Lays the log out to at least `size` bytes, written (so that a sync of a
// write inside it never has to commit a change of its size).
bool grow_log(uint64_t size) {
  NetState& n = net_state();
  uint64_t target = std::max<uint64_t>(size, n.log_size * 2);
  target = std::min<uint64_t>((target + 65535) / 65536 * 65536, kLogMax);
  if (target < size) return false;
  std::string zeros(65536, '\0');
  for (uint64_t at = n.log_size; at < target; at += zeros.size())
    if (!net_pwrite(n.log_fd, zeros.data(), std::min<uint64_t>(zeros.size(), target - at), at)) return false;
  if (fsync(n.log_fd) != 0) return false;
  n.log_size = target;
  return true;
}

// Room in the log for a record of `size` bytes.
bool log_room(uint64_t size) {
  NetState& n = net_state();
  if (n.log_end + size <= n.log_size) return true;
  if (kLogHead + size <= n.log_size && net_checkpoint()) return true;
  return grow_log(n.log_end + size);
}

// The commit record of the held writes (its views point into them).
LogCommit commit_of_held() {
  NetState& n = net_state();
  LogCommit c;
  std::vector<int> index(n.files.size(), -1);
  for (const HeldWrite& h : n.held) {
    if (index[h.file] < 0) {
      index[h.file] = static_cast<int>(c.files.size());
      const HeldFile& f = n.files[h.file];
      c.files.push_back(LogFile{f.id.dev, f.id.ino, f.name});
    }
    c.writes.push_back(LogWrite{static_cast<uint16_t>(index[h.file]), h.offset, h.bytes});
  }
  return c;
}

// Writes the commit to the log, and syncs it when asked; false (nothing
// applied) on failure.
bool log_commit(const std::string& record, bool sync) {
  NetState& n = net_state();
  bool ok = net_step_torn(n.log_fd, record.data(), record.size(), n.log_end);
  if (!ok) n.last_error = std::strerror(errno);
  ok = ok && (!sync || log_sync());
  if (!ok) n.last_error = net_log_name(n.connection_number) + ": " + n.last_error;
  return ok;
}

// The writes in place. A failure here leaves the commit in the log and our
// applying word set: the station ends, and the next one replays it.
void apply_held() {
  NetState& n = net_state();
  for (const HeldWrite& h : n.held) {
    net_step();
    const HeldFile& f = n.files[h.file];
    if (!net_pwrite(f.fd, h.bytes.data(), h.bytes.size(), h.offset)) fatal_error(kErrNotApplied, f.name, std::strerror(errno));
  }
  if (!n.plain) return;
  // Without a shared page cache the data must be on the server before the
  // locks go: another machine reads it from there.
  std::vector<bool> synced(n.files.size());
  for (const HeldWrite& h : n.held) {
    if (synced[h.file]) continue;
    synced[h.file] = true;
    net_step();
    if (fdatasync(n.files[h.file].fd) != 0) fatal_error(kErrNotApplied, n.files[h.file].name, std::strerror(errno));
  }
}
}  // namespace

// ---- Steps the tests may end the station at ----

void net_step() {
  NetState& n = net_state();
  if (n.crash_at_step >= 0 && n.crash_at_step-- == 0) kill(getpid(), SIGKILL);
}

bool net_step_torn(int fd, const void* data, size_t n, uint64_t offset) {
  NetState& s = net_state();
  if (s.crash_at_step == 0) {
    (void)net_pwrite(fd, data, n * 3 / 7, offset);  // a write the kill cut short
    kill(getpid(), SIGKILL);
  }
  net_step();
  return net_pwrite(fd, data, n, offset);
}

// ---- Transactions ----

int tts_is_available() { return net_ready() ? 1 : 0; }
bool tts_in_transaction() { return net_state().tts_active; }
uint8_t tts_set_thresholds(uint8_t, uint8_t) { return net_ready() ? kNetOk : kNetFailure; }

NetFileId net_file_id(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return {};
  return NetFileId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

bool net_let_go_of_file(NetFileId id) {
  NetState& n = net_state();
  if (!n.file_index.count(id)) return true;
  if (n.tts_active || !n.held.empty()) return false;
  return net_checkpoint() && !n.file_index.count(id);
}

uint8_t tts_begin_transaction() {
  if (!net_ready()) return kNetFailure;
  NetState& n = net_state();
  if (n.tts_active) return kNetOk;
  if (n.log_fd < 0) {
    n.last_error = "no redo log";
    return kNetFailure;
  }
  n.tts_active = true;
  return kNetOk;
}

uint8_t tts_end_transaction(uint32_t& reference) {
  NetState& n = net_state();
  reference = n.tts_reference;
  if (!n.tts_active) return kNetOk;
  if (n.held.empty()) {
    finish_transaction();
    return kNetOk;
  }
  LogCommit c = commit_of_held();
  c.read_from = unsettled_sources();
  std::string record = net_log_commit(n.log_epoch, c);  // its size does not depend on the number
  if (!log_room(record.size())) {
    if (n.last_error.empty()) n.last_error = std::string("redo log: ") + std::strerror(errno);
    finish_transaction();
    return kNetFailure;
  }
  c.seq = announce_commit();
  record = net_log_commit(n.log_epoch, c);
  // The locks go early on a local file system, unless data files are being
  // synced (then the log goes to the disk before any write in place).
  bool early = !n.plain;
  bool synced = !early || shared_load(kConnDataSyncs) != 0;
  if (!log_commit(record, synced)) {
    commit_done();
    finish_transaction();
    return kNetFailure;
  }
  apply_held();
  if (early) go_early(c.seq);
  commit_done();
  n.log_end += record.size();
  n.last_commit = c.seq;
  finish_transaction();  // the locks go
  if (early) settle(c.seq, synced);
  if (++n.commits_since_checkpoint >= n.checkpoint_every) (void)net_checkpoint();
  return kNetOk;
}

uint8_t tts_abort_transaction() {
  if (!net_state().tts_active) return kNetFailure;
  finish_transaction();
  return kNetOk;
}

bool tts_hold_write(int fd, NetFileId id, std::string_view path, const void* data, size_t n, uint64_t offset) {
  NetState& st = net_state();
  if (!st.tts_active) return false;
  if (n == 0) return true;
  if (id.ino == 0) id = net_file_id(fd);
  if (id.ino == 0) refuse_write(path, errno);
  if (st.held_bytes + n + kHeldOverhead > held_limit()) refuse_write(path, EFBIG);
  size_t file = file_slot(fd, id, path);
  std::string_view bytes(static_cast<const char*>(data), n);
  // The same bytes written again replace the held ones, unless a write in
  // between overlaps them (it must stay under the newer one).
  for (size_t k = st.held.size(); k-- > 0;) {
    HeldWrite& h = st.held[k];
    if (h.file != file) continue;
    if (h.offset == offset && h.bytes.size() == n) {
      h.bytes.assign(bytes);
      return true;
    }
    if (h.offset < offset + n && offset < h.offset + h.bytes.size()) break;
  }
  st.held.push_back(HeldWrite{file, offset, std::string(bytes)});
  st.held_bytes += n + kHeldOverhead;
  return true;
}

size_t tts_read_overlay(NetFileId id, uint64_t offset, void* buf, size_t got, size_t n) {
  NetState& st = net_state();
  if (st.held.empty()) return got;
  auto it = st.file_index.find(id);
  if (it == st.file_index.end()) return got;
  auto* out = static_cast<char*>(buf);
  size_t have = got;
  for (const HeldWrite& h : st.held) {
    if (h.file != it->second) continue;
    uint64_t from = std::max(offset, h.offset), to = std::min(offset + n, h.offset + h.bytes.size());
    if (from >= to) continue;
    size_t a = static_cast<size_t>(from - offset), b = static_cast<size_t>(to - offset);
    if (a > have) std::memset(out + have, 0, a - have);  // past the file's end: a hole
    std::memcpy(out + a, h.bytes.data() + (from - h.offset), b - a);
    have = std::max(have, b);
  }
  return have;
}

uint64_t tts_held_end(NetFileId id) {
  NetState& st = net_state();
  auto it = st.file_index.find(id);
  uint64_t end = 0;
  if (it == st.file_index.end()) return 0;
  for (const HeldWrite& h : st.held)
    if (h.file == it->second) end = std::max<uint64_t>(end, h.offset + h.bytes.size());
  return end;
}

bool tts_pwrite(int fd, std::string_view path, const void* data, size_t n, uint64_t offset) {
  if (tts_hold_write(fd, {}, path, data, n, offset)) return true;
  return net_pwrite(fd, data, n, offset);
}

// ---- Early release ----

void net_note_early_writers() {
  NetState& n = net_state();
  if (!n.shared) return;
  int me = n.connection_number;
  for (int w = 0; w < 4; ++w) {
    uint64_t bits = shared_load(kConnEarlyMask + 8 * static_cast<uint64_t>(w));
    while (bits) {
      int c = w * 64 + __builtin_ctzll(bits);
      bits &= bits - 1;
      uint64_t seq = c == me ? 0 : shared_load(early_word(c));
      if (seq == 0 || shared_load(settled_word(c)) >= seq) continue;
      auto it = std::find_if(n.read_from.begin(), n.read_from.end(), [c](const auto& s) { return s.first == c; });
      if (it == n.read_from.end())
        n.read_from.emplace_back(c, seq);
      else
        it->second = std::max(it->second, seq);
    }
  }
}

bool net_wait_settled() {
  NetState& n = net_state();
  for (const auto& [c, seq] : n.read_from)
    if (!wait_settled(c, seq)) return false;
  n.read_from.clear();
  return true;
}

void net_settle() {
  NetState& n = net_state();
  if (!n.started || n.read_from.empty()) return;
  if (!net_wait_settled()) net_fail_transaction_files();
}

void net_data_syncs_begin() {
  NetState& n = net_state();
  if (!n.shared) return;
  shared_add(kConnDataSyncs, 1);
  // A commit numbered above top took its number after the count was raised,
  // and so syncs its log before its writes.
  uint64_t top = shared_load(kConnCommitSeq);
  bool told = false;
  for (int c = 1; c <= kNetConnections; ++c) {
    if (c == n.connection_number) continue;
    for (int round = 0;; ++round) {
      uint32_t seen = shared_count(kConnSettlements);
      uint64_t a = shared_load(applying_word(c)), e = shared_load(early_word(c));
      bool applying = a != 0 && a <= top, early = e != 0 && e <= top;
      if (!applying && !early) break;
      if (!told) test_point(kHookDataSyncsWaiting);
      told = true;
      if (round % 64 == 63 && !net_connection_alive(c)) (void)net_clear_if_dead(c);
      // A commit being applied is done in moments; an early one waits for
      // its log's sync, and is slept on.
      if (early) settlement_wait(seen);
      else pause_a_little(round);
    }
  }
}

void net_data_syncs_end() {
  if (net_state().shared) shared_add(kConnDataSyncs, ~0ull);
}

// ---- Checkpoints ----

bool net_wait_appliers_below(uint64_t limit) {
  NetState& n = net_state();
  for (int c = 1; c <= kNetConnections; ++c) {
    if (c == n.connection_number) continue;
    for (int spin = 0;; ++spin) {
      uint64_t a = shared_load(applying_word(c));
      if (a == 0 || a >= limit) break;
      if (!net_connection_alive(c) && net_clear_if_dead(c) != kNetOk) return false;
      if (spin >= kApplierSpins) return false;
      sched_yield();
    }
  }
  return true;
}

bool net_checkpoint() {
  NetState& n = net_state();
  if (n.log_fd < 0 || shared_load(applying_word(n.connection_number)) != 0) return false;
  if (n.files.empty() && n.log_end <= kLogHead) return true;
  uint64_t top = shared_load(kConnCommitSeq);
  if (!net_wait_appliers_below(top + 1)) return false;
  std::vector<std::pair<NetFileId, std::string>> marks;
  net_data_syncs_begin();
  for (const HeldFile& f : n.files) {
    net_step();
    if (fsync(f.fd) != 0) {
      n.last_error = f.name + ": " + std::strerror(errno);
      net_data_syncs_end();
      return false;
    }
    marks.emplace_back(f.id, f.name);
  }
  net_data_syncs_end();
  if (!net_raise_durable_marks(marks, top) || !reset_log(n.log_epoch + 1, top)) return false;
  if (n.held.empty()) forget_files();  // a commit that made room keeps its files
  n.commits_since_checkpoint = 0;
  return true;
}

// ---- The station's own log ----

namespace {
// The files of a dead predecessor's commits still in our log join ours, so
// that the next checkpoint makes them durable before the log is used again.
void adopt_log_files(const LogImage& image) {
  NetState& n = net_state();
  for (const LogCommit& c : image.commits)
    for (const LogFile& f : c.files) {
      NetFileId id{f.dev, f.ino};
      if (n.file_index.count(id)) continue;
      int fd = net_open_beneath(n.root_fd, f.name, O_RDWR);
      if (fd < 0) continue;  // gone or outside: nothing of it to make durable
      if (net_file_id(fd) != id) {
        close(fd);
        continue;
      }
      n.files.push_back(HeldFile{id, f.name, fd});
      n.file_index[id] = n.files.size() - 1;
    }
}
}  // namespace

uint8_t net_open_own_log() {
  NetState& n = net_state();
  std::string name = net_log_name(n.connection_number);
  n.log_fd = net_open_shared(n.root_fd, name.c_str());
  if (n.log_fd < 0) {
    n.last_error = n.root + name + ": " + std::strerror(errno);
    return kNetFailure;
  }
  struct stat st {};
  (void)fstat(n.log_fd, &st);
  LogImage image;
  if (static_cast<uint64_t>(st.st_size) > kLogMax) {
    image.damaged = true;
    image.why = "it is larger than a redo log ever grows";
  } else {
    std::string bytes(static_cast<size_t>(st.st_size), '\0');
    if (!net_pread(n.log_fd, bytes.data(), bytes.size(), 0)) image.damaged = true, image.why = std::strerror(errno);
    if (!image.damaged) image = net_log_parse(bytes, n.connection_number);
  }
  if (image.damaged) {
    // Set aside for people to look at; the station goes on with a new log.
    close(n.log_fd);
    net_set_log_aside(n.connection_number, image.why);
    n.log_fd = net_open_shared(n.root_fd, name.c_str());
    if (n.log_fd < 0) return kNetFailure;
    image = LogImage{};
    image.empty = true;
    st.st_size = 0;
  }
  n.log_size = static_cast<uint64_t>(st.st_size);
  if (n.log_size < kLogInitial && !grow_log(kLogInitial)) {
    n.last_error = n.root + name + ": " + std::strerror(errno);
    return kNetFailure;
  }
  n.log_epoch = image.epoch;
  n.log_end = image.empty ? n.log_size : image.end;  // a new log gets its header below
  adopt_log_files(image);
  if (image.empty ? !reset_log(1, shared_load(kConnCommitSeq)) : !net_checkpoint()) {
    if (image.empty) return kNetFailure;
  }
  return kNetOk;
}

// ---- Transactional marks ----

namespace {
bool lock_marks(short type) { return ofd_lock_wait(net_state().attr_fd, type, kAttrTableLock, 1) == 0; }
void unlock_marks() { ofd_lock(net_state().attr_fd, F_UNLCK, kAttrTableLock, 1); }

// The record of a name, and the first free record: -1 when none.
void find_mark(const std::string& name, int64_t& at, int64_t& free_at, uint8_t& attributes) {
  at = free_at = -1;
  attributes = 0;
  unsigned char rec[kAttrRecordSize];
  for (int64_t i = 0; i < kAttrRecords; ++i) {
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
}  // a table grown past what the layer writes is not read further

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

// A table with no record marks no file: its size, read in one call, says
// so without locking it. Another station's first mark, written after the
// size was read, comes after this answer as it would after a locked read.
bool no_marks() {
  struct stat st {};
  return net_ready() && fstat(net_state().attr_fd, &st) == 0 && st.st_size < static_cast<off_t>(kAttrRecordSize);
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
            (where >= 0 && net_pwrite(net_state().attr_fd, rec, sizeof rec, static_cast<uint64_t>(where) * kAttrRecordSize));
  unlock_marks();
  return ok ? kNetOk : kNetFailure;
}

bool tts_file_marked(std::string_view path) {
  if (no_marks()) return false;
  uint8_t attributes = 0;
  return GetExtendedFileAttr(path, attributes) == kNetOk && (attributes & kAttrTransactional);
}

}  // namespace zq
