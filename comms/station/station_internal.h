// What the station side's files share. Code outside comms/station uses
// station.h.
#pragma once

#include "comms/station/station.h"

namespace zq {

// The request of a task written (after the one before it is free) and
// posted, then any deferred report posted after it when asked; the answer.
int post_and_wait(int task, int result, bool deferred_after);
// The state file's strings saved (string 0 rebuilt for the task).
void station_strings_keep(int task);

}  // namespace zq
