#include "casedata/files/interim.h"
#include "comms/users/interim.h"
#include "export/setup/interim.h"
#include "interview/engine/interim.h"
#include "sample/files/interim.h"
#include "shell/core/about.h"
#include "shell/core/program.h"
#include "spec/compiler/interim.h"
#include "tab/engine/interim.h"

int main(int argc, char** argv) {
  zq::spec_register();
  zq::casedata_register();
  zq::interview_register();
  zq::sample_register();
  zq::comms_register();
  zq::tab_register();
  zq::export_register();
  zq::about_register();
  return zq::program_main(argc, argv);
}
