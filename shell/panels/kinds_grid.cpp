// Grids ("H", form mode) and computed fields ("@").
//
// A grid shows a window of rows over a longer table of rows of fields and
// scrolls it as the user moves past its top or bottom; the visible rows run
// as a nested form-mode panel over the grid's values. Its directive is "H"
// and three numbers (visible rows, table rows, columns); the rest of its
// line is the row template (definitions of the columns), and the lines
// after it are the table's rows. The counts are held to what the form has:
// no more table rows than lines follow and values remain, no more visible
// rows than table rows.
//
// A computed field shows the value of an expression over the grouped input
// fields ("|:" n): each number n of the expression stands for the sum of
// the values of group n; the operators + - * / apply from left to right,
// and a division by 0 gives 0.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/strings/convert.h"
#include "shell/panels/directive.h"
#include "shell/panels/engine.h"
#include "shell/panels/kinds.h"
#include "shell/screen/window.h"

namespace zq {

namespace {

struct GridBlock {
  int visible = 0, rows = 0, columns = 0;
  int first = 0;         // the first visible table row (from 0)
  int first_value = 0;   // the argument index of the grid's first value
  int row = 0, col = 0;  // where the grid stands (window-relative)
  std::string row_template;
  std::vector<std::string> lines;  // the table's rows
};

struct GridsState {
  GridBlock block[kPanelRecords];
};

GridsState& grids() {
  static GridsState g;
  return g;
}

PanelFrame& F() { return panels_state().frame; }

GridBlock& block_of(int field) { return grids().block[std::clamp(F().base + field, 0, kPanelLastRecord)]; }

// The next three numbers of the directive text.
void grid_numbers(std::string_view d, int n[3]) {
  size_t at = 1;
  for (int k = 0; k < 3; ++k) {
    at = d.find_first_of("0123456789", at);
    n[k] = at == std::string_view::npos ? 0 : leading_number(d.substr(at));
    if (at != std::string_view::npos) at = d.find_first_not_of("0123456789", at);
  }
}

std::vector<std::string> following_lines(std::string_view text, int count) {
  std::vector<std::string> lines;
  size_t at = 0;
  // The text ends with the line break after the panel's last line.
  while (static_cast<int>(lines.size()) < count && at < text.size()) {
    size_t end = text.find('\n', at);
    lines.emplace_back(text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  return lines;
}

// The nested panel over the visible rows: mode 0 draws them, mode 1 runs
// them from the field kept for raw calls; its run-loop code.
int grid_rows(int field, int mode) {
  GridBlock& g = block_of(field);
  std::string text = "\x0B" + g.row_template + "{<0}{DWL}";
  for (int r = g.first; r < g.first + g.visible; ++r) text += (r > g.first ? "\n" : "") + g.lines[static_cast<size_t>(r)];
  locate(g.row, g.col);
  PanelFrame& f = F();
  int value = g.first_value + g.first * g.columns;
  int values = std::max(std::min((g.rows - g.first) * g.columns, f.nvars - value), 0);
  const PanelVar* vars = f.vars ? f.vars + value : nullptr;
  int flags = kPanelFormStatus | (mode == 0 ? kPanelNonInteractive : kPanelRaw);
  f.count += 2;  // two records of the enclosing panel kept while the rows run
  struct Unreserve {
    ~Unreserve() { panels_state().frame.count -= 2; }
  } unreserve;
  return prompt_form_vars(flags, text, vars, values);
}

int grid_field(int field, bool) {
  GridBlock& g = block_of(field);
  int entry = panels_state().entry_code;
  if (!record_is_input(field)) return entry;  // a grid with no rows, or outside form mode
  bool backward = entry == kRunPrev || entry == kRunUp;
  panels_state().kept_field = backward ? -entry : 0;
  // A form whose only field is the grid is finished and cancelled from it.
  bool alone = field_next(field) == field;
  for (;;) {
    int code = grid_rows(field, 1);
    switch (code) {
      case kRunCancel: return alone ? kRunCancel : kRunPrev;
      case kRunFinish: return alone ? kRunFinish : kRunNext;
      case kRunDown:
        // One row down; the cursor stays on the bottom row, the new one.
        if (g.first + g.visible >= g.rows) return code;
        ++g.first;
        break;
      case kRunUp:
        if (g.first == 0) return code;
        --g.first;
        break;
      default: return code;
    }
  }
}

void draw_grid(int field) {
  PanelFrame& f = F();
  if (!f.form_mode || record_is_definition(field)) return;
  GridBlock& g = block_of(field);
  g = GridBlock{};
  int n[3];
  grid_numbers(record_directive(field), n);
  g.row_template = std::string(f.line_rest);
  f.rest_taken = true;
  g.lines = following_lines(f.lines_after, std::max(n[1], 0));
  f.lines_taken = static_cast<int>(g.lines.size());
  g.columns = std::max(n[2], 1);
  g.rows = std::min({std::max(n[1], 0), static_cast<int>(g.lines.size()), std::max(f.nvars - f.arg, 0) / g.columns});
  g.visible = std::clamp(n[0], 1, std::max(g.rows, 1));
  g.first_value = f.arg;
  g.row = window_cursor_row();
  g.col = window_col_rel();
  for (int k = 0; k < g.rows * g.columns; ++k) panel_take_var(field, VarKind::None);
  FieldRecord& r = panel_record(field);
  r.count = static_cast<int16_t>(g.rows * g.columns);
  if (g.rows == 0) return;
  r.flags |= kFieldInput;
  int drawn = grid_rows(field, 0);
  (void)drawn;  // drawn without keys: nothing to answer
}

// A grid makes the form check its tied fields only as the form's checks say.
void paint_grid(int) { F().tie_check = true; }

// Message texts take no values for grids: they live in form mode only.
std::string grid_vars(std::string_view) { return {}; }

// ---- Computed fields ----

double group_sum(int group) {
  double sum = 0;
  for (int i = 0; i < panel_record_count(); ++i)
    if (record_is_input(i) && record_group(i) == group)
      sum += std::strtod(std::string(record_value(i)).c_str(), nullptr);
  return sum;
}

void draw_computed(int field) { place_items(field); }

}  // namespace

double expression_value(std::string_view expression) {
  double acc = 0;
  char op = '+';
  size_t at = 0;
  for (;;) {
    at = expression.find_first_of("0123456789", at);
    if (at == std::string_view::npos) break;
    double term = group_sum(leading_number(expression.substr(at)));
    switch (op) {
      case '+': acc += term; break;
      case '-': acc -= term; break;
      case '*': acc *= term; break;
      case '/': acc = term == 0 ? 0 : acc / term; break;
      default: break;
    }
    at = expression.find_first_not_of("0123456789", at);
    if (at == std::string_view::npos) break;
    if (std::string_view("+-*/").find(expression[at]) != std::string_view::npos) op = expression[at];
  }
  return acc;
}

void computed_fields_update() {
  for (int i = 0; i < panel_record_count(); ++i) {
    std::string_view d = record_directive(i);
    if (d.empty() || d[0] != '@' || panel_record(i).count < 0) continue;
    std::string_view expression = d.substr(1, d.find(';') - 1);
    expression = expression.substr(0, expression.find('|'));
    std::string text;
    number_display('F', NumberArg(expression_value(expression)), text);
    if (!text.empty() && text[0] == ' ') text.erase(0, 1);
    record_set_value(i, text);
    ItemPos p;
    if (!item_position(i, 0, &p)) continue;
    std::string shown = fit_to_width(text, p.width);
    uint8_t a = panel_colour_attr(2);
    for (int k = 0; k < p.width; ++k) panel_cell(p.row, p.col + k, static_cast<uint8_t>(shown[static_cast<size_t>(k)]), a);
  }
}

const FieldKind kKindGrid{.vars = grid_vars, .draw = draw_grid, .paint = paint_grid, .run = grid_field};
const FieldKind kKindComputed{.draw = draw_computed, .plain = true};

}  // namespace zq
