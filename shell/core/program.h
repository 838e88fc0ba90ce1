// The whole life of the program at one station: start-up, the module loop
// and the shutdown.
#pragma once

namespace zq {

int program_main(int argc, char** argv);

}  // namespace zq
