// Time zones and their helpers, as far as the sample files call on them.
// The time-zone table itself is not part of the program yet; what is here
// is the station's one random source that the status lists draw their
// levels, tie-breaks and random keys from: 15-bit results, seeded from the
// clock and the process at first use, or by skip_srand (tests, repeatable
// runs).
#pragma once

#include <cstdint>

namespace zq {

struct ZonesState {
  uint32_t seed = 0;
  bool seeded = false;
};
ZonesState& zones_state();
void zones_reset();

void skip_srand(uint32_t seed);
// 0 to 32767.
int skip_rand();

}  // namespace zq
