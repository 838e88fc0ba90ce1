// The station's wall clock.
//
// The system reads local time only: its time value is the local calendar date
// and time counted as seconds since 1970-01-01 00:00, and its minute count is
// computed from that. The clock sits behind a small interface so that tests
// can set "now". The program never sets the operating system's clock: when it
// synchronises with the file server it keeps the difference in-process and
// adds it to every reading.
#pragma once

#include <cstdint>

namespace zq {

// One reading of the local wall clock.
struct LocalNow {
  int64_t seconds = 0;  // local date and time as seconds since 1970-01-01 00:00
  int hundredths = 0;   // 0..99
};

class WallClock {
 public:
  virtual ~WallClock() = default;
  virtual LocalNow now() = 0;
};

// The file server's date and time as the server reports it.
struct ServerDateTime {
  uint8_t year = 0;  // two digits: 80..99 are 1980..1999, 0..79 are 2000..2079
  uint8_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

struct ClockState {
  WallClock* clock = nullptr;  // null: the system clock (localtime_r)
  int64_t server_offset = 0;   // seconds added to every reading (sync_clock)
  // Reads the file server's date and time. Null (the network layer leaves
  // it so): the file server's clock is this machine's clock.
  bool (*server_time)(ServerDateTime* out) = nullptr;
};

ClockState& clock_state();
void clock_reset();

// Local now, with the server offset applied.
LocalNow local_now();
// Local now as the system's time value.
uint32_t time_now();

// Milliseconds from the monotonic clock, for durations: it never jumps when
// the wall clock is set or synchronised. A test's clock, when installed,
// gives them instead, from its readings.
int64_t monotonic_ms();

// The DOS time of day: hundredths of a second since midnight.
uint32_t time_hundredths();

// Takes the file server's clock as the station's time: only with networking
// on and NOCLOCK not given. Returns false when the server's answer is refused
// (no answer, or a date or time that cannot be), leaving the offset as it was.
[[nodiscard]] bool sync_clock();

}  // namespace zq
