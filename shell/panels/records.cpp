// The records of the running panel and the caller's variables bound to them.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "runtime/core/error_numbers.h"
#include "shell/panels/directive.h"
#include "shell/panels/field_kind.h"

namespace zq {

namespace {

PanelFrame& frame() { return panels_state().frame; }

}  // namespace

// An index outside the frame gives one shared blank record, emptied again on each such call, so
// readers get blank fields and nothing written there lasts past the next bad index. The setters
// compare addresses with it to drop their writes.
FieldRecord& panel_record(int field) {
  if (field < 0 || field >= frame().count) {
    FieldRecord& none = panels_state().outside;
    strfree({&none.directive, &none.value, &none.mask, &none.mask_rest});
    none = FieldRecord{};
    return none;
  }
  return panels_state().records[frame().base + field];
}

int panel_record_count() { return frame().count; }

std::string_view record_directive(int field) { return vec_view(panel_record(field).directive); }

// Follows a reference such as "=2" one step, to a record that must carry the '=' modifier itself
// and lie before the field. In field 5, "=2" can give 2, but "=5" and "=7" give -1. A directive
// that is no reference gives the field's own index.
int record_definition(int field) {
  std::string_view d = record_directive(field);
  if (d.size() < 2 || d[0] != '=' || d[1] < '0' || d[1] > '9') return field;
  int target = leading_number(d.substr(1));
  if (target < 0 || target >= field || !has_modifier(record_directive(target), '=')) return -1;
  return target;
}

std::string_view definition_directive(int field) {
  int def = record_definition(field);
  return def < 0 ? std::string_view{} : record_directive(def);
}

char record_kind(int field) { return directive_kind(definition_directive(field)); }

const FieldKind* record_field_kind(int field) { return field_kind(record_kind(field)); }

bool record_is_definition(int field) { return has_modifier(record_directive(field), '='); }

std::string_view record_value(int field) { return vec_view(panel_record(field).value); }

void record_set_value(int field, std::string_view value) {
  FieldRecord& r = panel_record(field);
  if (&r == &panels_state().outside) return;
  StringVector copy = vec_copy(value);  // the value may be a view of the old one
  cat_assign(&r.value, {copy});
}

void record_set_directive(int field, std::string_view directive) {
  FieldRecord& r = panel_record(field);
  if (&r == &panels_state().outside) return;
  StringVector copy = vec_copy(directive);
  cat_assign(&r.directive, {copy});
}

// The lowest bit of the flags is left out: flags 6 and 7 both give group 3.
int record_group(int field) { return panel_record(field).flags >> 1; }

bool record_is_input(int field) { return (panel_record(field).flags & kFieldInput) != 0; }

const PanelVar* record_var(int field) {
  const FieldRecord& r = panel_record(field);
  if (r.arg < 0 || r.arg >= frame().nvars) return nullptr;
  return &frame().vars[r.arg];
}

// Hands out the caller's variables in order, one for each call. The frame's counter moves on even
// when the call fails, so a bad variable does not shift those of later fields. The record keeps
// the index of its first variable, which record_var uses, and a count of all it took.
const PanelVar* panel_take_var(int field, VarKind kind) {
  PanelFrame& f = frame();
  FieldRecord& r = panel_record(field);
  int index = f.arg++;
  if (r.args == 0) r.arg = static_cast<int16_t>(index);
  ++r.args;
  VarProblem problem{0, field, kind, VarKind::None};
  if (index >= f.nvars) problem.error = kErrPanelVarMissing.number;
  // Form mode's values are all texts: a number is their decimal text.
  else if (kind != VarKind::None && f.vars[index].kind != kind && !(f.form_mode && f.vars[index].kind == VarKind::Text))
    problem = {kErrPanelVarKind.number, field, kind, f.vars[index].kind};
  if (problem.error == 0) return &f.vars[index];
  // The frame keeps its first problem; later ones still return null but do not replace it.
  if (f.problem.error == 0) f.problem = problem;
  return nullptr;
}

std::string var_text(const PanelVar* v) {
  if (!v || !v->p) return {};
  char buf[32];
  switch (v->kind) {
    case VarKind::Text: return std::string(static_cast<StrVar*>(v->p)->view());
    case VarKind::Int16: std::snprintf(buf, sizeof buf, "%d", *static_cast<int16_t*>(v->p)); return buf;
    case VarKind::Int32: std::snprintf(buf, sizeof buf, "%ld", static_cast<long>(*static_cast<int32_t*>(v->p))); return buf;
    // Fifteen significant digits show 0.1 as "0.1" and not as the longer expansion of its binary
    // value.
    case VarKind::Real: std::snprintf(buf, sizeof buf, "%.15g", *static_cast<double*>(v->p)); return buf;
    default: return {};
  }
}

double var_real(const PanelVar* v) {
  if (!v || !v->p) return 0;
  switch (v->kind) {
    case VarKind::Int16: return *static_cast<int16_t*>(v->p);
    case VarKind::Int32: return *static_cast<int32_t*>(v->p);
    case VarKind::Real: return *static_cast<double*>(v->p);
    // The copy supplies the terminating zero that strtod needs and a view need not have. Text
    // without a leading number gives 0.
    case VarKind::Text: return std::strtod(std::string(static_cast<StrVar*>(v->p)->view()).c_str(), nullptr);
    default: return 0;
  }
}

void var_store_text(const PanelVar* v, std::string_view text) {
  if (!v || v->kind != VarKind::Text) return;
  *static_cast<StrVar*>(v->p) = vec_copy(text);
}

// Numbers are read as the leading number of the text after blanks; a 16-bit
// variable takes values from -32768 to 65535 (so unsigned fields fit).
void var_store_number(const PanelVar* v, std::string_view text) {
  if (!v) return;
  size_t start = text.find_first_not_of(' ');
  int64_t n = start == std::string_view::npos ? 0 : leading_number(text.substr(start));
  switch (v->kind) {
    // The clamp comes before the casts: 70000 becomes 65535, and 40000 is kept as the bit pattern
    // of -25536.
    case VarKind::Int16:
      *static_cast<int16_t*>(v->p) = static_cast<int16_t>(static_cast<uint16_t>(std::clamp<int64_t>(n, -32768, 65535)));
      break;
    case VarKind::Int32: *static_cast<int32_t*>(v->p) = static_cast<int32_t>(n); break;
    case VarKind::Real: *static_cast<double*>(v->p) = static_cast<double>(n); break;
    // A text variable takes the whole text, leading blanks included.
    case VarKind::Text: var_store_text(v, text); break;
    default: break;
  }
}

}  // namespace zq
