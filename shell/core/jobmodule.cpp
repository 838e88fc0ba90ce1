// The JOB module: the job list, the job chooser and new jobs.
#include <dirent.h>

#include <algorithm>
#include <cstring>

#include "runtime/files/channels.h"
#include "runtime/files/paths.h"
#include "runtime/strings/vstr.h"
#include "shell/core/chooser.h"
#include "shell/core/forms.h"
#include "shell/core/hooks.h"
#include "shell/core/jobs.h"
#include "shell/core/modules.h"
#include "shell/core/settings.h"
#include "shell/core/textlines.h"
#include "shell/input/keys.h"
#include "shell/panels/engine.h"
#include "shell/panels/panel_calls.h"
#include "shell/screen/open_window.h"

namespace zq {

namespace {

// The list under form 908: from row 3, column 5, to 3 rows above the
// window's bottom, 4 columns kept at the right; the keys below it.
constexpr FormListPlace kJobList{3, 5, 3, 4, &kPanelJobKeys};
constexpr int kMsgJobDialog = 3717;

constexpr int kMsgDamagedJobLine = 3719;

struct JobLine {
  std::string name, alt, description;
  bool damaged = false;  // its configuration file is not one (its names are not read)
};

std::string trimmed(const char* p, size_t n) { return std::string(trim_end({p, n}, kRecordFill)); }

// Record 1 of a job's configuration file: its alternate name and description.
JobLine read_job_line(const std::string& name) {
  JobLine l;
  l.name = name;
  l.damaged = cfg_damaged(name);
  if (l.damaged) return l;
  OpenChannel ch = cfg_open(name);
  const char* b = GetFCB(ch.get()).buffer;
  l.alt = trimmed(b, kCfgAltName);
  l.description = trimmed(b + kCfgAltName, kCfgDescription);
  return l;
}

void write_job_line(const JobLine& l) {
  OpenChannel ch = cfg_open(l.name);
  char* b = GetFCB(ch.get()).buffer;
  std::memset(b, ' ', kCfgRecord);
  std::memcpy(b, l.alt.data(), std::min<size_t>(l.alt.size(), kCfgAltName));
  std::memcpy(b + kCfgAltName, l.description.data(), std::min<size_t>(l.description.size(), kCfgDescription));
  rec_access_long(kPut, ch.get(), 1);
}

int list_limit() {
  int32_t n = setting_number(kSettingJobListLimit);
  return n > 0 && n <= 32767 ? static_cast<int>(n) : 500;
}

void say_list_full() {
  int16_t limit = static_cast<int16_t>(list_limit());
  form_window(kPanelJobListFull, {limit});
}

// The names of the jobs: every *.CFG of data path 9, sorted.
std::vector<std::string> job_names(bool* full) {
  std::vector<std::string> names;
  *full = false;
  DIR* d = opendir(job_state().data_path[9].c_str());
  if (!d) return names;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n.size() < 5 || upper_name(n.substr(n.size() - 4)) != ".CFG") continue;
    std::string name = upper_name(n.substr(0, n.size() - 4));
    if (!job_name_valid(name) || std::find(names.begin(), names.end(), name) != names.end()) continue;
    if (static_cast<int>(names.size()) >= list_limit()) {
      *full = true;
      break;
    }
    names.push_back(name);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

std::string list_entry(const JobLine& l) {
  std::string e = l.name;
  e.resize(9, ' ');
  if (l.damaged) return e + panel_message(kMsgDamagedJobLine);
  std::string alt = l.alt;
  alt.resize(kCfgAltName, ' ');
  return e + alt + l.description;
}

// Makes the job current and checks the user's rights for it; when the
// user may not use it, the job that was current is made current again.
bool choose_job(const JobLine& l) {
  if (l.damaged) return job_file_refused(l.name);
  JobState& j = job_state();
  JobLine before{j.job_name, j.alt_name, j.description};
  job_make_current(l.name, l.alt, l.description);
  auto rights = shell_hooks().UserRightsBuild;
  if (!rights || rights(1)) return true;
  job_make_current(before.name, before.alt, before.description);
  rights(1);
  return false;
}

// A job name asked until it is one (upper case); empty when the user gives
// none or cancels.
std::string ask_job_name(std::string offered) {
  for (;;) {
    StrVar answer(vec_copy(offered));
    if (form(kPanelJobName, {answer}) == kPanelCancelled) return {};
    std::string name = upper_name(answer.view());
    if (name.empty() || job_name_valid(name)) return name;
    StrVar shown(vec_copy(name));
    form_window(kPanelBadJobName, {shown});
    offered = name;
  }
}

// The names of a job asked in its form; false when cancelled.
bool ask_job_names(JobLine& l, bool known) {
  StrVar name(vec_copy(l.name)), alt(vec_copy(l.alt)), description(vec_copy(l.description));
  if (form(known ? kPanelChangeJob : kPanelNewJob, {name, alt, description}) == kPanelCancelled) return false;
  l.alt = std::string(alt.view());
  l.description = std::string(description.view());
  if (l.alt.size() > kCfgAltName || l.description.size() > kCfgDescription) {
    int16_t alt_kept = kCfgAltName, description_kept = kCfgDescription;
    form_window(kPanelNamesCut, {alt_kept, description_kept});
    l.alt.resize(std::min<size_t>(l.alt.size(), kCfgAltName));
    l.description.resize(std::min<size_t>(l.description.size(), kCfgDescription));
  }
  return true;
}

// A new job that another station has made meanwhile (its file was there
// when this one was to be created): true when the user lets this
// station's names replace that station's.
bool replace_allowed(const std::string& name) {
  JobLine there = read_job_line(name);
  if (there.damaged) return job_file_refused(name);
  StrVar shown(vec_copy(name)), alt(vec_copy(there.alt)), description(vec_copy(there.description));
  return form_window(kPanelJobMadeMeanwhile, {shown, alt, description}) != kPanelCancelled;
}

// Ins: a new job, or new names for the highlighted one, asked in the
// current window.
bool ask_new_job(std::vector<std::string>& names, int selected) {
  std::string offered = selected >= 0 && selected < static_cast<int>(names.size()) ? names[static_cast<size_t>(selected)] : "";
  std::string name = ask_job_name(offered);
  if (name.empty()) return false;
  bool known = std::find(names.begin(), names.end(), name) != names.end();
  if (!known && static_cast<int>(names.size()) >= list_limit()) {
    say_list_full();
    return false;
  }
  JobLine l = known ? read_job_line(name) : JobLine{name, "", ""};
  if (l.damaged) return job_file_refused(name);
  if (!ask_job_names(l, known)) return false;
  if (!known) {
    names.push_back(name);
    std::sort(names.begin(), names.end());
    if (!cfg_create(name) && !replace_allowed(name)) return false;
  }
  write_job_line(l);
  return choose_job(l);
}

bool new_or_changed_job(std::vector<std::string>& names, int selected) {
  OpenWindow w(form_dialog_open(kMsgJobDialog));
  return ask_new_job(names, selected);
}

// JOB with a word: that job, when it has a configuration file.
void job_by_name(const std::string& word, int16_t& result) {
  std::string name = upper_name(word);
  bool full = false;
  std::vector<std::string> names = job_names(&full);
  if (!job_name_valid(name) || std::find(names.begin(), names.end(), name) == names.end()) {
    result = -1;
    return;
  }
  result = choose_job(read_job_line(name)) ? 0 : -1;
}

void job_chooser() {
  bool full = false;
  std::vector<std::string> names = job_names(&full);
  if (full) say_list_full();
  const std::string& current = job_state().job_name;
  auto at = std::find(names.begin(), names.end(), current);
  int selected = at == names.end() ? 0 : static_cast<int>(at - names.begin());
  for (;;) {
    std::vector<std::string> lines;
    for (const std::string& n : names) lines.push_back(list_entry(read_job_line(n)));
    form(kPanelJobs);
    int k = form_list(kJobList, lines, &selected, {kKeyIns, kKeyMark, kKeyPrint});
    if (k == 0) return;
    if (k == kKeyPrint) {
      form_window(kPanelNoPrinting);
      continue;
    }
    if (k == kKeyIns || k == kKeyMark) {
      if (new_or_changed_job(names, selected)) return;
      continue;
    }
    if (selected >= 0 && selected < static_cast<int>(names.size()) &&
        choose_job(read_job_line(names[static_cast<size_t>(selected)])))
      return;
  }
}

int JOB(ModuleCall& call) {
  std::string word = vec_take(arg_next_word(call.argument));
  if (!word.empty()) job_by_name(word, call.result);
  else job_chooser();
  return 1;
}

}  // namespace

void job_register() { module_register({.number = kModuleJob, .run = JOB}); }

}  // namespace zq
