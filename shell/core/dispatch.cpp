// The dispatcher: runs one module with its help key and module result word.
#include <cstdio>

#include "runtime/core/output.h"
#include "runtime/strings/vstr.h"
#include "shell/core/modules.h"

namespace zq {

void module_dispatch(int m) {
  DispatcherState& d = dispatcher_state();
  d.current_module = m;
  d.result = 1;
  char key[16];
  std::snprintf(key, sizeof key, "99.%d.", m);
  cat_assign(&d.help_key, {key});

  ModuleEntry entry = module_entry(m);
  if (!entry) {
    const char* name = module_descriptor(m).name;
    out_printf("\nThe module %s is not available yet.\n", name ? name : "?");
    d.result = -1;
    return;
  }
  int r = entry();
  d.result = static_cast<int16_t>(r);
}

}  // namespace zq
