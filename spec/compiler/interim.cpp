// The specification checker and compiler and the specification tools are
// not part of the program yet: their modules, and the questionnaire check
// that follows EDIT, answer that they are not available. Without the
// compiled-questionnaire check a compiled questionnaire that exists is
// taken as usable.
#include "spec/compiler/interim.h"

#include "shell/core/modules.h"
#include "shell/core/neighbours.h"

namespace zq {

void spec_register() {
  module_register_unavailable({8, 9, 16, 20, 32, 53, 62});
  neighbours().valques_check = check_not_available;
}

}  // namespace zq
