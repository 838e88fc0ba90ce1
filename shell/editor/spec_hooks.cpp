// The specification tools' hooks of the editor (filled by spec_install).
#include "shell/editor/spec_hooks.h"

namespace zq {

EditorSpecHooks& editor_spec_hooks() {
  static EditorSpecHooks hooks;
  return hooks;
}

}  // namespace zq
