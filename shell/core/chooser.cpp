#include "shell/core/chooser.h"


#include "runtime/core/rtconfig.h"
#include "runtime/files/msgfile.h"
#include "runtime/files/paths.h"
#include "runtime/net/locks.h"
#include "shell/core/chooser_lines.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/core/menu.h"
#include "shell/core/menu_screen.h"
#include "shell/core/modules.h"
#include "shell/core/program.h"
#include "shell/core/settings.h"
#include "shell/input/eventloop.h"
#include "shell/input/keys.h"
#include "shell/panels/panel_calls.h"
#include "shell/screen/window.h"

namespace zq {

namespace {

ChooserState g_chooser;


// Opens the command file named: a name with a colon, a backslash or a slash
// is used as it stands, any other is looked for in the configuration
// directory. No extension is added.
bool open_command_file() {
  ChooserState& c = g_chooser;
  std::string name = c.command_file_name;
  if (name.find_first_of(":\\/") == std::string::npos) name = rt_config().config_dir + name;
  std::string path = full_path_text(name);
  c.command_file = std::fopen(path.c_str(), "r");
  c.command_file_path = path;
  if (c.command_file) return true;
  StrVar shown(vec_copy(path));
  form_window(kPanelNoCommandFile, {shown});
  c.command_file_name.clear();
  return false;
}

// What the main loop does when it has no lines: the next loop value, the
// command file, or the interactive menu. False: the program ends.
bool find_lines() {
  ChooserState& c = g_chooser;
  LoopStep s = loop_next_value();
  if (s == kLoopQuit) return false;
  if (s == kLoopValue) return true;
  if (!c.command_file_name.empty()) {
    if (open_command_file()) return true;
    // A start-up command file that cannot be read ends the run.
    bool caret = c.via_caret;
    c.via_caret = false;
    return caret;
  }
  c.caret_chain = 0;
  c.pending = menu_pick(setting_text_view(kSettingMenus));
  c.pending_typed = menu_state().typed;
  // An entry runs whole or not at all: a module of it that is not available
  // would leave what the lines before it changed (GENSET * before an EDIT).
  if (!entry_modules_available(c.pending)) c.pending.clear();
  // Nor does an entry with a module the user may not run: the refusal names
  // the entry chosen, not a module of it the user never asked for.
  else if (!c.pending_typed && !entry_modules_allowed(c.pending, menu_state().chosen)) c.pending.clear();
  return true;
}

// A start-up command file stopped by a module that failed ends the run,
// with a status that says so.
int command_file_failed(const std::string& name) {
  StrVar shown(vec_copy(name));
  form_window(kPanelCommandFileStopped, {shown});
  program_state().exit_status = 1;
  menu_levels_close();
  return 0;
}

// A word that names no module, or a module that is not available yet: said
// so. A menu entry stops there; a command file goes on with its next line.
void word_passed_over(std::string_view word, int m) {
  ChooserState& c = g_chooser;
  StrVar shown(vec_copy(m == 0 ? word : std::string_view(module_name(m))));
  form_window(m == 0 ? kPanelNoSuchModule : kPanelNotAvailable, {shown});
  if (!c.command_file) c.pending.clear();
}

// Prepares the chosen module's start: by its kind the table-specification
// name, then its prerequisites. True when it may run.
// A module that works on the current job: one the chooser prepares a job
// for, or one that opens the job's files. JOB chooses and makes jobs, and
// BINDERY keeps the users: both work without one.
bool job_module(int m) {
  const ModuleDescriptor& md = module_descriptor(m);
  if (m == kModuleJob || m == kModuleBindery) return false;
  return md.kind != kModuleOnNothing || md.open_mask != 0;
}

bool module_ready(int m) {
  JobState& j = job_state();
  // A job whose configuration file is gone is no job any more: nothing is
  // compiled, interviewed or made for it (its files would be made again).
  // The module counts as one that failed: the rest of its entry is not
  // run, and a start-up command file ends with a status that says so.
  if (job_module(m) && job_cfg_gone()) {
    dispatcher_state().result = -1;
    return job_gone_refused();
  }
  switch (module_descriptor(m).kind) {
    case kModuleOnJob: j.table_letter = ' '; j.table_name = " "; break;
    case kModuleOnSampleSpec: j.table_letter = '%'; j.table_name = "%"; break;
    case kModuleOnTableSpec: if (!file_set_pick()) return false; break;
    default: break;
  }
  return module_prereq(m) != 0;
}

// The per-module state cleared before a module starts.
void before_module() {
  ChooserState& c = g_chooser;
  c.import_word = 0;
  c.caret_chain = 0;
  if (msg_state().channel) msg_open(msg_state().channel);
  program_state().line_cache_key = 0;
  event_loop_state().key_counter = 0;
}

}  // namespace

ChooserState& chooser_state() { return g_chooser; }

void chooser_reset() {
  if (g_chooser.command_file) std::fclose(g_chooser.command_file);
  g_chooser = ChooserState{};
}

void chooser_close_file() {
  ChooserState& c = g_chooser;
  if (c.command_file) std::fclose(c.command_file);
  c.command_file = nullptr;
  c.command_file_name.clear();
}

// A "^" line: the rest of the line is the command file read next. A file
// that leads back into itself (or a ring of them) without choosing a module
// is stopped after a few rounds.
bool caret_switch(std::string_view name) {
  ChooserState& c = g_chooser;
  std::string target(name);
  chooser_close_file();
  c.pending.clear();
  if (++c.caret_chain > kCaretChainMax) {
    StrVar shown(vec_copy(target));
    form_window(kPanelCaretLoop, {shown});
    c.caret_chain = 0;
    c.via_caret = false;
    return false;
  }
  c.command_file_name = target;
  c.via_caret = true;
  return true;
}

int module_choose() {
  ChooserState& c = g_chooser;
  DispatcherState& d = dispatcher_state();
  d.help_key = "1.";
  d.current_module = kModuleQuit;
  popup_close(kKeyHoldModule);
  locks_not_cleared();
  // Left while a module ran that kept its work: the program ends now.
  if (program_state().leave_requested) return 0;
  for (;;) {
    job_files_close();
    if (d.result < 0) {
      // The rest of the entry is not run after a module that failed. A
      // start-up command file runs without a person: the run ends with it.
      bool startup_file = c.command_file && !c.via_caret;
      std::string name = c.command_file_name;
      c.pending.clear();
      chooser_close_file();
      c.via_caret = false;
      d.result = 1;
      if (startup_file) return command_file_failed(name);
    }
    if (c.pending.empty() && !c.command_file && !find_lines()) return 0;
    LineOutcome r = run_lines();
    if (r == kLinesQuit) return 0;
    if (r != kLinesModule) continue;
    std::string_view text = c.line;
    size_t blank = text.find(' ');
    std::string_view word = text.substr(0, blank);
    std::string_view rest = blank == std::string_view::npos ? std::string_view{} : text.substr(blank);
    size_t start = rest.find_first_not_of(' ');
    rest = start == std::string_view::npos ? std::string_view{} : rest.substr(start);
    if (word.empty()) continue;
    int m = module_lookup(word);
    if (m == kModuleQuit) {
      menu_levels_close();
      return 0;
    }
    if (m == 0 || !module_available(m)) {
      word_passed_over(word, m);
      continue;
    }
    c.argument = vec_copy(rest);
    if (!module_ready(m)) continue;
    before_module();
    return m;
  }
}

StringVector arg_next_word(StrVar& argument) {
  std::string_view arg = argument.view();
  size_t start = arg.find_first_not_of(' ');
  if (start == std::string_view::npos) {
    argument.clear();
    return 0;
  }
  size_t end = arg.find(' ', start);
  StringVector word = vec_copy(arg.substr(start, end == std::string_view::npos ? arg.npos : end - start));
  std::string_view rest = end == std::string_view::npos ? std::string_view{} : arg.substr(end);
  size_t rest_start = rest.find_first_not_of(' ');
  rest = rest_start == std::string_view::npos ? std::string_view{} : rest.substr(rest_start);
  argument = vec_copy(rest);
  return word;
}

StringVector arg_next_word() { return arg_next_word(g_chooser.argument); }

void arg_prepend(StringVector word) {
  if (g_chooser.argument.empty()) {
    g_chooser.argument = word;
    return;
  }
  cat_assign(g_chooser.argument.addr(), {word, " ", g_chooser.argument});
}

}  // namespace zq
