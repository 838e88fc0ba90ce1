// WINSET: the module's run. Its words name the file (DEFAULT or JOB), the
// section and what to edit (WINDOW or ENTRIES). The file is read under its
// path lock; the user then edits without holding it, and at the save the
// lock is taken again and the file read once more: when another station
// changed it meanwhile, the user is asked before theirs is written over.
// The new text is written beside the file and put in its place whole.
#include <cstring>
#include <string>

#include "runtime/files/paths.h"
#include "shell/core/chooser.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/core/modules.h"
#include "shell/core/setting_names.h"
#include "shell/core/settings.h"
#include "shell/modules/small.h"
#include "shell/modules/winset.h"
#include "shell/panels/panel_calls.h"

namespace zq {

namespace {

constexpr int kMsgFileWords = 90, kMsgSectionWords = 91;
constexpr int kFileDefault = 1, kFileJob = 2, kActionWindow = 5, kActionEntries = 6;

void say_file(const PanelCall& call, const std::string& path, const std::string& why) {
  StrVar f(vec_copy(path)), w(vec_copy(why));
  form_window(call, {f, w});
}

size_t most_lines() {
  int32_t n = setting_number(kSettingWorkStationLines);
  return n > 0 && n < kIwsMostLines ? static_cast<size_t>(n) : static_cast<size_t>(kIwsMostLines);
}

bool ask_overwrite(const std::string& path) {
  StrVar f(vec_copy(path));
  return form_window(kPanelWinsetChanged, {f}) == 1;
}

// Reads the file for the edit and says what keeps it from being edited.
bool load(IwsEdit& edit, const std::string& source) {
  IwsProblem p = iws_load(edit, source, most_lines());
  if (p.what.empty()) return true;
  if (p.line == -1) {
    say_file(kPanelWinsetUnreadable, source, p.what);
  } else if (p.line == 0) {
    say_file(kPanelWinsetBadFile, source, p.what);
  } else {
    StrVar f(vec_copy(source)), w(vec_copy(p.what));
    int16_t line = static_cast<int16_t>(p.line);
    form_window(kPanelWinsetBadLine, {f, line, w});
  }
  return false;
}

void save(IwsEdit& edit) {
  if (form_window(kPanelWinsetSave) != 1) return;
  int err = 0;
  switch (iws_save(edit, [&] { return ask_overwrite(edit.path); }, err)) {
    case IwsSaved::kWritten: {
      StrVar f(vec_copy(edit.path));
      form_window(kPanelWinsetWritten, {f});
      break;
    }
    case IwsSaved::kKept: break;
    case IwsSaved::kFailed: say_file(kPanelWinsetNotWritten, edit.path, std::strerror(err)); break;
  }
}

bool run_action(IwsEdit& edit, int section, int action, const std::string& source) {
  std::vector<IwsSection> sections = iws_sections(edit.file);
  if (section < 1 || static_cast<size_t>(section) > sections.size()) {
    StrVar f(vec_copy(source));
    int16_t asked = static_cast<int16_t>(section), held = static_cast<int16_t>(sections.size());
    form_window(kPanelWinsetNoSection, {f, asked, held});
    return false;
  }
  if (action == kActionWindow) return winset_window(section, edit.file, source);
  return winset_entries(edit.file, section, source);
}

int winset_run(int file, int section, int action) {
  const std::string& job = job_state().job_name;
  IwsEdit edit;
  edit.path = file == kFileDefault ? iws_default_path() : iws_job_path(job);
  std::string source = edit.path;
  if (file == kFileJob && !file_present(source)) source = iws_default_path();
  if (!load(edit, source)) return 0;
  if (run_action(edit, section, action, source)) save(edit);
  return 0;
}

}  // namespace

int WINSET(ModuleCall& call) {
  int file = msg_choice_index(vec_take(arg_next_word(call.argument)), kMsgFileWords);
  int section = msg_choice_index(vec_take(arg_next_word(call.argument)), kMsgSectionWords);
  int action = msg_choice_index(vec_take(arg_next_word(call.argument)), kMsgFileWords);
  if ((file != kFileDefault && file != kFileJob) || section == 0 ||
      (action != kActionWindow && action != kActionEntries)) {
    form_window(kPanelWinsetUsage);
    return 0;
  }
  DispatcherState& d = dispatcher_state();
  std::string saved(d.help_key.view());
  d.help_key = vec_copy(saved + std::to_string(file) + ".");
  winset_run(file, section, action);
  d.help_key = vec_copy(saved);
  return 0;
}

}  // namespace zq
