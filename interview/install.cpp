// The interview engine is not part of the program yet: its modules answer
// that they are not available, with a negative module result. ENTRY's entry
// will run ENTRY, then the interview loop (entry_loop with mode 0), then
// entry_close; it journals its own events, so the dispatcher writes no
// module records for it.
#include "interview/install.h"

#include "interview/engine/replay.h"
#include "shell/core/modules.h"
#include "shell/core/neighbours.h"

namespace zq {

namespace {
void engine_reset_none() {}
}  // namespace

void interview_install() {
  module_register({.number = kModuleEntry, .run = module_not_available, .own_journal = true});
  module_register({.number = kModuleTestmode, .run = module_not_available, .result_kept = true});
  neighbours().interview = {.engine_prereq_reset = engine_reset_none};
  interview_replay_install();
}

}  // namespace zq
