// A station clock that stands where the test puts it, installed for the
// life of the object.
#pragma once

#include <cstdint>

#include "runtime/platform/clock.h"
#include "runtime/platform/dates.h"

namespace zq::test {

// Local seconds (the time value's count) of a date and time.
inline int64_t local_seconds(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return static_cast<int64_t>(date_to_minutes(y, mo, d, h, mi)) * 60 - kSecondsYear0To1970 + s;
}

class FixedClock : public WallClock {
 public:
  LocalNow at;
  explicit FixedClock(int64_t seconds = 1700000000, int hundredths = 0) : at{seconds, hundredths} {
    clock_reset();
    clock_state().clock = this;
  }
  ~FixedClock() override { clock_reset(); }
  FixedClock(const FixedClock&) = delete;
  FixedClock& operator=(const FixedClock&) = delete;
  LocalNow now() override { return at; }
};

}  // namespace zq::test
