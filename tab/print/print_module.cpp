// PRINT: the tables of the results files printed under the print records
// of the compiled table specification, to the printer, the screen or the
// job's text file (data path 8, <job><letter>.TXT), with the job's print
// control file. The run is print_run's loop over the steps below.
#include "tab/print/print_module.h"

#include "shell/core/chooser.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/panels/panel_calls.h"
#include "spec/questionnaire/loader.h"
#include "spec/tools/report_out.h"
#include "tab/engine/print_loop.h"
#include "tab/engine/results.h"
#include "tab/print/print_control.h"
#include "tab/print/print_load.h"
#include "tab/print/print_side.h"
#include "tab/print/print_spec.h"
#include "tab/print/print_table.h"
#include "tab/spec/tabsay.h"
#include "tab/spec/tabspec.h"

namespace zq {

namespace {

constexpr int kMsgDestinations = 10;
constexpr int kWordTyped = 9;

TablePrintState& T() { return table_print(); }

struct Run {
  ReportOut out;
  int tables = 0;
};
Run* g_run = nullptr;

// The destination of a word of message 10: false for none.
bool destination_of(int word) {
  TablePrintState& s = T();
  static constexpr int kDest[] = {0, 1, 2, 3, 4, 3, 4, 4, 4, 0, 1, 3, 1, 3};
  static constexpr int kKind[] = {0, 0, 0, 0, 0, 0, 2, 3, 4, 0, 0, 0, 0, 0};
  static constexpr int kSide[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 2, 2};
  if (word < 1 || word > 13 || word == kWordTyped) return false;
  s.destination = kDest[word];
  s.data_kind = kKind[word];
  s.side_mode = kSide[word];
  // The data files of destination 4 (.DIF, .DAT, .HG) are written as side
  // files are, one a table; the chart text is one text of every table.
  if (s.destination == 4) s.side_mode = s.data_kind >= 2 ? s.data_kind + 1 : 6;
  return true;
}

void fail(const std::string& why) {
  T().failure = why;
  T().stop = 1;
}

void begin() {
  TablePrintState& s = T();
  if (!questionnaire_load_checked(kLoadTables).empty()) {
    tab_say(kPanelValtabNoQuestionnaire, {job_state().job_name});
    return fail("no questionnaire");
  }
  if (!tab_spec_open(tab_spec_path())) return fail("no table specification");
  if (std::string why = print_control_read(); !why.empty()) return fail(why);
  if (std::string why = print_directory_load(); !why.empty()) {
    tab_say(kPanelPrintNoResults, {why});
    return fail(why);
  }
  print_spec_start();
  if (s.destination == 1) g_run->out.open(ReportDevice::kPrinter);
  else if (s.destination == 2) g_run->out.open(ReportDevice::kScreen);
  else g_run->out.open(ReportDevice::kFile, print_text_path());
  if (!print_page_setup(g_run->out)) return fail(T().failure);
  print_side_start(s.side_mode, print_text_path());
}

// Loads the current table; the tables after it of a combining record are
// combined into it ('/' divides the first table by the last), from the
// second results set when one is named.
bool load_tables() {
  TablePrintState& s = T();
  PrintRun r;
  r.first = s.current_table;
  r.last = s.last_table;
  r.op = s.combine;
  r.skip_totals = s.p_record.size() > 2 && s.p_record[static_cast<size_t>(vt_field_col(2))] == '/';
  r.also_down_total = print_option(10);
  if (!s.second_results.empty()) {
    r.own_set = results_base();
    r.second_set = s.second_results;
  }
  // Which table is being printed, in the working window (the screen shows
  // the tables themselves).
  if (s.destination != 2) tab_progress(kPanelPrintTableProgress, {s.current_table});
  bool ok = print_table_run(r);
  if (r.op == '*' || r.op == '/' || r.op == '+' || r.op == '-') s.current_table = s.last_table;
  return ok;
}

void next_spec() {
  TablePrintState& s = T();
  print_matrix_free();
  if (!s.failure.empty()) {
    s.stop = 1;
    return;
  }
  for (;;) {
    if (!print_spec_advance()) return;
    s.table_missing = false;
    if (load_tables()) return;
    print_matrix_free();
  }
}

void counter_clear() {}

// Prints the loaded table, or after its statistics rows goes on with its
// next panel; the stop flag set means that the panel's statistics rows
// follow (table_body).
void table_setup() {
  TablePrintState& s = T();
  bool resume = s.stop != 0;
  s.stop = 0;
  if (s.matrix.empty() || !s.failure.empty()) return;
  int r = print_table_out(resume);
  // A table that cannot be printed ends the run at the next step.
  if (r < 0) {
    if (s.failure.empty()) s.failure = g_run->out.stopped() ? "stopped" : "the table could not be printed";
    return;
  }
  if (r == 1) {
    s.stop = 1;
    return;
  }
  // 2: the table goes on after its P record is read again, or after the
  // other tables printed side by side with it.
  if (r == 2) return;
  g_run->tables += s.combine == 'S' ? s.last_table - s.first_table + 1 : 1;
}

void table_body() {
  if (!print_table_statistics() && T().failure.empty()) T().failure = "stopped";
}

// The output is closed with what was printed whole; a run that ended before
// any table was printed leaves the text file as it was.
void end() {
  TablePrintState& s = T();
  tab_progress_end();
  // The trailer: the last page's bottom lines, then the printer's index.
  if (!print_page_foot() && s.failure.empty()) s.failure = "stopped";
  if (s.failure.empty() && !print_index_list(print_index_path())) tab_say(kPanelPrintOutputFailed, {print_index_path()});
  print_page_close();
  if (std::string why = print_side_close(); !why.empty()) tab_say(kPanelPrintOutputFailed, {why});
  // With side files the text file is not written: the side files are the
  // output.
  if ((!s.failure.empty() && g_run->tables == 0) || (s.side_mode != 0 && s.destination >= 3)) g_run->out.stop();
  int err = g_run->out.close();
  if (err) tab_say(kPanelPrintOutputFailed, {g_run->out.path()});
  else if (s.failure.empty() && ((s.destination == 3 && s.side_mode == 0) || s.side_mode == 6))
    tab_say(kPanelPrintDone, {g_run->tables, print_text_path()});
  else if (s.failure.empty() && s.side_mode != 0 && !print_side_files().empty())
    tab_say(kPanelPrintSideDone, {static_cast<int>(print_side_files().size()), print_side_files().front()});
}

}  // namespace

std::string print_text_path() {
  const JobState& j = job_state();
  return job_host_path(j.data_path[8], j.job_name + j.table_name + ".TXT");
}

std::string print_index_path() {
  const JobState& j = job_state();
  return job_host_path(j.data_path[8], j.job_name + j.table_name + ".IND");
}

int print_tables(int word, bool typed) {
  table_print_reset();
  if (!destination_of(word)) return 1;
  T().typed = typed;
  Run run;
  g_run = &run;
  PrintSteps steps{begin, next_spec, counter_clear, table_setup, table_body, end, &T().stop};
  print_run(steps);
  g_run = nullptr;
  return T().failure.empty() ? 1 : -1;
}

int PRINT(ModuleCall& call) {
  int word = msg_choice_index(vec_take(arg_next_word(call.argument)), kMsgDestinations);
  // The typed-mode word: the print records are typed, to the destination
  // of the next word.
  bool typed = word == kWordTyped;
  if (typed) word = msg_choice_index(vec_take(arg_next_word(call.argument)), kMsgDestinations);
  return print_tables(word, typed);
}

}  // namespace zq
