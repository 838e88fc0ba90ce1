// VALSMS: the checker of the job's sample specification (the job's name
// and "%", edited by EDIT as a sample specification). It reads the text
// form of the schedule of calls (vsm.h) line by line, says each faulty line
// with its file and line as the other specification checkers do, and
// writes the compiled schedule <job>.VSM (the job files' kind 3 directory)
// only when no line is faulty.
#pragma once

#include <string>

#include "shell/core/modules.h"

namespace zq {

// The module, and its checking step after EDIT (given EDIT's result word).
int VALSMS(ModuleCall& call);
int valsms_check(ModuleCall& call);
// The check in a listing mode (kListNone, kListScreen, kListPrinter): 0
// when the schedule was written, minus the number of faults, or -1 when
// there was nothing to check or the file could not be written.
int valsms_run(int mode);
// The host path of the current job's compiled schedule.
std::string valsms_output_path();

}  // namespace zq
