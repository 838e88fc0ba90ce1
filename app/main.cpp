#include "shell/core/program.h"

int main(int argc, char** argv) { return zq::program_main(argc, argv); }
