// Export, import and field transfer are not part of the program yet: their
// modules answer that they are not available (REVAVAR and RADEVOR through
// the one field-transfer entry).
#include "export/setup/interim.h"

#include "shell/core/modules.h"
#include "shell/core/neighbours.h"

namespace zq {

namespace {
int revavar_not_available(int) { return module_not_available(); }
}  // namespace

void export_register() {
  module_register_unavailable({6, 18, 58, 59});
  neighbours().REVAVAR = revavar_not_available;
}

}  // namespace zq
