// ABOUT (module 28): the build, the platform and the installation in a
// window, and the file server's version when the network is in use.
#pragma once

namespace zq {

struct ModuleCall;
int ABOUT(ModuleCall& call);
// Registers ABOUT in the module table.
void about_register();

}  // namespace zq
