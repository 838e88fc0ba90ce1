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

// Two draws make 30 bits: a sum of weights past 32,767 is drawn over whole.
uint32_t skip_rand_below(uint32_t n) {
  if (n <= 1) return 0;
  if (n <= 0x8000) return static_cast<uint32_t>(skip_rand()) % n;
  uint32_t high = static_cast<uint32_t>(skip_rand()), low = static_cast<uint32_t>(skip_rand());
  return ((high << 15) | low) % n;
}

}  // namespace zq
