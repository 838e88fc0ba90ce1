/*
 * Keeps one-shot timers in a fixed table, where a due time other than 0 marks a slot as taken.
 * timer_add fills the first free slot and timers_run polls the table, so callbacks run inside that
 * call. The shared busy count stops a callback from starting a nested run; each busy_enter needs
 * its busy_leave.
 */
#include "runtime/platform/timers.h"

#include "runtime/platform/clock.h"

namespace zq {

namespace {
TimersState g_timers;
}

TimersState& timers_state() { return g_timers; }
void timers_reset() { g_timers = TimersState{}; }

uint32_t timer_add(int64_t time, void* data, TimerCallback callback) {
  int free_slot = -1;
  for (int i = 0; i < kTimerSlots && free_slot < 0; ++i)
    if (g_timers.slot[i].due == 0) free_slot = i;
  if (free_slot < 0) return 0;
  if (++g_timers.generation == 0) g_timers.generation = 1;  // identifiers are never 0
  // With the clock at 1000, a time of -5 gives due 1005.
  int64_t now = time_now();
  // A time of 0 would mark the slot free and never fire: it means now.
  int64_t due = time <= 0 ? now - time : time;
  if (due <= 0) due = 1;
  if (due > UINT32_MAX) due = UINT32_MAX;
  TimerSlot& s = g_timers.slot[free_slot];
  // Generation 3 in slot 5 gives 0x00030005.
  s.id = static_cast<uint32_t>(g_timers.generation) << 16 | static_cast<uint32_t>(free_slot);
  s.due = static_cast<uint32_t>(due);
  s.zero = 0;
  s.data = data;
  s.callback = callback;
  return s.id;
}

void timer_remove(uint32_t identifier) {
  if (identifier == 0) return;
  for (TimerSlot& s : g_timers.slot)
    if (s.due != 0 && s.id == identifier) s = TimerSlot{};
}

int timers_run() {
  if (g_timers.busy != 0) return 0;
  busy_enter();
  uint32_t now = time_now();
  int fired = 0;
  for (TimerSlot& s : g_timers.slot) {
    if (s.due == 0 || s.due > now) continue;
    TimerSlot t = s;
    s = TimerSlot{};  // freed first: the callback may add a timer, even here
    fired = 1;
    if (t.callback) t.callback(t.data);
  }
  busy_leave();
  return fired;
}

void busy_enter() { ++g_timers.busy; }
void busy_leave() {
  if (g_timers.busy > 0) --g_timers.busy;
}

}  // namespace zq
