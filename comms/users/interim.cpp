// The user register, screen sharing, the journal and the supervision modules
// are not part of the program yet. Until the user register exists the
// installation has none, so every module is allowed (an empty rights map
// without a register); the modules answer that they are not available.
#include "comms/users/interim.h"

#include "shell/core/modules.h"
#include "shell/core/neighbours.h"

namespace zq {

namespace {

int rights_without_register(int) {
  DispatcherState& d = dispatcher_state();
  d.rights.clear();
  d.register_exists = false;
  return 1;
}

void no_register() {}

}  // namespace

void comms_register() {
  NeighbourServices& n = neighbours();
  n.UserRightsBuild = rights_without_register;
  n.bnd_open = no_register;
  n.bnd_close = no_register;
  module_register_unavailable({31, 39, 41, 42, 43, 47, 51});
}

}  // namespace zq
