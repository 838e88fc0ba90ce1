// Every subsystem's install call, in layer order: the program's modules and
// the services the shell calls from the subsystems above it.
#pragma once

namespace zq {

void program_install();

}  // namespace zq
