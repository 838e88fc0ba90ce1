// The JOB module: the job list, the job chooser and new jobs.
#include <dirent.h>

#include <algorithm>
#include <cstring>

#include "runtime/files/paths.h"
#include "runtime/files/channels.h"
#include "runtime/strings/vstr.h"
#include "shell/core/chooser.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/core/modules.h"
#include "shell/core/neighbours.h"
#include "shell/core/settings.h"
#include "shell/screen/window.h"

namespace zq {

namespace {

constexpr int kFormJobs = 908;
constexpr int kPromptJobKeys = 1141;
constexpr int kPromptJobName = 960;
constexpr int kFormNewJob = 961;
constexpr int kFormChangeJob = 962;
constexpr int kMsgListFull = 221;
constexpr int kMsgBadJobName = 234;
constexpr int kMsgNoPrinting = 3707;
constexpr int kMsgAltCut = 3709;
constexpr int kSettingListMax = 274;
constexpr int kKeyIns = 338, kKeyMark = 551, kKeyPrint = 582;

struct JobLine {
  std::string name, alt, description;
};

std::string trimmed(const char* p, size_t n) {
  std::string t(p, n);
  size_t end = t.find_last_not_of(std::string(" \0", 2));
  return end == std::string::npos ? std::string() : t.substr(0, end + 1);
}

// Record 1 of a job's configuration file: its alternate name and description.
JobLine read_job_line(const std::string& name) {
  JobLine l;
  l.name = name;
  int ch = cfg_open(name);
  const char* b = GetFCB(ch).buffer;
  l.alt = trimmed(b, kCfgAltName);
  l.description = trimmed(b + kCfgAltName, kCfgDescription);
  CLOSE(ch);
  return l;
}

void write_job_line(const JobLine& l) {
  int ch = cfg_open(l.name);
  char* b = GetFCB(ch).buffer;
  std::memset(b, ' ', kCfgRecord);
  std::memcpy(b, l.alt.data(), std::min<size_t>(l.alt.size(), kCfgAltName));
  std::memcpy(b + kCfgAltName, l.description.data(), std::min<size_t>(l.description.size(), kCfgDescription));
  rec_access_long(kPut, ch, 1);
  CLOSE(ch);
}

int list_limit() {
  int32_t n = setting_number(kSettingListMax);
  return n > 0 ? static_cast<int>(n) : 500;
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
  std::string alt = l.alt;
  alt.resize(kCfgAltName, ' ');
  return e + alt + l.description;
}

// Makes the job current and checks the user's rights for it; when the
// user may not use it, the job that was current is made current again.
bool choose_job(const JobLine& l) {
  JobState& j = job_state();
  JobLine before{j.job_name, j.alt_name, j.description};
  job_make_current(l.name, l.alt, l.description);
  auto rights = neighbours().UserRightsBuild;
  if (!rights || rights(1)) return true;
  job_make_current(before.name, before.alt, before.description);
  if (rights) rights(1);
  return false;
}

// Ins: a new job, or new names for the highlighted one, asked in the
// current window.
bool ask_new_job(std::vector<std::string>& names, int selected) {
  std::string name = selected >= 0 && selected < static_cast<int>(names.size()) ? names[static_cast<size_t>(selected)] : "";
  for (;;) {
    if (!ask_text(0, kPromptJobName, name, {}, kJobNameMax)) return false;
    name = upper_name(name);
    if (name.empty()) return false;
    if (job_name_valid(name)) break;
    form_window(kMsgBadJobName, {name});
  }
  bool known = std::find(names.begin(), names.end(), name) != names.end();
  if (!known && static_cast<int>(names.size()) >= list_limit()) {
    form_window(kMsgListFull, {list_limit()});
    return false;
  }
  JobLine l = known ? read_job_line(name) : JobLine{name, "", ""};
  if (!ask_fields(0, known ? kFormChangeJob : kFormNewJob, {&l.alt, &l.description}, {name})) return false;
  if (l.alt.size() > kCfgAltName || l.description.size() > kCfgDescription) {
    form_window(kMsgAltCut, {static_cast<int>(kCfgAltName), static_cast<int>(kCfgDescription)});
    l.alt.resize(std::min<size_t>(l.alt.size(), kCfgAltName));
    l.description.resize(std::min<size_t>(l.description.size(), kCfgDescription));
  }
  write_job_line(l);
  if (!known) names.push_back(name);
  std::sort(names.begin(), names.end());
  return choose_job(l);
}

bool new_or_changed_job(std::vector<std::string>& names, int selected) {
  int w = ui_screen() ? window_open(10, 5, 15, 75, kWinSingle, 3, 0) : -1;
  bool made = ask_new_job(names, selected);
  if (w >= 0) window_close(w, true);
  return made;
}

// JOB with a word: that job, when it has a configuration file.
void job_by_name(const std::string& word) {
  DispatcherState& d = dispatcher_state();
  std::string name = upper_name(word);
  bool full = false;
  std::vector<std::string> names = job_names(&full);
  if (!job_name_valid(name) || std::find(names.begin(), names.end(), name) == names.end()) {
    d.result = -1;
    return;
  }
  d.result = choose_job(read_job_line(name)) ? 0 : -1;
}

void job_chooser() {
  bool full = false;
  std::vector<std::string> names = job_names(&full);
  if (full) form_window(kMsgListFull, {list_limit()});
  const std::string& current = job_state().job_name;
  auto at = std::find(names.begin(), names.end(), current);
  int selected = at == names.end() ? 0 : static_cast<int>(at - names.begin());
  std::string title = form_lines(kFormJobs, {})[0];
  for (;;) {
    std::vector<std::string> lines;
    for (const std::string& n : names) lines.push_back(list_entry(read_job_line(n)));
    int k = list_choose(title, lines, &selected, {kKeyIns, kKeyMark, kKeyPrint}, kPromptJobKeys);
    if (k == 0) return;
    if (k == kKeyPrint) {
      form_window(kMsgNoPrinting, {});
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

int JOB() {
  std::string word = vec_take(arg_next_word());
  if (!word.empty()) job_by_name(word);
  else job_chooser();
  return 1;
}

}  // namespace

void job_register() { module_register(kModuleJob, JOB); }

}  // namespace zq
