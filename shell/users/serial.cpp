#include "shell/users/serial.h"

#include "shell/core/startup.h"

namespace zq {

namespace {
SerialState g_serial;
}

SerialState& serial_state() { return g_serial; }
void serial_reset() { g_serial = SerialState{}; }

void bnd_next_serial(uint16_t& id, uint32_t& serial) {
  id = static_cast<uint16_t>(startup_state().sysid);
  serial = ++g_serial.counter;
}

}  // namespace zq
