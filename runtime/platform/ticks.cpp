/*
 * Turns the monotonic clock into wrapping timer ticks, measures spans across a wrap and sleeps for
 * a number of ticks.
 */
#include "runtime/platform/ticks.h"

#include <time.h>

namespace zq {

namespace {
constexpr uint64_t kTickNumerator = 1193182;    // timer input clock in Hz
constexpr uint64_t kTickDenominator = 65536;    // one tick per 65536 clocks
}  // namespace

uint32_t tick_count() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  uint64_t ns = static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
  // The product outgrows 64 bits once the clock passes about 4.3 hours, hence the 128-bit step.
  unsigned __int128 ticks = static_cast<unsigned __int128>(ns) * kTickNumerator / kTickDenominator / 1000000000u;
  return static_cast<uint32_t>(ticks % kTicksPerDay);
}

uint32_t ticks_since(uint32_t start) {
  uint32_t now = tick_count();
  // Across a wrap, start 1573000 and now 10 give 10 + 1573040 - 1573000 = 50.
  return now >= start ? now - start : now + kTicksPerDay - start;
}

void sleep_ticks(uint32_t n) {
  uint64_t ns = static_cast<uint64_t>(n) * 1000000000ull * kTickDenominator / kTickNumerator;
  timespec ts{static_cast<time_t>(ns / 1000000000ull), static_cast<long>(ns % 1000000000ull)};
  while (nanosleep(&ts, &ts) != 0) {
  }
}

}  // namespace zq
