// The case data subsystem: the job's case data files for the shell, the code
// characters and the journal, and the filter language as the editor's
// evaluator of layout conditions. Its maintenance modules are not part of the
// program yet and answer that they are not available.
#include "casedata/install.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "casedata/answers/codechars.h"
#include "casedata/filter/filter.h"
#include "casedata/qdt/qdt.h"
#include "shell/core/modules.h"
#include "shell/core/neighbours.h"
#include "shell/editor/linecursor.h"
#include "shell/editor/renumber.h"
#include "shell/journal/journal.h"

namespace zq {

namespace {

// The editor's layout conditions test the values of a line's fields: field
// n is answer n of an override text made of the field strings.
struct LayoutFields {
  int start[12] = {}, length[12] = {};
};
LayoutFields g_layout_fields;

bool layout_field(int qn, int& start, int& length) {
  if (qn < 1 || qn > 11) return false;
  start = g_layout_fields.start[qn];
  length = g_layout_fields.length[qn];
  return true;
}

}  // namespace

bool layout_condition(std::string_view condition) {
  std::string text;
  const LineCursorState& c = line_cursor_state();
  for (int n = 1; n <= 11; ++n) {
    g_layout_fields.start[n] = static_cast<int>(text.size()) + 1;
    g_layout_fields.length[n] = static_cast<int>(c.field[n].size());
    text += c.field[n];
  }
  return filter_true(condition, text, layout_field);
}

namespace {

// The question numbers the syntax check's walk reports.
std::vector<size_t> g_refs;

void note_ref(int, int, int, int position) {
  if (position > 0) g_refs.push_back(static_cast<size_t>(position - 1));
}

}  // namespace

std::vector<size_t> filter_question_refs(std::string_view filter) {
  g_refs.clear();
  filter_check_cb(filter, note_ref, 0);
  std::vector<size_t> out;
  out.swap(g_refs);
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

void casedata_install() {
  module_register_unavailable({kModuleClean, kModuleRecover, kModuleInit, kModuleBedit, kModuleCarddef});
  neighbours().case_data = {.job_code_chars = job_code_chars, .qdt_open_file = qdt_job_open, .qdt_close = qdt_job_close,
                             .flush = qdt_flush_local};
  journal_register();
  line_cursor_state().evaluate = layout_condition;
  renumber_hooks().filter_refs = filter_question_refs;
  // A program that ends with files still open (leaving in the middle of a
  // case) writes what its local case data files have due on its way out.
  static const bool flushed_at_exit = std::atexit(qdt_flush_local) == 0;
  (void)flushed_at_exit;
}

}  // namespace zq
