// Export, import and field transfer are not part of the program yet: their
// modules answer that they are not available. REVAVAR and RADEVOR are one
// field-transfer routine: REVAVAR's entry will run it with argument 0 and
// RADEVOR's with argument 1.
#include "export/install.h"

#include "shell/core/modules.h"

namespace zq {

void export_install() {
  module_register_unavailable(
      {kModuleImport, kModuleExport, kModuleExtract, kModuleCapiget, kModuleRevavar, kModuleRadevor});
}

}  // namespace zq
