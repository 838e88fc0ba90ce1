// TAB: the dialog or the job list, the passes over the cases and the
// results.
#include "tab/engine/tabrun.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <unistd.h>

#include "casedata/filter/filter.h"
#include "casedata/qdt/qdt.h"
#include "runtime/core/output.h"
#include "runtime/strings/nocase.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/core/modules.h"
#include "shell/core/setting_names.h"
#include "shell/core/settings.h"
#include "shell/input/keyboard.h"
#include "shell/panels/panel_calls.h"
#include "spec/compiler/compile.h"
#include "spec/questionnaire/loader.h"
#include "tab/engine/results.h"
#include "tab/engine/tabcase.h"
#include "tab/spec/tabsay.h"
#include "tab/spec/tabspec.h"

namespace zq {

namespace {

TabRunState g_run;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string trim(std::string s) {
  s.erase(0, s.find_first_not_of(' '));
  s.erase(s.find_last_not_of(" \r") + 1);
  return s;
}

int filter_fault(const std::string& filter) {
  if (filter.empty()) return 0;
  return filter_check(filter, tab_spec().questions + 1);
}

// The dialog of one data file: false when cancelled.
bool ask_run() {
  std::vector<std::string> v = {"", "", "", ""};
  for (;;) {
    if (!tab_dialog(kPanelTabRun, v)) return false;
    std::vector<std::pair<long, long>> r;
    QdtHandle& h = qdt_state().job_files[0];
    if (!tab_ranges(trim(v[0]), h.case_count, false, r)) {
      if (tab_hooks().dialog == nullptr && !ui_screen()) return false;
      continue;
    }
    if (int at = filter_fault(trim(v[1]))) {
      tab_say(kPanelValtabFilterBad, {trim(v[1]), std::abs(at)});
      if (tab_hooks().dialog == nullptr && !ui_screen()) return false;
      continue;
    }
    if (!trim(v[2]).empty()) {
      tab_say(kPanelTabRecodeNotBuilt, {trim(v[2])});
      continue;
    }
    g_run.entries = {{"", trim(v[0]), trim(v[1])}};
    return true;
  }
}

bool ask_job_list() {
  std::vector<std::string> v = {job_state().data_name, ""};
  if (!tab_dialog(kPanelTabJobListName, v)) return false;
  std::string path = spec_named_path(2, trim(v[0]) + ".INC");
  if (path.empty() || access(path.c_str(), R_OK) != 0) {
    tab_say(kPanelTabJobListMissing, {trim(v[0]) + ".INC"});
    return false;
  }
  return tab_job_list_read(path, g_run.entries);
}

// Opens a data file of the job list (the job's own when the name is its
// own): the handle, or null (said) when it cannot be opened.
QdtHandle* open_data(const JobListEntry& e, QdtHandle& other) {
  QdtHandle& own = qdt_state().job_files[0];
  if (e.file.empty() || equal_nocase(e.file, job_state().data_name)) return own.channel ? &own : nullptr;
  qdt_close(other);
  std::string path = spec_named_path(2, e.file + ".QDT");
  if (path.empty() || access(path.c_str(), R_OK) != 0 || !qdt_open_file(other, path, 0)) {
    tab_say(kPanelTabDataMissing, {e.file});
    return nullptr;
  }
  return &other;
}

// 1 the case was read, 0 it was not, -1 the run stops.
int read_case(QdtHandle& h, long number) {
  if (tab_hooks().break_key ? tab_hooks().break_key(number) : (ui_screen() && kbd_key_ready())) return -1;
  h.current_case = static_cast<int32_t>(number);
  TabCaseState& c = tab_case_state();
  int count = tab_spec().questions;
  if (qdt_case_to_rec(h, h.current_case) <= 0) return 0;
  if (qdt_read_case(h, 0, count, c.answers) < 0) {
    ++g_run.unreadable;
    return 0;
  }
  ++g_run.cases_read;
  return 1;
}

// One pass over every data file: false when the run stops.
bool pass_over_cases() {
  QdtHandle other;
  for (size_t k = g_run.entries.size(); k-- > 0;) {
    const JobListEntry& e = g_run.entries[k];
    QdtHandle* h = open_data(e, other);
    if (!h) return false;
    qdt_reread_header(*h);
    h->case_count = qdt_case_count(*h);
    std::vector<std::pair<long, long>> ranges;
    if (!tab_ranges(e.ranges, h->case_count, false, ranges)) return false;
    TabCaseState& c = tab_case_state();
    c.global_filter = e.filter;
    c.data_file = e.file.empty() ? job_state().data_name : e.file;
    for (const auto& [first, last] : ranges) {
      c.case_counter = 0;
      for (long n = first; n <= last; ++n) {
        int r = read_case(*h, n);
        if (r < 0) return false;
        ++c.case_counter;
        if (r == 1) tab_case();
      }
    }
  }
  qdt_close(other);
  return true;
}

bool overlapping(const std::vector<std::pair<long, long>>& r) {
  for (size_t i = 0; i < r.size(); ++i)
    for (size_t j = i + 1; j < r.size(); ++j)
      if (r[i].first <= r[j].second && r[j].first <= r[i].second) return true;
  return false;
}

// Ranges that overlap count their cases twice: asked first.
bool overlaps_accepted() {
  QdtHandle& h = qdt_state().job_files[0];
  for (const JobListEntry& e : g_run.entries) {
    std::vector<std::pair<long, long>> r;
    if (!tab_ranges(e.ranges, std::max<long>(h.case_count, 1L << 30), false, r) || !overlapping(r)) continue;
    if (!tab_ask(kPanelTabRangesOverlap, {e.ranges}, true)) return false;
    out_printf("%s\n", ("TAB: the ranges " + e.ranges + " overlap; their common cases are counted twice").c_str());
  }
  return true;
}

bool setup() {
  int source = setting_number(kSettingJobListSource);
  if (source == 2) {
    std::vector<std::string> v = {"0"};
    if (!tab_dialog(kPanelTabSourceChoice, v)) return false;
    source = std::atoi(v[0].c_str()) == 1 ? 1 : 0;
  }
  QdtHandle& h = qdt_state().job_files[0];
  if (h.channel) {
    qdt_reread_header(h);
    h.case_count = qdt_case_count(h);
  }
  bool ok = source == 1 ? ask_job_list() : ask_run();
  return ok && overlaps_accepted();
}

int passes() {
  TabSpecState& s = tab_spec();
  for (;;) {
    int loaded = tab_spec_load();
    if (loaded < 0) return -1;
    if (loaded == 0) break;
    if (!pass_over_cases()) {
      g_run.stopped = true;
      tab_say(kPanelTabStopped, {s.pass + 1});
      return -1;
    }
    if (!tab_results_write_pass()) {
      tab_say(kPanelTabWriteFailed, {results_path(results_base(), s.pass), std::string(std::strerror(errno))});
      return -1;
    }
    ++g_run.passes;
    if (!s.deferred) break;
    ++s.pass;
  }
  if (!tab_results_write_directory()) {
    tab_say(kPanelTabWriteFailed, {results_directory_path(results_base()), std::string(std::strerror(errno))});
    return -1;
  }
  return 0;
}

}  // namespace

TabRunState& tab_run_state() { return g_run; }
void tab_run_reset() { g_run = TabRunState{}; }

bool tab_ranges(const std::string& text, long case_count, bool ascending, std::vector<std::pair<long, long>>& out) {
  out.clear();
  std::string t = trim(text);
  if (t.empty()) {
    if (case_count > 0) out.emplace_back(1, case_count);
    return true;
  }
  size_t i = 0;
  long previous = 0;
  while (i < t.size()) {
    size_t start = i;
    auto bad = [&](const PanelCall& call, size_t at) {
      tab_say(call, {t.substr(at, 20)});
      return false;
    };
    if (!is_digit(t[i])) return bad(kPanelTabRangeCharacter, i > 0 ? i - 1 : 0);
    long a = 0;
    while (i < t.size() && is_digit(t[i]) && a < 100000000) a = a * 10 + (t[i++] - '0');
    long b = a;
    if (i < t.size() && t[i] == '/') {
      ++i;
      if (i >= t.size() || !is_digit(t[i])) return bad(kPanelTabRangeCharacter, i - 1);
      b = 0;
      while (i < t.size() && is_digit(t[i]) && b < 100000000) b = b * 10 + (t[i++] - '0');
    }
    if (i < t.size() && t[i] != ',') return bad(kPanelTabRangeCharacter, i > 0 ? i - 1 : 0);
    if (b < a || a < 1) return bad(kPanelTabRangeBackwards, start);
    if (b > case_count) return bad(kPanelTabRangeBeyond, start);
    if (ascending && a <= previous) return bad(kPanelTabRangeOverlap, start);
    previous = b;
    out.emplace_back(a, b);
    if (i < t.size()) ++i;
  }
  return true;
}

bool tab_job_list_read(const std::string& path, std::vector<JobListEntry>& out) {
  out.clear();
  std::ifstream in(path, std::ios::binary);
  std::string line, filter, name;
  int fault = 0, number = 0;
  while (fault == 0 && std::getline(in, line)) {
    ++number;
    line = trim(line);
    if (line.empty() || line[0] == '*') continue;
    size_t colon = line.find(':');
    if (colon == std::string::npos) { fault = 3; break; }
    std::string value = trim(line.substr(colon + 1));
    char kind = static_cast<char>(std::toupper(static_cast<unsigned char>(line[0])));
    if (kind == 'G') {
      if (filter_fault(value)) fault = 1;
      else filter = value;
    } else if (kind == 'J') {
      if (static_cast<int64_t>(out.size()) + 1 >= setting_number(kSettingJobListLimit)) { fault = 2; break; }
      out.push_back({value, "", filter});
      filter.clear();
      name = value;
    } else if (kind == 'C') {
      std::vector<std::pair<long, long>> r;
      if (out.empty()) out.push_back({"", "", filter});
      out.back().ranges = value;
      if (!tab_ranges(value, 1L << 30, false, r)) fault = 6;
    } else {
      fault = 4;
    }
  }
  if (fault == 0 && out.empty()) out.push_back({"", "", filter});
  if (fault) tab_say(kPanelTabJobListFault, {fault, name.empty() ? job_state().data_name : name, number});
  return fault == 0;
}

int tab_run() {
  tab_run_reset();
  tab_case_reset();
  filter_ops_load();
  std::string reason = questionnaire_load_checked(kLoadTables);
  if (!reason.empty()) {
    tab_say(kPanelValtabNoQuestionnaire, {job_state().job_name});
    return -1;
  }
  if (!tab_spec_open(tab_spec_path())) return -1;
  if (!setup()) return -1;
  (void)std::remove(results_directory_path(results_base()).c_str());
  int r = passes();
  if (g_run.unreadable > 0) tab_say(kPanelTabUnreadable, {g_run.unreadable});
  if (r == 0)
    tab_say(kPanelTabDone, {g_run.cases_read, tab_case_state().tabulated, tab_spec().tables_seen, g_run.passes});
  return r;
}

int TAB(ModuleCall&) { return tab_run(); }

}  // namespace zq
