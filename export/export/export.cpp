// EXPORT: the module, its dialog and the case loop.
#include "export/export/export.h"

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
#include "tab/spec/tabsay.h"

namespace zq {

namespace {

constexpr int kMsgKinds = 957;
constexpr int kMsgModes = 966;
constexpr int kProgressEvery = 500;
constexpr int kMsgOverflowWords = 7131;

ExportState g_export;
const ExportCase* g_case = nullptr;

const char* const kExtensions[kExportKinds + 1] = {"MAP", "SEQ", "CMD", "SPS", "CRD", "QTS", "DES",
                                                   "DES", "OSI", "DEF", "E",   "SAS", "TXT"};

bool built(int kind) { return kind == 1 || kind == 3 || kind == 4 || kind == 11 || kind == 12; }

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

// The host path of an output file in the job's data directory; empty when
// the name is not a plain name there.
std::string output_path(const std::string& name) { return spec_named_path(2, name); }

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

// The dialog of a kind, its fields after the common ones: false when
// cancelled.
bool ask_parameters(ExportParams& p) {
  std::vector<std::string> v = {"N", "", "", "", "", "0", "N", "", ""};
  const PanelCall* form = &kPanelExportForm;
  switch (p.kind) {
    case 1: v.push_back("0"), form = &kPanelExportTextForm; break;       // the random sample
    case 4: v.insert(v.end(), {"0", "80", "2"}), form = &kPanelExportCardForm; break;  // fill, width, map
    case 11: v.insert(v.end(), {"N", "0"}), form = &kPanelExportSasForm; break;       // labelled, fill
    default: v.insert(v.end(), {"N", "N", "80"}); break;                 // labelled, separate, width
  }
  if (!tab_dialog(*form, v)) return false;
  common_fields(p, v);
  const std::string* more = v.data() + kCommonFields;
  switch (p.kind) {
    case 1: p.sample = number(more[0]); break;
    case 4:
      p.fill = fill_of(more[0]);
      p.record_width = static_cast<int>(number(more[1]));
      p.map_mode = number(more[2]) == 0 ? 0 : 2;
      break;
    case 11:
      p.labelled_only = yes(more[0]);
      p.fill = fill_of(more[1]);
      p.record_width = 32000;  // one unbounded record without a card number
      p.card_width = 0;
      break;
    default:
      p.labelled_only = yes(more[0]);
      p.separate_data = yes(more[1]);
      p.record_width = static_cast<int>(number(more[2]));
      break;
  }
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

bool commit_all(std::vector<ExportFile*> files) {
  for (ExportFile* f : files) {
    if (f->commit()) continue;
    tab_say(kPanelExportCannotWrite, {f->path, install_open_reason(f->error)});
    return false;
  }
  return true;
}

}  // namespace

ExportState& export_state() { return g_export; }
void export_reset() {
  g_export = ExportState{};
  g_case = nullptr;
}

int export_kind_of(const std::string& word) { return word.empty() ? 0 : msg_choice_index(word, kMsgKinds); }
int export_mode_of(const std::string& word) { return word.empty() ? 0 : msg_choice_index(word, kMsgModes); }

long export_run(const ExportParams& p) {
  ExportState& s = g_export;
  s = ExportState{};
  s.params = p;
  int message = 0;
  if (std::string bad = export_build(s, message); message) {
    if (message == kMsgExportBadRange) tab_say(kPanelExportBadRange, {bad});
    else tab_say(kPanelExportBadList, {bad});
    return -1;
  }
  const LoadedQuestionnaire& lq = loaded_questionnaire();
  if (int fault = job_filter_fault(p.filter, lq.ques - 1); fault != 0) {
    tab_say(kPanelExportBadFilter, {p.filter});
    return -1;
  }
  QdtHandle& h = qdt_state().job_files[0];
  qdt_reread_header(h);
  long cases = qdt_case_count(h);
  std::vector<std::pair<long, long>> ranges;
  if (!tab_ranges(p.records, cases, false, ranges)) return -1;
  std::string base = p.output.empty() ? job_state().data_name : p.output;
  std::string ext = kExtensions[p.kind];
  std::string out_path = output_path(base + "." + ext);
  std::string data_path = p.kind == 12 ? output_path(base + "_." + ext)
                          : p.kind == 3 && p.separate_data ? output_path(base + ".CRD") : out_path;
  if (p.kind == 4 && p.map_mode != 0) {
    // The column map is the setup file, the card images the data.
    data_path = out_path;
    out_path = output_path(base + ".MAP");
  }
  if (out_path.empty() || data_path.empty()) {
    tab_say(kPanelExportBadName, {base});
    return -1;
  }
  ExportFile out, data_own;
  bool own_data = data_path != out_path;
  ExportFile& data = own_data ? data_own : out;
  if (!out.open(out_path) || (own_data && !data_own.open(data_path))) {
    ExportFile& failed = out.error ? out : data_own;
    tab_say(kPanelExportCannotWrite, {failed.path, install_open_reason(failed.error)});
    return -1;
  }
  if (own_data) data_own.path = data_path;
  long last_identifier = p.offset + std::max(1L, cases);
  if (!export_setup(s, out, data, last_identifier)) return -1;

  AnswerSource saved = answers_state().source;
  AnswerSource& src = answers_state().source;
  src.answer = case_answer;
  src.flags = case_flags;
  src.highest_code = case_highest;
  src.max_question = 0;
  case_filter_set(p.filter);
  ExportCase c;
  g_case = &c;
  int count = lq.ques - 2;
  bool stopped = false;
  for (long n : records_of(h, ranges, p.kind == 1 ? p.sample : 0, p.seed)) {
    if (stop_asked(n)) {
      stopped = true;
      break;
    }
    if (read_case(h, n, count, c) != 1) continue;
    if (!case_filter_test()) continue;
    c.identifier = p.sequential ? p.offset + s.exported + 1 : p.offset + n;
    export_case_lines(s, data, c);
    if (++s.exported % kProgressEvery == 0) tab_progress(kPanelExportProgress, {s.exported});
  }
  g_case = nullptr;
  answers_state().source = saved;
  case_filter_set("");
  tab_progress_end();
  if (stopped) {
    tab_say(kPanelExportStopped, {out_path.substr(out_path.find_last_of('/') + 1)});
    return -1;
  }
  export_close_data(s, data);
  std::vector<ExportFile*> files{&out};
  if (own_data) files.insert(files.begin(), &data_own);
  if (!commit_all(files)) return -1;
  for (ExportFile* f : files) s.files.push_back(f->path);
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
  if (!built(p.kind)) {
    tab_say(kPanelExportKindNotBuilt, {msg_line(kMsgKinds, p.kind - 1)});
    return -1;
  }
  filter_ops_load();
  if (!questionnaire_load_checked(kLoadExport).empty()) {
    tab_say(kPanelExportNoQuestionnaire, {job_state().job_name});
    return -1;
  }
  if (!ask_parameters(p)) return -1;
  return export_run(p) < 0 ? -1 : 0;
}

}  // namespace zq
