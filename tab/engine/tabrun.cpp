// TAB, TABSEQ and TABINV: the dialog or the job list, the passes over the
// cases and the results.
#include "tab/engine/tabrun.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "casedata/filter/filter.h"
#include "casedata/qdt/qdt.h"
#include "runtime/core/output.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/core/modules.h"
#include "shell/panels/panel_calls.h"
#include "spec/compiler/compile.h"
#include "spec/questionnaire/loader.h"
#include "tab/engine/results.h"
#include "tab/engine/tabcase.h"
#include "tab/engine/tabsource.h"
#include "tab/spec/tabsay.h"
#include "tab/spec/tabspec.h"

namespace zq {

namespace {

// One run's state, shared through tab_run_state(). tab_run() replaces it whole at the start, so
// its counts and job entries are never carried over from an earlier run.
TabRunState g_run;

// Strips leading blanks, and blanks and carriage returns at the end. An all-blank string comes
// back empty: the first erase takes everything, and the second starts at npos + 1, which is 0.
std::string trim(std::string s) {
  s.erase(0, s.find_first_not_of(' '));
  s.erase(s.find_last_not_of(" \r") + 1);
  return s;
}

int max_question() { return tab_spec().questions + 1; }

// The cases of the job's own data in the run's mode (a text case file's
// are not known: any range is taken).
long own_case_count() {
  if (g_run.mode == kTabFromSeq) return kNoCaseCount;
  if (g_run.mode == kTabFromInv) {
    InvFile f;
    QdtHandle& h = qdt_state().job_files[1];
    return h.channel && qdt_refresh_header(f, h) >= 0 ? f.cases : 0;
  }
  QdtHandle& h = qdt_state().job_files[0];
  if (!h.channel) return 0;
  qdt_reread_header(h);
  h.case_count = qdt_case_count(h);
  return h.case_count;
}

// The dialog of one data file: false when cancelled.
bool ask_run() {
  std::vector<std::string> v = {"", "", "", ""};
  long count = own_case_count();
  // Faulty input is asked for again only when a dialog hook or a screen is there to change it.
  // Without one the same values would come back and the loop would not end, so the run is given
  // up.
  for (;;) {
    if (!tab_dialog(kPanelTabRun, v)) return false;
    bool person = tab_hooks().dialog != nullptr || ui_screen();
    std::vector<std::pair<long, long>> r;
    if (!tab_ranges(trim(v[0]), count, g_run.mode == kTabFromInv, r)) {
      if (!person) return false;
      continue;
    }
    if (int at = job_filter_fault(trim(v[1]), max_question())) {
      tab_say(kPanelValtabFilterBad, {trim(v[1]), std::abs(at)});
      if (!person) return false;
      continue;
    }
    if (!trim(v[2]).empty()) {
      tab_say(kPanelTabRecodeNotBuilt, {trim(v[2])});
      if (!person) return false;
      continue;
    }
    // The dialog's answer becomes a job list of one entry, so the passes treat both sources alike.
    g_run.entries = {{"", trim(v[0]), trim(v[1])}};
    return true;
  }
}

// A data file of a job list: there, with a header and with cases.
bool data_file_usable(const std::string& name) {
  TabSource s;
  s.mode = g_run.mode;
  TabHooks saved = tab_hooks();
  tab_hooks().answer = [](int, const std::vector<TabArg>&) { return -1; };  // the list's fault says it
  // A text case file has no known case count, so opening it is enough; other data must also hold a
  // case.
  bool ok = tab_source_open(s, name) && (s.mode == kTabFromSeq || s.case_count > 0);
  // The hooks are shared by the whole run. Left replaced, the silent answer would swallow later
  // questions and messages too.
  tab_hooks() = saved;
  return ok;
}

// Unlike ask_run(), this asks once: a missing list or a filled second field ends the run.
bool ask_job_list() {
  std::vector<std::string> v = {job_state().data_name, ""};
  if (!tab_dialog(kPanelTabJobListName, v)) return false;
  std::string path = spec_named_path(2, trim(v[0]) + ".INC");
  if (path.empty() || access(path.c_str(), R_OK) != 0) {
    tab_say(kPanelTabJobListMissing, {trim(v[0]) + ".INC"});
    return false;
  }
  if (!trim(v[1]).empty()) {
    tab_say(kPanelTabRecodeNotBuilt, {trim(v[1])});
    return false;
  }
  return tab_job_list_read(path, max_question(), g_run.mode == kTabFromInv, data_file_usable, g_run.entries);
}

// Both ends of a range belong to it: 1-10 and 10-20 overlap (1 <= 20 and 10 <= 10), 1-10 and 11-20
// do not (11 <= 10 fails).
bool overlapping(const std::vector<std::pair<long, long>>& r) {
  for (size_t i = 0; i < r.size(); ++i)
    for (size_t j = i + 1; j < r.size(); ++j)
      if (r[i].first <= r[j].second && r[j].first <= r[i].second) return true;
  return false;
}

// Ranges that overlap count their cases twice: asked first.
bool overlaps_accepted() {
  // Ranges are compared within one entry only; two entries that name the same cases are not
  // noticed here.
  for (const JobListEntry& e : g_run.entries) {
    std::vector<std::pair<long, long>> r;
    if (!tab_ranges(e.ranges, kNoCaseCount, false, r) || !overlapping(r)) continue;
    if (!tab_ask(kPanelTabRangesOverlap, {e.ranges}, true)) return false;
    out_printf("%s\n", ("TAB: the ranges " + e.ranges + " overlap; their common cases are counted twice").c_str());
  }
  return true;
}

bool setup() {
  int source = job_list_source();
  if (source < 0) return false;
  bool ok = source == 1 ? ask_job_list() : ask_run();
  if (!ok || (g_run.mode != kTabFromInv && !overlaps_accepted())) return false;
  for (const JobListEntry& e : g_run.entries)
    if (!e.filter.empty()) filter_check_cb(e.filter, [](int qn, int, int, int) { pushtab(qn, -3); }, -1);
  return true;
}

// One pass over every data file, from the last of the job list to the
// first: 1 done, 0 stopped by the user, -1 ended by a fault (said).
int pass_over_cases() {
  // Tests before it decrements, so the unsigned index stops after 0 and an empty list runs no
  // turn.
  for (size_t k = g_run.entries.size(); k-- > 0;) {
    const JobListEntry& e = g_run.entries[k];
    TabSource source;
    source.mode = g_run.mode;
    if (!tab_source_open(source, e.file)) return -1;
    std::vector<std::pair<long, long>> ranges;
    long count = source.mode == kTabFromSeq ? kNoCaseCount : source.case_count;
    if (!tab_ranges(e.ranges, count, source.mode == kTabFromInv, ranges)) return -1;
    if (trim(e.ranges).empty() && source.mode == kTabFromSeq) ranges.assign(1, {1, 0});
    TabCaseState& c = tab_case_state();
    // Set before the entry's first range: tab_case() reads this filter at each case, and the
    // progress message shows the file name.
    c.global_filter = e.filter;
    c.data_file = source.name;
    for (const auto& [first, last] : ranges) {
      // A stop or a fault leaves the remaining ranges and files unread, and passes() then returns
      // without writing this pass's tables.
      int r = tab_source_range(source, first, last);
      if (r <= 0) return r;
    }
  }
  return 1;
}

// Each pass loads a group of tables, reads all the data again for them and writes their results.
// Tables that did not fit the pass set deferred, which asks for another round.
int passes() {
  TabSpecState& s = tab_spec();
  for (;;) {
    int loaded = tab_spec_load();
    if (loaded < 0) return -1;
    if (loaded == 0) break;
    int r = pass_over_cases();
    if (r <= 0) {
      if (r == 0) {
        g_run.stopped = true;
        tab_say(kPanelTabStopped, {s.pass + 1});
      }
      return -1;
    }
    if (!tab_results_write_pass()) {
      tab_say(kPanelTabWriteFailed, {results_path(results_base(), s.pass), std::string(std::strerror(errno))});
      return -1;
    }
    ++g_run.passes;
    if (!s.deferred) break;
    // Raised only after the write, since the pass number is part of the results path. The change
    // also makes tables_of_case() find its runs of tables again.
    ++s.pass;
  }
  // Reached only when every pass was counted and written; the stop and fault branches return
  // earlier.
  if (!tab_results_write_directory()) {
    tab_say(kPanelTabWriteFailed, {results_directory_path(results_base()), std::string(std::strerror(errno))});
    return -1;
  }
  return 0;
}

void report_passed_over() {
  if (g_run.unreadable > 0) tab_say(kPanelTabUnreadable, {g_run.unreadable});
  if (g_run.held > 0) tab_say(kPanelTabCasesHeld, {g_run.held});
}

}  // namespace

TabRunState& tab_run_state() { return g_run; }
void tab_run_reset() { g_run = TabRunState{}; }

// Returns 0 when the run is done and -1 when it was cancelled, stopped or failed. The resets must
// come first: tab_case_reset() replaces the whole case state and would clear an inverted flag set
// before it.
int tab_run(int mode) {
  tab_run_reset();
  tab_case_reset();
  g_run.mode = mode;
  tab_case_state().inverted = mode == kTabFromInv;
  filter_ops_load();
  std::string reason = questionnaire_load_checked(kLoadTables);
  if (!reason.empty()) {
    tab_say(kPanelValtabNoQuestionnaire, {job_state().job_name});
    return -1;
  }
  tab_spec().inverted = mode == kTabFromInv;
  if (!tab_spec_open(tab_spec_path())) return -1;
  if (!setup()) return -1;
  (void)std::remove(results_directory_path(results_base()).c_str());
  // The results directory removed just above is written again only at the end of passes(), so a
  // run that stops midway does not leave an earlier run's directory standing for its own.
  int r = passes();
  tab_progress_end();
  // Said after a stopped or failed run as well, unlike the closing message, which needs a result
  // of 0.
  report_passed_over();
  if (r == 0)
    tab_say(kPanelTabDone, {g_run.cases_read, tab_case_state().tabulated, tab_spec().tables_seen, g_run.passes});
  return r;
}

int TAB(ModuleCall&) { return tab_run(kTabFromQdt); }
int TABSEQ(ModuleCall&) { return tab_run(kTabFromSeq); }
int TABINV(ModuleCall&) { return tab_run(kTabFromInv); }

}  // namespace zq
