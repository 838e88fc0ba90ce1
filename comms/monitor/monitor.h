// MONITOR: watching another station's screen (comms/monitor/screen_share.h).
#pragma once

#include "shell/core/modules.h"

namespace zq {

// Asks for a station and whether to watch it, again and again: watches it
// until Escape (or prints its screen once without a screen) and always
// leaves its watchers afterwards; 0 or Cancel ends the module.
int MONITOR(ModuleCall& call);

}  // namespace zq
