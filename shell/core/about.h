// ABOUT (module 28): the build, the platform and the installation in a
// window. With
// the word FORMS it shows the demo form instead: every kind of form field
// on one screen (demo_form.cpp).
#pragma once

namespace zq {

struct ModuleCall;
int ABOUT(ModuleCall& call);
// Registers ABOUT in the module table.
void about_register();
void demo_form();

}  // namespace zq
