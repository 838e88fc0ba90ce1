// Sample management is not part of the program yet: its modules, and the
// sample specification check that follows EDIT, answer that they are not
// available. Without the active-job table a loop over the active jobs has no
// values; without the job semaphores another station may have any job open,
// so an empty job file is kept when the network is on.
#include "sample/install.h"

#include "shell/core/modules.h"
#include "shell/core/neighbours.h"

namespace zq {

namespace {
bool no_active_jobs(std::vector<std::string>&) { return false; }
bool may_be_open_elsewhere(std::string_view) { return true; }
}  // namespace

void sample_install() {
  module_register_unavailable({kModuleConfig, kModuleSpmerge, kModuleSplist, kModuleSpfind, kModuleSpbatch,
                               kModuleFix, kModuleDiary});
  // VALSMS's checking step follows an edit of the sample specification.
  module_register({.number = kModuleValsms, .run = module_not_available, .check = module_not_available});
  neighbours().job_activity = {.active_job_names = no_active_jobs, .job_open_elsewhere = may_be_open_elsewhere};
}

}  // namespace zq
