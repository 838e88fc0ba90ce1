/*
 * Keeps the single table of layer entries, null until set.
 */
#include "shell/core/hooks.h"

namespace zq {

namespace {
ShellHooks g_hooks;
}

ShellHooks& shell_hooks() { return g_hooks; }
void shell_hooks_reset() { g_hooks = ShellHooks{}; }

}  // namespace zq
