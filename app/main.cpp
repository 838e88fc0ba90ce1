/*
 * Installs the subsystems before program_main runs, whose result becomes the exit status.
 */
#include "app/install.h"
#include "shell/core/program.h"

int main(int argc, char** argv) {
  zq::program_install();
  return zq::program_main(argc, argv);
}
