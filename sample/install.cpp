// Sample management in the program: JOBACT, CONFIG, SPFIND, FIX and SPBATCH, the active jobs for
// the chooser's loops, the job semaphores' test of a job open elsewhere,
// and the diary's use around job claims. The other sample modules are not
// part of the program yet and answer that they are not available. VALSMS,
// the sample specification checker, reads the schedule of calls that the
// server reads, and so is registered with the server (comms/install.cpp).
#include "sample/install.h"

#include "sample/comms/activejobs.h"
#include "sample/comms/commsfile.h"
#include "sample/diary/diary.h"
#include "sample/modules/modules.h"
#include "shell/core/jobsem.h"
#include "shell/core/modules.h"
#include "shell/core/neighbours.h"

namespace zq {

namespace {

// The names of the active jobs (those with a status letter).
bool active_job_names(std::vector<std::string>& names) {
  SMSDesc comms;
  if (!comms_open(comms, kCommsStations)) return false;
  ActiveJobTable table;
  ActiveJobLoad(comms, table);
  comms_close(comms);
  for (int slot = 1; slot <= kActiveJobs; ++slot)
    if (table[static_cast<size_t>(slot)].status != 0) names.push_back(table[static_cast<size_t>(slot)].name);
  return true;
}

// Another station holds a claim on the case data file of the data name.
bool job_open_elsewhere(std::string_view data_name) {
  return job_semaphore(data_name, kAccessFixing, nullptr, nullptr, kPathCaseData) != 0;
}

}  // namespace

void sample_install() {
  module_register_unavailable({kModuleSpmerge, kModuleSplist, kModuleDiary});
  jobact_register();
  config_register();
  spfind_register();
  fix_register();
  spbatch_register();
  neighbours().job_activity = {.active_job_names = active_job_names, .job_open_elsewhere = job_open_elsewhere};
  jobsem_state().diary_open = diary_open_default;
  jobsem_state().diary_close = diary_close;
}

}  // namespace zq
