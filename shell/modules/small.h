// The shell's small modules: DTYPE chooses the data source of the analysis
// modules (0 the case data file, 1 the inverted file; the module result
// word -1 when the question was cancelled); HELP shows the help topic its
// argument names, as the help key would.
#pragma once

#include "shell/core/modules.h"

namespace zq {

int DTYPE(ModuleCall& call);
int HELP(ModuleCall& call);

}  // namespace zq
