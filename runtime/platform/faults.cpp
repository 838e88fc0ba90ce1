#include "runtime/platform/faults.h"

#include <execinfo.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdlib>

#include "runtime/core/errors.h"
#include "runtime/core/output.h"
#include "runtime/core/rtconfig.h"

namespace zq {

namespace {

FaultState g_fault;

constexpr int kSignals[6] = {SIGINT, SIGQUIT, SIGSEGV, SIGBUS, SIGILL, SIGFPE};
constexpr int kFirstFault = 2;
constexpr size_t kAltStackSize = 256 * 1024;
constexpr int kMaxFrames = 64;
constexpr int kFaultExit = 255;  // exit code -1

void print_registers(std::FILE* log, const ucontext_t* uc) {
#if defined(__x86_64__)
  const greg_t* r = uc->uc_mcontext.gregs;
  unsigned short es = 0, ds = 0, ss = 0;
  asm volatile("mov %%es, %0\n\tmov %%ds, %1\n\tmov %%ss, %2" : "=r"(es), "=r"(ds), "=r"(ss));
  auto u = [](greg_t v) { return static_cast<unsigned long long>(v); };
  print_both(log, "AX=%016llX BX=%016llX  CX=%016llX DX=%016llX  BP=%016llX Error=%04X\n",
             u(r[REG_RAX]), u(r[REG_RBX]), u(r[REG_RCX]), u(r[REG_RDX]), u(r[REG_RBP]),
             static_cast<unsigned>(r[REG_ERR] & 0xFFFF));
  print_both(log, "CS:IP=%04X:%016llX  ES:DI=%04X:%016llX  DS:SI=%04X:%016llX  SS:SP=%04X:%016llX\n",
             static_cast<unsigned>(r[REG_CSGSFS] & 0xFFFF), u(r[REG_RIP]), es, u(r[REG_RDI]), ds,
             u(r[REG_RSI]), ss, u(r[REG_RSP]));
#else
  (void)uc;
  print_both(log, "(registers not shown on this processor)\n");
#endif
}

uintptr_t fault_pc(const ucontext_t* uc) {
#if defined(__x86_64__)
  return static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
#else
  (void)uc;
  return 0;
#endif
}

// The frames from the faulting instruction out: the unwinder passes through
// this handler and the signal frame first.
void dump_from_fault(std::FILE* log, const ucontext_t* uc) {
  void* frames[kMaxFrames];
  int n = backtrace(frames, kMaxFrames);
  uintptr_t pc = fault_pc(uc);
  int first = 0;
  for (int i = 0; i < n; ++i) {
    uintptr_t f = reinterpret_cast<uintptr_t>(frames[i]);
    if (f == pc || f == pc + 1) {
      first = i;
      frames[i] = reinterpret_cast<void*>(pc + 1);  // looked up as a return address
      break;
    }
  }
  stack_dump(frames + first, n - first, log);
}

void restore_previous(int from, int to) {
  for (int i = from; i < to; ++i) sigaction(kSignals[i], &g_fault.previous[i], nullptr);
}

// The report runs code that a fault may have left unusable (a lock of the C
// library held by the code that faulted, a file server that does not
// answer). A station that hangs in it would keep its record locks and
// semaphores, which go only with the process: an alarm ends it in any case.
void report_overdue(int) { _exit(kFaultExit); }

void limit_report_time() {
  struct sigaction sa {};
  sa.sa_handler = report_overdue;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGALRM, &sa, nullptr);
  sigset_t alarm_only;
  sigemptyset(&alarm_only);
  sigaddset(&alarm_only, SIGALRM);
  sigprocmask(SIG_UNBLOCK, &alarm_only, nullptr);
  alarm(static_cast<unsigned>(g_fault.report_seconds > 0 ? g_fault.report_seconds : 1));
}

void gp_fault_handler(int, siginfo_t*, void* context) {
  if (g_fault.in_fault || g_fault.dump_in_progress) _exit(kFaultExit);
  g_fault.in_fault = 1;
  limit_report_time();
  if (errors_state().hooks.network_closedown) errors_state().hooks.network_closedown();
  std::FILE* log = station_line();
  print_both(log, "\nGeneral protection fault\n");
  const ucontext_t* uc = static_cast<const ucontext_t*>(context);
  print_registers(log, uc);
  dump_from_fault(log, uc);
  restore_previous(kFirstFault, 6);
  if (log) std::fclose(log);
  out_flush();
  _exit(kFaultExit);
}

void install(int first, int last, void (*handler)(int, siginfo_t*, void*), int flags) {
  struct sigaction sa{};
  sa.sa_sigaction = handler;
  sa.sa_flags = SA_SIGINFO | flags;
  sigemptyset(&sa.sa_mask);
  for (int i = first; i < last; ++i) sigaction(kSignals[i], &sa, &g_fault.previous[i]);
}

void break_handler(int, siginfo_t*, void*) { g_fault.break_flag = 1; }

}  // namespace

FaultState& fault_state() { return g_fault; }

void fault_reset() {
  fault_handlers_remove();
  g_fault.break_flag = 0;
  g_fault.in_fault = 0;
  g_fault.dump_in_progress = 0;
  g_fault.map_path.clear();
  g_fault.symbols.clear();
  g_fault.symbols_loaded = false;
  g_fault.code_end = 0;
}

void fault_handlers_install(int flags) {
  if ((flags & kInstallBreakKeys) && !(g_fault.installed & kInstallBreakKeys)) {
    install(0, kFirstFault, break_handler, SA_RESTART);
    g_fault.installed |= kInstallBreakKeys;
  }
  if ((flags & kInstallFaults) && !(g_fault.installed & kInstallFaults)) {
    if (!g_fault.alt_stack) g_fault.alt_stack = std::malloc(kAltStackSize);
    stack_t ss{};
    ss.ss_sp = g_fault.alt_stack;
    ss.ss_size = kAltStackSize;
    sigaltstack(&ss, nullptr);
    // The unwinder loads its library on first use; that must not happen
    // for the first time inside a fault.
    void* warm[2];
    backtrace(warm, 2);
    if (rt_config().memleak) map_symbols();  // not in the handler where it can be avoided
    install(kFirstFault, 6, gp_fault_handler, SA_ONSTACK | SA_NODEFER);
    g_fault.installed |= kInstallFaults;
    errors_state().hooks.print_call_stack = stack_dump_here;
  }
}

void fault_handlers_remove() {
  if (g_fault.installed & kInstallBreakKeys) restore_previous(0, kFirstFault);
  if (g_fault.installed & kInstallFaults) {
    restore_previous(kFirstFault, 6);
    if (errors_state().hooks.print_call_stack == stack_dump_here)
      errors_state().hooks.print_call_stack = nullptr;
  }
  g_fault.installed = 0;
}

void break_flag_set() { g_fault.break_flag = 1; }

bool break_flag_take() {
  if (!g_fault.break_flag) return false;
  g_fault.break_flag = 0;
  return true;
}

bool break_flag_pending() { return g_fault.break_flag != 0; }

}  // namespace zq
