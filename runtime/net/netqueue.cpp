// Waiting in turn. The kernel hands a released lock to whichever waiter runs
// first, and a station that unlocks and locks again at once would always be
// that one; so a station that must wait takes a turn (a number from one
// shared counter), writes its turn and the record's key into its waiting
// slot and sets its bit in the key's bucket, and takes the lock only while
// no station with an earlier turn waits for the same key. Every station that
// asks for a record looks at the bucket first (memory, on a local file
// system) and queues behind a waiter instead of passing it, so shareable
// holders that come and go never keep an exclusive waiter out. Each waiter
// sleeps on a change count of its own (in its waiting slot); a release, or a
// station leaving the queue without the lock, wakes only the waiters that
// can go on now: the earliest in turn, with the shareable ones that come
// right after it when it asks shareable, and any holder that waits to make
// its shareable lock exclusive. Woken all at once, fifty stations waiting
// for one record would wake at every release to find that one of them
// could go.
#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>

#include "runtime/net/netfile.h"
#include "runtime/net/netshell.h"
#include "runtime/net/netshell_internal.h"
#include "runtime/platform/ticks.h"

namespace zq {

namespace {
constexpr int kTickMs = 55;
constexpr int kPlainPollMs = 10;  // without a shared mapping nobody can wake us

// An upgrader (directive 0 in net_queue_wait) waits for other shareable
// holders, whatever the turns: it polls this often besides being woken.
constexpr int kUpgradePollMs = 2;

struct Waiter {
  int connection = 0;
  uint64_t key = 0, turn = 0, directive = 0;
};

// The waiter's own change count, in the last word of its waiting slot.
uint64_t wake_word(int c) { return wait_slot(c) + 24; }

Waiter read_slot(int c) {
  uint64_t at = wait_slot(c);
  Waiter w;
  w.connection = c;
  w.directive = shared_load(at + 16);
  w.key = shared_load(at);
  w.turn = shared_load(at + 8);
  return w;
}

// Calls f for every other station with its bit set in the bucket; stops when
// f returns false.
template <class F>
void each_waiter(int bucket, F f) {
  int me = net_state().connection_number;
  for (int w = 0; w < 4; ++w) {
    uint64_t bits = shared_load(bucket_mask(bucket) + 8 * static_cast<uint64_t>(w));
    while (bits) {
      int c = w * 64 + __builtin_ctzll(bits);
      bits &= bits - 1;
      if (c != me && !f(read_slot(c))) return;
    }
  }
}

bool bucket_empty(int bucket) {
  int me = net_state().connection_number;
  for (int w = 0; w < 4; ++w) {
    uint64_t bits = shared_load(bucket_mask(bucket) + 8 * static_cast<uint64_t>(w));
    if (w == me / 64) bits &= ~(1ull << (me % 64));
    if (bits) return false;
  }
  return true;
}

// True when no live station ahead of us waits for the key. A shareable
// request may go along with shareable waiters ahead of it; check_alive looks
// at whether the waiters ahead are still there (after a sleep in which
// nothing moved).
bool next_in_turn(uint64_t key, uint8_t directive, bool check_alive) {
  NetState& n = net_state();
  bool next = true;
  each_waiter(bucket_of(key), [&](const Waiter& w) {
    if (w.directive == 0 || w.key != key || w.turn >= n.queue_turn) return true;
    if (directive == kLogShareable && w.directive == kLogShareable) return true;
    if (check_alive && !net_connection_alive(w.connection)) {
      net_queue_forget(w.connection);
      return true;
    }
    next = false;
    return false;
  });
  return next;
}

// Wakes the waiters of the key that may take it now (see the top of the
// file); called after the lock was let go or a place in its queue was.
void wake_next(uint64_t key) {
  int bucket = bucket_of(key);
  if (bucket_empty(bucket)) return;
  Waiter found[kNetConnections + 1];
  size_t count = 0;
  each_waiter(bucket, [&](const Waiter& w) {
    if (w.directive != 0 && w.key == key && count < std::size(found)) found[count++] = w;
    return true;
  });
  std::sort(found, found + count, [](const Waiter& a, const Waiter& b) { return a.turn < b.turn; });
  // The run of waiters that may go: the first, and while it and those after
  // it ask shareable, the next.
  bool run = true;
  for (size_t i = 0; i < count; ++i) {
    const Waiter& w = found[i];
    run = run && (i == 0 || (w.directive == kLogShareable && found[i - 1].directive == kLogShareable));
    if (run || net_listed_directive(w.connection, key) != 0) shared_bump(wake_word(w.connection));
  }
}
}  // namespace

bool net_queue_ahead(uint64_t key, uint8_t) {
  int bucket = bucket_of(key);
  if (bucket_empty(bucket)) return false;
  bool ahead = false;
  each_waiter(bucket, [&](const Waiter& w) {
    ahead = w.directive != 0 && w.key == key;
    return !ahead;
  });
  return ahead;
}

void net_queue_enter(uint64_t key, uint8_t directive) {
  NetState& n = net_state();
  int c = n.connection_number;
  n.queue_key = key;
  n.queue_directive = directive;
  n.queue_turn = shared_add(kConnTurn, 1) + 1;
  uint64_t at = wait_slot(c);
  shared_store(at, key);
  shared_store(at + 8, n.queue_turn);
  shared_store(at + 16, directive);
  shared_or(bucket_mask(bucket_of(key)) + 8 * static_cast<uint64_t>(c / 64), 1ull << (c % 64));
  net_publish_holders();  // about to wait: whoever waits for us can name us
}

uint8_t net_queue_wait(uint64_t key, uint8_t directive, uint32_t ticks, bool look_for_circles) {
  NetState& n = net_state();
  uint64_t turn_at = wake_word(n.connection_number);
  short type = directive == kLogShareable ? F_RDLCK : F_WRLCK;
  uint32_t start = tick_count(), looked = start;
  bool check_alive = false, looked_once = false;
  for (;;) {
    uint32_t seen = shared_count(turn_at);
    if (directive == 0 || next_in_turn(key, directive, check_alive)) {
      int e = ofd_lock(net_lock_fd(key), type, lock_offset_of(key), 1);
      if (e == 0) return kNetOk;
      if (e != EAGAIN) {
        n.last_error = std::strerror(e);
        return kNetFailure;
      }
    }
    // A circle is looked for at once, and again every tick of the wait.
    if (look_for_circles && !n.circle_known && (!looked_once || ticks_since(looked) >= 1)) {
      looked_once = true;
      looked = tick_count();
      if (net_find_circle(key, n.queue_directive)) return kNetCircle;
    }
    uint32_t waited = ticks_since(start);
    if (waited >= ticks) return kNetTimeOut;
    int ms = static_cast<int>(std::min<uint32_t>(ticks - waited, 1)) * kTickMs;
    if (!n.shared) ms = std::min(ms, kPlainPollMs);
    if (directive == 0) ms = std::min(ms, kUpgradePollMs);
    shared_sleep(turn_at, seen, ms);
    check_alive = shared_count(turn_at) == seen;
  }
}

void net_queue_leave(bool took) {
  NetState& n = net_state();
  if (n.queue_key == 0) return;
  int c = n.connection_number;
  uint64_t key = n.queue_key;
  n.queue_key = n.queue_turn = 0;
  shared_and(bucket_mask(bucket_of(key)) + 8 * static_cast<uint64_t>(c / 64), ~(1ull << (c % 64)));
  shared_store(wait_slot(c) + 16, 0);
  // A station that leaves with the lock lets nobody in; one that gives up
  // its place may have kept the next ones waiting.
  if (!took) wake_next(key);
}

void net_queue_released(uint64_t key) { wake_next(key); }

void net_queue_forget(int c) {
  Waiter w = read_slot(c);
  int bucket = bucket_of(w.key);
  shared_and(bucket_mask(bucket) + 8 * static_cast<uint64_t>(c / 64), ~(1ull << (c % 64)));
  shared_store(wait_slot(c) + 16, 0);
  if (w.directive) wake_next(w.key);
}

}  // namespace zq
