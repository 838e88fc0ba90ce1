// The interview engine is not part of the program yet: its modules answer
// that they are not available, with a negative module result.
#include "interview/engine/interim.h"

#include "runtime/core/output.h"
#include "shell/core/modules.h"

namespace zq {

namespace {

int not_available_entry() {
  out_write("\nInterviewing (ENTRY) is not available yet.\n");
  return -1;
}

int not_available_testmode() {
  out_write("\nTest mode (TESTMODE) is not available yet.\n");
  return -1;
}

}  // namespace

void interview_register() {
  module_register(kModuleEntry, not_available_entry);
  module_register(61, not_available_testmode);
}

}  // namespace zq
