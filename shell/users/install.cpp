/*
 * Registers BINDERY as a module and fills the shell's hook table, through which the shell reaches
 * sign-on and the register.
 */
#include "shell/users/install.h"

#include "shell/core/hooks.h"
#include "shell/core/modules.h"
#include "shell/users/bindery.h"
#include "shell/users/bnd.h"
#include "shell/users/signon.h"

namespace zq {

void users_install() {
  module_register({.number = kModuleBindery, .run = BINDERY});
  ShellHooks& h = shell_hooks();
  h.UserRightsBuild = UserRightsBuild;
  h.bnd_open = bnd_open;
  h.bnd_close = bnd_close;
}

}  // namespace zq
