// Waiting in a circle. A station that waits for a record waits for the
// stations that hold it in a mode that excludes the one it asks for, and
// (unless it holds the record already and only wants it exclusively) for
// those that wait for it ahead of it in such a mode, since a request never
// passes a waiter. Following those waits from station to station through
// the shared page (the waiting slots, the buckets and every station's list
// of what it holds) either ends at a station that is not waiting, which will
// go on and release, or comes back to the station that looks: then no
// station of the circle can ever go on. The search reads only memory; a
// circle that runs through a station that has died is none (its locks went
// with it), and that station's traces are cleared.
#include <algorithm>
#include <vector>

#include "runtime/net/netshell.h"
#include "runtime/net/netshell_internal.h"

namespace zq {

namespace {

struct Wait {
  int connection = 0;
  uint64_t key = 0, turn = 0;
  uint8_t directive = 0;
  bool upgrade = false;  // it holds the record shareable and wants it exclusively
};

bool excludes(uint8_t a, uint8_t b) { return a != kLogShareable || b != kLogShareable; }

// What connection c waits for; false when it does not wait.
bool waiting(int c, Wait& w) {
  uint64_t at = wait_slot(c);
  uint64_t directive = shared_load(at + 16);
  if (directive == 0) return false;
  w.connection = c;
  w.key = shared_load(at);
  w.turn = shared_load(at + 8);
  w.directive = static_cast<uint8_t>(directive);
  w.upgrade = net_listed_directive(c, w.key) != 0;
  return true;
}

std::vector<int> blockers(const Wait& w) {
  std::vector<int> out;
  for (int h = 1; h <= kNetConnections; ++h) {
    if (h == w.connection) continue;
    uint8_t held = net_listed_directive(h, w.key);
    if (held && excludes(held, w.directive)) out.push_back(h);
  }
  if (w.upgrade) return out;
  int bucket = bucket_of(w.key);
  for (int word = 0; word < 4; ++word) {
    uint64_t bits = shared_load(bucket_mask(bucket) + 8 * static_cast<uint64_t>(word));
    while (bits) {
      int v = word * 64 + __builtin_ctzll(bits);
      bits &= bits - 1;
      Wait ahead;
      if (v == w.connection || !waiting(v, ahead) || ahead.key != w.key || ahead.turn >= w.turn) continue;
      if (excludes(ahead.directive, w.directive) && std::find(out.begin(), out.end(), v) == out.end())
        out.push_back(v);
    }
  }
  return out;
}

// Depth first from `from`: true when a wait leads back to `me`, the stations
// on the way in path.
bool leads_back(const Wait& from, int me, std::vector<Wait>& path, std::vector<bool>& seen) {
  for (int b : blockers(from)) {
    if (b == me) return true;
    if (seen[static_cast<size_t>(b)]) continue;
    seen[static_cast<size_t>(b)] = true;
    Wait next;
    if (!waiting(b, next)) continue;
    path.push_back(next);
    if (leads_back(next, me, path, seen)) return true;
    path.pop_back();
  }
  return false;
}

}  // namespace

bool net_find_circle(uint64_t key, uint8_t directive) {
  NetState& n = net_state();
  if (!n.shared) return false;  // the plain path has no shared lists to follow
  int me = n.connection_number;
  Wait mine;
  mine.connection = me;
  mine.key = key;
  mine.turn = n.queue_turn;
  mine.directive = directive;
  mine.upgrade = net_listed_directive(me, key) != 0;
  std::vector<Wait> path;
  std::vector<bool> seen(kNetConnections + 1, false);
  seen[static_cast<size_t>(me)] = true;
  if (!leads_back(mine, me, path, seen) || path.empty()) return false;
  for (const Wait& w : path) {
    if (net_connection_alive(w.connection)) continue;
    (void)net_clear_if_dead(w.connection);
    return false;
  }
  WaitCircle c;
  c.waits_for = path.front().connection;
  c.waiting = path.back().connection;
  c.held_key = path.back().key;
  c.members.push_back(me);
  c.closed_here = true;
  for (const Wait& w : path) {
    c.members.push_back(w.connection);
    if (w.turn > mine.turn) c.closed_here = false;
  }
  n.circle = c;
  return true;
}

}  // namespace zq
