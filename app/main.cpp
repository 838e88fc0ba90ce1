#include "comms/users/interim.h"
#include "interview/engine/interim.h"
#include "shell/core/about.h"
#include "shell/core/program.h"
#include "shell/input/interim_keys.h"

int main(int argc, char** argv) {
  zq::comms_register();
  zq::interview_register();
  zq::about_register();
  // Until key maps are loaded, Esc, F10, Tab and Shift-Tab work the forms.
  zq::interim_keymap_install();
  return zq::program_main(argc, argv);
}
