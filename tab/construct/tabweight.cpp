// TABWEIGHT: the definitions, the dialog, pass one and pass two.
#include "tab/construct/tabweight.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>

#include "casedata/answers/codechars.h"
#include "casedata/filter/case_filter.h"
#include "casedata/filter/filter.h"
#include "runtime/files/paths.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/core/modules.h"
#include "shell/core/setting_names.h"
#include "shell/core/settings.h"
#include "shell/input/linefields.h"
#include "shell/panels/panel_calls.h"
#include "spec/compiler/compile.h"
#include "spec/questionnaire/loader.h"
#include "tab/construct/construct.h"
#include "tab/construct/listing.h"
#include "tab/engine/joblist.h"
#include "tab/engine/tabsource.h"
#include "tab/spec/tabsay.h"
#include "tab/spec/tabspec.h"

namespace zq {

namespace {

// All steps share this state: the definitions build the variables, positions and tables, pass one
// counts into them, the fit changes cells and factors, and pass two reads the factors. The records
// are appended to it, so tabweight_reset must run before a new job loads its own.
TabweightState g_tw;
std::vector<JobListEntry> g_entries;

constexpr int kMostTables = 9;
constexpr int kMostVariables = 18;

std::string trim(std::string s) {
  s.erase(0, s.find_first_not_of(' '));
  s.erase(s.find_last_not_of(" \r") + 1);
  return s;
}

int width() { return tab_spec().width; }
int W() { return width() + 1; }
int questions() { return loaded_questionnaire().ques - 2; }

bool stop(const PanelCall& call, std::initializer_list<TabArg> args) {
  tab_say(call, args);
  return false;
}

int special_labels() {
  const TabSpecState& s = tab_spec();
  return s.special_labels;
}

int code_range(int q) {
  const LoadedQuestionnaire& lq = loaded_questionnaire();
  // The low 15 bits give the question's highest code, and a question number outside t2 counts as
  // 0. With 5 in t2 and 2 special labels the range is 7.
  int highest = q > 0 && q < static_cast<int>(lq.t2.size()) ? lq.t2[static_cast<size_t>(q)] & 0x7FFF : 0;
  return highest + special_labels();
}

// ---- Definitions ----

bool variable_record(const std::string& rec) {
  if (static_cast<int64_t>(g_tw.variables.size()) >= setting_number(kSettingWeightLimit))
    return stop(kPanelTabweightVariables, {static_cast<int>(setting_number(kSettingWeightLimit))});
  WeightVariable v;
  v.question = vt_number(rec, 1);
  v.kind = vt_char(rec, 2);
  v.second = vt_number(rec, 3) ? vt_number(rec, 3) : v.question;
  // The variables' positions lie end to end in one vector, and code c of a variable is at first +
  // c. With 8 positions taken and a range of 5, first is 8 and the vector grows to 14, because
  // code 0 needs a place too.
  v.first = static_cast<int>(g_tw.positions.size());
  v.range = code_range(v.question);
  if (static_cast<int64_t>(v.first + v.range + 1) > setting_number(kSettingCodePositionLimit))
    return stop(kPanelTabweightPositions, {static_cast<int>(setting_number(kSettingCodePositionLimit))});
  g_tw.positions.resize(static_cast<size_t>(v.first + v.range + 1));
  g_tw.variables.push_back(v);
  return true;
}

// A target belongs to the last W record before it. With no variable yet, or a code outside 0 to
// range, the record is passed over without a message, which keeps the index inside that variable's
// positions.
void target_record(const std::string& rec, uint32_t number) {
  if (g_tw.variables.empty()) return;
  WeightVariable& v = g_tw.variables.back();
  int code = vt_number(rec, 1);
  if (code < 0 || code > v.range) return;
  std::string text = rec.size() > static_cast<size_t>(5 * W() + 1) ? rec.substr(static_cast<size_t>(5 * W() + 1)) : "";
  size_t t = text.find('T');
  // What stands before the T is a factor written by an earlier run and is dropped: "1.25T30" gives
  // 30. A text without a T is the target as a whole.
  if (t != std::string::npos) text = text.substr(t + 1);
  text = trim(text).substr(0, 20);
  CodePosition& p = g_tw.positions[static_cast<size_t>(v.first + code)];
  // The text is kept beside the number because factor_record writes it back as it was, and because
  // tabweight_targets_check takes an empty text, not the number 0, to mean that no target was
  // given.
  p.target_text = text;
  p.target = std::strtod(text.c_str(), nullptr);
  p.record = number;
  v.total += p.target;
}

int variable_of(int question) {
  for (size_t k = 0; k < g_tw.variables.size(); ++k)
    if (g_tw.variables[k].question == question) return static_cast<int>(k);
  return -1;
}

// A weighting table's variables and kinds, its strides and its cells.
bool table_read(WeightTable& t, const std::string& text) {
  // Reading goes on only while a comma directly follows a number: "12,15 AGE" gives 12 and 15, and
  // the blank after 15 ends the list.
  for (size_t i = 0; i < text.size();) {
    if (text[i] < '0' || text[i] > '9') {
      ++i;
      continue;
    }
    int q = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') q = q * 10 + (text[i++] - '0');
    int v = variable_of(q);
    if (std::find_if(t.variables.begin(), t.variables.end(), [&](int k) { return g_tw.variables[static_cast<size_t>(k)].question == q; }) != t.variables.end())
      return stop(kPanelTabweightTwice, {q});
    if (t.variables.size() >= static_cast<size_t>(kMostVariables)) return stop(kPanelTabweightEighteen, {});
    if (v < 0) return stop(kPanelTabweightNoW, {q});
    t.variables.push_back(v);
    if (i >= text.size() || text[i] != ',') break;
  }
  if (t.variables.empty()) return stop(kPanelTabweightNoTable, {});
  double first_total = g_tw.variables[static_cast<size_t>(t.variables[0])].total;
  for (int k : t.variables) {
    const WeightVariable& v = g_tw.variables[static_cast<size_t>(k)];
    // A wrong sum is only reported here and the reading goes on; tabweight_targets_check later
    // compares the totals more strictly and can stop the job. An unknown kind ends the reading at
    // once.
    if (v.kind == '%' && std::fabs(v.total - 100) > 0.1) tab_say(kPanelTabweightPercent, {v.question, v.total});
    else if (v.kind == 'T' && std::fabs(v.total - first_total) > 0.1)
      tab_say(kPanelTabweightTotals, {v.question, v.total, first_total});
    else if (v.kind != '%' && v.kind != 'T') return stop(kPanelTabweightKind, {std::string(1, v.kind), v.question});
  }
  // Strides: the last variable runs fastest; the size in 64 bits, refused
  // when the cells would pass the memory budget.
  t.strides.assign(t.variables.size(), 1);
  int64_t size = 1;
  // With ranges 2 and 4 the variables have 3 and 5 codes: the strides become 5 and 1, size becomes
  // 15, and codes 2 and 3 meet in cell 2 * 5 + 3 = 13. The fit takes the index apart by the same
  // strides.
  for (size_t k = t.variables.size(); k-- > 0;) {
    t.strides[k] = size;
    int64_t codes = g_tw.variables[static_cast<size_t>(t.variables[k])].range + 1;
    // Dividing before multiplying keeps both size * codes and the later size * 8 within 64 bits.
    if (size > INT64_MAX / 8 / codes) return stop(kPanelTabweightCells, {static_cast<long>(-1)});
    size *= codes;
  }
  if (size * 8 > setting_number(kSettingTabMemoryBudget)) return stop(kPanelTabweightCells, {static_cast<long>(size)});
  try {
    t.cells.assign(static_cast<size_t>(size), 0.0);
  } catch (const std::bad_alloc&) {
    return stop(kPanelTabweightCells, {static_cast<long>(size)});
  }
  return true;
}

}  // namespace

TabweightState& tabweight_state() { return g_tw; }
void tabweight_reset() {
  g_tw = TabweightState{};
  g_entries.clear();
}

// Succeeds at the first 'T' or 'E' record if a table has been read by then; running out of records
// first is an error. W records must stand before the tables that use them, as table_read looks
// only among the variables known so far.
bool tabweight_defs_read() {
  std::string table_text;
  WeightTable* current = nullptr;
  // A table's text can run over several records, so it is read only when a record other than '/'
  // or a blank one follows. Clearing current here also matters because adding a table may move the
  // vector's elements and leave the pointer dangling.
  auto finish = [&]() {
    if (!current) return true;
    bool ok = table_read(*current, table_text);
    current = nullptr;
    return ok;
  };
  for (size_t r = 0; r < g_tw.records.size(); ++r) {
    const std::string& rec = g_tw.records[r];
    char type = rec.empty() ? ' ' : rec[0];
    if (type == 'T' || type == 'E') {
      if (!finish()) return false;
      if (g_tw.tables.empty()) return stop(kPanelTabweightNoTable, {});
      return true;
    }
    if (type == '/' && current) {
      // The parts are joined with nothing between them: "12,15," and then "18" give three
      // variables, but without the last comma 15 and 18 would run together as 1518.
      table_text += trim(rec.substr(1));
      continue;
    }
    if (type != ' ' && type != '/' && !finish()) return false;
    if (type == 'W' && !variable_record(rec)) return false;
    if (type == ' ') target_record(rec, static_cast<uint32_t>(r + 1));
    if (type == 'L' && vt_char(rec, 2) == 'T') {
      if (g_tw.tables.size() >= static_cast<size_t>(kMostTables)) return stop(kPanelTabweightTables, {});
      g_tw.tables.emplace_back();
      current = &g_tw.tables.back();
      current->weight_question = vt_number(rec, 7);
      current->base_question = vt_number(rec, 9);
      if (current->weight_question) g_tw.write_weights = true;
      table_text = rec.size() > static_cast<size_t>(5 * W() + 1) ? trim(rec.substr(static_cast<size_t>(5 * W() + 1))) : "";
    }
  }
  return stop(kPanelTabweightNoTable, {});
}

namespace {

std::string_view answer_of(const std::vector<std::string>& a, int q) {
  if (q <= 0 || static_cast<size_t>(q) >= a.size()) return {};
  std::string_view v = a[static_cast<size_t>(q)];
  if (!v.empty() && static_cast<uint8_t>(v.back()) == code_chars().end) v.remove_suffix(1);
  return v;
}

// The numbers of an answer, with the character that ends each.
std::vector<std::pair<double, char>> numbers(std::string_view a) {
  std::vector<std::pair<double, char>> out;
  for (size_t i = 0; i < a.size();) {
    if (!(a[i] >= '0' && a[i] <= '9') && !(a[i] == '-' && i + 1 < a.size())) {
      ++i;
      continue;
    }
    char* end = nullptr;
    std::string num(a.substr(i, 40));
    double v = std::strtod(num.c_str(), &end);
    // At least one character is used up, so a '-' that starts no number cannot keep the loop in
    // place.
    size_t used = std::max<size_t>(1, static_cast<size_t>(end - num.c_str()));
    i += used;
    // "1,3" gives 1 with ',' and 3 with '\0', which marks the end of the answer.
    out.emplace_back(v, i < a.size() ? a[i] : '\0');
  }
  return out;
}

int first_code(const std::vector<std::string>& a, int q) {
  auto n = numbers(answer_of(a, q));
  return n.empty() ? 0 : static_cast<int>(n[0].first);
}

}  // namespace

// The positions count cases without weighting, to show which codes occur, while the cells take the
// base weight and are what the fit works on. A table must have a variable, which table_read
// ensures, or size() - 1 would wrap.
void tabweight_case_add(const std::vector<std::string>& answers) {
  for (WeightTable& t : g_tw.tables) {
    double base = 1;
    if (t.base_question) {
      auto n = numbers(answer_of(answers, t.base_question));
      base = n.empty() ? 0 : n[0].first;
    }
    int64_t index = 0;
    bool inside = true;
    size_t last = t.variables.size() - 1;
    for (size_t k = 0; k < last; ++k) {
      const WeightVariable& v = g_tw.variables[static_cast<size_t>(t.variables[k])];
      int code = first_code(answers, v.question);
      if (code < 0 || code > v.range) {
        inside = false;
        // The loop goes on so that the codes of the other variables are still counted, although
        // the case will enter no cell.
        continue;
      }
      g_tw.positions[static_cast<size_t>(v.first + code)].count += 1;
      index += code * t.strides[k];
    }
    const WeightVariable& lv = g_tw.variables[static_cast<size_t>(t.variables[last])];
    auto codes = numbers(answer_of(answers, lv.question));
    if (codes.empty()) codes.emplace_back(0, '\0');
    // Only the last variable can have several codes, and each takes the full base: codes 1 and 3
    // with base 2 put 2 in each cell and add 4 to the total. Its stride is 1, so the code is added
    // to the index directly.
    for (const auto& [value, after] : codes) {
      int code = static_cast<int>(value);
      if (code < 0 || code > lv.range) continue;
      g_tw.positions[static_cast<size_t>(lv.first + code)].count += 1;
      if (!inside) continue;
      t.cells[static_cast<size_t>(index + code)] += base;
      t.total += base;
    }
  }
}

// Gives one weight for each number in the last variable's answer. If the other variables' factors
// multiply to 0.5 and codes 2 and 3 have factors 1.2 and 0.8, the answer "2,3" becomes "0.6,0.4".
// The factors mean something only after the fit.
std::string tabweight_case_weight(const WeightTable& t, const std::vector<std::string>& answers) {
  double product = 1;
  size_t last = t.variables.size() - 1;
  for (size_t k = 0; k < last; ++k) {
    const WeightVariable& v = g_tw.variables[static_cast<size_t>(t.variables[k])];
    int code = first_code(answers, v.question);
    // A code outside the range makes the whole weight 0, in line with pass one, which kept such a
    // case out of the cells.
    product *= code >= 0 && code <= v.range ? g_tw.positions[static_cast<size_t>(v.first + code)].factor : 0;
  }
  const WeightVariable& lv = g_tw.variables[static_cast<size_t>(t.variables[last])];
  std::string out;
  char separator = 0;
  for (const auto& [value, after] : numbers(answer_of(answers, lv.question))) {
    int code = static_cast<int>(value);
    double f = code >= 0 && code <= lv.range ? g_tw.positions[static_cast<size_t>(lv.first + code)].factor : 0;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.12g", product * f);
    if (separator) out += separator;
    out += buf;
    separator = after && after != static_cast<char>(code_chars().end) ? after : static_cast<char>(code_chars().list);
  }
  return out;
}

namespace {

bool person() { return tab_hooks().dialog != nullptr || ui_screen(); }

bool usable(const std::string& name) { return tab_source_usable(kTabFromQdt, name); }

bool dialog() {
  int source = job_list_source();
  if (source < 0) return false;
  tab_note(kPanelTabweightTitle, {});
  if (source == 1) {
    std::vector<std::string> v = {"N", job_state().data_name};
    if (!tab_dialog(kPanelTabweightJobList, v)) return false;
    g_tw.update = !v[0].empty() && (v[0][0] == 'Y' || v[0][0] == 'y');
    std::string path = spec_named_path(2, trim(v[1]) + ".INC");
    if (path.empty() || access(path.c_str(), R_OK) != 0) return stop(kPanelTabJobListMissing, {trim(v[1]) + ".INC"});
    return tab_job_list_read(path, questions(), false, usable, g_entries);
  }
  long count = qdt_case_count(qdt_state().job_files[0]);
  std::vector<std::string> v = {"", "", "N"};
  for (;;) {
    if (!tab_dialog(kPanelTabweightRun, v)) return false;
    std::vector<std::pair<long, long>> r;
    bool good = tab_ranges(trim(v[0]), count, false, r);
    if (good && job_filter_fault(trim(v[1]), questions())) {
      tab_say(kPanelValtabFilterBad, {trim(v[1]), 1});
      good = false;
    }
    if (good) {
      g_tw.update = !v[2].empty() && (v[2][0] == 'Y' || v[2][0] == 'y');
      g_entries = {{"", trim(v[0]), trim(v[1])}};
      return true;
    }
    // With nobody there to correct the input, asking again could go on without end.
    if (!person()) return false;
  }
}

// Pass one and pass two over the job list: each case read when no other
// station holds it; in pass two its weight answers written back.
bool walk(bool two) {
  for (size_t k = g_entries.size(); k-- > 0;) {
    const JobListEntry& e = g_entries[k];
    TabSource s;
    s.mode = kTabFromQdt;
    if (!tab_source_open(s, e.file)) return false;
    case_filter_set(e.filter);
    std::vector<std::pair<long, long>> ranges;
    if (!tab_ranges(e.ranges, s.case_count, false, ranges)) return false;
    QdtHandle& h = *s.qdt;
    // Pass one only reads: its cases in turn are read ahead in blocks.
    // Pass two writes each case back, after which a block read ahead
    // would be read again at the next case: its cases are read singly.
    std::optional<QdtPass> pass;
    if (!two) pass.emplace(h);
    std::vector<std::string> a;
    for (const auto& [first, last] : ranges)
      for (long n = first; n <= last; ++n) {
        // The break is tested before the case is taken, so returning here leaves no case held.
        if (tab_hooks().break_key && tab_hooks().break_key(n)) return false;
        if (qdt_case_to_rec(h, static_cast<int32_t>(n)) <= 0) continue;
        if (!qdt_case_try(h, static_cast<int32_t>(n))) {
          // Both passes skip the case but only pass two counts it, so one case is not reported
          // twice. The filter has not been tested yet, so the count can include cases it would
          // leave out.
          if (two) ++g_tw.held;
          continue;
        }
        h.current_case = static_cast<int32_t>(n);
        if (qdt_read_case(h, 0, questions(), a) >= 0) {
          a[0] = std::to_string(n) + static_cast<char>(code_chars().end);
          CaseAnswersInScope scope(a);
          if (case_filter_test()) {
            if (n % 10 == 0) tab_progress(kPanelAnalyseCaseProgress, {s.name, n});
            if (!two) {
              ++g_tw.cases;
              tabweight_case_add(a);
            } else {
              for (const WeightTable& t : g_tw.tables)
                if (t.weight_question > 0 && static_cast<size_t>(t.weight_question) < a.size())
                  a[static_cast<size_t>(t.weight_question)] = tabweight_case_weight(t, a) + static_cast<char>(code_chars().end);
              // These settings are shared, so they are changed for this one write and put back
              // directly after it, whether or not the write succeeds.
              QdtEngine saved = qdt_state().engine;
              qdt_state().engine.keep_old = true;
              qdt_state().engine.result = kCaseKeepStatus;
              if (qdt_write_case(h, 0, questions(), a) == 0) ++g_tw.weighted;
              qdt_state().engine = saved;
            }
          }
        }
        qdt_case_release(h);
      }
  }
  return true;
}

bool load_spec() {
  g_tw.path = tab_spec_path();
  std::string bytes;
  if (!read_whole_file(g_tw.path, bytes) || bytes.empty() || bytes.size() % kVtRecord != 0)
    return stop(kPanelTabweightNoSpec, {g_tw.path.substr(g_tw.path.find_last_of('/') + 1)});
  for (size_t at = 0; at < bytes.size(); at += kVtRecord) g_tw.records.push_back(bytes.substr(at, kVtRecord));
  // Field positions depend on this width through W(), so it must be set before tabweight_defs_read
  // takes the records apart.
  tab_spec().width = loaded_questionnaire().width == 4 ? 4 : 3;
  tab_questionnaire_labels();
  return true;
}

}  // namespace

// The fit: tabweight_fit.cpp.
bool tabweight_fit();

int TABWEIGHT(ModuleCall&) {
  tabweight_reset();
  filter_ops_load();
  if (!questionnaire_load_checked(kLoadTables).empty()) return stop(kPanelValtabNoQuestionnaire, {job_state().job_name}) ? 0 : -1;
  // The order matters: load_spec supplies the records and the width that tabweight_defs_read
  // needs, and the first step that fails keeps the later ones from running.
  if (!tab_spec_open(tab_spec_path()) || !load_spec() || !dialog() || !tabweight_defs_read()) return -1;
  tab_list_begin(setting_flag(kSettingPrintTables));
  bool ok = walk(false) && tabweight_fit();
  // Pass two needs the fitted factors, so it follows a completed fit, and only when some table
  // names a weight question.
  if (ok && g_tw.write_weights) ok = walk(true);
  tab_progress_end();
  tab_list_end();
  if (g_tw.held > 0) tab_say(kPanelTabweightCasesHeld, {g_tw.held});
  if (ok) tab_say(kPanelTabweightDone, {static_cast<int>(g_tw.tables.size()), g_tw.cases});
  return ok ? 0 : -1;
}

}  // namespace zq
