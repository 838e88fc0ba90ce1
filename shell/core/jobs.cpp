// The current job's names and the data paths.
#include "shell/core/jobs.h"

#include <algorithm>

#include "runtime/files/paths.h"
#include "runtime/net/print.h"
#include "runtime/strings/vstr.h"
#include "shell/core/forms.h"
#include "shell/core/neighbours.h"
#include "shell/core/settings.h"
#include "shell/core/startup.h"
#include "shell/core/textlines.h"
#include "shell/panels/panel_calls.h"

namespace zq {

namespace {

JobState g_job;

// What a table-specification name may be: a letter, a digit or "_", a blank
// (none) or "%" (the sample specification).
bool table_letter_valid(char c) {
  return c == ' ' || c == '%' || c == '_' || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

int names_layer() { return setting_flag(kSettingStationKeepsJob) ? kLayerStation : kLayerUser; }

}  // namespace

JobState& job_state() { return g_job; }

StringVector job_current_name(char which) {
  if (which == 'J') return vec_copy(g_job.data_name);
  if (which == 'G') return vec_copy(g_job.table_name);
  return 0;
}

void job_state_reset() {
  for (int k = 1; k < kJobKinds; ++k) job_file_close(k);
  g_job = JobState{};
}

void job_names_derive() {
  std::string_view job = setting_text_view(kSettingJob);
  size_t colon = job.find(':');
  std::string_view head = job.substr(0, colon);
  g_job.description = colon == std::string_view::npos ? "" : std::string(job.substr(colon + 1));
  size_t q = head.find('?');
  g_job.alt_name = q == std::string_view::npos ? "" : std::string(head.substr(q + 1));
  std::string name = upper_name(trim_end(head.substr(0, q)));
  if (name.size() > kJobNameMax) name.resize(kJobNameMax);
  // The job's files are named after it: a name that is no job name (one
  // that could name another directory) makes no job current.
  g_job.job_name = job_name_valid(name) ? name : "";
  job_alt_questionnaire_derive();
  job_data_name_derive();
  job_table_spec_derive();
}

void job_table_spec_derive() {
  std::string_view spec = setting_text_view(kSettingTableSpec);
  size_t sc = spec.find(':');
  std::string_view letter = spec.substr(0, sc);
  g_job.table_letter = letter.empty() ? ' ' : static_cast<char>(cp437_upper(static_cast<unsigned char>(letter[0])));
  if (!table_letter_valid(g_job.table_letter)) g_job.table_letter = ' ';
  g_job.table_name = std::string(1, g_job.table_letter);
  g_job.table_description = sc == std::string_view::npos ? "" : std::string(spec.substr(sc + 1));
  // The job's own print file is named after the job and its table
  // specification (a blank one adds nothing).
  print_dest_state().job_name = g_job.job_name;
  print_dest_state().job_suffix = g_job.table_name;
}

// The description is typed by users: what follows its last "|" names the
// questionnaire only when it is a job name.
void job_alt_questionnaire_derive() {
  size_t bar = g_job.description.rfind('|');
  std::string alt = bar == std::string::npos ? "" : upper_name(g_job.description.substr(bar + 1));
  g_job.alt_questionnaire = job_name_valid(alt) ? alt : g_job.job_name;
}

void job_data_name_derive() {
  std::string_view test = setting_text_view(kSettingTestDataName);
  g_job.data_name = g_job.test_mode && !test.empty() ? upper_name(test) : g_job.job_name;
}

bool job_name_valid(std::string_view name) {
  if (name.empty() || name.size() > kJobNameMax) return false;
  for (char ch : name) {
    unsigned char c = static_cast<unsigned char>(ch);
    bool ok = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '$' || c == '-' || c == '_' || c >= 128;
    if (!ok) return false;
  }
  return true;
}

void job_make_current(std::string_view name, std::string_view alt, std::string_view description) {
  std::string text = std::string(name) + "?" + std::string(alt) + ":" + std::string(description);
  if (text.size() > kSettingTextMax) {
    int16_t kept = kSettingTextMax;
    form_window(kPanelTextCut, {kept});
  }
  int layer = names_layer();
  set_setting_text(layer, kSettingJob, vec_copy(text));
  set_setting_text(layer, kSettingTableSpec, vec_copy(":"));
  for (NumberSetting n : {kSettingStartCase, kSettingFirstCase, kSettingLastCase}) set_setting_number(kLayerStation, n, 0);
  settings_reload(3, name);
  job_names_derive();
  settings_apply(3);
}

void table_spec_set(char letter, std::string_view description) {
  std::string text = (letter == ' ' ? std::string() : std::string(1, letter)) + ":" + std::string(description);
  set_setting_text(names_layer(), kSettingTableSpec, vec_copy(text));
  job_names_derive();
}

void job_kinds_derive() {
  static constexpr int kPathOfKind[kJobKinds] = {-1, -1, 7, 1, 2, 2, 2, 1, 1, 8, 0, 0, 0, 2, 2, 4, 4, 3, 5};
  for (int k = 1; k < kJobKinds; ++k)
    g_job.kind_dir[k] = kPathOfKind[k] < 0 ? std::string() : g_job.data_path[kPathOfKind[k]];
  auto length = [](NumberSetting n, int fallback) {
    int32_t v = setting_number(n);
    return v > 0 && v < 0xFFFF ? static_cast<int>(v) : fallback;
  };
  g_job.record_length[kKindQDT] = length(kSettingCaseRecordLength, 256);
  g_job.record_length[kKindNBR] = length(kSettingNbrRecordLength, 256);
  g_job.record_length[kKindVQ] = length(kSettingQuestionnaireRecordLength, 80);
  // Names without a directory (a specification's, the editor's files) are
  // the current job's: its directory is data path 0, an entry of its table
  // a data path by number.
  paths_state().job_directory = [](int index) {
    const JobState& j = job_state();
    return as_directory(index >= 0 && index < kDataPaths ? j.data_path[index] : j.data_path[0]);
  };
}

std::string as_directory(std::string dir) {
  if (!dir.empty() && dir.back() != '/' && dir.back() != '\\' && dir.back() != ':') dir += '/';
  return dir;
}

std::string full_directory(std::string_view dir) {
  std::string full = full_path_text(dir);
  if (full.empty() || full.back() != '/') full += '/';
  return full;
}

PathBlock path_push(std::string_view path) {
  PathBlock b;
  if (path.empty()) return b;
  b.used = true;
  const int kept[3] = {1, 2, 4};
  std::string full = full_directory(path);
  for (int i = 0; i < 3; ++i) {
    b.saved[i] = g_job.data_path[kept[i]];
    g_job.data_path[kept[i]] = full;
  }
  job_kinds_derive();
  return b;
}

void path_pop(PathBlock& b) {
  if (!b.used) return;
  const int kept[3] = {1, 2, 4};
  for (int i = 0; i < 3; ++i) g_job.data_path[kept[i]] = b.saved[i];
  b.used = false;
  job_kinds_derive();
}

}  // namespace zq
