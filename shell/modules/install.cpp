#include "shell/modules/install.h"

#include "shell/core/modules.h"
#include "shell/modules/hotkeys.h"

namespace zq {

void shell_modules_install() {
  module_register_unavailable({kModuleContmenu, kModuleKeys, kModuleMacro, kModuleDtype, kModuleHelp, kModuleWinset,
                               kModuleScript});
  hotkeys_install();
}

}  // namespace zq
