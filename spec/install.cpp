// The specification checker and compiler and the specification tools are
// not part of the program yet: their modules, and the questionnaire check
// that follows EDIT, answer that they are not available. Without the
// compiled-questionnaire check a compiled questionnaire that exists is
// taken as usable.
#include "spec/install.h"

#include "shell/core/modules.h"
#include "shell/core/neighbours.h"

namespace zq {

namespace {
int questionnaire_usable() { return 0; }
}  // namespace

void spec_install() {
  module_register_unavailable(
      {kModuleQuesprint, kModuleCvtext, kModuleDocprint, kModuleSpgen, kModuleJumpmap, kModuleIncdef});
  // VALQUES returns its error count; its checking step follows an edit of
  // the questionnaire specification.
  module_register({.number = kModuleValques,
                   .run = module_not_available,
                   .result_kept = true,
                   .check = module_not_available});
  neighbours().questionnaire = {.questionnaire_check = questionnaire_usable};
}

}  // namespace zq
