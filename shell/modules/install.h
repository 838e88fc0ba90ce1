// The shell's own modules that configure a station and help its user (KEYS,
// MACRO, HELP, DTYPE, SCRIPT, CONTMENU, WINSET) and the hot keys, the help
// viewer and the keystroke macros behind them: shell_modules_install
// registers the modules and fills the key reader's and the shell core's
// hooks with them. The program's install calls it after shell_install.
#pragma once

namespace zq {

void shell_modules_install();

}  // namespace zq
