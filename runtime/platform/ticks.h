// Timer ticks: 18.2 per second, wrapping after a day's worth as the BIOS
// count does at midnight. They are derived from the monotonic clock so that
// they never jump when the wall clock is set; the count therefore starts
// wherever that clock stands, not at midnight: use them for durations
// (ticks_since), never as a time of day.
#pragma once

#include <cstdint>

namespace zq {

constexpr uint32_t kTicksPerDay = 1573040;  // 0x1800B0

// The tick count (wraps to 0 after kTicksPerDay).
uint32_t tick_count();

// Ticks from start to now, across one wrap.
uint32_t ticks_since(uint32_t start);

// A real sleep of n ticks.
void sleep_ticks(uint32_t n);

}  // namespace zq
