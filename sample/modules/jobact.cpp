// JOBACT: the active-job table edited by hand. Only one station changes it
// at a time (the lock "ACT MOD" of ZQ$COMMS.SYS, held while JOBACT runs);
// another one works read-only.
#include "sample/modules/modules.h"

#include <algorithm>
#include <cctype>

#include "runtime/files/paths.h"
#include "runtime/net/locks.h"
#include "sample/comms/activejobs.h"
#include "sample/comms/commsfile.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/core/modules.h"
#include "shell/core/setting_names.h"
#include "shell/core/settings.h"
#include "shell/input/eventloop.h"
#include "shell/panels/panel_calls.h"

namespace zq {

namespace {

constexpr int kKeyIns = 338, kKeyDel = 339, kKeyDelete = 528, kKeyMark = 551, kKeyEnter = 13;
constexpr const char* kModuleLock = "ACT MOD";
// The list under form 2696: from row 4, column 2, to 3 rows above the
// window's bottom, 2 columns kept at the right; the keys below it.
constexpr FormListPlace kActiveList{4, 2, 3, 2, &kPanelJobactKeys};

struct Session {
  SMSDesc comms;
  ActiveJobTable table;
  bool writable = false;
  bool changed = false;
};

std::string line_of(const ActiveJob& j) {
  std::string l = j.name;
  l.resize(kSlotNameLength, ' ');
  return l + static_cast<char>(j.status) + ' ' + j.path;
}

// The installation's status letter for jobs made active: the letter of
// setting 186 (the jobs servers serve), else A.
uint16_t default_status() {
  int32_t letter = setting_number(kSettingServedJobs);
  return letter >= 'A' && letter <= 'Z' ? static_cast<uint16_t>(letter) : 'A';
}

// A status letter asked until it is one: empty or a blank is the default.
bool ask_status(uint16_t& status) {
  int w = form_dialog_open();
  bool ok = false;
  for (;;) {
    StrVar answer;
    if (form(kPanelJobactStatus, {answer}) == kPanelCancelled) break;
    std::string_view a = answer.view();
    if (a.empty() || a == " ") status = default_status();
    else if (a.size() == 1 && std::isalpha(static_cast<unsigned char>(a[0])) && static_cast<unsigned char>(a[0]) < 128)
      status = static_cast<uint16_t>(std::toupper(static_cast<unsigned char>(a[0])));
    else {
      alarm_beep();
      form_window(kPanelJobactBadStatus);
      continue;
    }
    ok = true;
    break;
  }
  form_window_close(w);
  return ok;
}

void toggle_status(Session& s, int slot) {
  ActiveJob& j = s.table[static_cast<size_t>(slot)];
  if (j.status == kJobInactive) {
    if (ask_status(j.status)) s.changed = true;
  } else if (!ActiveJobInUse(s.comms, slot)) {
    j.status = kJobInactive;
    s.changed = true;
  }
}

bool file_there(const std::string& dir, const std::string& name) {
  return file_exists_text(job_host_path(dir, name));
}

// Name and path of a new job, checked: the name, the directory inside the
// installation, the job's sample file and its compiled sample
// specification there, no job of that name yet.
bool new_job_checked(Session& s, const std::string& name, const std::string& given, std::string& stored) {
  StrVar shown(vec_copy(name));
  if (!job_name_valid(name)) return form_window(kPanelBadJobName, {shown}), false;
  if (active_job_find(s.table, name)) return form_window(kPanelJobactDuplicate, {shown}), false;
  if (!active_job_path_store(given, stored)) {
    StrVar where(vec_copy(given));
    return form_window(kPanelJobactOutside, {where}), false;
  }
  std::string host;
  active_job_path_host(stored, host);
  PathBlock b = path_push(host);
  bool sms = file_there(job_state().data_path[4], name + ".SMS");
  bool vsm = file_there(job_state().kind_dir[kKindVSM], name + ".VSM");
  path_pop(b);
  if (!sms) return form_window(kPanelJobactNoSample, {shown}), false;
  if (!vsm) return form_window(kPanelJobactNoSpec, {shown}), false;
  return true;
}

void add_job(Session& s) {
  auto free_slot = std::find_if(s.table.begin() + 1, s.table.end(), [](const ActiveJob& j) { return j.status == 0; });
  if (free_slot == s.table.end()) return alarm_beep();
  int w = form_dialog_open();
  StrVar name, path;
  bool asked = form(kPanelJobactNewJob, {name, path}) != kPanelCancelled;
  form_window_close(w);
  std::string n = upper_name(std::string(name.view()));
  n.erase(n.find_last_not_of(' ') + 1);
  n.erase(0, std::min(n.size(), n.find_first_not_of(' ')));
  std::string stored;
  if (!asked || n.empty() || !new_job_checked(s, n, std::string(path.view()), stored)) return;
  *free_slot = ActiveJob{n, stored, default_status()};
  s.changed = true;
}

void remove_job(Session& s, int slot) {
  ActiveJob& j = s.table[static_cast<size_t>(slot)];
  if (ActiveJobInUse(s.comms, slot)) return;
  StrVar shown(vec_copy(j.name));
  if (form_window(kPanelJobactRemove, {shown}) == kPanelCancelled) return;
  j = ActiveJob{};
  s.changed = true;
}

// The slots listed, in slot order.
std::vector<int> listed(const Session& s, std::vector<std::string>& lines) {
  std::vector<int> slots;
  lines.clear();
  for (int slot = 1; slot <= kActiveJobs; ++slot) {
    const ActiveJob& j = s.table[static_cast<size_t>(slot)];
    if (j.status == 0) continue;
    slots.push_back(slot);
    lines.push_back(line_of(j));
  }
  return slots;
}

void edit(Session& s) {
  int selected = 0;
  for (;;) {
    std::vector<std::string> lines;
    std::vector<int> slots = listed(s, lines);
    form(kPanelJobactHeading);
    int k = form_list(kActiveList, lines, &selected, {kKeyIns, kKeyMark, kKeyDel, kKeyDelete});
    if (k == 0) return;
    bool on_job = selected >= 0 && selected < static_cast<int>(slots.size());
    if (!s.writable) {
      alarm_beep();
      continue;
    }
    if (k == kKeyIns || k == kKeyMark) add_job(s);
    else if (on_job && k == kKeyEnter) toggle_status(s, slots[static_cast<size_t>(selected)]);
    else if (on_job) remove_job(s, slots[static_cast<size_t>(selected)]);
  }
}

int JOBACT(ModuleCall&) {
  Session s;
  if (!comms_open(s.comms, kCommsStations)) return -1;
  ActiveJobLoad(s.comms, s.table, true);
  s.writable = tlock_record(s.comms.channel, 0, kModuleLock) == 0;
  if (!s.writable) form_window(kPanelJobactReadOnly);
  edit(s);
  if (s.changed) ActiveJobSave(s.comms, s.table);
  if (s.writable) unlock_record(s.comms.channel, 0, kModuleLock);
  comms_close(s.comms);
  return 0;
}

}  // namespace

void jobact_register() { module_register({.number = kModuleJobact, .run = JOBACT}); }

}  // namespace zq
