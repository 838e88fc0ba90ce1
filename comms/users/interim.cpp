// The user register, screen sharing, the journal and the supervision modules
// are not part of the program yet: the modules answer that they are not
// available. Until the user register exists the installation has none, and
// the shell, which has no rights map to build then, allows every module.
#include "comms/users/interim.h"

#include "shell/core/modules.h"

namespace zq {

void comms_register() { module_register_unavailable({31, 39, 41, 42, 43, 47, 51}); }

}  // namespace zq
