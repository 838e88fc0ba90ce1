// Semaphores: a table file of names and values, changed under a lock of the
// table, and one shareable presence byte per entry and connection that each
// opener holds, so that the open count is what is locked right now.
#include <fcntl.h>

#include <cerrno>
#include <cstring>

#include "runtime/net/netfile.h"
#include "runtime/net/netshell.h"
#include "runtime/net/netshell_internal.h"
#include "runtime/platform/ticks.h"

namespace zq {

namespace {
struct SemEntry {
  uint8_t length = 0;
  char name[kNetNameMax] = {};
  int16_t value = 0;
  uint16_t generation = 0;
};

uint64_t entry_offset(int i) { return static_cast<uint64_t>(i) * kSemEntrySize; }
uint64_t presence_byte(int i, int c) {
  return kPresence + static_cast<uint64_t>(i) * 256 + static_cast<uint64_t>(c);
}

bool read_entry(int i, SemEntry& e) {
  unsigned char buf[kSemEntrySize] = {};
  if (net_pread_some(net_state().sem_fd, buf, sizeof buf, entry_offset(i)) < 0) return false;
  e.length = buf[0];
  std::memcpy(e.name, buf + 1, kNetNameMax);
  e.value = static_cast<int16_t>(get_u16(buf + 256));
  e.generation = get_u16(buf + 258);
  return true;
}

bool write_entry(int i, const SemEntry& e) {
  unsigned char buf[kSemEntrySize] = {};
  buf[0] = e.length;
  std::memcpy(buf + 1, e.name, kNetNameMax);
  put_u16(buf + 256, static_cast<uint16_t>(e.value));
  put_u16(buf + 258, e.generation);
  return net_pwrite(net_state().sem_fd, buf, sizeof buf, entry_offset(i));
}

// The table lock; false when it could not be had in time.
bool lock_table(short type) {
  int rc = ofd_lock_wait(net_state().sem_fd, type, kSemTableLock, 1, kShortWaitMs);
  if (rc != 0) net_state().last_error = rc == EAGAIN ? "semaphore table held too long" : std::strerror(rc);
  return rc == 0;
}
void unlock_table() { ofd_lock(net_state().sem_fd, F_UNLCK, kSemTableLock, 1); }

OpenSemaphoreRec* find_open(uint32_t handle) {
  for (OpenSemaphoreRec& s : net_state().semaphores)
    if (s.handle == handle) return &s;
  return nullptr;
}
int own_opens(int entry) {
  for (const OpenSemaphoreRec& s : net_state().semaphores)
    if (s.entry == entry) return s.opens;
  return 0;
}

// Stations that have entry i open: other connections' presence bytes plus
// our own opens.
int open_count_of(int i) {
  int others = ofd_count_holders(net_state().sem_fd, presence_byte(i, 0), 256);
  return others + own_opens(i);
}

uint32_t handle_of(int i, uint16_t generation) {
  return (static_cast<uint32_t>(generation) << 16) | static_cast<uint32_t>(i + 1);
}

// Finds the entry of a name, or a place for it: -1 when the table is full.
int find_entry(std::string_view name, SemEntry& e, bool& found) {
  int start = static_cast<int>(net_hash64(name) % kSemEntries);
  int reuse = -1;
  SemEntry reuse_e;
  for (int k = 0; k < kSemEntries; ++k) {
    int i = (start + k) % kSemEntries;
    if (!read_entry(i, e)) return -1;
    if (e.length == name.size() && std::memcmp(e.name, name.data(), name.size()) == 0) {
      found = true;
      return i;
    }
    if (e.length == 0) {
      if (reuse >= 0) e = reuse_e;
      return reuse >= 0 ? reuse : i;
    }
    if (reuse < 0 && open_count_of(i) == 0) {
      reuse = i;
      reuse_e = e;
    }
  }
  if (reuse >= 0) e = reuse_e;
  return reuse;
}

uint8_t open_locked(std::string_view name, int initial, uint32_t& handle, int& count) {
  SemEntry e;
  bool found = false;
  int i = find_entry(name, e, found);
  if (i < 0) {
    net_state().last_error = "semaphore table full";
    return kNetFailure;
  }
  if (!found || open_count_of(i) == 0) {
    // A semaphore nobody holds open is made anew with the initial value.
    e.length = static_cast<uint8_t>(name.size());
    std::memset(e.name, 0, sizeof e.name);
    std::memcpy(e.name, name.data(), name.size());
    e.value = static_cast<int16_t>(initial);
    e.generation = static_cast<uint16_t>(e.generation + 1 == 0 ? 1 : e.generation + 1);
    if (!write_entry(i, e)) return kNetFailure;
  }
  uint32_t h = handle_of(i, e.generation);
  OpenSemaphoreRec* rec = find_open(h);
  if (!rec) {
    int rc = ofd_lock(net_state().sem_fd, F_RDLCK, presence_byte(i, net_state().connection_number), 1);
    if (rc != 0) return kNetFailure;
    net_state().semaphores.push_back(OpenSemaphoreRec{h, i, 0});
    rec = &net_state().semaphores.back();
  }
  ++rec->opens;
  handle = h;
  count = open_count_of(i);
  return kNetOk;
}

// The entry of an open handle, read under the table lock the caller holds.
bool entry_of(uint32_t handle, OpenSemaphoreRec*& rec, SemEntry& e) {
  rec = find_open(handle);
  return rec && read_entry(rec->entry, e) && handle_of(rec->entry, e.generation) == handle;
}
}  // namespace

uint8_t OpenSemaphore(std::string_view name, int initial, uint32_t& handle, int& open_count) {
  handle = 0;
  open_count = 0;
  if (!net_ready() || name.empty() || name.size() > kNetNameMax) return kNetFailure;
  if (initial < -32768 || initial > 32767) return kNetFailure;
  if (!lock_table(F_WRLCK)) return kNetFailure;
  uint8_t rc = open_locked(name, initial, handle, open_count);
  unlock_table();
  return rc;
}

uint8_t ExamineSemaphore(uint32_t handle, int& value, int& open_count) {
  value = open_count = 0;
  if (!net_ready() || !lock_table(F_RDLCK)) return kNetFailure;
  OpenSemaphoreRec* rec = nullptr;
  SemEntry e;
  bool ok = entry_of(handle, rec, e);
  if (ok) {
    value = e.value;
    open_count = open_count_of(rec->entry);
  }
  unlock_table();
  return ok ? kNetOk : kNetFailure;
}

uint8_t SignalSemaphore(uint32_t handle) {
  if (!net_ready() || !lock_table(F_WRLCK)) return kNetFailure;
  OpenSemaphoreRec* rec = nullptr;
  SemEntry e;
  uint8_t rc = kNetFailure;
  if (entry_of(handle, rec, e)) {
    if (e.value == 32767) {
      rc = 1;  // overflow: the value stays
    } else {
      ++e.value;
      rc = write_entry(rec->entry, e) ? kNetOk : kNetFailure;
    }
  }
  unlock_table();
  return rc;
}

uint8_t WaitOnSemaphore(uint32_t handle, uint32_t timeout_ticks) {
  if (!net_ready()) return kNetFailure;
  uint32_t start = tick_count();
  for (;;) {
    if (!lock_table(F_WRLCK)) return kNetFailure;
    OpenSemaphoreRec* rec = nullptr;
    SemEntry e;
    if (!entry_of(handle, rec, e)) {
      unlock_table();
      return kNetFailure;
    }
    bool taken = e.value > 0;
    if (taken) {
      --e.value;
      taken = write_entry(rec->entry, e);
    }
    unlock_table();
    if (taken) return kNetOk;
    if (ticks_since(start) >= timeout_ticks) return kNetTimeOut;
    sleep_ticks(1);
  }
}

uint8_t CloseSemaphore(uint32_t handle) {
  if (!net_ready()) return kNetFailure;
  NetState& n = net_state();
  for (size_t k = 0; k < n.semaphores.size(); ++k) {
    OpenSemaphoreRec& s = n.semaphores[k];
    if (s.handle != handle) continue;
    if (--s.opens > 0) return kNetOk;
    ofd_lock(n.sem_fd, F_UNLCK, presence_byte(s.entry, n.connection_number), 1);
    n.semaphores.erase(n.semaphores.begin() + static_cast<long>(k));
    return kNetOk;
  }
  return kNetFailure;
}

}  // namespace zq
