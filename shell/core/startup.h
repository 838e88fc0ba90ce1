// Start-up of one station: keywords from the environment variable ZQ, the
// command line and the environment file, the configuration directory and the
// station.
#pragma once

namespace zq {

void startup(char** argv, int argc);

}  // namespace zq
