// Export, import and field transfer. EXPORT, IMPORT and EXTRACT are built;
// CAPIGET, REVAVAR and RADEVOR are not part of the program yet: their
// modules answer that they are not available. REVAVAR and RADEVOR are one
// field-transfer routine: REVAVAR's entry will run it with argument 0 and
// RADEVOR's with argument 1.
#include "export/install.h"

#include "export/export/export.h"
#include "export/import/import.h"
#include "export/transfer/extract.h"
#include "shell/core/modules.h"

namespace zq {

void export_install() {
  module_register({.number = kModuleExport, .run = EXPORT, .result_kept = true});
  module_register({.number = kModuleExtract, .run = EXTRACT, .result_kept = true});
  module_register({.number = kModuleImport, .run = IMPORT, .result_kept = true});
  module_register_unavailable({kModuleCapiget, kModuleRevavar, kModuleRadevor});
}

}  // namespace zq
