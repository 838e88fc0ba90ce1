// The communication and supervision subsystem's install call.
#pragma once

namespace zq {

// Registers the supervision modules (MONITOR, QUOTA, STATS, SERVER, SUPER,
// JOBACT, BINDERY) and VALSMS, the checker of the schedule of calls, and
// fills the user-register and station services the shell calls.
void comms_install();

}  // namespace zq
