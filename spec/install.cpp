// The specification subsystem's modules and services: VALQUES (with its
// checking step after EDIT), the compiled-questionnaire check of the
// module prerequisites, the questionnaire tools, and the editor's hook of
// the free-text conversion.
#include "spec/install.h"

#include "shell/core/modules.h"
#include "shell/core/neighbours.h"
#include "shell/editor/spec_hooks.h"
#include "shell/panels/panel_state.h"
#include "spec/compiler/valques.h"
#include "spec/questionnaire/loader.h"
#include "spec/tools/cvtext.h"
#include "spec/tools/docprint.h"
#include "spec/tools/incdef.h"
#include "spec/tools/iredit.h"
#include "spec/tools/quesprint.h"
#include "spec/tools/spgen.h"

namespace zq {

void spec_install() {
  // VALQUES returns its result (0 compiled, negative failed); its checking
  // step follows an edit of the questionnaire specification.
  module_register({.number = kModuleValques, .run = VALQUES, .result_kept = true, .check = valques_check});
  module_register({.number = kModuleQuesprint, .run = QUESPRINT});
  module_register({.number = kModuleSpgen, .run = SPGEN});
  module_register({.number = kModuleIncdef, .run = INCDEF});
  module_register({.number = kModuleDocprint, .run = DOCPRINT});
  // IREDIT rewrites texts of the compiled questionnaire in place, so it
  // lives with the compiled format and the compiler's claim.
  module_register({.number = kModuleIredit, .run = IREDIT});
  // CVTEXT has no menu word: it runs from the editor's command 657.
  module_register({.number = kModuleCvtext, .run = CVTEXT});
  editor_spec_hooks().convert_text = cvtext_command;
  // The 'I' of a file-name field's modifier Z edits the include definitions.
  panels_state().hooks.definition_editor = incdef_definition_editor;
  neighbours().questionnaire = {.questionnaire_check = questionnaire_state};
}

}  // namespace zq
