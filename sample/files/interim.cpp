// Sample management is not part of the program yet: its modules, and the
// sample specification check that follows EDIT, answer that they are not
// available. Without the active-job table a loop over the active jobs has no
// values.
#include "sample/files/interim.h"

#include "shell/core/modules.h"
#include "shell/core/neighbours.h"

namespace zq {

void sample_register() {
  module_register_unavailable({37, 38, 44, 45, 48, 49, 50, 56});
  neighbours().valsms_check = check_not_available;
}

}  // namespace zq
