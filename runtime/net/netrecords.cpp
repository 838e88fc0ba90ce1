// Logical records: open-file-description locks in the lock file, one byte
// per record name, and the holder file that tells other stations who holds
// what.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "runtime/net/netfile.h"
#include "runtime/net/netshell.h"
#include "runtime/net/netshell_internal.h"
#include "runtime/platform/ticks.h"

namespace zq {

namespace {
LoggedRecord* find_logged(std::string_view name) {
  for (LoggedRecord& r : net_state().logged)
    if (r.name == name) return &r;
  return nullptr;
}

int free_hold_slot() {
  std::vector<bool> used;
  for (const LoggedRecord& r : net_state().logged) {
    if (r.hold_slot >= static_cast<int>(used.size())) used.resize(static_cast<size_t>(r.hold_slot) + 1);
    if (r.hold_slot >= 0) used[static_cast<size_t>(r.hold_slot)] = true;
  }
  auto it = std::find(used.begin(), used.end(), false);
  return static_cast<int>(it - used.begin());
}

void write_hold_slot(const LoggedRecord& r) {
  unsigned char slot[kHoldSlotSize] = {};
  slot[0] = static_cast<unsigned char>(r.name.size());
  slot[1] = r.directive;
  std::memcpy(slot + 2, r.name.data(), r.name.size());
  net_pwrite(net_state().hold_fd, slot, sizeof slot, static_cast<uint64_t>(r.hold_slot) * kHoldSlotSize);
}

// Releases one record: its holder slot first, so that no report names us
// for a record that is already free.
uint8_t release_record(size_t index) {
  NetState& n = net_state();
  LoggedRecord r = n.logged[index];
  unsigned char zero = 0;
  net_pwrite(n.hold_fd, &zero, 1, static_cast<uint64_t>(r.hold_slot) * kHoldSlotSize);
  int rc = ofd_lock(n.lock_fd, F_UNLCK, net_lock_offset(r.name), 1);
  if (rc != 0) {
    n.last_error = std::strerror(rc);
    write_hold_slot(r);
    return kNetFailure;
  }
  n.logged.erase(n.logged.begin() + static_cast<long>(index));
  return kNetOk;
}

// "Station 3 (connection 2, user ann, host h1, process 812) holds it exclusively"
std::string holder_line(int c, uint8_t directive) {
  unsigned char rec[kConnRecordSize] = {};
  uint64_t at = kConnRecordBase + static_cast<uint64_t>(c - 1) * kConnRecordSize;
  net_pread(net_state().conn_fd, rec, sizeof rec, at);
  std::string login(reinterpret_cast<char*>(rec + 8), strnlen(reinterpret_cast<char*>(rec + 8), 24));
  std::string host(reinterpret_cast<char*>(rec + 32), strnlen(reinterpret_cast<char*>(rec + 32), 32));
  char line[200];
  std::snprintf(line, sizeof line, "Station %u (connection %d, user %s, host %s, process %u) holds it %s",
                get_u16(rec + 2), c, login.c_str(), host.c_str(), get_u32(rec + 4),
                directive == kLogShareable ? "shareable" : "exclusively");
  return line;
}

// The directive under which connection c's holder file records the name, or 0.
uint8_t held_by(int c, std::string_view name) {
  int fd = open(net_holder_path(c).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  std::vector<unsigned char> buf(64 * kHoldSlotSize);
  uint8_t found = 0;
  for (uint64_t at = 0; found == 0; at += buf.size()) {
    ssize_t got = net_pread_some(fd, buf.data(), buf.size(), at);
    if (got <= 0) break;
    for (ssize_t s = 0; s + static_cast<ssize_t>(kHoldSlotSize) <= got; s += kHoldSlotSize) {
      const unsigned char* p = buf.data() + s;
      if (p[0] == name.size() && std::memcmp(p + 2, name.data(), name.size()) == 0) found = p[1];
    }
  }
  close(fd);
  return found;
}
}  // namespace

uint8_t log_logical_record(std::string_view name, uint8_t directive, uint32_t timeout_ticks) {
  if (!net_ready() || name.empty() || name.size() > kNetNameMax) return kNetFailure;
  if (directive != kLogExclusive && directive != kLogShareable) return kNetFailure;
  NetState& n = net_state();
  LoggedRecord* had = find_logged(name);
  // What the station holds already is enough when it is the same or more:
  // an exclusive lock asked for again as shareable stays exclusive (taking
  // the shareable lock would turn the one it holds into it).
  if (had && (had->directive == directive || had->directive == kLogExclusive)) {
    had->deferred = false;
    return kNetOk;
  }
  short type = directive == kLogShareable ? F_RDLCK : F_WRLCK;
  uint64_t offset = net_lock_offset(name);
  uint32_t start = tick_count();
  for (;;) {
    int rc = ofd_lock(n.lock_fd, type, offset, 1);
    if (rc == 0) break;
    if (rc != EAGAIN) {
      n.last_error = std::strerror(rc);
      return kNetFailure;
    }
    if (ticks_since(start) >= timeout_ticks) return kNetTimeOut;
    sleep_ticks(1);
  }
  if (had) {
    had->directive = directive;
    had->deferred = false;
    write_hold_slot(*had);
  } else {
    LoggedRecord r{std::string(name), directive, free_hold_slot(), false};
    write_hold_slot(r);
    n.logged.push_back(std::move(r));
  }
  if (net_trust_check() != kNetOk) net_fail_transaction_files();
  return kNetOk;
}

bool logical_record_logged(std::string_view name) { return find_logged(name) != nullptr; }

uint8_t clear_logical_record(std::string_view name) {
  if (!net_ready()) return kNetFailure;
  NetState& n = net_state();
  for (size_t i = 0; i < n.logged.size(); ++i) {
    if (n.logged[i].name != name) continue;
    if (n.tts_active) {
      n.logged[i].deferred = true;
      return kNetOk;
    }
    return release_record(i);
  }
  return kNetFailure;
}

void net_release_deferred() {
  NetState& n = net_state();
  for (size_t i = n.logged.size(); i-- > 0;)
    if (n.logged[i].deferred) release_record(i);
}

void net_release_all_records() {
  NetState& n = net_state();
  for (size_t i = n.logged.size(); i-- > 0;) release_record(i);
}

std::vector<std::string> logical_record_holders(std::string_view name) {
  std::vector<std::string> lines;
  if (!net_ready()) return lines;
  NetState& n = net_state();
  for (int c = 1; c <= kNetConnections; ++c) {
    if (c == n.connection_number) continue;
    if (!ofd_conflicts(n.conn_fd, F_WRLCK, kSlotLock + static_cast<uint64_t>(c), 1)) continue;
    uint8_t directive = held_by(c, name);
    if (directive) lines.push_back(holder_line(c, directive));
  }
  return lines;
}

}  // namespace zq
