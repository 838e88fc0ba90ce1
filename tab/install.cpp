// Tabulation, analysis and table printing are not part of the program yet:
// their modules, and the table specification check that follows EDIT,
// answer that they are not available. ANALYSE's entry will run the analysis
// set-up step (analyse_prepare) and then ANALYSE; PRINT's will run the table
// loop over its steps (print_run).
#include "tab/install.h"

#include "shell/core/modules.h"

namespace zq {

void tab_install() {
  module_register_unavailable({kModulePinstall, kModuleRecode, kModuleAnalyse, kModuleInvert, kModuleTabweight,
                               kModuleTab, kModuleTabseq, kModuleTabinv, kModulePrint, kModuleHolecount});
  // VALTAB returns its result; its checking step follows an edit of a table
  // specification.
  module_register({.number = kModuleValtab,
                   .run = module_not_available,
                   .result_kept = true,
                   .check = module_not_available});
}

}  // namespace zq
