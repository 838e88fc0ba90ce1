#include "shell/core/program.h"


#include "runtime/core/errors.h"
#include "runtime/core/heap.h"
#include "runtime/core/output.h"
#include "runtime/core/rtconfig.h"
#include "runtime/files/channels.h"
#include "runtime/files/msgfile.h"
#include "runtime/net/locks.h"
#include "runtime/net/semaphores.h"
#include "runtime/platform/faults.h"
#include "runtime/platform/trace.h"
#include "runtime/strings/vstore.h"
#include "shell/core/about.h"
#include "shell/core/chooser.h"
#include "shell/core/hooks.h"
#include "shell/core/jobs.h"
#include "shell/core/menu.h"
#include "shell/core/modules.h"
#include "shell/core/neighbours.h"
#include "shell/core/settings.h"
#include "shell/core/startup.h"
#include "shell/input/keycodes.h"
#include "shell/input/keymap.h"
#include "shell/input/listbox.h"
#include "shell/input/screentest.h"
#include "shell/input/session.h"
#include "shell/panels/engine.h"
#include "shell/panels/panel_state.h"
#include "shell/screen/window.h"

namespace zq {

namespace {
ProgramState g_program;
constexpr int kTraceVectorDump = 998;
constexpr int kTraceCounters = 2000;
}  // namespace

ProgramState& program_state() { return g_program; }

void stack_use_trace(const char* label) {
  char here = 0;
  long used = static_cast<long>(g_program.stack_base - &here);
  out_printf("Stack used at %s = %ld\n", label, used);
  trace_pause();
}

// Puts the shell back into a clean state after every module.
void macro_restore() {
  g_program.interview_real = 0.0f;
  dispatcher_state().help_key.clear();
  vector_stack_flush();
  if (rt_config().trace_level == kTraceVectorDump) vector_dump(0);
  if (auto f = shell_hooks().record_guard_clear) f();
  g_program.line_cache_key = 0;
  g_program.question_work_count = 0;
}

void shutdown() {
  if (auto f = shell_hooks().bnd_close) f();
  if (screen_running()) window_cls();
  locks_not_cleared();
  job_files_close();
  if (auto f = neighbours().stations.screen_share_detach; f && rt_config().network) f(rt_config().station);
  if (auto f = shell_hooks().macro_temp_close) f();
  chooser_reset();
  menu_reset();
  dispatcher_state().help_key.clear();
  job_state_reset();
  settings_free();
  msg_shutdown();
  key_names_reset();
  // What modules left open is written out (spooled print output goes to the
  // spooler) before the network resources go.
  close_all_channels();
  net_close_down();
  log_limited_flush();
  vector_stack_flush();
  if (rt_config().memleak) {
    vector_leak_report();
    heap_check();
    if (rt_config().trace_level == kTraceCounters) {
      const VecCounters& c = vec_counters();
      out_printf("\nmallocs=%ld,cats=%ld,frees=%ld,fastcats=%ld", static_cast<long>(c.mallocs),
                 static_cast<long>(c.cats), static_cast<long>(c.frees), static_cast<long>(c.fastcats));
    }
  }
  if (screen_running()) {
    cursor_show();
    windows_reset();
    screen_end();
  }
  out_flush();
}

namespace {

// QUIT ends the chooser's loop and never reaches the dispatcher.
int QUIT(ModuleCall&) { return 1; }

}  // namespace

void shell_install() {
  job_register();
  genset_register();
  about_register();
  module_register({.number = kModuleQuit, .run = QUIT});
  keymap_install();
  ShellHooks& h = shell_hooks();
  h.keymap_context_push = panels_state().hooks.keymap_context_push = keymap_context_push;
  h.keymap_context_pop = panels_state().hooks.keymap_context_pop = keymap_context_pop;
  h.keymap_check = keymap_check_said;
  panels_state().hooks.current_name = job_current_name;
  panels_state().hooks.help_key = [] { return dispatcher_state().help_key.view(); };
  list_box_hooks().search_notice = panel_search_notice;
  panel_services_install();
}

int program_main(int argc, char** argv) {
  char base = 0;
  g_program.stack_base = &base;
  rt_config().program_path = argc > 0 ? argv[0] : "";
  if (int status = screen_test_main(argc, argv); status >= 0) return status;
  // The fault handlers go in before the screen starts: the screen's own give
  // the terminal back first and then pass faults on to these. With its exit
  // handler the screen gives the terminal and the mouse back on every way
  // out of the program.
  fault_handlers_install(kInstallBreakKeys | kInstallFaults);
  guard_fill(dispatcher_state().guard);

  startup(argv, argc);
  // A sign-on that is abandoned (or that nobody may make) ends the program.
  if (auto f = shell_hooks().UserRightsBuild; f && f(0) == 0) {
    shutdown();
    return 1;
  }

  // The loop always begins with the chooser.
  for (int m = module_choose(); m != 0; m = module_choose()) {
    module_dispatch(m);
    macro_restore();
  }
  shutdown();
  return g_program.exit_status;
}

}  // namespace zq
