// The dispatcher: runs one module's registered entry with its key-map
// context, help key, rights check, journal records, the checker that
// follows it and the checks after it.
#include <cstring>

#include "runtime/core/output.h"
#include "runtime/core/rtconfig.h"
#include "runtime/net/locks.h"
#include "runtime/platform/trace.h"
#include "shell/core/forms.h"
#include "shell/core/hooks.h"
#include "shell/core/jobs.h"
#include "shell/core/menu_screen.h"
#include "shell/core/modules.h"
#include "shell/core/neighbours.h"
#include "shell/core/program.h"
#include "shell/core/settings.h"
#include "shell/core/startup.h"
#include "shell/input/eventloop.h"
#include "shell/panels/panel_calls.h"
#include "shell/screen/window.h"

namespace zq {

namespace {

constexpr int kContextsOwned = kModuleJobact;  // the modules after it have no key-map context of their own

// The running module's name, for the guard report and the lock report.
void module_name_set(int m) {
  DispatcherState& d = dispatcher_state();
  d.module_name = module_name(m);
  locks_state().module_name = d.module_name;
}

// The checker that follows a module whose result is non-zero: it runs
// inside the module's records, in a fresh main window, given the result
// word, and its result becomes the result word.
void run_checker(const ModuleEntry& e) {
  DispatcherState& d = dispatcher_state();
  ModuleNumber checker = checker_for(e.checkers, job_state());
  const ModuleEntry* c = module_entry(checker);
  if (!c || !c->check || !module_prereq(checker)) return;
  module_log_end(0);
  module_log_start(checker, 0);
  module_name_set(checker);
  if (ui_screen()) {
    if (d.main_window > 0 && windows_state().win[d.main_window].open) window_close(d.main_window, false);
    d.main_window = window_open(0, 0, 0, 79, kWinPlain, 0, 0);
  }
  ModuleCall call = module_call(checker);
  d.result = static_cast<int16_t>(c->check(call));
}

// The module's entry, its result kept when its entry says so, and the
// checker that follows it.
void run_module(int m) {
  DispatcherState& d = dispatcher_state();
  ModuleCall call = module_call(m);
  const ModuleEntry* e = module_entry(m);
  if (!e) {
    module_not_available(call);
    return;
  }
  int r = e->run(call);
  if (e->result_kept) d.result = static_cast<int16_t>(r);
  if (d.result != 0) run_checker(*e);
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

int module_not_available(ModuleCall& call) {
  StrVar name(vec_copy(module_name(call.number)));
  form_window(kPanelNotAvailable, {name});
  call.result = -1;
  return -1;
}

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
    job_table_spec_derive();
    context_pop(m);
    return;
  }
  bool deb = d.deb_module != 0 && m == d.deb_module;
  if (deb) rt_config().trace_level = d.deb_level;
  const ModuleEntry* e = module_entry(m);
  bool journal = !e || !e->own_journal;
  if (journal) module_log_start(m, 0);
  module_hint_line();
  run_module(m);
  StartupState& s = startup_state();
  if (rt_config().charset != s.startup_charset) {
    if (auto f = neighbours().case_data.job_code_chars) f(s.startup_charset);
    rt_config().charset = s.startup_charset;
  }
  if (journal) module_log_end(0);
  // The table specification the kind gave the module was for its run; the
  // status screen shows the one stored.
  job_table_spec_derive();
  context_pop(m);
  guard_check();
  if (ui_screen() && setting_flag(kSettingDrainKeys) && interview_replay().mode != 'S') wait_key_timed(1);
  if (deb) rt_config().trace_level = 0;
}

void module_log_start(int m, int value) {
  DispatcherState& d = dispatcher_state();
  d.current_module = m;
  EventLoopState& l = event_loop_state();
  int32_t v[6] = {0, 0, static_cast<int32_t>(l.key_wait_seconds), value & 0xFFFF, 0, 0};
  l.key_wait_seconds = 0;
  if (auto f = neighbours().journal.module_journal) f(128, 1, v);
}

void module_log_end(int result) {
  EventLoopState& l = event_loop_state();
  int32_t real_bits = 0;
  float acc = program_state().interview_real;
  std::memcpy(&real_bits, &acc, sizeof real_bits);
  int32_t v[6] = {l.key_counter, real_bits, static_cast<int32_t>(l.key_wait_seconds), result & 0xFFFF, 0, 0};
  l.key_wait_seconds = 0;
  if (auto f = neighbours().journal.module_journal) f(128, 2, v);
}

}  // namespace zq
