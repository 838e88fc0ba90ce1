// The specification subsystem's modules and services. The compiler VALQUES
// and the specification tools are not part of the program yet: their
// modules answer that they are not available.
#include "spec/install.h"

#include "shell/core/modules.h"
#include "shell/core/neighbours.h"
#include "spec/questionnaire/loader.h"

namespace zq {

void spec_install() {
  module_register_unavailable(
      {kModuleQuesprint, kModuleCvtext, kModuleDocprint, kModuleSpgen, kModuleJumpmap, kModuleIncdef});
  // VALQUES returns its error count; its checking step follows an edit of
  // the questionnaire specification.
  module_register({.number = kModuleValques,
                   .run = module_not_available,
                   .result_kept = true,
                   .check = module_not_available});
  neighbours().questionnaire = {.questionnaire_check = questionnaire_state};
}

}  // namespace zq
