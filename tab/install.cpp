// Tabulation, analysis and table printing: VALTAB (and the table
// specification check that follows EDIT), TAB, TABSEQ and TABINV. The
// modules not built yet answer that they are not available. ANALYSE's entry will run the analysis set-up
// step (analyse_prepare) and then ANALYSE; PRINT's will run the table loop
// over its steps (print_run).
#include "tab/install.h"

#include "shell/core/modules.h"
#include "tab/engine/tabrun.h"
#include "tab/spec/valtab.h"

namespace zq {

void tab_install() {
  module_register_unavailable({kModulePinstall, kModuleRecode, kModuleAnalyse, kModuleInvert, kModuleTabweight,
                               kModulePrint, kModuleHolecount});
  // VALTAB returns its result; its checking step follows an edit of a table
  // specification.
  module_register({.number = kModuleValtab,
                   .run = VALTAB,
                   .result_kept = true,
                   .check = valtab_check});
  module_register({.number = kModuleTab, .run = TAB});
  module_register({.number = kModuleTabseq, .run = TABSEQ});
  module_register({.number = kModuleTabinv, .run = TABINV});
}

}  // namespace zq
