/*
 * Holds the one instance of the panel engine's state and of the form hooks and hands out
 * references, so callers share and change the same copy. A work string index outside 0..100 reads
 * as an empty view, and a write to it is dropped.
 */
#include "shell/panels/panel_state.h"

#include "shell/panels/field_kind.h"
#include "shell/panels/form_hooks.h"

namespace zq {

namespace {
PanelsState g_panels;
FormHooks g_form_hooks;
}  // namespace

PanelsState& panels_state() { return g_panels; }
FormHooks& form_hooks() { return g_form_hooks; }

void panels_reset() {
  // The handles have to be released while the records still hold them, since assigning the fresh
  // state below overwrites them.
  for (FieldRecord& r : g_panels.records) strfree({&r.directive, &r.value, &r.mask, &r.mask_rest});
  for (StringVector& w : g_panels.work) strfree({&w});
  strfree({&g_panels.help_context});
  PanelHooks hooks = g_panels.hooks;
  g_panels = PanelsState{};
  g_panels.hooks = hooks;
  field_kinds_reset();
}

std::string_view work_string(int n) {
  if (n < 0 || n >= kWorkStrings) return {};
  return vec_view(g_panels.work[n]);
}

void work_string_set(int n, std::string_view text) {
  if (n < 0 || n >= kWorkStrings) return;
  cat_assign(&g_panels.work[n], {vec_borrow(text)});
}

char var_kind_letter(VarKind kind) {
  switch (kind) {
    case VarKind::Text: return 's';
    case VarKind::Int16: return 'i';
    case VarKind::Int32: return 'l';
    case VarKind::Real: return 'f';
    default: return '-';
  }
}

// Inverts var_kind_letter for its four letters. Matching is case-sensitive, so 'S' gives None, as
// '-' does.
VarKind var_kind_of_letter(char letter) {
  switch (letter) {
    case 's': return VarKind::Text;
    case 'i': return VarKind::Int16;
    case 'l': return VarKind::Int32;
    case 'f': return VarKind::Real;
    default: return VarKind::None;
  }
}

}  // namespace zq
