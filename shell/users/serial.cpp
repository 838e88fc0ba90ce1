/*
 * Draws and raises the register's serial counter, reading and writing it inside one
 * bnd_header_change.
 */
#include "shell/users/serial.h"

#include "runtime/core/bytes.h"
#include "shell/core/startup.h"
#include "shell/users/bnd.h"

namespace zq {

bool bnd_next_serial(uint16_t& id, uint32_t& serial) {
  bnd_open();
  bnd_header_change([&](BndRecord& h) {
    serial = le_u32(h.data(), kBndAtSerial) + 1;
    le_put_u32(h.data(), kBndAtSerial, serial);
  });
  id = static_cast<uint16_t>(startup_state().sysid);
  return true;
}

void bnd_serial_raise(uint32_t x, uint32_t y) {
  bnd_open();
  bnd_header_change([&](BndRecord& h) {
    uint32_t counter = le_u32(h.data(), kBndAtSerial);
    // With x 50 and y 20, a counter of 10 or 60 becomes 21; one of 30 stays.
    if (y >= counter || (y <= x && x < counter)) le_put_u32(h.data(), kBndAtSerial, y + 1);
  });
}

}  // namespace zq
