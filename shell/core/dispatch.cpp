// The dispatcher: runs one module with its key-map context, help key,
// rights check, journal records and the checks after it.
#include <cstring>

#include "runtime/core/output.h"
#include "runtime/core/rtconfig.h"
#include "runtime/net/locks.h"
#include "runtime/platform/trace.h"
#include "shell/core/forms.h"
#include "shell/core/hooks.h"
#include "shell/core/jobs.h"
#include "shell/core/modules.h"
#include "shell/core/neighbours.h"
#include "shell/core/program.h"
#include "shell/core/settings.h"
#include "shell/core/startup.h"
#include "shell/core/textlines.h"
#include "shell/input/eventloop.h"
#include "shell/panels/panel_calls.h"
#include "shell/screen/window.h"

namespace zq {

namespace {

constexpr int kContextsOwned = 47;   // modules above have no key-map context of their own
constexpr int kSettingDrainKeys = 31;

// The modules whose entry's result becomes the module result word.
bool result_kept(int m) {
  return m == kModuleValques || m == kModuleValtab || m == kModuleEdit || m == kModuleAbout || m == kModuleGenset ||
         m == kModuleTestmode;
}

int run_entry(int m) {
  ModuleEntry e = module_entry(m);
  if (!e) return module_not_available();
  return e();
}

// PRINT: the table printer's steps around one shared stop flag.
void run_print() {
  NeighbourServices& n = neighbours();
  if (!n.print_begin || !n.print_stop_flag) {
    run_entry(kModulePrint);
    return;
  }
  int16_t& stop = *n.print_stop_flag;
  n.print_begin();
  if (!stop) {
    for (;;) {
      if (n.print_next_spec) n.print_next_spec();
      if (stop) break;
      if (n.print_body_counter_clear) n.print_body_counter_clear();
      do {
        if (n.PrintTableSetup) n.PrintTableSetup();
        if (stop && n.PrintTableBody) n.PrintTableBody();
      } while (stop && n.PrintTableSetup);
    }
  }
  if (n.print_end) n.print_end();
}

// The running module's name, for the guard report and the lock report.
void module_name_set(int m) {
  DispatcherState& d = dispatcher_state();
  d.module_name = module_name(m);
  locks_state().module_name = d.module_name;
}

// EDIT, and when it wrote the file the checker of what was edited. An
// editor that is not there has written nothing: no checker follows.
void run_edit() {
  DispatcherState& d = dispatcher_state();
  ModuleEntry edit = module_entry(kModuleEdit);
  if (!edit) {
    module_not_available();
    return;
  }
  d.result = static_cast<int16_t>(edit());
  if (d.result == 0) return;
  std::string_view name = trim_end(job_state().table_name);
  NeighbourServices& n = neighbours();
  int checker = name.empty() ? kModuleValques : name[0] == '%' ? kModuleValsms : kModuleValtab;
  int (*step)(int) = checker == kModuleValques ? n.valques_check : checker == kModuleValsms ? n.valsms_check : n.valtab_check;
  if (!step || !module_prereq(checker)) return;
  module_log_end(0);
  module_log_start(checker, 0);
  module_name_set(checker);
  if (ui_screen()) {
    if (d.main_window > 0 && windows_state().win[d.main_window].open) window_close(d.main_window, false);
    d.main_window = window_open(0, 0, 0, 79, kWinPlain, 0, 0);
  }
  d.result = static_cast<int16_t>(step(d.result));
}

void run_module(int m) {
  DispatcherState& d = dispatcher_state();
  NeighbourServices& n = neighbours();
  switch (m) {
    case kModuleAnalyse:
      if (n.analyse_prepare) n.analyse_prepare();
      run_entry(m);
      return;
    case kModulePrint: run_print(); return;
    case kModuleEntry:
      run_entry(m);
      if (module_entry(m) && n.entry_loop) n.entry_loop(0);
      if (module_entry(m) && n.entry_close) n.entry_close();
      return;
    case kModuleEdit: run_edit(); return;
    case kModuleQuit: return;
    case kModuleRevavar:
    case kModuleRadevor:
      if (!n.REVAVAR) {
        module_not_available();
        return;
      }
      n.REVAVAR(m == kModuleRadevor ? 1 : 0);
      return;
    default: {
      int r = run_entry(m);
      if (result_kept(m)) d.result = static_cast<int16_t>(r);
    }
  }
}

// The guard block must be as it was; a module that wrote over it is named.
void guard_check() {
  DispatcherState& d = dispatcher_state();
  char want[kGuardLength];
  guard_fill(want);
  if (std::memcmp(want, d.guard, kGuardLength) == 0) return;
  out_printf("\nProgram:%s - press [ret]", d.module_name.c_str());
  std::memcpy(d.guard, want, kGuardLength);
  trace_pause();
}

void context_push(int m) {
  if (m <= kContextsOwned && shell_hooks().keymap_context_push) shell_hooks().keymap_context_push(m);
}
void context_pop(int m) {
  if (m <= kContextsOwned && shell_hooks().keymap_context_pop) shell_hooks().keymap_context_pop();
}

}  // namespace

int module_not_available() {
  DispatcherState& d = dispatcher_state();
  StrVar name(vec_copy(module_name(d.current_module)));
  form_window(kPanelNotAvailable, {name});
  d.result = -1;
  return -1;
}

void module_register_unavailable(std::initializer_list<int> numbers) {
  for (int m : numbers) module_register(m, module_not_available);
}

int check_not_available(int) { return module_not_available(); }

void module_dispatch(int m) {
  DispatcherState& d = dispatcher_state();
  if (m <= 0 || m >= kModuleCount || !module_descriptor(m).name) return;
  context_push(m);
  d.current_module = m;
  module_name_set(m);
  d.result = 1;
  d.help_key = vec_copy("99." + std::to_string(m) + ".");
  if (!module_allowed(m)) {
    StrVar name(vec_copy(d.module_name));
    form_window(kPanelModuleRefused, {name});
    d.result = -1;
    context_pop(m);
    return;
  }
  bool deb = d.deb_module != 0 && m == d.deb_module;
  if (deb) rt_config().trace_level = d.deb_level;
  if (m != kModuleEntry) module_log_start(m, 0);
  run_module(m);
  StartupState& s = startup_state();
  if (rt_config().charset != s.startup_charset) {
    if (auto f = neighbours().job_code_chars) f(s.startup_charset);
    rt_config().charset = s.startup_charset;
  }
  if (m != kModuleEntry) module_log_end(0);
  context_pop(m);
  guard_check();
  if (ui_screen() && setting_flag(kSettingDrainKeys) && event_loop_state().replay_mode != 'S') wait_key_timed(1);
  if (deb) rt_config().trace_level = 0;
}

void module_log_start(int m, int value) {
  DispatcherState& d = dispatcher_state();
  d.current_module = m;
  EventLoopState& l = event_loop_state();
  int32_t v[6] = {0, 0, static_cast<int32_t>(l.key_wait_seconds), value & 0xFFFF, 0, 0};
  l.key_wait_seconds = 0;
  if (auto f = neighbours().module_journal) f(128, 1, v);
}

void module_log_end(int result) {
  EventLoopState& l = event_loop_state();
  int32_t real_bits = 0;
  float acc = program_state().interview_real;
  std::memcpy(&real_bits, &acc, sizeof real_bits);
  int32_t v[6] = {l.key_counter, real_bits, static_cast<int32_t>(l.key_wait_seconds), result & 0xFFFF, 0, 0};
  l.key_wait_seconds = 0;
  if (auto f = neighbours().module_journal) f(128, 2, v);
}

}  // namespace zq
