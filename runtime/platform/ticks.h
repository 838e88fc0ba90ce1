// Timer ticks: 18.2 per second, counted since midnight as the system expects
// of its tick count, derived from the monotonic clock so that they never jump
// when the wall clock is set.
#pragma once

#include <cstdint>

namespace zq {

constexpr uint32_t kTicksPerDay = 1573040;  // 0x1800B0

// Ticks since midnight (wraps to 0 after kTicksPerDay).
uint32_t tick_count();

// Ticks from start to now, across one midnight wrap.
uint32_t ticks_since(uint32_t start);

// A real sleep of n ticks.
void sleep_ticks(uint32_t n);

}  // namespace zq
