// The data files of a tabulation run and the reading of their cases.
#include "tab/engine/tabsource.h"

#include <unistd.h>

#include <algorithm>

#include "runtime/strings/nocase.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/input/keyboard.h"
#include "shell/panels/panel_calls.h"
#include "spec/compiler/compile.h"
#include "tab/construct/recode.h"
#include "tab/engine/tabcase.h"
#include "tab/engine/tabrun.h"
#include "tab/spec/tabsay.h"
#include "tab/spec/tabspec.h"

namespace zq {

namespace {

const char* extension(int mode) { return mode == kTabFromSeq ? ".SEQ" : mode == kTabFromInv ? ".INV" : ".QDT"; }

// An empty name stands for the job's own file, and the comparison ignores case, so either spelling
// leads to the handle the job already has.
bool own_file(const std::string& name) { return name.empty() || equal_nocase(name, job_state().data_name); }

// The job's own file is used through the shared handle when that is open: slot 1 for the inverted
// file, slot 0 for case data. Anything else is opened into s.other, the only handle the source
// closes when it ends. s.mode and s.name must be set before the call.
bool open_qdt(TabSource& s, const std::string& name) {
  QdtHandle& own = qdt_state().job_files[s.mode == kTabFromInv ? 1 : 0];
  if (own_file(name) && own.channel) {
    s.qdt = &own;
    return true;
  }
  std::string path = spec_named_path(2, s.name + extension(s.mode));
  if (path.empty() || access(path.c_str(), R_OK) != 0 ||
      !qdt_open_file(s.other, path, 0, s.mode == kTabFromInv ? kQdtPlain : kQdtWithIndex))
    return false;
  s.qdt = &s.other;
  return true;
}

void say_seq_fault(const SeqReader& r) {
  // Without a slash find_last_of gives npos, and adding 1 wraps to 0, so the whole path is kept;
  // "data/job.SEQ" becomes "job.SEQ".
  std::string file = r.path.substr(r.path.find_last_of('/') + 1);
  switch (r.fault) {
    case kSeqNoFile: tab_say(kPanelTabDataMissing, {file}); break;
    case kSeqNoList: tab_say(kPanelTabSeqNoList, {file}); break;
    case kSeqBadCaseLine: tab_say(kPanelTabSeqCaseLine, {file, r.fault_line}); break;
    default: tab_say(kPanelTabSeqCut, {file, r.fault_line}); break;
  }
}

// True when the user (or the test hook) stops the run before case n.
bool stop_asked(long n) {
  // A hook that is set decides alone; the keyboard is then not looked at.
  if (tab_hooks().break_key) return tab_hooks().break_key(n);
  return ui_screen() && kbd_key_ready();
}

// A case read: the recode hook and the tables.
void tabulate_read_case() {
  // Counts only cases that reach the tables: in a range 5 to 7 with case 6 held, case 5 gets 1 and
  // case 7 gets 2. It rises first so that the tables see this case's own number.
  ++tab_case_state().case_counter;
  ++tab_run_state().cases_read;
  if (tab_run_state().recoding) recode_construct(tab_case_state().answers);
  tab_case();
}

// The answers a case is read up to: the highest question the pass names,
// or every question when constructed questions are built from them.
int questions_read() {
  const TabSpecState& spec = tab_spec();
  if (tab_run_state().recoding) return spec.questions;
  return std::min(spec.questions, spec.highest_question);
}

// The case data file: 1 read, 0 not (held elsewhere or unreadable).
int read_qdt(TabSource& s, long n) {
  QdtHandle& h = *s.qdt;
  // A number without a positive record is passed over before the lock is tried, and adds to
  // neither held nor unreadable.
  if (qdt_case_to_rec(h, static_cast<int32_t>(n)) <= 0) return 0;
  TabRunState& run = tab_run_state();
  if (!qdt_case_try(h, static_cast<int32_t>(n))) {
    ++run.held;
    return 0;
  }
  h.current_case = static_cast<int32_t>(n);
  int status = qdt_read_case(h, 0, questions_read(), tab_case_state().answers);
  // Released before the status is looked at, so that a failed read does not leave the case locked.
  qdt_case_release(h);
  if (status < 0) {
    ++run.unreadable;
    return 0;
  }
  return 1;
}

int range_qdt(TabSource& s, long first, long last) {
  QdtPass pass(*s.qdt);  // the cases in turn: the file read ahead in blocks
  for (long n = first; n <= last; ++n) {
    if (stop_asked(n)) return 0;
    if (read_qdt(s, n) == 1) tabulate_read_case();
  }
  return 1;
}

int range_seq(TabSource& s, long first, long last) {
  // Each range scans the text file from its start, so ranges may come in any order or overlap.
  if (!seq_rewind(s.seq)) {
    say_seq_fault(s.seq);
    return -1;
  }
  for (;;) {
    int r = qdt_scan_cases(s.seq, first, last, tab_spec().questions, tab_case_state().answers);
    if (r == kSeqEnd) return 1;
    if (r == kSeqDamaged) {
      say_seq_fault(s.seq);
      return -1;
    }
    if (r == kSeqSkip) continue;
    // The answers are already filled in here, but a stop leaves this case out of the tables and
    // the counts.
    if (stop_asked(s.seq.case_number)) return 0;
    tabulate_read_case();
  }
}

// The inverted file's cases come in order: ranges rise without overlap,
// so one walk serves them all.
int range_inv(TabSource& s, long first, long last) {
  TabCaseState& c = tab_case_state();
  // The walk ends on the last case of the range without reading beyond it: from current 4, the
  // range 5 to 8 stops at 8, and a next range from 9 finds its first case unread. Cases in a gap
  // between ranges are still stepped through, then dropped.
  while (s.inv.current >= 0 && s.inv.current < (last ? last : s.inv.cases)) {
    if (!inv_case_next(s.inv, tab_spec().questions, c.answers)) break;
    if (s.inv.current < first) continue;
    if (stop_asked(s.inv.current)) return 0;
    tabulate_read_case();
  }
  return 1;
}

}  // namespace

// Opens the file on trial in a source of its own, with the answer hook replaced meanwhile and the
// run's hooks put back before returning. An empty file can open without failing, so the count is
// tested here; a text file has no known count and needs only to open.
bool tab_source_usable(int mode, const std::string& name) {
  TabSource s;
  s.mode = mode;
  TabHooks saved = tab_hooks();
  tab_hooks().answer = [](int, const std::vector<TabArg>&) { return -1; };
  bool ok = tab_source_open(s, name) && (s.mode == kTabFromSeq || s.case_count > 0);
  tab_hooks() = saved;
  return ok;
}

bool tab_source_open(TabSource& s, const std::string& name) {
  s.name = name.empty() ? job_state().data_name : name;
  s.case_count = 0;
  if (s.mode == kTabFromSeq) {
    std::string path = spec_named_path(2, s.name + ".SEQ");
    if (path.empty() || !seq_open(s.seq, path)) {
      if (s.seq.fault == kSeqNoFile || path.empty()) tab_say(kPanelTabDataMissing, {s.name + ".SEQ"});
      else say_seq_fault(s.seq);
      return false;
    }
    return true;
  }
  if (!open_qdt(s, name)) {
    tab_say(kPanelTabDataMissing, {s.name + extension(s.mode)});
    return false;
  }
  if (s.mode == kTabFromInv) {
    int r = qdt_refresh_header(s.inv, *s.qdt);
    if (r < 0) {
      tab_say(kPanelTabNoInverted, {s.name + ".INV"});
      return false;
    }
    s.case_count = s.inv.cases;
    // Readies the readers for the first range; a later pass needs its own rewind, since the
    // question list comes from the stack as it stands at the call.
    tab_source_rewind(s);
    return true;
  }
  // The handle may be the job's own, open for some time, so the header is read again before the
  // cases are counted.
  qdt_reread_header(*s.qdt);
  s.case_count = qdt_case_count(*s.qdt);
  s.qdt->case_count = static_cast<int32_t>(s.case_count);
  return true;
}

void tab_source_rewind(TabSource& s) {
  if (s.mode != kTabFromInv) return;
  std::vector<int> questions;
  // Stack entries can be negative; the sign is dropped, so -12 asks for question 12.
  for (int q : tab_spec().stack) questions.push_back(std::abs(q));
  inv_list(s.inv, questions);
}

int tab_source_range(TabSource& s, long first, long last) {
  tab_case_state().case_counter = 0;
  switch (s.mode) {
    case kTabFromSeq: return range_seq(s, first, last);
    case kTabFromInv: return range_inv(s, first, last);
    default: return range_qdt(s, first, last);
  }
}

}  // namespace zq
