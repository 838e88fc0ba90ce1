/*
 * Opens, counts and closes network semaphores, and keeps each handle that sem_open gets in one
 * table so that the close-down can release what is left. The calls that take a connection index go
 * through net_select, which makes the connection preferred and opens its station semaphores on
 * first use, then do their work with the sem_ functions and switch back with net_restore. The sem_
 * functions themselves act on whatever connection is preferred, so their callers must select it
 * first. Table entries are keyed by handle and owner connection, so a handle must be closed under
 * the connection it was opened on.
 */
#include "runtime/net/semaphores.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "runtime/core/errors.h"
#include "runtime/core/output.h"
#include "runtime/core/rtconfig.h"
#include "runtime/net/netfile.h"
#include "runtime/net/netshell_internal.h"
#include "runtime/platform/trace.h"

namespace zq {

namespace {
SemaphoresState g_sem;

// The connection index for each slot of g_sem.program: slot 0 closes on server index 3, slots 1
// and 2 on the home connection, slot 3 on server index 1.
constexpr int kProgramIndex[4] = {3, -1, -1, 1};
constexpr int kTraceSemaphores = 10;

// Opening and closing must see the same value here, or sem_unregister does not find the entry.
// With lockfix the preferred connection is not switched by the select functions, so 0 stands for
// all owners.
uint16_t owner_now() { return rt_config().lockfix ? 0 : static_cast<uint16_t>(get_preferred_connection()); }
}  // namespace

SemaphoresState& semaphores_state() { return g_sem; }
void semaphores_reset() { g_sem = SemaphoresState{}; }

bool net_tracing(int level) {
  // The level must match exactly: a trace level of 12 does not bring the traces of level 10.
  int t = rt_config().trace_level;
  return t == level || t == 13;
}

int net_connection_of(int index) {
  if (!net_ready()) return 0;
  if (index == -1) return net_state().home_connection;
  if (index < 0 || index >= kServerTable) return 0;
  return net_state().servers[index];
}

int net_select_connection(int c) {
  if (c == 0) return 0;
  if (!rt_config().lockfix) set_preferred_connection(c);
  station_semaphores(c);
  return c;
}

int net_select(int index) { return net_select_connection(net_connection_of(index)); }

// Goes back to the install connection, not to whichever one was preferred before the select, so
// nested selects do not unwind step by step.
void net_restore() {
  if (!rt_config().lockfix) set_preferred_connection(net_state().install_connection);
}

uint32_t open_semaphore(std::string_view name, int index) {
  std::string copy(name);
  if (net_select(index) == 0) return 0;
  uint32_t h = sem_open(copy);
  net_restore();
  if (net_tracing(kTraceSemaphores)) {
    out_printf("\nopen_semaphore(\"%s\", %d)=%08lX", copy.c_str(), index, static_cast<unsigned long>(h));
    trace_pause();
  }
  return h;
}

void close_semaphore(uint32_t handle, int index) {
  if (net_tracing(kTraceSemaphores)) {
    out_printf("\nclose_semaphore(%08lX, %d)", static_cast<unsigned long>(handle), index);
    trace_pause();
  }
  // The trace comes before this test, so calls that do nothing are shown too.
  if (handle == 0 || net_select(index) == 0) return;
  sem_close(handle);
  net_restore();
}

int open_count(uint32_t handle, int index) {
  // Stays 1 when the handle is 0 or the index has no connection, so a caller cannot tell that from
  // a semaphore opened once.
  int count = 1;
  if (handle != 0 && net_select(index) != 0) {
    count = sem_examine(handle);
    net_restore();
  }
  if (net_tracing(kTraceSemaphores)) {
    out_printf("\nopen_count(%08lX, %d) = %d", static_cast<unsigned long>(handle), index, count);
    trace_pause();
  }
  return count;
}

uint32_t sem_open(std::string_view name) {
  std::string fitted = net_fit_name(name);
  uint32_t h = 0;
  int count = 0;
  uint8_t rc = OpenSemaphore(fitted, g_sem.initial_value, h, count);
  if (rc != kNetOk) fatal_error(kErrSemOpen, fitted, rc);
  if (h) sem_register(h);
  return h;
}

void sem_close(uint32_t handle) {
  uint8_t rc = CloseSemaphore(handle);
  if (rc != kNetOk) fatal_error(kErrSemClose, rc, handle);
  // Reached only after a successful close, so the table keeps an entry for as long as its handle
  // is open.
  sem_unregister(handle);
}

// Leaves the result to the caller and the table entry in place, unlike sem_close.
uint8_t sem_close_raw(uint32_t handle) { return CloseSemaphore(handle); }

int sem_examine(uint32_t handle, int* value) {
  int v = 0, count = 0;
  uint8_t rc = ExamineSemaphore(handle, v, count);
  if (rc != kNetOk) fatal_error(kErrSemExamine, handle, rc);
  if (value) *value = v;
  return count;
}

int sem_value(uint32_t handle) {
  int value = 0;
  sem_examine(handle, &value);
  return value;
}

uint8_t signal_semaphore(uint32_t handle) {
  uint8_t rc = SignalSemaphore(handle);
  // Just kNetFailure is fatal; other codes go back to the caller.
  if (rc == kNetFailure) fatal_error(kErrSemSignal, handle);
  return rc;
}

uint8_t wait_semaphore(uint32_t handle) {
  uint8_t rc = WaitOnSemaphore(handle, 0);
  if (rc == kNetFailure) fatal_error(kErrSemWait, handle);
  return rc;
}

void sem_register(uint32_t handle) {
  for (SemTableEntry& e : g_sem.table) {
    if (e.handle != 0) continue;
    e.handle = handle;
    e.owner = owner_now();
    return;
  }
  out_printf("\nFATAL: more than %d semaphores needed", kSemTableSize);
  trace_pause();
  net_close_down();
  out_flush();
  std::exit(1);
}

void sem_unregister(uint32_t handle) {
  uint16_t owner = owner_now();
  for (SemTableEntry& e : g_sem.table) {
    // Both must match, since two connections may give out the same handle number.
    if (e.handle != handle || e.owner != owner) continue;
    e = SemTableEntry{};
    return;
  }
  out_printf("\ncan't find semaphore %ld to remove", static_cast<long>(handle));
  trace_pause();
}

uint32_t station_semaphores(int connection) {
  if (connection < 1 || connection > kServerSlots) return 0;
  if (!g_sem.station_opened[connection]) {
    // Set once per connection until station_sem_close clears it; later selects just return the
    // stored handle. Station number 5 opens "ZQ Station 5" as well, station 0 has no semaphore of
    // its own.
    g_sem.station_opened[connection] = true;
    g_sem.hangtest[connection] = sem_open("%HANGTEST%");
    if (rt_config().station != 0) {
      char name[32];
      std::snprintf(name, sizeof name, "ZQ Station %d", rt_config().station);
      g_sem.station[connection] = sem_open(name);
    }
  }
  return g_sem.hangtest[connection];
}

void station_sem_close(int connection) {
  if (connection < 1 || connection > kServerSlots) return;
  // Zeroed slots make a second call harmless, which net_close_down needs when the home connection
  // is also in the server table.
  for (uint32_t* h : {&g_sem.hangtest[connection], &g_sem.station[connection]}) {
    if (*h) sem_close(*h);
    *h = 0;
  }
  g_sem.station_opened[connection] = false;
}

void net_close_down() {
  if (!rt_config().network || !net_state().started) return;
  if (g_sem.close_user_register) g_sem.close_user_register();
  // These go before the station semaphores, because close_semaphore selects its connection and
  // would open closed station semaphores again.
  for (int i = 0; i < 4; ++i) {
    if (g_sem.program[i]) close_semaphore(g_sem.program[i], kProgramIndex[i]);
    g_sem.program[i] = 0;
  }
  NetState& n = net_state();
  set_preferred_connection(n.home_connection);
  station_sem_close(n.home_connection);
  for (int i = 0; i < kServerTable; ++i) {
    set_preferred_connection(n.servers[i]);
    station_sem_close(n.servers[i]);
  }
  // Sweeps up whatever is still registered, each under its owner; owner 0 means no switch.
  for (SemTableEntry& e : g_sem.table) {
    if (e.handle == 0) continue;
    if (e.owner != 0) set_preferred_connection(e.owner);
    (void)CloseSemaphore(e.handle);  // the end: a handle that is gone already needs nothing
    e = SemTableEntry{};
  }
  set_preferred_connection(n.install_connection);
  // The station's files are made durable and its log left empty; a station
  // that cannot (a commit it could not apply) leaves the log to the next one.
  if (!n.tts_active) (void)net_checkpoint();
}

}  // namespace zq
