// The case data subsystem: the job's case data files for the shell, the code
// characters and the journal. Its maintenance modules are not part of the
// program yet and answer that they are not available.
#include "casedata/install.h"

#include "casedata/answers/codechars.h"
#include "casedata/qdt/qdt.h"
#include "shell/core/modules.h"
#include "shell/core/neighbours.h"
#include "shell/journal/journal.h"

namespace zq {


void casedata_install() {
  module_register_unavailable({kModuleClean, kModuleRecover, kModuleInit, kModuleBedit, kModuleCarddef});
  neighbours().case_data = {.job_code_chars = job_code_chars, .qdt_open_file = qdt_job_open, .qdt_close = qdt_job_close};
  journal_register();
}

}  // namespace zq
