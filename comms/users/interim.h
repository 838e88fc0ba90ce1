// The user register and station services of the communication subsystem.
#pragma once

namespace zq {

// Registers this subsystem's modules with the dispatcher.
void comms_register();

}  // namespace zq
