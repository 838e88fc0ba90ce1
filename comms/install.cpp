// The user register, screen sharing and the supervision modules are not part
// of the program yet: the modules answer that they are not available. Until
// the user register exists the installation has none: no rights map is
// built, and the shell, which has none then, allows every job and module;
// a station shares no screen.
#include "comms/install.h"

#include "shell/core/modules.h"
#include "shell/core/neighbours.h"

namespace zq {

namespace {
int every_right(int) { return 1; }
void no_register() {}
void no_sharing(int) {}
}  // namespace

void comms_install() {
  module_register_unavailable({kModuleMonitor, kModuleQuota, kModuleStats, kModuleServer, kModuleSuper,
                               kModuleBindery});
  NeighbourServices& n = neighbours();
  n.users = {.UserRightsBuild = every_right, .bnd_open = no_register, .bnd_close = no_register};
  n.stations = {.screen_share_attach = no_sharing, .screen_share_detach = no_sharing};
}

}  // namespace zq
