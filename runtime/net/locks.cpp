/*
 * Takes, tests and releases named locks, and records in a fixed table which ones this station
 * holds. The public calls turn a channel, a path or a name into a source name and a connection;
 * record_lock builds the lock name from them, selects the connection and carries out the mode.
 * Connection 0 means that no lock is needed, and such calls succeed without doing anything.
 * RecordLock puts a scope around these calls and releases only a lock that it took itself.
 */
#include "runtime/net/locks.h"

#include <cstdio>

#include "runtime/core/errors.h"
#include "runtime/core/output.h"
#include "runtime/core/rtconfig.h"
#include "runtime/net/netfile.h"
#include "runtime/net/netshell.h"
#include "runtime/net/semaphores.h"
#include "runtime/platform/ticks.h"
#include "runtime/platform/trace.h"

namespace zq {

namespace {
LocksState g_locks;

constexpr int kTraceLocks = 11;
constexpr int kUnlockTries = 5;

// The same name on another connection is a different lock, so both must match.
HeldLock* find_held(const std::string& name, int connection) {
  for (HeldLock& h : g_locks.held)
    if (!h.name.empty() && h.connection == connection && h.name == name) return &h;
  return nullptr;
}

// Asks for the release a few times; a refusal that persists is reported
// rather than retried for ever.
void clear_bounded(const std::string& name, bool now) {
  // The call before the loop counts as the first try, so the loop adds at most four more to make
  // kUnlockTries.
  auto clear = [&] { return now ? clear_logical_record_now(name) : clear_logical_record(name); };
  uint8_t rc = clear();
  for (int tries = 1; rc != kNetOk && tries < kUnlockTries; ++tries) {
    out_printf("\nCompletion code for unlock %s = %x\nPress 'I' to ignore, any other key to retry", name.c_str(),
               rc);
    int key = trace_pause();
    // Without a terminal nobody can answer, so a pause of one tick spaces the tries instead.
    if (!out_is_terminal()) sleep_ticks(1);
    // Ignoring ends the tries without a line in the log; unlock has already emptied the table
    // entry.
    if (out_is_terminal() && (key == 'I' || key == 'i')) return;
    rc = clear();
  }
  if (rc == kNetOk) return;
  out_printf("\nunlock(%s) refused with completion %x; given up", name.c_str(), rc);
  if (std::FILE* log = station_line()) {
    std::fprintf(log, "unlock(%s) refused with completion %x after %d tries, module(%s)\n", name.c_str(), rc,
                 kUnlockTries, g_locks.module_name.c_str());
    std::fclose(log);
  }
}
}  // namespace

void lock_trace(const char* format, const std::string& name, bool pause) {
  if (!net_tracing(kTraceLocks)) return;
  out_printf(format, name.c_str());
  if (pause) trace_pause();
}

LocksState& locks_state() { return g_locks; }
void locks_reset() { g_locks = LocksState{}; }

// Source "CUST", record 12 and text "A" give "CUST 12 A" before fitting. Null and empty text give
// the same name, and record 0 is written out like any other number.
std::string lock_name_build(std::string_view source, uint32_t record, const char* text) {
  std::string name(source);
  name += ' ';
  name += std::to_string(record);
  if (text && *text) {
    name += ' ';
    name += text;
  }
  return net_fit_name(name);
}

// A negative setting counts as 0 here.
uint32_t lock_first_wait() {
  int w = rt_config().lock_wait_ticks;
  return w <= 0 ? 9999u : static_cast<uint32_t>(w);
}

// Only kLockTry can return something other than 0; the other modes, and an unknown one, return 0.
// The selected connection must be put back by net_restore, so nothing may return between the two
// calls.
int record_lock(std::string_view source, int connection, uint32_t record, const char* text, int mode) {
  if (!rt_config().network || connection == 0) return 0;
  std::string name = lock_name_build(source, record, text);
  net_select_connection(connection);
  int result = 0;
  switch (mode) {
    case kLockExclusive: lock(name, connection, kLogExclusive); break;
    case kLockShareable: lock(name, connection, kLogShareable); break;
    case kLockTry: result = tlock(name, connection); break;
    case kLockRelease: unlock(name, connection); break;
    case kLockReleaseNow: unlock(name, connection, true); break;
    default: break;
  }
  net_restore();
  return result;
}

namespace {
// Where a lock lives: the lock's source name and connection (0: no lock is
// needed, networking off or a local file).
struct LockPlace {
  std::string source;
  int connection = 0;
};

LockPlace channel_place(int file) {
  LockPlace p;
  // Returns a fresh place on failure, so that nothing the hook may have half filled in is used;
  // its connection 0 makes the lock calls do nothing.
  if (!g_locks.hooks.channel_lock_name || !g_locks.hooks.channel_lock_name(file, p.source, p.connection)) return {};
  return p;
}
LockPlace path_place(std::string_view path) {
  int connection = net_path_connection(path);
  if (connection == 0) return {};
  return LockPlace{net_file_name(path), connection};
}
LockPlace name_place(std::string_view path, std::string_view name) {
  if (!net_ready()) return {};
  // An empty path stands for the installation directory's connection.
  int connection = path.empty() ? net_state().install_connection : net_path_connection(path);
  return LockPlace{std::string(name), connection};
}

int channel_lock(int file, uint32_t record, const char* text, int mode) {
  LockPlace p = channel_place(file);
  return record_lock(p.source, p.connection, record, text, mode);
}
// Locks on paths and names use record 0 and no text. holds_path and holds_name_at must ask with
// the same pair, or they would look for another lock name.
int path_lock(std::string_view path, int mode) {
  LockPlace p = path_place(path);
  return record_lock(p.source, p.connection, 0, nullptr, mode);
}
int name_lock(std::string_view path, std::string_view name, int mode) {
  LockPlace p = name_place(path, name);
  return record_lock(p.source, p.connection, 0, nullptr, mode);
}
bool holds_at(const LockPlace& p, uint32_t record, const char* text) {
  if (!rt_config().network || p.connection == 0) return false;
  return holds_lock(lock_name_build(p.source, record, text), p.connection);
}
}  // namespace

bool holds_lock(const std::string& name, int connection) {
  if (!rt_config().network || connection == 0) return false;
  // The table alone is not enough: unlock empties the entry first, while the lock can stay logged
  // until the open transaction ends.
  return find_held(name, connection) || (net_ready() && logical_record_logged(name));
}
bool holds_record(int file, uint32_t record, const char* text) { return holds_at(channel_place(file), record, text); }
bool holds_path(std::string_view path) { return holds_at(path_place(path), 0, nullptr); }
bool holds_name_at(std::string_view path, std::string_view name) {
  return holds_at(name_place(path, name), 0, nullptr);
}

int lock_record(int file, uint32_t record, const char* text) { return channel_lock(file, record, text, kLockExclusive); }
int slock_record(int file, uint32_t record, const char* text) { return channel_lock(file, record, text, kLockShareable); }
int tlock_record(int file, uint32_t record, const char* text) { return channel_lock(file, record, text, kLockTry); }
int unlock_record(int file, uint32_t record, const char* text) { return channel_lock(file, record, text, kLockRelease); }
int unlock_record_now(int file, uint32_t record, const char* text) {
  return channel_lock(file, record, text, kLockReleaseNow);
}
int lock_path(std::string_view path) { return path_lock(path, kLockExclusive); }
int unlock_path(std::string_view path) { return path_lock(path, kLockRelease); }
int lock_name_at(std::string_view path, std::string_view name) { return name_lock(path, name, kLockExclusive); }
int unlock_name_at(std::string_view path, std::string_view name) { return name_lock(path, name, kLockRelease); }

// Returns the slot number plus one, or 0 when the lock is in the table already. Slots fill from
// the top: the first lock goes into slot 49 and returns 50. With no gaps, locks_not_cleared, which
// walks upwards, therefore meets the newest lock first. A full table is a fatal error.
int held_lock_add(const std::string& name, int connection) {
  if (find_held(name, connection)) {
    if (rt_config().memleak) {
      out_printf("\nIgnored Duplicate lock (%s)", name.c_str());
      trace_pause();
    }
    return 0;
  }
  for (int i = kHeldLocks - 1; i >= 0; --i) {
    if (!g_locks.held[i].name.empty()) continue;
    g_locks.held[i] = HeldLock{connection, name};
    return i + 1;
  }
  fatal_error(kErrHeldLocksFull, kHeldLocks, name);
}

int tlock(const std::string& name, int connection) {
  if (!rt_config().network || connection == 0) return 0;
  // The slot is reserved before the lock is asked for, so a full table shows up before anything is
  // taken.
  int slot = held_lock_add(name, connection);
  if (slot == 0) return 1;  // held already: the caller's unlock must not end it
  if (log_logical_record(name, kLogExclusive, 0) == kNetOk) {
    lock_trace("\n tlock(%s)", name, false);
    return 0;
  }
  // The try was refused, so the reservation is undone; otherwise holds_lock would report a lock
  // that this station never got.
  g_locks.held[slot - 1] = HeldLock{};
  return 1;
}

void unlock(const std::string& name, int connection, bool now) {
  if (!rt_config().network || connection == 0) return;
  lock_trace("\nunlock(%s)", name, true);
  // A lock missing from the table is not passed on for release, so a second unlock has no effect.
  HeldLock* h = find_held(name, connection);
  if (!h) {
    if (rt_config().memleak) {
      out_printf("\nIgnored Duplicate unlock (%s)", name.c_str());
      trace_pause();
    }
    return;
  }
  *h = HeldLock{};
  clear_bounded(name, now);
  lock_trace(" - End", name, false);
}

// A lock left held is released and noted in the station's error log, not
// on the screen: it is the program's own fault to mend, not the user's to
// answer, and a notice that waits for a key at the close-down keeps the
// station from ending.
void locks_not_cleared() {
  for (HeldLock& h : g_locks.held) {
    if (h.name.empty()) continue;
    // A copy is needed: unlock takes the name by reference and empties the entry before it uses
    // the name again, so h.name itself would be blank by then.
    std::string name = h.name;
    int connection = h.connection;
    if (std::FILE* log = station_line()) {
      std::fprintf(log, "Lock (%s) not cleared, module(%s)\n", name.c_str(), g_locks.module_name.c_str());
      std::fclose(log);
    }
    if (!rt_config().lockfix) set_preferred_connection(connection);
    unlock(name, connection);
    net_restore();
  }
}

// ---- Scoped locks ----

RecordLock& RecordLock::operator=(RecordLock&& other) noexcept {
  // Without this test, assigning an owner to itself would release its lock.
  if (this == &other) return *this;
  // Must come before the fields are overwritten, since they name the lock to release. In the move
  // constructor the owner is still empty and this does nothing.
  release();
  kind_ = other.kind_;
  owns_ = other.owns_;
  busy_ = other.busy_;
  file_ = other.file_;
  record_ = other.record_;
  text_ = std::move(other.text_);
  name_ = std::move(other.name_);
  other.kind_ = Kind::kNone;
  // Leaves one owner for the lock, so the destructor of the moved-from object does not unlock it.
  other.owns_ = false;
  return *this;
}

RecordLock RecordLock::channel(int file, uint32_t record, const char* text, int mode) {
  RecordLock l;
  // Has to be asked before locking; afterwards the answer would be true for the new lock as well,
  // and an outer routine's lock could not be told apart.
  bool before = holds_record(file, record, text);
  int result = before ? 0 : channel_lock(file, record, text, mode);
  l.kind_ = Kind::kChannel;
  l.file_ = file;
  l.record_ = record;
  l.text_ = text ? text : "";
  // A lock held before gives neither owns nor busy; a refused try gives busy only. Where no lock
  // is needed the result is 0, so the owner counts as owning and its release does nothing.
  l.owns_ = !before && result == 0;
  l.busy_ = result != 0;
  return l;
}

RecordLock RecordLock::exclusive(int file, uint32_t record, const char* text) {
  return channel(file, record, text, kLockExclusive);
}
RecordLock RecordLock::shareable(int file, uint32_t record, const char* text) {
  return channel(file, record, text, kLockShareable);
}
RecordLock RecordLock::attempt(int file, uint32_t record, const char* text) {
  return channel(file, record, text, kLockTry);
}

RecordLock RecordLock::path(std::string_view path) {
  RecordLock l;
  l.kind_ = Kind::kPath;
  l.name_ = std::string(path);
  l.owns_ = !holds_path(path);
  if (l.owns_) lock_path(path);
  return l;
}

RecordLock RecordLock::name_at(std::string_view path, std::string_view name) {
  RecordLock l;
  l.kind_ = Kind::kName;
  // For a named lock text_ carries the path, and release passes both back in the same order.
  l.text_ = std::string(path);
  l.name_ = std::string(name);
  l.owns_ = !holds_name_at(path, name);
  if (l.owns_) lock_name_at(path, name);
  return l;
}

void RecordLock::release() {
  if (!owns_) return;
  // Cleared first, so a later call, such as the destructor's after an explicit release, does
  // nothing.
  owns_ = false;
  switch (kind_) {
    case Kind::kChannel: unlock_record(file_, record_, text_.c_str()); break;
    case Kind::kPath: unlock_path(name_); break;
    case Kind::kName: unlock_name_at(text_, name_); break;
    case Kind::kNone: break;
  }
}

}  // namespace zq
