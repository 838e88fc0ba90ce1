// The user register, screen sharing and the supervision modules are not part
// of the program yet. Until the user register exists the installation has no
// register, so every module is allowed (an empty rights map); the modules
// answer that they are not available.
#include "comms/users/interim.h"

#include "runtime/core/output.h"
#include "shell/core/modules.h"
#include "shell/core/neighbours.h"

namespace zq {

namespace {

int rights_all(int) { return 1; }
void no_register() {}

int not_available() {
  const char* name = module_descriptor(dispatcher_state().current_module).name;
  out_printf("\nThe module %s is not available yet.\n", name ? name : "?");
  return -1;
}

constexpr int kCommsModules[] = {31, 39, 41, 42, 43, 47, 51};  // MONITOR .. BINDERY

}  // namespace

void comms_register() {
  NeighbourServices& n = neighbours();
  n.UserRightsBuild = rights_all;
  n.bnd_open = no_register;
  n.bnd_close = no_register;
  for (int m : kCommsModules) module_register(m, not_available);
}

}  // namespace zq
