// Fault handler, break keys and the symbolic stack dump.
//
// SIGSEGV, SIGBUS, SIGILL and SIGFPE are caught on an alternate stack: the
// station's semaphores are released, the registers at the fault go to the
// console and the station's error log, the call stack follows when MEMLEAK is
// on, and the program ends with exit code -1; a report that has not ended
// after report_seconds is cut short with the same exit code. Ctrl-C (SIGINT)
// and the terminal's stand-in for Ctrl-Break, Ctrl-backslash (SIGQUIT), only
// set the break flag; the screen layer sets it too when it reads those keys
// itself.
//
// The call stack is printed with names from the program's own linker map
// (written beside the program at link time; its path is the program's with
// the extension ".map").
#pragma once

#include <signal.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace zq {

constexpr int kInstallBreakKeys = 1;
constexpr int kInstallFaults = 2;

struct MapSymbol {
  uintptr_t address = 0;  // as linked: relative to the program's load address
  std::string name;
};

struct FaultState {
  volatile sig_atomic_t break_flag = 0;   // set by Ctrl-C and Ctrl-Break
  volatile sig_atomic_t in_fault = 0;     // a fault report is running
  volatile sig_atomic_t dump_in_progress = 0;
  int report_seconds = 30;                // a fault report that runs longer is cut short
  int installed = 0;                      // the flags installed
  struct sigaction previous[6] = {};      // SIGINT, SIGQUIT, SIGSEGV, SIGBUS, SIGILL, SIGFPE
  void* alt_stack = nullptr;
  std::string map_path;                   // empty: the program's path with ".map"
  bool symbols_loaded = false;
  std::vector<MapSymbol> symbols;         // sorted by address; empty without a map
  uintptr_t code_end = 0;                 // end of the map's code section
};

FaultState& fault_state();
// Puts the previous handlers back and forgets the symbols (tests).
void fault_reset();

void fault_handlers_install(int flags);
void fault_handlers_remove();

// The break flag, the one break request of the program: the break keys'
// signals and the keyboard layer (Ctrl-C and Ctrl-Break read from the
// terminal) set it, the keyboard loop takes it (reads and clears it).
void break_flag_set();
bool break_flag_take();
bool break_flag_pending();  // set, left as it is

// Formatted print to the console and, when given, to the file.
void print_both(std::FILE* file, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Loads the map once; false when there is none.
bool map_symbols();
// The symbol at a run-time address and the distance from it; without a map
// the address in "%p" form and 0.
std::string map_symbol_at(uintptr_t address, uintptr_t* remainder);

// With MEMLEAK on, the call stack: one line per frame from the innermost
// out, to the console and `also`. stack_dump_here starts at its caller.
void stack_dump(void* const* frames, int count, std::FILE* also);
void stack_dump_here();

}  // namespace zq
