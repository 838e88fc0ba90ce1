// RECODE: the module's modes, its dialogs and its walk over the cases.
#include "tab/construct/recode.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "casedata/answers/answers.h"
#include "casedata/answers/codechars.h"
#include "casedata/filter/case_filter.h"
#include "casedata/filter/filter.h"
#include "casedata/inv/invfile.h"
#include "casedata/qdt/qdt.h"
#include "casedata/seq/seqfile.h"
#include "shell/core/chooser.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/core/modules.h"
#include "shell/input/keyboard.h"
#include "shell/panels/panel_calls.h"
#include "spec/compiler/compile.h"
#include "spec/questionnaire/loader.h"
#include "tab/construct/construct.h"
#include "tab/engine/joblist.h"
#include "tab/engine/tabsource.h"
#include "tab/spec/tabsay.h"

namespace zq {

namespace {

RecodeState g_recode;

constexpr int kMsgModes = 74;

std::string trim(std::string s) {
  s.erase(0, s.find_first_not_of(' '));
  s.erase(s.find_last_not_of(" \r") + 1);
  return s;
}

int questions() { return loaded_questionnaire().ques - 2; }

bool yes(const std::string& v) { return !v.empty() && (v[0] == 'Y' || v[0] == 'y'); }

// The run's settings, as the dialog or the job list gave them.
struct RecodeRun {
  std::vector<JobListEntry> entries;
  // Recode mode's lowest question to construct; the other modes leave it at 1.
  int first = 1;
};

// Stores the list in g_recode.only while checking it, so the caller has nothing to take over.
// Blank text empties the list, which stands for every question.
bool question_list_ok(const std::string& text) {
  if (trim(text).empty()) {
    g_recode.only.clear();
    return true;
  }
  if (recode_list(trim(text), g_recode.only)) return true;
  tab_say(kPanelRecodeShowRange, {trim(text)});
  return false;
}

bool person() { return tab_hooks().dialog != nullptr || ui_screen(); }

// The recode and select dialogs: false when cancelled (or, without a
// person, when what they gave is bad).
bool dialog(RecodeRun& run) {
  InvFile inv;
  // The case count bounds the ranges typed below, so it is fetched before the dialog. An inverted
  // header that cannot be refreshed counts as 0 cases.
  long count = g_recode.inverted ? (qdt_refresh_header(inv, qdt_state().job_files[1]) >= 0 ? inv.cases : 0)
                                 : qdt_case_count(qdt_state().job_files[0]);
  bool select = g_recode.mode == 3;
  // Fields in order: ranges, select's case limit or recode's first question, filter, question
  // list, and for select the printing answer. The vector lives outside the loop, so a repeated
  // dialog starts from what it last held.
  std::vector<std::string> v = select ? std::vector<std::string>{"", "0", "", "", "N"}
                                      : std::vector<std::string>{"", "1", "", ""};
  const PanelCall& call = select ? kPanelRecodeSelect : g_recode.inverted ? kPanelRecodeRunInverted : kPanelRecodeRun;
  for (;;) {
    if (!tab_dialog(call, v)) return false;
    std::vector<std::pair<long, long>> r;
    std::string filter = trim(v[select ? 2 : 2]);
    // The question list is looked at only when the ranges are good, and the filter only when both
    // are.
    bool good = tab_ranges(trim(v[0]), count, g_recode.inverted, r) && question_list_ok(v[3]);
    if (good) {
      if (int at = job_filter_fault(filter, questions())) {
        tab_say(kPanelValtabFilterBad, {filter, std::abs(at)});
        good = false;
      }
    }
    if (good) {
      if (select) {
        g_recode.limit = std::atol(v[1].c_str());
        g_recode.printing = yes(v[4]);
        if (filter.empty()) filter = "0(N0)";
      } else {
        run.first = std::max(1, std::atoi(v[1].c_str()));
      }
      run.entries = {{"", trim(v[0]), filter}};
      return true;
    }
    // With nobody to correct the entry the loop could repeat on the same input, so bad input ends
    // the run instead.
    if (!person()) return false;
  }
}

bool data_file_usable(const std::string& name) {
  return tab_source_usable(g_recode.inverted ? kTabFromInv : kTabFromQdt, name);
}

bool job_list(RecodeRun& run) {
  std::vector<std::string> v = {"1", "", job_state().data_name};
  if (!tab_dialog(kPanelRecodeJobList, v)) return false;
  run.first = std::max(1, std::atoi(v[0].c_str()));
  if (!question_list_ok(v[1])) return false;
  std::string path = spec_named_path(2, trim(v[2]) + ".INC");
  if (path.empty() || access(path.c_str(), R_OK) != 0) {
    tab_say(kPanelTabJobListMissing, {trim(v[2]) + ".INC"});
    return false;
  }
  return tab_job_list_read(path, questions(), g_recode.inverted, data_file_usable, run.entries);
}

bool setup(RecodeRun& run) {
  // View mode needs no choice of data source: view() takes its cases from the user, and cases(),
  // which walks the entries, is not called.
  if (g_recode.mode == 2) {
    std::vector<std::string> v = {"", "N"};
    if (!tab_dialog(kPanelRecodeView, v) || !question_list_ok(v[0])) return false;
    g_recode.printing = yes(v[1]);
    run.entries = {{"", "", ""}};
    return true;
  }
  int source = job_list_source();
  if (source < 0) return false;
  // A job list serves recode mode only; select mode goes on to the dialog even when the source is
  // 1.
  if (source == 1 && g_recode.mode == 1) return job_list(run);
  return dialog(run);
}

// ---- The cases ----

bool stop_asked() { return tab_hooks().break_key ? tab_hooks().break_key(g_recode.constructed) : ui_screen() && kbd_key_ready(); }

void show_answers(const std::vector<std::string>& a, long number) {
  tab_say(kPanelRecodeCaseHead, {number});
  // Starts at 1: element 0 holds the case number, which the heading already shows.
  for (int q = 1; q < static_cast<int>(a.size()); ++q) {
    if (!g_recode.only.empty() && std::find(g_recode.only.begin(), g_recode.only.end(), q) == g_recode.only.end())
      continue;
    std::string t = a[static_cast<size_t>(q)];
    if (!t.empty() && static_cast<uint8_t>(t.back()) == code_chars().end) t.pop_back();
    tab_say(kPanelRecodeAnswerLine, {q, t});
  }
}

// One case of the case data file: read unless another station holds it,
// then constructed and written back, shown, or selected.
void qdt_case(QdtHandle& h, long n, std::vector<long>& marked) {
  if (qdt_case_to_rec(h, static_cast<int32_t>(n)) <= 0) return;
  if (!qdt_case_try(h, static_cast<int32_t>(n))) {
    ++g_recode.held;
    return;
  }
  // From here the case is claimed, so every path below must run on to qdt_case_release.
  std::vector<std::string> a;
  h.current_case = static_cast<int32_t>(n);
  if (qdt_read_case(h, 0, g_recode.last_question, a) >= 0) {
    // Question 0 gets an end mark like the other answers, since whole() strips one: for case 57 a
    // filter on question 0 reads 57.
    a[0] = std::to_string(n) + static_cast<char>(code_chars().end);
    // The filter and the construction read answers through the shared source, so it must point at
    // this case for the whole block.
    CaseAnswersInScope scope(a);
    if (case_filter_test()) {
      if (g_recode.mode == 1) {
        recode_construct(a);
        // The engine settings are shared, so they are put back after the write; keep_old and
        // kCaseKeepStatus hold for this write alone.
        QdtEngine saved = qdt_state().engine;
        qdt_state().engine.keep_old = true;
        qdt_state().engine.result = kCaseKeepStatus;
        qdt_write_case(h, 0, g_recode.last_question, a);
        qdt_state().engine = saved;
      } else if (g_recode.mode == 3) {
        // marked starts afresh for each data file, while selected runs on over all of them and is
        // what the limit is tested against.
        marked.push_back(n);
        ++g_recode.selected;
        if (!g_recode.only.empty()) show_answers(a, n);
      } else {
        show_answers(a, n);
      }
    }
  }
  qdt_case_release(h);
}

// The ranges of one data file: false when the run stops.
bool qdt_entry(TabSource& s, const JobListEntry& e, std::vector<long>& marked) {
  std::vector<std::pair<long, long>> ranges;
  if (!tab_ranges(e.ranges, s.case_count, false, ranges)) return false;
  for (const auto& [first, last] : ranges)
    for (long n = first; n <= last; ++n) {
      // Asked between cases, so a stop never falls between reading a case and writing it back.
      if (stop_asked()) return false;
      // Reaching the limit returns false, which also drops the data files still to come.
      if (g_recode.mode == 3 && g_recode.limit > 0 && g_recode.selected >= g_recode.limit) return false;
      qdt_case(*s.qdt, n, marked);
    }
  return true;
}

// The inverted file: the constructed questions' chains written afresh,
// case by case, with empty answers for the cases outside the ranges.
bool inv_entry(TabSource& s, const JobListEntry& e) {
  std::vector<std::pair<long, long>> ranges;
  if (!tab_ranges(e.ranges, s.case_count, true, ranges)) return false;
  std::vector<int> read;
  for (int q = 1; q <= g_recode.last_question; ++q) read.push_back(q);
  inv_list(s.inv, read);
  for (const ConstructedQuestion& c : construct_state().questions) InvertAddAnswer(s.inv, c.question, "");
  s.inv.writing.clear();
  std::vector<std::string> a;
  size_t k = 0;
  while (inv_case_next(s.inv, g_recode.last_question, a)) {
    // k only moves forward, so cases and ranges must both come in rising order. With ranges 1/3
    // and 7/9, case 5 moves k to the second range and is outside, as 5 is below 7.
    long n = s.inv.current;
    while (k < ranges.size() && n > ranges[k].second) ++k;
    bool inside = k < ranges.size() && n >= ranges[k].first;
    CaseAnswersInScope scope(a);
    if (inside && case_filter_test()) recode_construct(a);
    // An inside case that fails the filter keeps the answer it was read with; only outside cases
    // get an empty one.
    for (const ConstructedQuestion& c : construct_state().questions)
      InvertAddAnswer(s.inv, c.question, inside ? a[static_cast<size_t>(c.question)] : "");
  }
  inv_chains_flush(s.inv);
  return true;
}

void cases(RecodeRun& run) {
  for (size_t k = run.entries.size(); k-- > 0;) {
    const JobListEntry& e = run.entries[k];
    TabSource s;
    s.mode = g_recode.inverted ? kTabFromInv : kTabFromQdt;
    if (!tab_source_open(s, e.file)) return;
    case_filter_set(e.filter);
    std::vector<long> marked;
    bool go_on = g_recode.inverted && g_recode.mode == 1 ? inv_entry(s, e) : qdt_entry(s, e, marked);
    // Reported before go_on is tested, so a run cut short still lists what it selected up to then.
    if (g_recode.mode == 3) {
      tab_say(kPanelRecodeSelected, {s.name, e.filter, static_cast<long>(marked.size())});
      tab_say(kPanelRecodeSelectedCases, {recode_ranges_text(marked)});
    }
    if (!go_on) return;
  }
}

// View mode: the cases the user types.
void view() {
  QdtHandle& h = qdt_state().job_files[0];
  std::vector<long> none;
  tab_say(kPanelRecodeAnswersHead);
  for (;;) {
    std::vector<std::string> v = {""};
    if (!tab_dialog(kPanelRecodeCaseNumber, v)) return;
    std::string t = trim(v[0]);
    if (t.empty()) return;
    if (t == ".") {
      tab_say(kPanelRecodeAnswersHead);
      continue;
    }
    long n = std::atol(t.c_str());
    // Typed text that is no number becomes 0 here and ends the view.
    if (n < 1 || n > qdt_case_count(h)) return;
    qdt_case(h, n, none);
    if (!person()) return;
  }
}

}  // namespace

RecodeState& recode_state() { return g_recode; }
void recode_reset() { g_recode = RecodeState{}; }

bool recode_list(const std::string& text, std::vector<int>& out) { return seq_list_parse(text, out); }

std::string recode_ranges_text(const std::vector<long>& cases) {
  std::string out, line;
  // A range grows while the next number is one higher, so cases 1, 2, 3, 7 give 1/3,7. The numbers
  // must come in rising order; a repeated one starts a new range.
  for (size_t k = 0; k < cases.size();) {
    size_t j = k;
    while (j + 1 < cases.size() && cases[j + 1] == cases[j] + 1) ++j;
    std::string r = std::to_string(cases[k]) + (j > k ? "/" + std::to_string(cases[j]) : "");
    if (!line.empty() && line.size() + 1 + r.size() > 78) {
      out += line + ",\n";
      line.clear();
    } else if (!line.empty()) {
      line += ',';
    }
    line += r;
    k = j + 1;
  }
  return out + line;
}

bool recode_prepare(const std::vector<int>& only, bool ask) {
  // The reset clears the error texts as well, so they are loaded after it.
  construct_reset();
  answer_error_texts_load();
  // Rising question order is also the order of construction, so a question can read the new answer
  // of a lower one but only the old answer of a higher one.
  for (int q = 1; q <= questions(); ++q) {
    if (!only.empty() && std::find(only.begin(), only.end(), q) == only.end()) continue;
    if (construct_setup(q, ask) != 0) return false;
  }
  return true;
}

int recode_run(int mode) {
  recode_reset();
  construct_reset();
  g_recode.mode = mode;
  g_recode.inverted = dispatcher_state().data_source_mask == kFileINV;
  filter_ops_load();
  if (!questionnaire_load_checked(kLoadTables).empty()) {
    tab_say(kPanelValtabNoQuestionnaire, {job_state().job_name});
    return -1;
  }
  AnswerSource& src = answers_state().source;
  src.max_question = 0;
  RecodeRun run;
  if (!setup(run)) return -1;
  g_recode.last_question = questions();
  // Only recode mode sets up constructed questions; view and select show or test the answers as
  // stored.
  if (mode == 1) {
    std::vector<int> from;
    for (int q = run.first; q <= questions(); ++q)
      if (g_recode.only.empty() || std::find(g_recode.only.begin(), g_recode.only.end(), q) != g_recode.only.end())
        from.push_back(q);
    if (!recode_prepare(from, true)) return -1;
  }
  if (mode == 2) view();
  else cases(run);
  tab_progress_end();
  if (g_recode.held > 0) tab_say(kPanelRecodeCasesHeld, {g_recode.held});
  if (mode == 1) tab_say(kPanelRecodeDone, {g_recode.constructed, g_recode.failures});
  return 0;
}

int RECODE(ModuleCall& call) {
  std::string word = vec_take(arg_next_word(call.argument));
  // No word means recode; index 0 means the word matched none of the choices.
  int mode = word.empty() ? 1 : msg_choice_index(word, kMsgModes);
  if (mode == 0) {
    tab_say(kPanelListingWord, {word});
    return -1;
  }
  return recode_run(mode);
}

}  // namespace zq
