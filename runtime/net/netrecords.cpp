// Logical records: open-file-description locks in the lock files, one byte
// per record name. Taking a free record that nobody waits for costs one
// fcntl, releasing it one more; everything else is in memory or, on a local
// file system, in the shared mapping: the queue of waiters is looked at
// there, and the check for a dead station's half-applied commit is one load
// while no station is applying one. What the station holds is written to its
// holder file only when a waiting station may want to name it.
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "runtime/core/bytes.h"
#include "runtime/core/errors.h"
#include "runtime/net/netfile.h"
#include "runtime/net/netshell.h"
#include "runtime/net/netshell_internal.h"
#include "runtime/platform/ticks.h"

namespace zq {

namespace {
constexpr uint32_t kPublishAfterTicks = 18;  // a lock held this long is published

// Ticks of the coarse monotonic clock: read without a system call.
uint32_t coarse_ticks() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
  return static_cast<uint32_t>((static_cast<uint64_t>(t.tv_sec) * 1000 + static_cast<uint64_t>(t.tv_nsec) / 1000000) *
                               182 / 10000);
}

LoggedRecord* find_logged(std::string_view name) {
  NetState& n = net_state();
  auto it = n.logged_index.find(std::string(name));
  return it == n.logged_index.end() ? nullptr : &n.logged[it->second];
}

// The shared list of what we hold (on a local file system): a slot per
// lock while there is one free, else a count of those not listed. Memory
// stores only: the lock path makes no system call for it.
void list_held(LoggedRecord& r) {
  NetState& n = net_state();
  if (!n.shared) return;
  uint64_t area = held_area(n.connection_number);
  if (r.listed == -1) {
    uint64_t free = ~n.listed_slots & ((1ull << kHeldListed) - 1);
    if (free == 0) {
      r.listed = -2;
      shared_add(area, 1);
      return;
    }
    r.listed = __builtin_ctzll(free);
    n.listed_slots |= 1ull << r.listed;
    shared_store(area + 8, static_cast<uint64_t>(__builtin_popcountll(n.listed_slots)));
  }
  if (r.listed < 0) return;
  uint64_t at = area + 16 + static_cast<uint64_t>(r.listed) * 16;
  shared_store(at + 8, r.directive);
  shared_store(at, r.key);
}

void unlist_held(LoggedRecord& r) {
  NetState& n = net_state();
  if (!n.shared || r.listed == -1) return;
  uint64_t area = held_area(n.connection_number);
  if (r.listed == -2) {
    shared_add(area, ~0ull);
  } else {
    shared_store(area + 16 + static_cast<uint64_t>(r.listed) * 16, 0);
    n.listed_slots &= ~(1ull << r.listed);
    shared_store(area + 8, static_cast<uint64_t>(__builtin_popcountll(n.listed_slots)));
  }
  r.listed = -1;
}

void erase_logged(size_t i) {
  NetState& n = net_state();
  unlist_held(n.logged[i]);
  n.logged_index.erase(n.logged[i].name);
  if (i + 1 != n.logged.size()) {
    n.logged[i] = std::move(n.logged.back());
    n.logged_index[n.logged[i].name] = i;
  }
  n.logged.pop_back();
}

// True while the shared list names every lock we hold: then the holder
// file is not needed (it is written only on the plain path, or for locks the
// list has no room for).
bool all_listed() {
  NetState& n = net_state();
  return n.shared && shared_load(held_area(n.connection_number)) == 0;
}

// What we hold changed: publish at once when it can matter now (the file
// lists something, which must not go stale; a waiter asked; the plain path,
// where nothing is cheap anyway), or later.
void holders_changed() {
  NetState& n = net_state();
  if (!n.holders_dirty) n.holders_since = coarse_ticks();
  n.holders_dirty = true;
  if (!n.holders_published && all_listed()) return;
  bool asked = n.shared && shared_load(kConnPublish) != n.publish_seen;
  if (n.holders_published || asked || n.plain || coarse_ticks() - n.holders_since >= kPublishAfterTicks)
    net_publish_holders();
}

// Releases one record; wakes its waiters when there are any.
uint8_t release_record(size_t index) {
  NetState& n = net_state();
  uint64_t key = n.logged[index].key;
  int rc = ofd_lock(net_lock_fd(key), F_UNLCK, lock_offset_of(key), 1);
  if (rc != 0) {
    n.last_error = std::strerror(rc);
    return kNetFailure;
  }
  erase_logged(index);
  net_queue_released(key);
  holders_changed();
  return kNetOk;
}

// "Station 3 (connection 2, user ann, host h1, process 812) holds it exclusively"
std::string holder_line(int c, uint8_t directive) {
  unsigned char rec[kConnRecordSize] = {};
  shared_read(kConnRecordBase + static_cast<uint64_t>(c - 1) * kConnRecordSize, rec, sizeof rec);
  std::string login(reinterpret_cast<char*>(rec + 8), strnlen(reinterpret_cast<char*>(rec + 8), 24));
  std::string host(reinterpret_cast<char*>(rec + 32), strnlen(reinterpret_cast<char*>(rec + 32), 32));
  char line[200];
  std::snprintf(line, sizeof line, "Station %u (connection %d, user %s, host %s, process %u) holds it %s",
                le_u16(rec, 2), c, login.c_str(), host.c_str(), le_u32(rec, 4),
                directive == kLogShareable ? "shareable" : "exclusively");
  return line;
}

// The directive under which connection c's holder file lists the name, or 0.
// The file may be anything: only its first slots, as many as its count
// says and the layer ever writes, are read.
uint8_t held_by(int c, std::string_view name) {
  int fd = net_open_existing(net_state().root_fd, net_holder_name(c).c_str(), O_RDONLY);
  if (fd < 0) return 0;
  std::vector<unsigned char> buf(kHoldHead + kHoldSlots * kHoldSlotSize);
  ssize_t got = net_pread_some(fd, buf.data(), buf.size(), 0);
  close(fd);
  if (got < static_cast<ssize_t>(kHoldHead) || le_u32(buf.data(), 0) != kHoldMagic) return 0;
  uint64_t slots = std::min<uint64_t>(le_u32(buf.data(), 4), (static_cast<uint64_t>(got) - kHoldHead) / kHoldSlotSize);
  for (uint64_t s = 0; s < slots; ++s) {
    const unsigned char* p = buf.data() + kHoldHead + s * kHoldSlotSize;
    if (p[0] == name.size() && std::memcmp(p + 2, name.data(), name.size()) == 0) return p[1];
  }
  return 0;
}

uint8_t take(std::string_view name, uint8_t directive, uint32_t ticks, bool keep_place);
}  // namespace

int net_station_of(int c) {
  unsigned char rec[4] = {};
  shared_read(kConnRecordBase + static_cast<uint64_t>(c - 1) * kConnRecordSize, rec, sizeof rec);
  return le_u16(rec, 2);
}

std::string net_held_name(uint64_t key) {
  for (const LoggedRecord& r : net_state().logged)
    if (r.key == key) return r.name;
  return {};
}

std::string net_holder_name(int connection) {
  char name[32];
  std::snprintf(name, sizeof name, "ZQHLD%03d.SYS", connection);
  return name;
}

int net_lock_fd(uint64_t key) {
  NetState& n = net_state();
  int f = lock_file_of(key);
  if (n.lock_fds[f] >= 0) return n.lock_fds[f];
  char name[32];
  std::snprintf(name, sizeof name, "ZQ$LK%02d.SYS", f);
  n.lock_fds[f] = net_open_shared(n.root_fd, name);
  if (n.lock_fds[f] < 0) fatal_error(kErrNetFiles, n.root + name, std::strerror(errno));  // the installation is broken
  int e = ofd_lock(n.lock_fds[f], F_WRLCK, lock_presence_of(n.connection_number), 1);
  if (e != 0) fatal_error(kErrNetFiles, n.root + name, std::strerror(e));
  shared_or(lock_files_word(n.connection_number), 1ull << f);
  return n.lock_fds[f];
}

void net_publish_holders() {
  NetState& n = net_state();
  n.publish_seen = n.shared ? shared_load(kConnPublish) : 0;
  if (!n.holders_published && all_listed()) n.holders_dirty = false;
  if (!n.holders_dirty || n.hold_fd < 0) return;
  size_t count = std::min<size_t>(n.logged.size(), kHoldSlots);
  std::vector<unsigned char> buf(kHoldHead + count * kHoldSlotSize);
  le_put_u32(buf.data(), 0, kHoldMagic);
  le_put_u32(buf.data(), 4, static_cast<uint32_t>(count));
  for (size_t i = 0; i < count; ++i) {
    unsigned char* p = buf.data() + kHoldHead + i * kHoldSlotSize;
    p[0] = static_cast<unsigned char>(n.logged[i].name.size());
    p[1] = n.logged[i].directive;
    std::memcpy(p + 2, n.logged[i].name.data(), n.logged[i].name.size());
  }
  if (net_pwrite(n.hold_fd, buf.data(), buf.size(), 0)) {
    n.holders_dirty = false;
    n.holders_published = count > 0;
  }
}

void net_station_waits() {
  if (!net_state().started) return;
  net_settle();
  net_publish_holders();
}

uint8_t net_trust_dead_commits() {
  NetState& n = net_state();
  if (shared_load(kConnApplyingCount) == 0) return kNetOk;
  for (int c = 1; c <= kNetConnections; ++c) {
    if (c == n.connection_number || shared_load(applying_word(c)) == 0) continue;
    if (net_clear_if_dead(c) != kNetOk) return kNetFailure;
  }
  return kNetOk;
}

// A dying station's slot goes in moments; one that holds it this many
// waits (about five seconds) is taken for alive.
constexpr int kDyingWaits = 5000;

uint8_t net_trust_dead_commits_after(int fd, int f) {
  NetState& n = net_state();
  if (shared_load(kConnApplyingCount) == 0) return kNetOk;
  for (int c = 1; c <= kNetConnections; ++c) {
    if (c == n.connection_number || shared_load(applying_word(c)) == 0) continue;
    // Its presence here held: alive, and the locks of this file it held
    // are its own still (one look). Never here: as before, by its slot.
    // Gone: dying or dead; its slot goes soon after, and it is cleared then.
    bool here = (shared_load(lock_files_word(c)) & (1ull << f)) != 0;
    if (here && ofd_conflicts(fd, F_WRLCK, lock_presence_of(c), 1)) continue;
    for (int round = 0; here && round < kDyingWaits; ++round) {
      if (shared_load(applying_word(c)) == 0 || !net_connection_alive(c)) break;
      timespec t{0, round < 100 ? 20 * 1000 : 1000 * 1000};
      nanosleep(&t, nullptr);
      here = (shared_load(lock_files_word(c)) & (1ull << f)) != 0;
    }
    if (net_clear_if_dead(c) != kNetOk) return kNetFailure;
  }
  return kNetOk;
}

uint8_t net_trust_check() { return net_state().started ? net_trust_dead_commits() : kNetOk; }

namespace {
// What the station holds already is enough when it is the same or more: an
// exclusive lock asked for again as shareable stays exclusive (taking the
// shareable lock would turn the one it holds into it).
uint8_t take(std::string_view name, uint8_t directive, uint32_t ticks, bool keep_place) {
  if (!net_ready() || name.empty() || name.size() > kNetNameMax) return kNetFailure;
  if (directive != kLogExclusive && directive != kLogShareable) return kNetFailure;
  NetState& n = net_state();
  LoggedRecord* had = find_logged(name);
  if (had && (had->directive == directive || had->directive == kLogExclusive)) {
    had->deferred = false;
    return kNetOk;
  }
  uint64_t key = net_hash64(name);
  int fd = net_lock_fd(key);
  if (fd < 0) {
    n.last_error = std::strerror(errno);
    return kNetFailure;
  }
  if (n.queue_key != 0 && n.queue_key != key) net_queue_leave();  // a place another call gave up
  bool queued = n.queue_key == key;
  // A station that holds the record shareable and wants it exclusive goes
  // first: the waiters ahead of it wait for its shareable lock to go.
  bool upgrade = had != nullptr;
  uint8_t rc = kNetTimeOut;
  if (!queued && (upgrade || !net_queue_ahead(key, directive))) {
    int e = ofd_lock(fd, directive == kLogShareable ? F_RDLCK : F_WRLCK, lock_offset_of(key), 1);
    if (e != 0 && e != EAGAIN) {
      n.last_error = std::strerror(e);
      return kNetFailure;
    }
    if (e == 0) rc = kNetOk;
  }
  if (rc != kNetOk) {
    if (ticks == 0 && !queued) return kNetTimeOut;
    if (!queued) net_queue_enter(key, directive);
    rc = net_queue_wait(key, upgrade ? 0 : directive, ticks, keep_place);
    if (rc == kNetOk || !keep_place) net_queue_leave(rc == kNetOk);
    if (rc != kNetOk) return rc;
  }
  if (had) {
    had->directive = directive;
    had->deferred = false;
    list_held(*had);
  } else {
    n.logged_index[std::string(name)] = n.logged.size();
    n.logged.push_back(LoggedRecord{std::string(name), key, directive, false});
    list_held(n.logged.back());
  }
  if (net_trust_dead_commits_after(fd, lock_file_of(key)) != kNetOk) net_fail_transaction_files();
  net_note_early_writers();
  holders_changed();
  return kNetOk;
}
}  // namespace

uint8_t log_logical_record(std::string_view name, uint8_t directive, uint32_t timeout_ticks) {
  return take(name, directive, timeout_ticks, false);
}

uint8_t log_logical_record_queued(std::string_view name, uint8_t directive, uint32_t timeout_ticks) {
  return take(name, directive, timeout_ticks, true);
}

void logical_record_leave_queue() {
  if (net_state().queue_key) net_queue_leave();
}

bool logical_record_logged(std::string_view name) { return find_logged(name) != nullptr; }

namespace {
uint8_t clear_logical(std::string_view name, bool now) {
  if (!net_ready()) return kNetFailure;
  NetState& n = net_state();
  auto it = n.logged_index.find(std::string(name));
  if (it == n.logged_index.end()) return kNetFailure;
  if (n.tts_active && !now) {
    n.logged[it->second].deferred = true;
    return kNetOk;
  }
  return release_record(it->second);
}
}  // namespace

uint8_t clear_logical_record(std::string_view name) { return clear_logical(name, false); }
uint8_t clear_logical_record_now(std::string_view name) { return clear_logical(name, true); }

void net_release_deferred() {
  NetState& n = net_state();
  for (size_t i = n.logged.size(); i-- > 0;)
    if (n.logged[i].deferred) (void)release_record(i);
}

void net_release_all_records() {
  NetState& n = net_state();
  for (size_t i = n.logged.size(); i-- > 0;) (void)release_record(i);
}

// The look stops after as many slots in use as the count says: a station
// holds a few locks, and the search for a circle asks this of every
// connection at the start of every wait.
uint8_t net_listed_directive(int c, uint64_t key) {
  uint64_t area = held_area(c);
  uint64_t in_use = shared_load(area + 8);
  for (int s = 0; s < kHeldListed && in_use > 0; ++s) {
    uint64_t at = area + 16 + static_cast<uint64_t>(s) * 16;
    uint64_t listed = shared_load(at);
    if (listed == key) return static_cast<uint8_t>(shared_load(at + 8));
    if (listed != 0) --in_use;
  }
  return 0;
}

// On a local file system a holder is named from the shared list of what each
// station holds, which a busy holder keeps as it locks; the holder file is
// read (and its holder asked to write it) only for a station whose list ran
// out of room, and on the plain path.
std::vector<std::string> logical_record_holders(std::string_view name) {
  std::vector<std::string> lines;
  if (!net_ready()) return lines;
  NetState& n = net_state();
  uint64_t key = net_hash64(name);
  bool asked = false;
  for (int c = 1; c <= kNetConnections; ++c) {
    if (c == n.connection_number) continue;
    uint8_t directive = n.shared ? net_listed_directive(c, key) : 0;
    if (!directive && (!n.shared || shared_load(held_area(c)) != 0)) {
      if (n.shared && !asked) shared_add(kConnPublish, 1);
      asked = true;
      directive = held_by(c, name);
    }
    if (directive && net_connection_alive(c)) lines.push_back(holder_line(c, directive));
  }
  return lines;
}

}  // namespace zq
