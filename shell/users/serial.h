// The installation-wide serial numbers that stamp new cases and sample
// records, drawn from the user register's serial counter.
//
// A stamp is the pair (identifier word, serial). The identifier word is the
// installation's system number (the start-up keyword :SYSID, 0 when none is
// given); the serial is the register's counter, raised by one under the
// header's exclusive lock, so that no two stations of one installation, in
// any run, draw the same number. Case data files keep the word at byte 24
// of a case's first record and sample files at byte 158 of a record; two
// installations that merge their files must have different :SYSID values.
#pragma once

#include <cstdint>

namespace zq {

// Raises the counter by one; the identifier word and the new value. The
// register is opened when it is not yet. True (a stamp was drawn).
bool bnd_next_serial(uint16_t& id, uint32_t& serial);
// Sets the counter to y + 1 when y is at or above it, or when y <= x and x is
// below it; otherwise leaves it.
void bnd_serial_raise(uint32_t x, uint32_t y);

}  // namespace zq
