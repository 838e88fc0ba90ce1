// ANALYSE: the values of value-coded questions collected from the cases
// and written as their codes.
#include "tab/construct/analyse.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "casedata/answers/answers.h"
#include "casedata/answers/codechars.h"
#include "casedata/filter/case_filter.h"
#include "casedata/filter/filter.h"
#include "runtime/files/paths.h"
#include "runtime/net/print.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/core/modules.h"
#include "shell/core/setting_names.h"
#include "shell/core/settings.h"
#include "shell/input/linefields.h"
#include "shell/panels/panel_calls.h"
#include "spec/compiler/compile.h"
#include "spec/questionnaire/loader.h"
#include "spec/questionnaire/qrec.h"
#include "tab/construct/listing.h"
#include "tab/construct/recode.h"
#include "tab/construct/values.h"
#include "tab/engine/joblist.h"
#include "tab/engine/tabsource.h"
#include "tab/spec/spectext.h"
#include "tab/spec/tabsay.h"

namespace zq {

namespace {

AnalyseState g_analyse;

// What the dialog settled for the run: the case sources with their ranges and filters, the first
// question to look at, and the questions wanted, where an empty list means no restriction.
struct AnalyseRun {
  std::vector<JobListEntry> entries;
  int first = 1;
  std::vector<int> only;
  bool stopped = false;
};
AnalyseRun g_run;

// A relative tolerance, used where a line gives none of its own or the question is flagged
// distinct. Near 1000000 it joins values up to about 0.7 apart: 1000000 and 1000000.5 are one
// value, 1000000 and 1000001 are two.
constexpr double kTolerance = 7e-7;

// A text of blanks alone comes out empty: the first erase removes it all, and the second then
// starts at position 0.
std::string trim(std::string s) {
  s.erase(0, s.find_first_not_of(' '));
  s.erase(s.find_last_not_of(" \r") + 1);
  return s;
}

int questions() { return loaded_questionnaire().ques - 2; }
// Field columns depend on the questionnaire's number width, so this is valid only once the
// questionnaire is loaded.
int col(int k) { return field_col_w(k, loaded_questionnaire().width); }
bool yes(const std::string& v) { return !v.empty() && (v[0] == 'Y' || v[0] == 'y'); }

std::string real_text(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.10g", v);
  return buf;
}

// ---- Set-up ----

bool usable(const std::string& name) {
  return tab_source_usable(dispatcher_state().data_source_mask == kFileINV ? kTabFromInv : kTabFromQdt, name);
}

bool dialog() {
  int source = job_list_source();
  if (source < 0) return false;
  // Whether somebody can correct a bad answer. Without a dialog hook or a screen the same defaults
  // would fail again and again, so the loop below gives up after one round.
  bool person = tab_hooks().dialog != nullptr || ui_screen();
  long count = qdt_case_count(qdt_state().job_files[0]);
  for (;;) {
    // Built anew in each round, so after a bad answer the dialog starts from the defaults again.
    std::vector<std::string> v = source == 1 ? std::vector<std::string>{"1", "", "", job_state().data_name, "N"}
                                             : std::vector<std::string>{"", "1", "", "", "", "N"};
    if (!tab_dialog(source == 1 ? kPanelAnalyseJobList : kPanelAnalyseRun, v)) return false;
    if (source == 1) {
      g_run.first = std::max(1, std::atoi(v[0].c_str()));
      g_analyse.output = trim(v[2]);
      g_analyse.update = yes(v[4]);
      std::string path = spec_named_path(2, trim(v[3]) + ".INC");
      // A job list run gets one try: unlike the questions for a single run below, a bad answer
      // here ends the dialog.
      if ((trim(v[1]).empty() || recode_list(trim(v[1]), g_run.only)) && !path.empty() && access(path.c_str(), R_OK) == 0)
        return tab_job_list_read(path, questions(), false, usable, g_run.entries);
      tab_say(kPanelTabJobListMissing, {trim(v[3]) + ".INC"});
      return false;
    }
    std::vector<std::pair<long, long>> r;
    bool good = tab_ranges(trim(v[0]), count, false, r) && (trim(v[3]).empty() || recode_list(trim(v[3]), g_run.only));
    if (good && job_filter_fault(trim(v[2]), questions())) {
      tab_say(kPanelValtabFilterBad, {trim(v[2]), 1});
      good = false;
    }
    if (good) {
      g_run.first = std::max(1, std::atoi(v[1].c_str()));
      // A run without a job list becomes a list with one entry and an empty file name, so cases()
      // handles both kinds in the same way.
      g_run.entries = {{"", trim(v[0]), trim(v[2])}};
      g_analyse.output = trim(v[4]);
      g_analyse.update = yes(v[5]);
      return true;
    }
    if (!person) return false;
  }
}

// The first and last code labels' numbers: the values allowed.
bool limits(AnalysedQuestion& a) {
  load_qrec(a.c.question);
  std::vector<CodeEntry> codes = code_entries();
  if (codes.empty() || codes.front().code != 1) {
    tab_say(kPanelConstructFault, {loaded_questionnaire().file_name, a.c.question, "its code list does not begin at code 1"});
    return false;
  }
  auto number = [](const CodeEntry& e) {
    size_t at = static_cast<size_t>(col(11));
    return at < e.line.size() ? std::strtod(e.line.substr(at, 11).c_str(), nullptr) : 0.0;
  };
  a.low = number(codes.front());
  a.high = number(codes.back());
  if (a.high == 0) a.high = 1e10;
  return true;
}

bool questions_walk() {
  for (int q = g_run.first; q <= questions(); ++q) {
    if (!g_run.only.empty() && std::find(g_run.only.begin(), g_run.only.end(), q) == g_run.only.end()) continue;
    const LoadedQuestionnaire& lq = loaded_questionnaire();
    if (!(lq.t3[static_cast<size_t>(q)] & kQfValueCoded)) continue;
    // Set-up works in shared construction state. Clearing it for each question makes front() below
    // this question's entry, which is moved out before the next reset.
    construct_reset();
    if (construct_setup(q, false) != 0) return false;
    if (construct_state().questions.empty()) continue;
    AnalysedQuestion a;
    a.c = std::move(construct_state().questions.front());
    // Only questions coded by bounds take their limits from the code list; the other kinds keep
    // the limits AnalysedQuestion starts with.
    if (a.c.codes.kind == ValueCodes::kBounds && !limits(a)) return false;
    if (g_analyse.questions.empty()) tab_note(kPanelAnalyseFirst, {});
    g_analyse.questions.push_back(std::move(a));
  }
  construct_reset();
  return true;
}

// ---- Collecting ----

}  // namespace

// Counts v under the first stored value close enough to it, or adds it as a new one. The stored
// value never moves: with an absolute tolerance of 1, 10.8 counts under 10, but 11.5 then becomes
// a value of its own, being 1.5 away from 10.
void analyse_value_store(AnalysedQuestion& a, const ConstructionLine& line, double v) {
  // Besides meaning no answer, 0 would be the divisor in the relative comparison below.
  if (v == 0) return;
  // A value outside the limits is listed with its case and question, but is still collected.
  if (v < a.low || v > a.high)
    tab_list_line(msg_line(630, 0) + " " + real_text(v) + " " + msg_line(631, 0) + " " + std::to_string(g_analyse.cases) +
                  " " + msg_line(632, 0) + " " + std::to_string(a.c.question));
  bool absolute = line.tolerance >= 0 && !(a.c.flags & kQfDistinct);
  // The extra 0.001 lets values exactly the tolerance apart match despite rounding: with 0.5, 10
  // and 10.5 differ by 0.5, within 0.501.
  double tol = absolute ? line.tolerance + 0.001 : kTolerance;
  for (size_t k = 0; k < a.values.size(); ++k) {
    double e = a.values[k];
    if ((absolute ? std::fabs(e - v) : std::fabs(1 - e / v)) <= tol) {
      ++a.counts[k];
      ++a.value_count;
      return;
    }
  }
  a.values.push_back(v);
  a.counts.push_back(1);
  ++a.value_count;
}

namespace {

// Masks must be equal to the bit to count as one. counts runs parallel to masks here, to values or
// keys for the other kinds; a question has one kind, so the indexes don't mix.
void store_mask(AnalysedQuestion& a, uint64_t m) {
  if (m == 0) return;
  for (size_t k = 0; k < a.masks.size(); ++k)
    if (a.masks[k] == m) {
      ++a.counts[k];
      ++a.value_count;
      return;
    }
  a.masks.push_back(m);
  a.counts.push_back(1);
  ++a.value_count;
}

// Unlike a zero value or mask, an empty key is not passed over.
void store_key(AnalysedQuestion& a, const std::string& key) {
  for (size_t k = 0; k < a.keys.size(); ++k)
    if (a.keys[k] == key) {
      ++a.counts[k];
      ++a.value_count;
      return;
    }
  a.keys.push_back(key);
  a.counts.push_back(1);
  ++a.value_count;
}

// One line's value for every item its condition matched: false when the
// line is no assignment (the run stops).
bool line_value(AnalysedQuestion& a, const ConstructionLine& l) {
  if (!l.assignment) {
    tab_say(kPanelConstructFault, {loaded_questionnaire().file_name, a.c.question, "a construction line that is no assignment"});
    return false;
  }
  int count = 1;
  if (!l.condition.empty()) {
    // A condition that fails gives no value but is no fault, so the run goes on.
    if (!filter_true(l.condition)) return true;
    count = std::max<int>(1, static_cast<int>(filter_state().matches.size()));
  }
  for (int k = 0; k < count; ++k) {
    if (a.c.codes.kind == ValueCodes::kPatterns) {
      std::string text(construct_part(std::abs(a.c.refs.empty() ? 0 : a.c.refs[0])));
      std::string key;
      // Only the text before the first quotation mark is matched. An answer that doesn't fit is
      // reported and the rest of this line's work dropped, yet true is returned so that one bad
      // answer doesn't end the run.
      if (!pattern_key(a.c.codes, text.substr(0, text.find('"')), key)) {
        tab_say(kPanelAnalysePatternNoFit, {a.c.question, g_analyse.cases});
        return true;
      }
      store_key(a, key);
    } else if (a.c.codes.kind == ValueCodes::kMasks) {
      uint64_t m = 0;
      // The mask comes back through the pointer; the returned number is not used.
      expr_eval(a.c, l.right, &m);
      store_mask(a, m);
    } else {
      // A value of 0 (no answer to compute from) is not collected.
      analyse_value_store(a, l, expr_eval(a.c, l.right));
    }
  }
  return true;
}

bool collect(std::vector<std::string>& answers) {
  for (AnalysedQuestion& a : g_analyse.questions) {
    bool ok = true;
    // The callback returns nothing, so it can't end the passes early. After a fault ok stays false
    // and the remaining lines are skipped until the call returns.
    construct_each_pass(a.c, answers, [&]() {
      for (const ConstructionLine& l : a.c.lines)
        if (ok) ok = line_value(a, l);
    });
    if (!ok) return false;
  }
  return true;
}

// Without a break hook the run can't be interrupted here.
bool stop_asked() { return tab_hooks().break_key ? tab_hooks().break_key(g_analyse.cases) : false; }

bool cases() {
  // The entries are taken from the last to the first: three of them run as 2, 1, 0. A false return
  // from inside gives up the remaining entries too.
  for (size_t k = g_run.entries.size(); k-- > 0;) {
    const JobListEntry& e = g_run.entries[k];
    TabSource s;
    s.mode = dispatcher_state().data_source_mask == kFileINV ? kTabFromInv : kTabFromQdt;
    if (!tab_source_open(s, e.file)) return false;
    case_filter_set(e.filter);
    std::vector<std::pair<long, long>> ranges;
    // Needs the source already open, because the ranges are checked against its number of cases.
    if (!tab_ranges(e.ranges, s.case_count, s.mode == kTabFromInv, ranges)) return false;
    std::optional<QdtPass> pass;  // the case data file's cases in turn, read ahead in blocks
    if (s.mode == kTabFromQdt) pass.emplace(*s.qdt);
    std::vector<std::string> a;
    for (const auto& [first, last] : ranges)
      for (long n = first; n <= last; ++n) {
        if (stop_asked()) return false;
        QdtHandle& h = *s.qdt;
        if (s.mode == kTabFromQdt) {
          // A case without a record, or one that can't be had at the moment, is passed over
          // without ending the run.
          if (qdt_case_to_rec(h, static_cast<int32_t>(n)) <= 0 || !qdt_case_try(h, static_cast<int32_t>(n))) continue;
          h.current_case = static_cast<int32_t>(n);
          int r = qdt_read_case(h, 0, questions(), a);
          // Released before the result is looked at, so that a failed read doesn't keep the case
          // held.
          qdt_case_release(h);
          if (r < 0) continue;
        } else if (!inv_case_next(s.inv, questions(), a) || s.inv.current < first) {
          continue;
        }
        // Must stand before the filter test, which takes no answers as an argument, and last until
        // collect() is done with the case.
        CaseAnswersInScope scope(a);
        if (!case_filter_test()) continue;
        // Only cases that pass the filter count, so the number used in messages and for the
        // progress display can be lower than the case's own number n.
        ++g_analyse.cases;
        if (g_analyse.cases % 10 == 0) tab_progress(kPanelAnalyseCaseProgress, {s.name, n});
        if (!collect(a)) return false;
      }
  }
  return true;
}

}  // namespace

AnalyseState& analyse_state() { return g_analyse; }
void analyse_reset() {
  g_analyse = AnalyseState{};
  g_run = AnalyseRun{};
}

// The questionnaire is loaded before the dialog, which needs the number of questions to check
// filters. The listing begins only after the dialog; the failures that follow end it again, while
// success leaves it open for ANALYSE to end.
bool analyse_prepare() {
  analyse_reset();
  filter_ops_load();
  if (!questionnaire_load_checked(kLoadTables).empty()) {
    tab_say(kPanelValtabNoQuestionnaire, {job_state().job_name});
    return false;
  }
  qrec_state().no_open_lists = true;
  if (!dialog()) return false;
  tab_list_begin(setting_flag(kSettingPrintTables));
  if (!questions_walk()) {
    tab_list_end();
    return false;
  }
  if (g_analyse.questions.empty()) {
    tab_list_end();
    tab_say(kPanelAnalyseNoQuestions);
    return false;
  }
  tab_note(kPanelAnalyseLastQuestion, {questions()});
  return true;
}

// Writing the codes: analyse_write.cpp.
bool analyse_write();

int ANALYSE(ModuleCall&) {
  // Expects analyse_prepare() to have succeeded. When cases() fails or is interrupted,
  // analyse_write() isn't called and no codes are written; the progress display and the listing
  // are ended either way.
  bool ok = cases() && analyse_write();
  tab_progress_end();
  tab_list_end();
  if (ok) tab_say(kPanelAnalyseDone, {static_cast<int>(g_analyse.questions.size()), g_analyse.cases});
  return ok ? 0 : -1;
}

int analyse_module(ModuleCall& call) { return analyse_prepare() ? ANALYSE(call) : -1; }

}  // namespace zq
