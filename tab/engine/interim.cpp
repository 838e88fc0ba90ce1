// Tabulation, analysis and table printing are not part of the program yet:
// their modules, and the table specification check that follows EDIT,
// answer that they are not available. PRINT has no steps yet, so the
// dispatcher runs its entry instead of the table loop.
#include "tab/engine/interim.h"

#include "shell/core/modules.h"
#include "shell/core/neighbours.h"

namespace zq {

void tab_register() {
  module_register_unavailable({3, 4, 5, 7, 10, 11, 12, 13, 15, 17, 57});
  neighbours().valtab_check = check_not_available;
}

}  // namespace zq
