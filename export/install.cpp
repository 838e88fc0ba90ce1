// Export, import and field transfer: EXPORT, IMPORT, EXTRACT, CAPIGET and
// the field transfer. REVAVAR and RADEVOR are one field-transfer routine:
// REVAVAR's entry runs it with argument 0 and RADEVOR's with argument 1.
#include "export/install.h"

#include "export/export/export.h"
#include "export/import/import.h"
#include "export/transfer/capiget.h"
#include "export/transfer/extract.h"
#include "export/transfer/transfer.h"
#include "shell/core/modules.h"

namespace zq {

void export_install() {
  module_register({.number = kModuleExport, .run = EXPORT, .result_kept = true});
  module_register({.number = kModuleExtract, .run = EXTRACT, .result_kept = true});
  module_register({.number = kModuleImport, .run = IMPORT, .result_kept = true});
  module_register({.number = kModuleCapiget, .run = CAPIGET, .result_kept = true});
  module_register({.number = kModuleRevavar, .run = REVAVAR, .result_kept = true});
  module_register({.number = kModuleRadevor, .run = RADEVOR, .result_kept = true});
}

}  // namespace zq
