// Screen sharing and the supervision modules are not part of the program
// yet: the modules answer that they are not available, and a station shares
// no screen.
#include "comms/install.h"

#include "shell/core/modules.h"
#include "shell/core/neighbours.h"

namespace zq {

namespace {
void no_sharing(int) {}
}  // namespace

void comms_install() {
  module_register_unavailable({kModuleMonitor, kModuleQuota, kModuleStats, kModuleServer, kModuleSuper});
  NeighbourServices& n = neighbours();
  n.stations = {.screen_share_attach = no_sharing, .screen_share_detach = no_sharing};
}

}  // namespace zq
