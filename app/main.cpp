#include "comms/users/interim.h"
#include "interview/engine/interim.h"
#include "shell/core/about.h"
#include "shell/core/program.h"

int main(int argc, char** argv) {
  zq::comms_register();
  zq::interview_register();
  zq::about_register();
  return zq::program_main(argc, argv);
}
