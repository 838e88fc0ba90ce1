// The whole life of the program at one station: start-up, the module loop
// of chooser, dispatcher and after-module reset, and the ordered shutdown.
#pragma once

#include <cstdint>

namespace zq {

struct ProgramState {
  const char* stack_base = nullptr;   // a local of program_main, for the stack-use trace
  float interview_real = 0.0f;        // accumulated by the interview module per module
  uint32_t line_cache_key = 0;        // the job-record line reader's cache key
  uint16_t question_work_count = 0;   // entries of the shared question work list
  int exit_status = 0;                // what program_main returns after the shutdown
  bool leave_requested = false;       // the program ends when the running module does
};
ProgramState& program_state();

// Runs the program; every subsystem has installed its modules and services
// before (app/install.cpp).
int program_main(int argc, char** argv);

// The shell's install call: its own modules (JOB, GENSET, ABOUT, QUIT and
// those not built yet) and its hooks.
void shell_install();
void job_register();
void genset_register();
// What the panels take from the shell: status rows, data paths, the station
// strings' setting and file (panel_services.cpp).
void panel_services_install();
void macro_restore();
void shutdown();

// Developer's aid: "Stack used at %s = %d\n", then the trace pause.
void stack_use_trace(const char* label);

}  // namespace zq
