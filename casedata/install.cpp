// The case data file is not part of the program yet: its modules answer that
// they are not available. Until it is, a job's case data files are opened as
// plain random files, so that the module prerequisites can still find them.
#include "casedata/install.h"

#include "casedata/answers/codechars.h"
#include "runtime/files/channels.h"
#include "shell/core/jobs.h"
#include "shell/core/modules.h"
#include "shell/core/neighbours.h"
#include "shell/journal/journal.h"

namespace zq {

namespace {

struct CaseDataState {
  int channel[2] = {};  // the data file (object 0) and the inverted file (object 1)
};
CaseDataState g_case_data;

int open_plain(int object, std::string_view name, int) {
  int kind = object == 0 ? kKindQDT : kKindINV;
  g_case_data.channel[object] = OPEN(vec_copy(name), 'R', job_state().record_length[kind]);
  return 1;
}

void close_plain(int object) {
  if (g_case_data.channel[object]) CLOSE(g_case_data.channel[object]);
  g_case_data.channel[object] = 0;
}

}  // namespace

void casedata_install() {
  module_register_unavailable({kModuleClean, kModuleRecover, kModuleInit, kModuleBedit, kModuleCarddef});
  neighbours().case_data = {.job_code_chars = job_code_chars, .qdt_open_file = open_plain, .qdt_close = close_plain};
  journal_register();
}

}  // namespace zq
