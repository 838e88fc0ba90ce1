// The replay of stored cases: which stored cases the replay takes (after
// the start case number, inside the case range, the listed numbers only
// when a list was given, the finished cases that meet the replay filter),
// and the loop that walks each of them again and writes it back.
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

// Listed numbers that are no stored case, said once at the end.
void say_not_stored() {
  std::string text;
  for (int32_t n : g_run.not_stored) text += (text.empty() ? "" : " ") + std::to_string(n);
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
  if (unreadable || !in_mask(r) || !replay_filter()) {
    ++g_run.passed_over;
    qdt_case_release(*e.case_handle);
    return false;
  }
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
  int r = interview_case();
  const WalkerState& w = walker_state();
  bool go_on = !(r == 2 || w.stopped);
  std::string why;
  if (!go_on) why = "the answers ended before the walk did";
  else if (w.result_type) why = "the interviewer ended it";
  else why = replay_walk_end();
  if (why.empty() && write_back()) ++g_run.written;
  else {
    if (!why.empty()) engine_notice(kPanelReplayFailed, {std::to_string(c.case_number), why});
    ++g_run.kept;
  }
  replay_walk_stop();
  qdt_case_release(*e.case_handle);
  return go_on;
}

}  // namespace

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
  for (int32_t last = replay_last(); g_run.next <= last; ) {
    int32_t n = g_run.next++;
    if (list && !listed(n)) continue;
    // A re-run walks the case whatever it holds.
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
  for (;;) {
    int32_t n = replay_next_case();
    if (n < 0) break;
    if (!replay_one()) break;
  }
  say_not_stored();
  engine_notice(kPanelReplayDone, {std::to_string(g_run.replayed), std::to_string(g_run.written),
                                   std::to_string(g_run.kept), std::to_string(g_run.passed_over)});
}

}  // namespace zq
