/*
 * Runs a text of table steps in one pass over its characters. A separator puts the token before it
 * into the current Step, and a comma hands the finished step to run_step, which computes the cells
 * in the shared matrix and writes them over the target's. The results set in use is shared state
 * too: a named set stays in use for the sources of later steps, while a step that names no target
 * set writes to the set of the start.
 */
#include "tab/print/print_expression.h"

#include <cstdlib>
#include <cstring>

#include "shell/panels/panel_calls.h"
#include "tab/print/print_load.h"
#include "tab/spec/tabsay.h"

namespace zq {

namespace {

std::string trimmed(const std::string& s) {
  size_t from = s.find_first_not_of(' ');
  if (from == std::string::npos) return {};
  return s.substr(from, s.find_last_not_of(' ') - from + 1);
}

// One step as its characters give it.
struct Step {
  int target = 0, first = 0;
  char op = ' ';
  bool constant = false;
  double value = 0;
  bool past_target = false;          // its '=' was read
  std::string target_set, text;      // the target's set ("" the start's); the step's text
};

// Runs a step ending in table b: false when the expression must end.
bool run_step(const Step& st, int b, const std::string& start) {
  TablePrintState& s = table_print();
  if (st.target < 1) {
    tab_say(kPanelPrintExpressionNoTarget, {trimmed(st.text)});
    return true;
  }
  PrintRun r;
  r.first = st.first > 0 ? st.first : b;
  // "9=3+4" gives first 3 and last 4. A constant leaves no second table: "9=3*2#" gives 3 for
  // both.
  r.last = st.constant || b < 1 ? r.first : b;
  r.op = st.op;
  r.once = true;
  r.use_value = st.constant;
  r.value = st.value;
  std::string sources = s.results_base;
  if (!s.second_results.empty()) {
    r.own_set = sources;
    r.second_set = s.second_results;
  }
  print_matrix_free();
  if (r.first < 1) {
    tab_say(kPanelPrintNoSuchTable, {r.first});
    return false;
  }
  if (!print_table_run(r)) return false;
  int source = r.first;
  std::string target_set = st.target_set.empty() ? start : st.target_set;
  // Loading the target makes its shape and its place in the file the current ones; the store
  // checks the matrix against that shape and writes to that place.
  bool ok = print_results_use(target_set) && print_table_load(st.target) == 0 && print_cells_store(source);
  print_matrix_free();
  return print_results_use(sources) && ok;
}

}  // namespace

void print_table_expression(const std::string& text) {
  TablePrintState& s = table_print();
  std::string start = s.results_base;
  Step st;
  std::string token;
  for (size_t k = 0; k <= text.size() && !s.stop; ++k) {
    char c = k < text.size() ? text[k] : ',';
    if (c != ',') st.text += c;
    // strchr also finds the terminating zero, so a zero character has to be ruled out first.
    if (c == '\0' || !std::strchr("+-*/\\=,#", c)) {
      token += c;
      continue;
    }
    std::string t = trimmed(token);
    token.clear();
    if (c == '\\') {
      std::string base = print_results_base(t);
      if (base.empty()) {
        tab_say(kPanelPrintResultsName, {t});
        break;
      }
      if (!st.past_target) st.target_set = base;
      // A name before the '=' takes effect for the sources too: "OLD\5=2+3" reads tables 2 and 3
      // of OLD.
      if (!print_results_use(base)) break;
    } else if (c == '=') {
      st.target = std::atoi(t.c_str());
      st.past_target = true;
    } else if (c == '#') {
      st.value = std::atof(t.c_str());
      st.constant = true;
    } else if (c == ',') {
      // An empty step (a comma at the end, two in a row) runs nothing.
      if (trimmed(st.text).empty()) continue;
      if (!run_step(st, std::atoi(t.c_str()), start)) break;
      st = Step{};
    } else {
      st.first = std::atoi(t.c_str());
      st.op = c;
    }
  }
  print_matrix_free();
  if (s.results_base != start) print_results_use(start);
}

}  // namespace zq
