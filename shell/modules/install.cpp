/*
 * Registers the shell's own modules, each number paired with the function that runs it, then
 * installs the key hooks; no module is run here.
 */
#include "shell/modules/install.h"

#include "shell/core/modules.h"
#include "shell/editor/edit_module.h"
#include "shell/modules/hotkeys.h"
#include "shell/modules/macros.h"
#include "shell/modules/small.h"
#include "shell/modules/winset.h"

namespace zq {

void shell_modules_install() {
  module_register({.number = kModuleMacro, .run = MACRO});
  module_register({.number = kModuleScript, .run = SCRIPT});
  module_register({.number = kModuleDtype, .run = DTYPE});
  module_register({.number = kModuleKeys, .run = KEYS});
  module_register({.number = kModuleContmenu, .run = CONTMENU});
  module_register({.number = kModuleHelp, .run = HELP});
  module_register({.number = kModuleWinset, .run = WINSET});
  module_register({.number = kModuleZqref, .run = ZQREF});
  module_register({.number = kModuleEdit,
                   .run = EDIT,
                   .result_kept = true,
                   .checkers = {kModuleValques, kModuleValtab, kModuleValsms}});
  // Only stores hotkey_dispatch in the event loop's dispatch pointer, replacing whatever was set
  // there, so calling it again changes nothing more.
  hotkeys_install();
  macros_install();
}

}  // namespace zq
