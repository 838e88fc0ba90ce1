// The installation-wide serial numbers that stamp new cases and sample
// records: the identifier word of the installation and the next value of
// its serial counter.
//
// Until the user register is part of the program this is a stand-in: the
// identifier is the installation's (:SYSID) and the counter is the
// station's own, counted from 1 in each run, so that stamps are not yet
// unique between stations or runs.
#pragma once

#include <cstdint>

namespace zq {

struct SerialState {
  uint32_t counter = 0;
};
SerialState& serial_state();
void serial_reset();

void bnd_next_serial(uint16_t& id, uint32_t& serial);

}  // namespace zq
