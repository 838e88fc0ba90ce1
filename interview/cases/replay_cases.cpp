// The replay of stored cases: which stored cases the replay takes (after
// the start case number, inside the case range, the listed numbers only
// when a list was given, the finished cases that meet the replay filter),
// and the loop that walks each of them again and writes it back.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "casedata/filter/filter.h"
#include "casedata/qdt/qdt.h"
#include "interview/cases/case_control.h"
#include "interview/cases/replay_cases.h"
#include "interview/engine/driver.h"
#include "interview/engine/load.h"
#include "interview/engine/replay_walk.h"
#include "interview/engine/state.h"
#include "interview/engine/walker.h"
#include "interview/entry/rerun.h"
#include "interview/entry/rerun_autopilot.h"
#include "interview/qlog/qlog.h"
#include "runtime/core/rtconfig.h"
#include "shell/core/settings.h"
#include "shell/core/setting_names.h"
#include "shell/panels/panel_calls.h"

namespace zq {

namespace {

ReplayRun g_run;

// The statuses of the cases a replay takes: finished ones (an interview
// still going on is the interviewer's to finish, not the replay's).
bool in_mask(int status) { return status == kCaseComplete || status == 1 || status == 2; }

bool listed(int32_t n) {
  const EngineState& e = engine_state();
  return static_cast<size_t>(n) < e.replay_cases.size() && e.replay_cases[static_cast<size_t>(n)];
}

bool have_list() {
  for (bool b : engine_state().replay_cases)
    if (b) return true;
  return false;
}

// The highest case number the replay looks at.
int32_t replay_last() {
  const EngineState& e = engine_state();
  int32_t count = e.case_handle ? qdt_case_count(*e.case_handle) : 0;
  return e.case_last < count ? e.case_last : count;
}

// Listed numbers that are no stored case, said once at the end: runs of
// four and more as ranges ("5/99"), and past the first five runs how many
// more there are, so that a wide list is one line that fits the notice,
// not thousands of numbers.
void say_not_stored() {
  constexpr size_t kRunsShown = 5;
  const std::vector<int32_t>& v = g_run.not_stored;
  std::string text;
  size_t runs = 0, more = 0;
  for (size_t i = 0; i < v.size();) {
    size_t j = i;
    while (j + 1 < v.size() && v[j + 1] == v[j] + 1) ++j;
    size_t count = j - i + 1;
    if (runs++ >= kRunsShown) {
      more += count;
    } else if (count >= 4) {
      text += (text.empty() ? "" : " ") + std::to_string(v[i]) + "/" + std::to_string(v[j]);
    } else {
      for (size_t k = i; k <= j; ++k) text += (text.empty() ? "" : " ") + std::to_string(v[k]);
    }
    i = j + 1;
  }
  if (more) text += " and " + std::to_string(more) + " more";
  if (!text.empty()) engine_notice(kPanelReplayNotStored, {text});
}

// Reads case n for the replay: true when the replay takes it.
bool take_case(int32_t n) {
  EngineState& e = engine_state();
  CaseControlState& c = case_control();
  c.case_number = e.case_number = n;
  if (qdt_case_to_rec(*e.case_handle, n) < 1) {
    if (listed(n)) g_run.not_stored.push_back(n);
    return false;
  }
  if (!case_lock(n)) {
    ++g_run.passed_over;
    return false;
  }
  engine_case_start();
  int r = case_read_locked(*e.case_handle, 0, case_answer_count());
  c.stored = r;
  bool unreadable = r == kCaseFailed || r == kCaseNoData;
  if (unreadable) engine_notice(kPanelCaseUnreadable, {std::to_string(n)});
  // The replay's filter is the replay's alone.
  if (unreadable || !in_mask(r) || (!e.rerun_mode && !replay_filter())) {
    ++g_run.passed_over;
    qdt_case_release(*e.case_handle);
    return false;
  }
  return true;
}

// A re-run's case that is not read: walked from nothing.
bool start_unread(int32_t n) {
  engine_case_start();
  case_control().case_number = engine_state().case_number = n;
  return true;
}

// Writes the replayed case back: true when written.
bool write_back() {
  EngineState& e = engine_state();
  CaseControlState& c = case_control();
  const WalkerState& w = walker_state();
  c.result_type = w.result_type ? w.result_type : -1;
  // The replay rewrites finished cases (that is what it is run for), its
  // answers in place of the stored ones, not joined on to them as another
  // visit's would be.
  QdtEngine& qe = qdt_state().engine;
  int rewrite = qe.rewrite;
  bool keep_old = qe.keep_old;
  qe.rewrite = 1;
  qe.keep_old = true;
  int r = case_write(*e.case_handle, 0, case_answer_count());
  qe.rewrite = rewrite;
  qe.keep_old = keep_old;
  if (r == kCaseFailed) engine_notice(kPanelCaseNotWritten, {std::to_string(c.case_number)});
  return r != kCaseFailed;
}

// Walks one taken case again: false when the run is to end (the answers
// ran out).
bool replay_one() {
  EngineState& e = engine_state();
  CaseControlState& c = case_control();
  ++g_run.replayed;
  replay_walk_begin();
  replay_walk().rerun = e.rerun_mode != 0;
  int r = interview_case();
  const WalkerState& w = walker_state();
  bool go_on = !(r == 2 || w.stopped);
  std::string why;
  if (!go_on) why = "the answers ended before the walk did";
  else if (w.result_type) why = "the interviewer ended it";
  else why = replay_walk_end();
  // A re-run that keeps the stored cases writes none of them.
  bool keep = e.rerun_mode & kRerunKeepCases;
  if (why.empty() && !keep && write_back()) ++g_run.written;
  else {
    if (!why.empty()) engine_notice(kPanelReplayFailed, {std::to_string(c.case_number), why});
    ++g_run.kept;
  }
  replay_walk_stop();
  if (!keep) qdt_case_release(*e.case_handle);
  return go_on;
}

}  // namespace

void statistics_switch_take() {
  EngineState& e = engine_state();
  bool replay = e.replay_variant && e.replay_check;
  e.statistics = !replay && (e.cati_flag || setting_flag(kSettingStatistics));
}

void replay_file_cycle() {
  if (!engine_state().statistics) return;
  if (!qlog_state().file) {
    if (rt_config().trace_level) std::fprintf(stderr, "\nwriting to closed replay");
    return;
  }
  qlog_open(0);
  qlog_open(1);
}

ReplayRun& replay_run() { return g_run; }
void replay_run_reset() { g_run = ReplayRun{}; }

bool replay_filter() {
  const std::string& f = engine_state().replay_filter;
  return f.empty() || filter_true(f);
}

int32_t replay_next_case() {
  EngineState& e = engine_state();
  if (!e.case_handle) return -1;
  if (g_run.next == 0) {
    int32_t start = e.start_case_setting > 0 ? e.start_case_setting + 1 : 1;
    g_run.next = start > e.case_first ? start : e.case_first;
  }
  bool list = have_list();
  // A re-run that keeps the stored cases walks the numbers of its list
  // whether they are stored or not.
  bool numbers = list && (e.rerun_mode & kRerunKeepCases);
  int32_t listed_last = static_cast<int32_t>(e.replay_cases.size()) - 1;
  int32_t last = numbers ? std::min(e.case_last, listed_last) : replay_last();
  while (g_run.next <= last) {
    int32_t n = static_cast<int32_t>(g_run.next);
    // Stored cases are found through the index, so that a file whose case
    // list is empty, or whose header's limit is far beyond its cases, is
    // never walked number by number.
    if (!numbers) {
      int32_t stored = qdt_next_stored(*e.case_handle, n);
      int32_t to = stored == 0 || stored > last ? last : stored - 1;
      for (int32_t k = n; list && k <= to && static_cast<size_t>(k) < e.replay_cases.size(); ++k)
        if (listed(k)) g_run.not_stored.push_back(k);
      if (stored == 0 || stored > last) {
        g_run.next = static_cast<int64_t>(last) + 1;
        break;
      }
      n = stored;
    }
    g_run.next = static_cast<int64_t>(n) + 1;
    if (list && !listed(n)) continue;
    // A re-run reads its cases itself (or none).
    if (e.rerun_mode) return n;
    if (take_case(n)) return n;
  }
  // Listed numbers past the last stored case are none either.
  for (size_t n = static_cast<size_t>(g_run.next); list && n < e.replay_cases.size(); ++n)
    if (e.replay_cases[n]) g_run.not_stored.push_back(static_cast<int32_t>(n));
  return -1;
}

void replay_loop() {
  EngineState& e = engine_state();
  g_run = ReplayRun{};
  if (e.module_quit || !e.case_handle) return;
  if (!qdt_limit_reachable(*e.case_handle)) {
    engine_notice(kPanelReplayHeaderFalse, {e.case_handle->path, std::to_string(e.case_handle->max_case)});
    return;
  }
  // A re-run's answers are drawn by its own driver.
  AutopilotDriver autopilot(interview_driver(), rerun_seed());
  DriverScope scope(e.rerun_mode ? &autopilot : interview_driver());
  bool keep = e.rerun_mode & kRerunKeepCases;
  for (;;) {
    statistics_switch_take();
    int32_t n = replay_next_case();
    if (n < 0) break;
    if (e.rerun_mode && !(keep ? start_unread(n) : take_case(n))) continue;
    autopilot.case_start();
    if (!replay_one()) break;
    replay_file_cycle();
  }
  say_not_stored();
  engine_notice(kPanelReplayDone, {std::to_string(g_run.replayed), std::to_string(g_run.written),
                                   std::to_string(g_run.kept), std::to_string(g_run.passed_over)});
}

}  // namespace zq
