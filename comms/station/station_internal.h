// What the station side's files share. Code outside comms/station uses
// station.h.
#pragma once

#include "comms/station/station.h"

namespace zq {

// The request of a task written (after the one before it is free) and
// posted, then any deferred report posted after it when asked; the answer.
// A request whose answer hands a record out (hands_out) is named in the
// state file once it is written and before it is posted: a station killed
// before it took the answer in then takes that record up when it starts
// again, instead of asking for another and leaving it handed out to nobody.
int post_and_wait(int task, int result, bool deferred_after, bool hands_out = false);
// The state file's strings saved (string 0 rebuilt for the task).
void station_strings_keep(int task);

}  // namespace zq
