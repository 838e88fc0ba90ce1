// Semaphores: a table file of names and values, and one shareable presence
// byte per entry and connection that each opener holds, so that the open
// count is what is locked right now. Each entry is changed under a lock of
// its own, waited for as long as it takes (no one holds it for more than a
// read and a write), so signals and waits never fail under traffic.
//
// Every station's units are counted per entry while it has the entry open:
// what it gave (signals) less what it took (waits). When a station dies with
// the entry open, the next one that finds it dead settles its count: units
// it took come back (a claim it would have given back), marks it gave (the
// wait mark of %HANGTEST%, which it would have taken back itself) go. A
// station that closes the semaphore leaves what it did as it is.
#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "runtime/core/bytes.h"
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
  uint64_t owing[4] = {};  // connections with units to settle
};

uint64_t entry_offset(int i) { return static_cast<uint64_t>(i) * kSemEntrySize; }
uint64_t presence_byte(int i, int c) { return kPresence + static_cast<uint64_t>(i) * 256 + static_cast<uint64_t>(c); }
uint64_t balance_offset(int c, int i) {
  return kSemBalances + (static_cast<uint64_t>(c) * kSemEntries + static_cast<uint64_t>(i)) * 4;
}

bool read_entry(int i, SemEntry& e) {
  unsigned char buf[kSemEntrySize] = {};
  if (net_pread_some(net_state().sem_fd, buf, sizeof buf, entry_offset(i)) < 0) return false;
  e.length = std::min<uint8_t>(buf[0], kNetNameMax);
  std::memcpy(e.name, buf + 1, kNetNameMax);
  e.value = le_i16(buf, 256);
  e.generation = le_u16(buf, 258);
  for (int w = 0; w < 4; ++w) e.owing[w] = le_u64(buf, 264 + 8 * static_cast<size_t>(w));
  return true;
}

bool write_entry(int i, const SemEntry& e) {
  unsigned char buf[kSemEntrySize] = {};
  buf[0] = e.length;
  std::memcpy(buf + 1, e.name, kNetNameMax);
  le_put_i16(buf, 256, e.value);
  le_put_u16(buf, 258, e.generation);
  for (int w = 0; w < 4; ++w) le_put_u64(buf, 264 + 8 * static_cast<size_t>(w), e.owing[w]);
  return net_pwrite(net_state().sem_fd, buf, sizeof buf, entry_offset(i));
}

// A lock of the table's file, waited for; false when the file refuses it.
bool lock_range(uint64_t at) {
  int rc = ofd_lock_wait(net_state().sem_fd, F_WRLCK, at, 1);
  if (rc != 0) net_state().last_error = std::strerror(rc);
  return rc == 0;
}
void unlock_range(uint64_t at) { (void)ofd_lock(net_state().sem_fd, F_UNLCK, at, 1); }
uint64_t entry_lock(int i) { return kSemEntryLock + static_cast<uint64_t>(i); }

// Connection c's units on entry i (0 when counted for an older generation).
int16_t balance_of(int c, int i, uint16_t generation) {
  unsigned char b[4] = {};
  if (net_pread_some(net_state().sem_fd, b, 4, balance_offset(c, i)) < 4) return 0;
  return le_u16(b, 2) == generation ? le_i16(b, 0) : 0;
}

void set_balance(int c, int i, uint16_t generation, int16_t units, SemEntry& e) {
  unsigned char b[4];
  le_put_i16(b, 0, units);
  le_put_u16(b, 2, generation);
  (void)net_pwrite(net_state().sem_fd, b, 4, balance_offset(c, i));
  uint64_t bit = 1ull << (c % 64);
  e.owing[c / 64] = units ? e.owing[c / 64] | bit : e.owing[c / 64] & ~bit;
}

// Undoes what dead connection c did to the entry (under its lock).
void settle(int c, int i, SemEntry& e) {
  int units = balance_of(c, i, e.generation);
  e.value = static_cast<int16_t>(std::clamp(e.value - units, -32768, 32767));
  set_balance(c, i, e.generation, 0, e);
}

// Settles the connections that owe the entry units and are gone.
void settle_dead(int i, SemEntry& e) {
  int me = net_state().connection_number;
  for (int w = 0; w < 4; ++w)
    for (uint64_t bits = e.owing[w]; bits; bits &= bits - 1) {
      int c = w * 64 + __builtin_ctzll(bits);
      if (c != me && !net_connection_alive(c)) settle(c, i, e);
    }
}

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

// A semaphore nobody holds open is made anew with the initial value.
bool make_anew(int i, std::string_view name, int initial, SemEntry& e) {
  if (!lock_range(entry_lock(i))) return false;
  SemEntry fresh;
  fresh.length = static_cast<uint8_t>(name.size());
  std::memcpy(fresh.name, name.data(), name.size());
  fresh.value = static_cast<int16_t>(initial);
  fresh.generation = static_cast<uint16_t>(e.generation + 1 == 0 ? 1 : e.generation + 1);
  bool ok = write_entry(i, fresh);
  unlock_range(entry_lock(i));
  e = fresh;
  return ok;
}

uint8_t open_locked(std::string_view name, int initial, uint32_t& handle, int& count) {
  SemEntry e;
  bool found = false;
  int i = find_entry(name, e, found);
  if (i < 0) {
    net_state().last_error = "semaphore table full";
    return kNetFailure;
  }
  if ((!found || open_count_of(i) == 0) && !make_anew(i, name, initial, e)) return kNetFailure;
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

// Runs f on the entry of an open handle under the entry's lock, the dead
// stations' units settled first; f returns the completion code and whether
// the entry changed. 255 for a handle that is not open.
template <class F>
uint8_t with_entry(uint32_t handle, F f) {
  if (!net_ready()) return kNetFailure;
  OpenSemaphoreRec* rec = find_open(handle);
  if (!rec) return kNetFailure;
  int i = rec->entry;
  if (!lock_range(entry_lock(i))) return kNetFailure;
  SemEntry e;
  uint8_t rc = kNetFailure;
  if (read_entry(i, e) && handle_of(i, e.generation) == handle) {
    uint64_t owed = e.owing[0] | e.owing[1] | e.owing[2] | e.owing[3];
    if (owed) settle_dead(i, e);
    bool changed = false;
    rc = f(i, e, changed);
    if ((changed || owed) && !write_entry(i, e)) rc = kNetFailure;
  }
  unlock_range(entry_lock(i));
  return rc;
}

// Counts a unit this station gave (+1) or took (-1).
void count_units(int i, SemEntry& e, int delta) {
  int me = net_state().connection_number;
  int units = std::clamp(balance_of(me, i, e.generation) + delta, -32768, 32767);
  set_balance(me, i, e.generation, static_cast<int16_t>(units), e);
}
}  // namespace

uint8_t OpenSemaphore(std::string_view name, int initial, uint32_t& handle, int& open_count) {
  handle = 0;
  open_count = 0;
  if (!net_ready() || name.empty() || name.size() > kNetNameMax) return kNetFailure;
  if (initial < -32768 || initial > 32767) return kNetFailure;
  if (!lock_range(kSemTableLock)) return kNetFailure;
  uint8_t rc = open_locked(name, initial, handle, open_count);
  unlock_range(kSemTableLock);
  return rc;
}

uint8_t ExamineSemaphore(uint32_t handle, int& value, int& open_count) {
  value = open_count = 0;
  return with_entry(handle, [&](int i, SemEntry& e, bool&) {
    value = e.value;
    open_count = open_count_of(i);
    return kNetOk;
  });
}

uint8_t SignalSemaphore(uint32_t handle) {
  return with_entry(handle, [&](int i, SemEntry& e, bool& changed) -> uint8_t {
    if (e.value == 32767) return 1;  // overflow: the value stays
    ++e.value;
    count_units(i, e, 1);
    changed = true;
    return kNetOk;
  });
}

uint8_t WaitOnSemaphore(uint32_t handle, uint32_t timeout_ticks) {
  uint32_t start = tick_count();
  for (bool published = false;;) {
    uint8_t rc = with_entry(handle, [&](int i, SemEntry& e, bool& changed) -> uint8_t {
      if (e.value <= 0) return kNetTimeOut;
      --e.value;
      count_units(i, e, -1);
      changed = true;
      return kNetOk;
    });
    if (rc != kNetTimeOut || ticks_since(start) >= timeout_ticks) return rc;
    if (!published) net_publish_holders();  // about to wait
    published = true;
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
    // What a station did before it closed the semaphore stands: only a
    // station that dies with it open has its units settled.
    (void)with_entry(handle, [&](int i, SemEntry& e, bool& changed) {
      changed = balance_of(n.connection_number, i, e.generation) != 0;
      if (changed) set_balance(n.connection_number, i, e.generation, 0, e);
      return kNetOk;
    });
    (void)ofd_lock(n.sem_fd, F_UNLCK, presence_byte(s.entry, n.connection_number), 1);
    n.semaphores.erase(n.semaphores.begin() + static_cast<long>(k));
    return kNetOk;
  }
  return kNetFailure;
}

void net_sem_settle(int c) {
  NetState& n = net_state();
  if (n.sem_fd < 0) return;
  std::vector<unsigned char> b(kSemEntries * 4);
  ssize_t got = net_pread_some(n.sem_fd, b.data(), b.size(), balance_offset(c, 0));
  for (int i = 0; i < kSemEntries && (static_cast<ssize_t>(i) + 1) * 4 <= got; ++i) {
    if (le_i16(b.data(), static_cast<size_t>(i) * 4) == 0) continue;
    if (!lock_range(entry_lock(i))) continue;
    SemEntry e;
    if (read_entry(i, e)) {
      settle(c, i, e);
      (void)write_entry(i, e);
    }
    unlock_range(entry_lock(i));
  }
}

}  // namespace zq
