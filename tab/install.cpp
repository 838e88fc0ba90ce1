// Tabulation, analysis and table printing: VALTAB (and the table
// specification check that follows EDIT), TAB, TABSEQ, TABINV, RECODE,
// ANALYSE (its set-up step, then its main step), TABWEIGHT and HOLECOUNT;
// the table printer, PRINT (the table loop, print_run, over its steps), and
// the printer installation, PINSTALL. The modules not built yet answer that
// they are not available.
#include "tab/install.h"

#include "runtime/net/print.h"

#include "shell/core/modules.h"
#include "tab/construct/analyse.h"
#include "tab/construct/recode.h"
#include "tab/construct/tabweight.h"
#include "tab/engine/tabrun.h"
#include "tab/print/pinstall.h"
#include "tab/print/print_module.h"
#include "tab/spec/holecount.h"
#include "tab/spec/valtab.h"

namespace zq {

void tab_install() {
  module_register_unavailable({kModuleInvert});
  // VALTAB returns its result; its checking step follows an edit of a table
  // specification.
  module_register({.number = kModuleValtab,
                   .run = VALTAB,
                   .result_kept = true,
                   .check = valtab_check});
  module_register({.number = kModuleTab, .run = TAB});
  module_register({.number = kModuleTabseq, .run = TABSEQ});
  module_register({.number = kModuleTabinv, .run = TABINV});
  module_register({.number = kModuleRecode, .run = RECODE});
  module_register({.number = kModuleAnalyse, .run = analyse_module});
  module_register({.number = kModuleTabweight, .run = TABWEIGHT});
  module_register({.number = kModuleHolecount, .run = HOLECOUNT});
  module_register({.number = kModulePinstall, .run = PINSTALL});
  module_register({.number = kModulePrint, .run = PRINT});
  // Printing shows the printer dialog first when setting flag 61 asks.
  print_dest_state().hooks.choose_printer = PrinterSelect;
}

}  // namespace zq
