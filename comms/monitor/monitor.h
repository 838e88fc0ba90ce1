// MONITOR: watching another station's screen (comms/monitor/screen_share.h).
#pragma once

#include "shell/core/modules.h"

namespace zq {

// Asks for a station and whether to watch it, again and again: watches it
// until Escape (or prints its screen once without a screen) and always
// leaves its watchers afterwards; 0 or Cancel ends the module.
int MONITOR(ModuleCall& call);
// Watches one station until Escape (prints its screen once without a
// screen) and leaves its watchers: what MONITOR does for each station, and
// what the supervisor's console's station list does on Enter.
void monitor_watch(int station);

}  // namespace zq
