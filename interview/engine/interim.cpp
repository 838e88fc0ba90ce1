// The interview engine is not part of the program yet: its modules answer
// that they are not available, with a negative module result.
#include "interview/engine/interim.h"

#include "shell/core/modules.h"

namespace zq {

void interview_register() { module_register_unavailable({kModuleEntry, kModuleTestmode}); }

}  // namespace zq
