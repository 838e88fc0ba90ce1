// One-shot alarm timers, fired by the keyboard loop while it waits for a key.
//
// Twenty slots. A timer's identifier is its slot in the low word and a
// generation count in the high word that goes up with every timer added, so
// an old identifier never removes a newer timer in the same slot. While the
// busy count is not 0 (a timer or a hot-key action or an outside command is
// running) no timer fires.
#pragma once

#include <cstdint>

namespace zq {

constexpr int kTimerSlots = 20;

using TimerCallback = void (*)(void* data);

struct TimerSlot {
  uint32_t id = 0;
  uint32_t due = 0;    // time value at which it fires; 0 = free slot
  uint32_t zero = 0;   // always 0
  void* data = nullptr;
  TimerCallback callback = nullptr;
};

struct TimersState {
  TimerSlot slot[kTimerSlots];
  uint16_t generation = 0;
  int busy = 0;
};

TimersState& timers_state();
void timers_reset();

// A timer at a time value; a negative time is that many seconds from now and
// 0 is now (it fires at the next timers_run). Returns the identifier, 0 when
// all slots are in use.
uint32_t timer_add(int64_t time, void* data, TimerCallback callback);
void timer_remove(uint32_t identifier);
// Fires every timer that is due; 1 when some fired.
int timers_run();

void busy_enter();
void busy_leave();

}  // namespace zq
