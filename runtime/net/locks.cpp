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
constexpr int kErrHeldLocksFull = 242;  // limit, lock name
constexpr int kUnlockTries = 5;

HeldLock* find_held(const std::string& name, int connection) {
  for (HeldLock& h : g_locks.held)
    if (!h.name.empty() && h.connection == connection && h.name == name) return &h;
  return nullptr;
}

// Asks for the release a few times; a refusal that persists is reported
// rather than retried for ever.
void clear_bounded(const std::string& name) {
  uint8_t rc = clear_logical_record(name);
  for (int tries = 1; rc != kNetOk && tries < kUnlockTries; ++tries) {
    out_printf("\nCompletion code for unlock %s = %x\nPress 'I' to ignore, any other key to retry", name.c_str(),
               rc);
    int key = trace_pause();
    if (!out_is_terminal()) sleep_ticks(1);
    if (out_is_terminal() && (key == 'I' || key == 'i')) return;
    rc = clear_logical_record(name);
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

uint32_t lock_first_wait() {
  int w = rt_config().lock_wait_ticks;
  return w <= 0 ? 9999u : static_cast<uint32_t>(w);
}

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
    default: break;
  }
  net_restore();
  return result;
}

namespace {
int channel_lock(int file, uint32_t record, const char* text, int mode) {
  std::string name;
  int connection = 0;
  if (!g_locks.hooks.channel_lock_name || !g_locks.hooks.channel_lock_name(file, name, connection)) return 0;
  return record_lock(name, connection, record, text, mode);
}
int path_lock(std::string_view path, int mode) {
  int connection = net_path_connection(path);
  if (connection == 0) return 0;
  return record_lock(net_file_name(path), connection, 0, nullptr, mode);
}
int name_lock(std::string_view path, std::string_view name, int mode) {
  if (!net_ready()) return 0;
  int connection = path.empty() ? net_state().install_connection : net_path_connection(path);
  return record_lock(name, connection, 0, nullptr, mode);
}
}  // namespace

int lock_record(int file, uint32_t record, const char* text) { return channel_lock(file, record, text, kLockExclusive); }
int slock_record(int file, uint32_t record, const char* text) { return channel_lock(file, record, text, kLockShareable); }
int tlock_record(int file, uint32_t record, const char* text) { return channel_lock(file, record, text, kLockTry); }
int unlock_record(int file, uint32_t record, const char* text) { return channel_lock(file, record, text, kLockRelease); }
int lock_path(std::string_view path) { return path_lock(path, kLockExclusive); }
int unlock_path(std::string_view path) { return path_lock(path, kLockRelease); }
int lock_name_at(std::string_view path, std::string_view name) { return name_lock(path, name, kLockExclusive); }
int unlock_name_at(std::string_view path, std::string_view name) { return name_lock(path, name, kLockRelease); }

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
  int slot = held_lock_add(name, connection);
  if (log_logical_record(name, kLogExclusive, 0) == kNetOk) {
    lock_trace("\n tlock(%s)", name, false);
    return 0;
  }
  if (slot) g_locks.held[slot - 1] = HeldLock{};
  return 1;
}

void unlock(const std::string& name, int connection) {
  if (!rt_config().network || connection == 0) return;
  lock_trace("\nunlock(%s)", name, true);
  HeldLock* h = find_held(name, connection);
  if (!h) {
    if (rt_config().memleak) {
      out_printf("\nIgnored Duplicate unlock (%s)", name.c_str());
      trace_pause();
    }
    return;
  }
  *h = HeldLock{};
  clear_bounded(name);
  lock_trace(" - End", name, false);
}

void locks_not_cleared() {
  for (HeldLock& h : g_locks.held) {
    if (h.name.empty()) continue;
    std::string name = h.name;
    int connection = h.connection;
    out_printf("\nLock (%s) not cleared", name.c_str());
    if (!rt_config().lockfix) set_preferred_connection(connection);
    unlock(name, connection);
    net_restore();
    trace_pause();
  }
}

}  // namespace zq
