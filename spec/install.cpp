// The specification subsystem's modules and services: VALQUES (with its
// checking step after EDIT), the compiled-questionnaire check of the
// module prerequisites, and the questionnaire tools. The tools not part of
// the program yet answer that they are not available.
#include "spec/install.h"

#include "shell/core/modules.h"
#include "shell/core/neighbours.h"
#include "spec/compiler/valques.h"
#include "spec/questionnaire/loader.h"
#include "spec/tools/quesprint.h"
#include "spec/tools/spgen.h"

namespace zq {

void spec_install() {
  module_register_unavailable(
      {kModuleCvtext, kModuleDocprint, kModuleIncdef});
  // VALQUES returns its result (0 compiled, negative failed); its checking
  // step follows an edit of the questionnaire specification.
  module_register({.number = kModuleValques, .run = VALQUES, .result_kept = true, .check = valques_check});
  module_register({.number = kModuleQuesprint, .run = QUESPRINT});
  module_register({.number = kModuleSpgen, .run = SPGEN});
  neighbours().questionnaire = {.questionnaire_check = questionnaire_state};
}

}  // namespace zq
