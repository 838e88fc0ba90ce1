/*
 * Looks up a declared panel by scanning the catalogue in list order.
 */
#include "shell/panels/panel_calls.h"

namespace zq {

const PanelCall* panel_call_of(int message, std::string_view kinds) {
  // Kinds compare as whole text: 954 with "s" finds nothing.
  for (const PanelCall* c : panel_calls())
    if (c->msg == message && kinds == c->vars) return c;
  return nullptr;
}

}  // namespace zq
