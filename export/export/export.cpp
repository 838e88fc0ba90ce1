// EXPORT: the module, its dialog and the case loop.
#include "export/export/export.h"

#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <random>

#include "casedata/answers/answers.h"
#include "casedata/answers/codechars.h"
#include "casedata/filter/case_filter.h"
#include "casedata/filter/filter.h"
#include "casedata/qdt/qdt.h"
#include "export/export/export_internal.h"
#include "runtime/files/install_open.h"
#include "shell/core/chooser.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/core/modules.h"
#include "shell/input/keyboard.h"
#include "shell/panels/panel_calls.h"
#include "spec/compiler/compile.h"
#include "spec/questionnaire/loader.h"
#include "tab/engine/joblist.h"
#include "tab/engine/tabsource.h"
#include "tab/spec/spectext.h"
#include "tab/spec/tabsay.h"

namespace zq {

namespace {

constexpr int kMsgKinds = 957;
constexpr int kMsgModes = 966;
constexpr int kProgressEvery = 500;
constexpr int kMsgOverflowWords = 7131;
constexpr int kMsgNoTablesBeside = 7157;

ExportState g_export;
const ExportCase* g_case = nullptr;

const char* const kExtensions[kExportKinds + 1] = {"MAP", "SEQ", "CMD", "SPS", "CRD", "QTS", "DES",
                                                   "DES", "OSI", "DEF", "E",   "SAS", "TXT"};

// The files of an export: the output (the setup), the data (the output
// itself for the kinds that hold both) and kinds 6 and 7's label file.
// Empty where a name is not a plain name in the data directory.
struct ExportPaths {
  std::string out, data, extra;
  bool extra_wanted = false;
};

ExportPaths paths_of(const ExportParams& p, const std::string& base) {
  auto named = [&](const std::string& ext) { return spec_named_path(2, base + "." + ext); };
  ExportPaths f;
  f.out = named(kExtensions[p.kind]);
  f.data = f.out;
  switch (p.kind) {
    case 3: if (p.separate_data) f.data = named("CRD"); break;
    case 4:
      // The column map is the setup file, the card images the data.
      if (p.map_mode != 0) f.out = named("MAP");
      break;
    case 5:
      f.data = named("QTD");
      if (p.data_only) f.out = f.data;  // no setup: the output is the data
      break;
    case 6:
    case 7:
      f.data = named("CRD");
      f.extra = named("LAB");
      f.extra_wanted = true;
      break;
    case 8: f.data = named("CRD"); break;
    case 9: f.data = named("DAT"); break;
    case 10: f.data = named("C"); break;
    case 12: f.data = spec_named_path(2, base + "_." + kExtensions[p.kind]); break;
    default: break;
  }
  return f;
}

std::string_view case_answer(int q) {
  if (!g_case || q < 0 || q >= static_cast<int>(g_case->answers.size())) return {};
  std::string_view a = g_case->answers[static_cast<size_t>(q)];
  if (!a.empty() && static_cast<uint8_t>(a.back()) == code_chars().end) a.remove_suffix(1);
  return a;
}
uint16_t case_flags(int q) {
  const LoadedQuestionnaire& lq = loaded_questionnaire();
  return q >= 0 && q < static_cast<int>(lq.t3.size()) ? lq.t3[static_cast<size_t>(q)] : 0;
}
int case_highest(int q) {
  const LoadedQuestionnaire& lq = loaded_questionnaire();
  return q >= 0 && q < static_cast<int>(lq.t2.size()) ? lq.t2[static_cast<size_t>(q)] & 0x7FFF : 0;
}

bool stop_asked(long n) {
  if (tab_hooks().break_key) return tab_hooks().break_key(n);
  return ui_screen() && kbd_key_ready();
}

// Reads case n of the data file: 1 read, 0 not there, held or unreadable.
int read_case(QdtHandle& h, long n, int count, ExportCase& c) {
  if (qdt_case_to_rec(h, static_cast<int32_t>(n)) <= 0) return 0;
  if (!qdt_case_try(h, static_cast<int32_t>(n))) {
    ++g_export.held;
    return 0;
  }
  h.current_case = static_cast<int32_t>(n);
  int status = qdt_read_case(h, 0, count, c.answers);
  qdt_case_release(h);
  if (status < 0) {
    ++g_export.unreadable;
    return 0;
  }
  c.status = status;
  return 1;
}

// The records to export: those of the ranges, or a uniform draw of the
// number asked for from the stored ones among them.
std::vector<long> records_of(QdtHandle& h, const std::vector<std::pair<long, long>>& ranges, long sample,
                             unsigned long seed) {
  std::vector<long> out;
  if (sample <= 0) {
    for (const auto& [first, last] : ranges)
      for (long n = first; n <= last; ++n) out.push_back(n);
    return out;
  }
  for (const auto& [first, last] : ranges)
    for (long n = first; n <= last; ++n)
      if (qdt_case_to_rec(h, static_cast<int32_t>(n)) > 0) out.push_back(n);
  std::mt19937_64 draw(seed ? seed : static_cast<unsigned long>(std::time(nullptr)));
  size_t k = std::min(out.size(), static_cast<size_t>(sample));
  for (size_t i = 0; i < k; ++i) std::swap(out[i], out[i + draw() % (out.size() - i)]);
  out.resize(k);
  std::sort(out.begin(), out.end());
  return out;
}

bool yes(const std::string& v) { return !v.empty() && (v[0] == 'Y' || v[0] == 'y'); }
long number(const std::string& v) { return std::atol(v.c_str()); }

// The fields every kind's dialog begins with: the export order, the
// questions, records, answer types, exclusions, the case number offset,
// sequential numbering, the filter and the output name.
constexpr size_t kCommonFields = 9;

void common_fields(ExportParams& p, const std::vector<std::string>& v) {
  p.export_order = yes(v[0]);
  p.questions = v[1];
  p.questions.erase(p.questions.find_last_not_of(' ') + 1);
  p.records = v[2];
  p.types = v[3];
  p.excluded = v[4];
  p.offset = number(v[5]);
  p.sequential = yes(v[6]);
  p.filter = v[7];
  p.output = v[8];
  p.output.erase(0, p.output.find_first_not_of(' '));
  p.output.erase(p.output.find_last_not_of(' ') + 1);
}

char fill_of(const std::string& v) { return v.empty() ? ' ' : v[0]; }

// The fields of a kind's dialog after the common ones.
enum class Field {
  Sample, Labelled, Separate, Width, Fill, Map, IdAdjust, NoId, CardWidth, CardFirst, FirstCard, CodesPerColumn,
  DataOnly, StartColumn, ColumnsOnly, Texts, TextWidth, TableStart, NoIncludes, Tables
};

struct KindForm {
  const PanelCall* form;
  std::vector<std::pair<Field, const char*>> fields;  // with the value offered
};

KindForm form_of(int kind) {
  using F = Field;
  switch (kind) {
    case 1: return {&kPanelExportTextForm, {{F::Sample, "0"}}};
    case 2: return {&kPanelExportCommandForm, {{F::Labelled, "N"}, {F::Fill, "0"}}};
    case 4: return {&kPanelExportCardForm, {{F::Fill, "0"}, {F::Width, "80"}, {F::Map, "2"}, {F::Tables, "N"}}};
    case 5:
      return {&kPanelExportAxesForm,
              {{F::Labelled, "N"}, {F::Fill, "0"}, {F::Width, "80"}, {F::IdAdjust, "0"}, {F::NoId, "N"},
               {F::CardWidth, "2"}, {F::CardFirst, "N"}, {F::FirstCard, "1"}, {F::DataOnly, "N"},
               {F::StartColumn, "0"}, {F::ColumnsOnly, "N"}, {F::Texts, "N"}, {F::TextWidth, "60"},
               {F::TableStart, "0"}, {F::NoIncludes, "N"}}};
    case 7:
      return {&kPanelExportBinaryForm,
              {{F::Labelled, "N"}, {F::IdAdjust, "0"}, {F::NoId, "N"}, {F::CardWidth, "2"}, {F::CardFirst, "N"},
               {F::CodesPerColumn, "12"}}};
    case 8: return {&kPanelExportDictionaryForm, {{F::Labelled, "N"}, {F::Fill, "0"}, {F::Width, "80"}}};
    case 9:
      return {&kPanelExportDefinitionForm,
              {{F::Labelled, "N"}, {F::Fill, "0"}, {F::IdAdjust, "0"}, {F::NoId, "N"}, {F::CardWidth, "2"},
               {F::CardFirst, "N"}}};
    case 10:
      return {&kPanelExportEditForm,
              {{F::Labelled, "N"}, {F::Fill, "0"}, {F::Width, "80"}, {F::IdAdjust, "0"}, {F::NoId, "N"},
               {F::CardWidth, "2"}, {F::CardFirst, "N"}}};
    case 11: return {&kPanelExportSasForm, {{F::Labelled, "N"}, {F::Fill, "0"}, {F::Tables, "N"}}};
    default: return {&kPanelExportForm, {{F::Labelled, "N"}, {F::Separate, "N"}, {F::Width, "80"}}};
  }
}

void take_field(ExportParams& p, Field f, const std::string& v) {
  int n = static_cast<int>(number(v));
  switch (f) {
    case Field::Sample: p.sample = number(v); break;
    case Field::Labelled: p.labelled_only = yes(v); break;
    case Field::Separate: p.separate_data = yes(v); break;
    case Field::Width: p.record_width = n; break;
    case Field::Fill: p.fill = fill_of(v); break;
    case Field::Map: p.map_mode = n == 0 ? 0 : 2; break;
    case Field::IdAdjust: p.id_adjust = n; break;
    case Field::NoId: p.no_id = yes(v); break;
    case Field::CardWidth: p.card_width = std::clamp(n, 0, 9); break;
    case Field::CardFirst: p.card_first = yes(v); break;
    case Field::FirstCard: p.first_card = std::max(0, n); break;
    case Field::CodesPerColumn: p.codes_per_column = n >= 1 && n <= 12 ? n : 12; break;
    case Field::DataOnly: p.data_only = yes(v); break;
    case Field::StartColumn: p.start_column = std::max(0, n); break;
    case Field::ColumnsOnly: p.columns_only = yes(v); break;
    case Field::Texts: p.question_texts = yes(v); break;
    case Field::TextWidth: p.text_width = n > 10 ? n : 60; break;
    case Field::TableStart: p.table_start = std::max(0, n); break;
    case Field::NoIncludes: p.no_includes = yes(v); break;
    case Field::Tables: p.tables = yes(v); break;
  }
}

// The dialog of a kind: false when cancelled.
bool ask_parameters(ExportParams& p) {
  std::vector<std::string> v = {"N", "", "", "", "", "0", "N", "", ""};
  KindForm k = form_of(p.kind);
  for (const auto& [f, offered] : k.fields) v.push_back(offered);
  if (!tab_dialog(*k.form, v)) return false;
  common_fields(p, v);
  // What each kind has without a field for it.
  if (p.kind == 6) p.fill = ' ', p.card_width = 0;
  if (p.kind == 7) p.fill = 0;
  if (p.kind == 11) p.card_width = 0;
  for (size_t i = 0; i < k.fields.size(); ++i) take_field(p, k.fields[i].first, v[kCommonFields + i]);
  if (p.kind == 2 || p.kind == 7) p.record_width = 80;
  // One unbounded record: kind 11 without a card number, kind 9 in cards.
  if (p.kind == 11 || p.kind == 9) p.record_width = 32000;
  if (p.record_width <= 0) p.record_width = 80;
  return true;
}

// Values wider than their fields: each case and question into the log,
// and their number on the screen.
void report_overflows(const ExportState& s, const std::string& path) {
  if (s.overflows.empty()) return;
  std::string name = path.substr(path.find_last_of('/') + 1);
  for (const auto& [id, q] : s.overflows)
    export_log(name + ": case " + std::to_string(id) + ", question " + std::to_string(q) + ": " +
               msg_line(kMsgOverflowWords, 0));
  tab_say(kPanelExportOverflow, {static_cast<long>(s.overflows.size()), name});
}

// The table specification beside the export, written through its edit
// buffer (an old one kept as its backup): said when it cannot be.
void write_tables(const ExportState& s) {
  std::string name = export_tables_name();
  if (!spec_text_write(name, 1, export_tables(s))) tab_say(kPanelExportTablesFailed, {name + ".SPC"});
}

bool commit_all(std::vector<ExportFile*> files) {
  for (ExportFile* f : files) {
    if (f->commit()) continue;
    tab_say(kPanelExportCannotWrite, {f->path, install_open_reason(f->error)});
    return false;
  }
  return true;
}

// A data file to export from: its job list entry (the form's record
// list and filter in place of the list's), its ranges and case count.
struct ExportSource {
  JobListEntry entry;
  std::vector<std::pair<long, long>> ranges;
  long cases = 0;
};

// The data files of the run, each opened once to check its ranges and
// filter before anything is written: false (said) when one cannot be used.
bool sources_of(const ExportParams& p, int max_question, std::vector<ExportSource>& out) {
  std::vector<JobListEntry> entries = p.jobs;
  if (entries.empty()) entries.push_back({"", "", ""});
  for (JobListEntry& e : entries) {
    if (!p.records.empty()) e.ranges = p.records;
    if (!p.filter.empty()) e.filter = p.filter;
    if (job_filter_fault(e.filter, max_question) != 0) {
      tab_say(kPanelExportBadFilter, {e.filter});
      return false;
    }
    TabSource source;
    if (!tab_source_open(source, e.file)) return false;
    qdt_reread_header(*source.qdt);
    ExportSource x;
    x.entry = e;
    x.cases = qdt_case_count(*source.qdt);
    if (!tab_ranges(e.ranges, x.cases, false, x.ranges)) return false;
    out.push_back(std::move(x));
  }
  return true;
}

// The job list, when setting 86 asks for one: false when it is cancelled
// or cannot be read (said).
bool choose_job_list(ExportParams& p) {
  int source = job_list_source();
  if (source < 0) return false;
  if (source == 0) return true;
  std::vector<std::string> v = {job_state().job_name};
  if (!tab_dialog(kPanelExportJobListName, v)) return false;
  std::string name = v[0];
  name.erase(0, name.find_first_not_of(' '));
  name.erase(name.find_last_not_of(' ') + 1);
  std::string path = spec_named_path(2, name + ".INC");
  if (path.empty() || access(path.c_str(), R_OK) != 0) {
    tab_say(kPanelTabJobListMissing, {name + ".INC"});
    return false;
  }
  auto usable = [](const std::string& file) { return tab_source_usable(kTabFromQdt, file); };
  return tab_job_list_read(path, loaded_questionnaire().ques - 1, false, usable, p.jobs);
}

// Whether a question list holds option letters (or a group's brackets)
// outside its quoted texts: the layout they ask for is the mode word's.
bool has_option_letters(const std::string& list) {
  bool quoted = false;
  for (char c : list) {
    if (c == '"') quoted = !quoted;
    else if (!quoted && std::string_view("CcXRrMTt()").find(c) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace

ExportState& export_state() { return g_export; }
void export_reset() {
  g_export = ExportState{};
  g_case = nullptr;
  export_includes().clear();
}

int export_kind_of(const std::string& word) { return word.empty() ? 0 : msg_choice_index(word, kMsgKinds); }
int export_mode_of(const std::string& word) { return word.empty() ? 0 : msg_choice_index(word, kMsgModes); }

namespace {

// A question whose answers the recode file may change: whether it is
// coded, its codes and the width of its field.
struct RecodeQuestion {
  int question = 0;
  bool coded = false;
  int codes = 0, width = 0;
};

std::vector<RecodeQuestion> recode_questions(const ExportState& s) {
  std::vector<RecodeQuestion> out;
  if (s.recodes.empty()) return out;
  for (int q : s.questions) {
    ExportFormat f = export_format(q, s.params.kind);
    RecodeQuestion r{q, f.letter == 0, f.codes, f.count};
    if (r.coded) r.width = export_digits(std::max(1, f.codes + std::max(static_cast<int>(s.extra_codes.size()), s.recode_shift)));
    out.push_back(r);
  }
  return out;
}

// The case's answers with the recode file's characters replaced.
void recode_case(const ExportState& s, const std::vector<RecodeQuestion>& questions, ExportCase& c) {
  for (const RecodeQuestion& r : questions) {
    if (static_cast<size_t>(r.question) >= c.answers.size()) continue;
    std::string& a = c.answers[static_cast<size_t>(r.question)];
    a = export_recoded(s, a, r.coded, r.codes, r.width, s.params.kind != 1);
  }
}

// The iteration each condition chooses in the case: the first of its
// loops' iterations that the case took and in which the condition holds,
// the answers of the questions of those loops read within that iteration
// (the whole case outside loops).
void choose_iterations(const ExportState& s, ExportCase& c) {
  c.chosen.assign(s.conditions.size(), {});
  std::vector<std::pair<int, std::string>> saved;
  for (size_t k = 0; k < s.conditions.size(); ++k) {
    const ExportCondition& cond = s.conditions[k];
    ExportVar probe;
    probe.heads = cond.heads;
    for (const std::vector<int>& it : cond.iterations) {
      probe.iteration = it;
      if (!cond.heads.empty() && !export_iteration_taken(probe, c)) continue;
      // Every part found before any answer is replaced: the parts are
      // found through the loop heads' whole answers.
      saved.clear();
      for (const auto& [q, shared] : cond.within) {
        if (static_cast<size_t>(q) >= c.answers.size()) continue;
        ExportVar part;
        part.question = q;
        part.heads.assign(cond.heads.begin(), cond.heads.begin() + shared);
        part.iteration.assign(it.begin(), it.begin() + shared);
        saved.emplace_back(q, std::string(export_answer_part(part, c)));
      }
      for (auto& [q, a] : saved) std::swap(c.answers[static_cast<size_t>(q)], a);
      bool holds = filter_true(cond.text);
      for (auto& [q, a] : saved) std::swap(c.answers[static_cast<size_t>(q)], a);
      if (holds) {
        c.chosen[k] = {true, cond.heads, it};
        break;
      }
    }
  }
}

// The kinds whose setup names each field's card, so that a loop can be
// written on cards of its own: card images, axes, definitions, edits.
bool keyed_cards_kind(int kind) { return kind == 4 || kind == 5 || kind == 8 || kind == 9 || kind == 10 || kind == 11; }

// Kind 8: each loop on cards of its own gets its dictionary and its cards
// in files of their own, the output's name followed by "_Q" and the loop's
// first question (the innermost, for a block of several levels).
struct BlockFiles {
  ExportState* state = nullptr;
  std::vector<std::unique_ptr<ExportFile>> dictionaries, cards;
  ~BlockFiles() {
    if (state) state->block_data.clear();
  }
};

bool block_files_open(ExportState& s, const std::string& base, BlockFiles& f) {
  f.state = &s;
  for (const ExportBlock& b : s.blocks) {
    std::string name = base + "_Q" + std::to_string(b.heads.back());
    std::string osi = spec_named_path(2, name + ".OSI"), crd = spec_named_path(2, name + ".CRD");
    if (osi.empty() || crd.empty()) {
      tab_say(kPanelExportBadName, {name});
      return false;
    }
    auto open = [](std::vector<std::unique_ptr<ExportFile>>& files, const std::string& path) {
      files.push_back(std::make_unique<ExportFile>());
      if (files.back()->open(path)) return true;
      tab_say(kPanelExportCannotWrite, {path, install_open_reason(files.back()->error)});
      return false;
    };
    if (!open(f.dictionaries, osi) || !open(f.cards, crd)) return false;
    s.block_data.push_back(f.cards.back().get());
  }
  return true;
}

}  // namespace

long export_run(const ExportParams& p) {
  ExportState& s = g_export;
  s = ExportState{};
  s.params = p;
  int message = 0;
  if (std::string bad = export_build(s, message); message) {
    if (message == kMsgExportBadRecode && s.recode_fault == 0) tab_say(kPanelExportRecodeUnreadable, {bad, s.recode_reason});
    else if (message == kMsgExportBadRecode) tab_say(kPanelExportBadRecode, {bad, static_cast<long>(s.recode_fault)});
    else if (message == kMsgExportBadRange) tab_say(kPanelExportBadRange, {bad});
    else if (message == kMsgExportBadCondition) tab_say(kPanelExportBadFilter, {bad});
    else if (p.mode != 0 && has_option_letters(bad)) tab_say(kPanelExportLettersWithMode, {bad});
    else tab_say(kPanelExportBadList, {bad});
    return -1;
  }
  // A loop on cards of its own (the mode word, or the letter T in the
  // question list) is written in the kinds whose setup names each field's
  // card: the card images with their column map, the axes, the definition
  // file and the edit specification. The dictionary and the SAS program
  // describe one fixed record per case, and a table specification
  // tabulates one field of each variable per case, so they are refused.
  if (!s.blocks.empty()) {
    int mode = p.mode == kExportModeCards ? kExportModeCards : kExportModeTaken;
    if (!keyed_cards_kind(p.kind)) {
      tab_say(kPanelExportModeNotForKind, {msg_line(kMsgModes, mode - 1), msg_line(kMsgKinds, p.kind - 1)});
      return -1;
    }
    if (p.tables) {
      tab_say(kPanelExportModeNoTables, {msg_line(kMsgNoTablesBeside, 0) + " " + msg_line(kMsgModes, mode - 1)});
      return -1;
    }
    // The SAS program's one record per case becomes several: a card
    // number tells them apart.
    if (p.kind == 11) s.params.card_width = 2;
  }
  // A table tabulates a question's answers in the iterations its filter
  // keeps, which cannot say which one a condition chose.
  if (p.tables && !s.conditions.empty()) {
    tab_say(kPanelExportModeNoTables, {msg_line(kMsgNoTablesBeside, 1)});
    return -1;
  }
  const LoadedQuestionnaire& lq = loaded_questionnaire();
  if (int fault = job_filter_fault(p.filter, lq.ques - 1); fault != 0) {
    tab_say(kPanelExportBadFilter, {p.filter});
    return -1;
  }
  std::vector<ExportSource> sources;
  if (!sources_of(p, lq.ques - 1, sources)) return -1;
  long cases = 0, total = 0;
  for (const ExportSource& e : sources) cases = std::max(cases, e.cases), total += e.cases;
  if (p.sequential) cases = total;
  std::string base = p.output.empty() ? job_state().data_name : p.output;
  ExportPaths paths = paths_of(p, base);
  if (paths.out.empty() || paths.data.empty() || (paths.extra_wanted && paths.extra.empty())) {
    tab_say(kPanelExportBadName, {base});
    return -1;
  }
  ExportFile out, data_own, extra;
  bool own_data = paths.data != paths.out;
  ExportFile& data = own_data ? data_own : out;
  bool opened = out.open(paths.out) && (!own_data || data_own.open(paths.data)) &&
                (!paths.extra_wanted || extra.open(paths.extra));
  if (!opened) {
    ExportFile& failed = out.error ? out : data_own.error ? data_own : extra;
    tab_say(kPanelExportCannotWrite, {failed.path, install_open_reason(failed.error)});
    return -1;
  }
  long last_identifier = p.offset + std::max(1L, cases);
  BlockFiles blocks;
  if (p.kind == 8 && !block_files_open(s, base, blocks)) return -1;
  export_includes().clear();
  if (!export_setup(s, out, data, extra, last_identifier)) {
    export_includes().clear();
    return -1;
  }
  for (size_t b = 0; b < blocks.dictionaries.size(); ++b)
    dictionary_setup(s, *blocks.dictionaries[b], static_cast<int>(b) + 1);
  std::string out_path = paths.out;

  AnswerSource saved = answers_state().source;
  AnswerSource& src = answers_state().source;
  src.answer = case_answer;
  src.flags = case_flags;
  src.highest_code = case_highest;
  src.max_question = 0;
  std::vector<RecodeQuestion> recoded = recode_questions(s);
  ExportCase c;
  g_case = &c;
  int count = lq.ques - 2;
  bool stopped = false;
  // The data files from the last of the job list to the first.
  for (size_t k = sources.size(); k-- > 0 && !stopped;) {
    const ExportSource& e = sources[k];
    TabSource source;
    if (!tab_source_open(source, e.entry.file)) break;
    QdtHandle& h = *source.qdt;
    case_filter_set(e.entry.filter);
    for (long n : records_of(h, e.ranges, p.kind == 1 ? p.sample : 0, p.seed)) {
      if (stop_asked(n)) {
        stopped = true;
        break;
      }
      if (read_case(h, n, count, c) != 1) continue;
      if (!case_filter_test()) continue;
      recode_case(s, recoded, c);
      if (!s.conditions.empty()) choose_iterations(s, c);
      c.identifier = p.sequential ? p.offset + s.exported + 1 : p.offset + n;
      export_case_lines(s, data, c);
      if (++s.exported % kProgressEvery == 0) tab_progress(kPanelExportProgress, {s.exported});
    }
  }
  g_case = nullptr;
  answers_state().source = saved;
  case_filter_set("");
  tab_progress_end();
  if (stopped) {
    tab_say(kPanelExportStopped, {out_path.substr(out_path.find_last_of('/') + 1)});
    return -1;
  }
  export_close_data(s, out, data);
  std::vector<ExportFile*> files{&out};
  if (paths.extra_wanted) files.insert(files.begin(), &extra);
  for (auto& include : export_includes()) files.insert(files.begin(), include.get());
  if (own_data) files.insert(files.begin(), &data_own);
  for (size_t b = blocks.cards.size(); b-- > 0;) {
    files.insert(files.begin(), blocks.dictionaries[b].get());
    files.insert(files.begin(), blocks.cards[b].get());
  }
  if (!commit_all(files)) return -1;
  for (ExportFile* f : files) s.files.push_back(f->path);
  if (p.tables && (p.kind == 4 || p.kind == 11)) write_tables(s);
  report_overflows(s, data.path);
  if (s.held || s.unreadable) tab_say(kPanelExportPassedOver, {s.held, s.unreadable});
  tab_say(kPanelExportDone, {s.exported, data.path.substr(data.path.find_last_of('/') + 1)});
  return s.exported;
}

int EXPORT(ModuleCall& call) {
  std::string kind_word = vec_take(arg_next_word(call.argument));
  std::string mode_word = vec_take(arg_next_word(call.argument));
  ExportParams p;
  p.kind = export_kind_of(kind_word);
  p.mode = export_mode_of(mode_word);
  if (p.kind == 0) {
    tab_say(kPanelExportNoKind, {kind_word});
    return -1;
  }
  // A word that names no mode is refused instead of giving the layout of
  // no mode; the modes that put loops on cards of their own are written
  // for the kinds whose setup names each field's card and column.
  if (!mode_word.empty() && p.mode == 0) {
    tab_say(kPanelExportNoMode, {mode_word});
    return -1;
  }
  if ((p.mode == kExportModeTaken || p.mode == kExportModeCards) && !keyed_cards_kind(p.kind)) {
    tab_say(kPanelExportModeNotForKind, {mode_word, kind_word});
    return -1;
  }
  filter_ops_load();
  if (!questionnaire_load_checked(kLoadExport).empty()) {
    tab_say(kPanelExportNoQuestionnaire, {job_state().job_name});
    return -1;
  }
  if (!ask_parameters(p) || !choose_job_list(p)) return -1;
  return export_run(p) < 0 ? -1 : 0;
}

}  // namespace zq
