#include "sample/zones/zones.h"

#include <unistd.h>

#include <ctime>

namespace zq {

namespace {
ZonesState g_zones;
}

ZonesState& zones_state() { return g_zones; }
void zones_reset() { g_zones = ZonesState{}; }

void skip_srand(uint32_t seed) {
  g_zones.seed = seed;
  g_zones.seeded = true;
}

// The classic linear congruential generator: its upper 15 bits.
int skip_rand() {
  if (!g_zones.seeded) skip_srand(static_cast<uint32_t>(std::time(nullptr)) ^ (static_cast<uint32_t>(getpid()) << 16));
  g_zones.seed = g_zones.seed * 214013u + 2531011u;
  return static_cast<int>((g_zones.seed >> 16) & 0x7FFF);
}

}  // namespace zq
