// The user register and station services of the communication subsystem.
#pragma once

namespace zq {

// Fills the shell's neighbour services with this subsystem's entries and
// registers its modules with the dispatcher.
void comms_register();

}  // namespace zq
