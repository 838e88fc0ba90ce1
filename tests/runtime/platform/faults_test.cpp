/*
 * Provokes faults and break-key signals and checks what the handlers print, log and leave as exit
 * status. A fault ends its process, so run_fault does both the set-up and the fault in a child,
 * and the tests judge the child's status, its output and the error log in the temporary directory.
 * The break-key, stack dump and map tests run in the test program itself, which is why the shared
 * state is reset before and after each test.
 */
#include "runtime/platform/faults.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "runtime/core/errors.h"
#include "runtime/core/output.h"
#include "runtime/core/rtconfig.h"
#include "tests/support/reset_all.h"
#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"

namespace zq {

// Named functions for the stack dump to find in the test program's map.
__attribute__((noinline)) void fault_probe_write(volatile int* where) { *where = 1; }
// The probes stand outside the unnamed namespace so that they have external names the linker map
// can list. Without noinline, the write would merge into its caller and one of the two frames
// would vanish.
__attribute__((noinline)) void fault_probe_caller(volatile int* where) {
  fault_probe_write(where);
  asm volatile("" ::: "memory");  // keeps the call from becoming a jump
}

__attribute__((noinline)) void stack_dump_probe() {
  stack_dump_here();
  asm volatile("" ::: "memory");
}

namespace {

using zq::test::ProcessResult;
using zq::test::TempDir;

// A page without access rights makes a write fault for certain. Writing through a constant null
// pointer would be undefined behaviour that the compiler may drop or replace.
volatile int* protected_page() {
  void* p = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return static_cast<volatile int*>(p);
}

void fault_again() { fault_probe_write(protected_page()); }

enum class Fault { Segv, Trap, RaiseFpe, Bus };

// Runs a fault in a child process with the handlers installed.
ProcessResult run_fault(const TempDir& dir, Fault kind, bool memleak, const std::string& map_path = "",
                        bool second_fault = false) {
  // One test calls this several times with the same directory, so an old log must not satisfy the
  // checks of the next run.
  std::remove((dir / "ZQ$ERR.LOG").c_str());
  test::ChildOptions output_only;
  output_only.separate_errors = true;
  // What the lambda changes in the configuration and the hooks stays in the child; the parent sees
  // only the result and the log file.
  return test::run_in_child([&] {
    output_hooks() = OutputHooks{};
    rt_config().memleak = memleak;
    rt_config().station = 12;
    rt_config().error_log_path = dir / "ZQ$ERR.LOG";
    fault_state().map_path = map_path;
    // The hook is called while a fault is being reported, so this fault strikes inside the
    // handling of the first.
    if (second_fault) errors_state().hooks.network_closedown = fault_again;
    fault_handlers_install(kInstallBreakKeys | kInstallFaults);
    switch (kind) {
      case Fault::Segv: fault_probe_caller(protected_page()); break;
      // No break is needed, because __builtin_trap does not return.
      case Fault::Trap: __builtin_trap();
      case Fault::RaiseFpe: raise(SIGFPE); break;
      case Fault::Bus: raise(SIGBUS); break;
    }
  }, output_only);
}

class Faults : public ::testing::Test {
 protected:
  TempDir dir;
  void SetUp() override { test::reset_all_state(); }
  void TearDown() override { test::reset_all_state(); }
};

TEST_F(Faults, EveryFaultSignalGivesTheRegisterReportAndExitCodeMinusOne) {
  for (Fault f : {Fault::Segv, Fault::Trap, Fault::RaiseFpe, Fault::Bus}) {
    ProcessResult o = run_fault(dir, f, false);
    ASSERT_TRUE(WIFEXITED(o.status)) << o.output;
    // An exit status keeps only its low eight bits, so -1 arrives as 255.
    EXPECT_EQ(WEXITSTATUS(o.status), 255);
    // Position 0 means that nothing may be printed ahead of the report.
    EXPECT_EQ(o.output.find("\nGeneral protection fault\nAX="), 0u) << o.output;
    EXPECT_NE(o.output.find(" Error="), std::string::npos);
    EXPECT_NE(o.output.find("\nCS:IP="), std::string::npos);
    // A stack frame prints its name followed by "(?)", so the absence of that mark shows that no
    // stack was dumped.
    EXPECT_EQ(o.output.find("(?)"), std::string::npos) << "a stack without MEMLEAK";
    std::string log = dir.read("ZQ$ERR.LOG");
    EXPECT_NE(log.find("\nStation 12. "), std::string::npos) << log;
    EXPECT_NE(log.find("\nGeneral protection fault\nAX="), std::string::npos) << log;
  }
}

TEST_F(Faults, WithMemleakTheStackIsNamedFromTheLinkerMap) {
  ProcessResult o = run_fault(dir, Fault::Segv, true);
  ASSERT_TRUE(WIFEXITED(o.status));
  size_t write_at = o.output.find("\nzq::fault_probe_write(?) + ");
  size_t caller_at = o.output.find("\nzq::fault_probe_caller(?) + ");
  EXPECT_NE(write_at, std::string::npos) << o.output;
  EXPECT_NE(caller_at, std::string::npos) << o.output;
  // Frames run from the innermost outwards, so the function that faulted comes before its caller.
  EXPECT_LT(write_at, caller_at);
  EXPECT_EQ(o.output.find("gp_fault_handler"), std::string::npos) << "handler frames shown";
  std::string log = dir.read("ZQ$ERR.LOG");
  EXPECT_NE(log.find("\nzq::fault_probe_write(?) + "), std::string::npos) << log;
}

// The map file named here is not there. The report must still come out, with the address in place
// of the name and an offset of 0.
TEST_F(Faults, WithoutAMapFramesShowTheirAddresses) {
  ProcessResult o = run_fault(dir, Fault::Segv, true, dir / "none.map");
  ASSERT_TRUE(WIFEXITED(o.status));
  EXPECT_NE(o.output.find("\n0x"), std::string::npos) << o.output;
  EXPECT_NE(o.output.find("(?) + 0\n"), std::string::npos);
  EXPECT_EQ(o.output.find("fault_probe"), std::string::npos);
}

// The registers must be missing from the output: the hook that faults again runs before they are
// printed, and the second fault ends the process without another attempt at a report.
TEST_F(Faults, ASecondFaultDuringTheReportEndsAtOnce) {
  ProcessResult o = run_fault(dir, Fault::Segv, true, "", true);
  ASSERT_TRUE(WIFEXITED(o.status));
  EXPECT_EQ(WEXITSTATUS(o.status), 255);
  EXPECT_EQ(o.output.find("AX="), std::string::npos) << o.output;
}

// A report that cannot finish (here the close-down never comes back, as when
// the fault left a lock of the C library held) still ends the station, so
// that its record locks and semaphores go with it.
TEST_F(Faults, AReportThatHangsStillEndsTheStation) {
  test::ChildOptions options;
  // The limit lies far above the single second given to the report, so a slow machine does not
  // fail the test, yet a true hang still ends with the child killed.
  options.time_limit_seconds = 30;
  ProcessResult o = test::run_in_child([&] {
    output_hooks() = OutputHooks{};
    rt_config().error_log_path = dir / "ZQ$ERR.LOG";
    fault_state().report_seconds = 1;
    errors_state().hooks.network_closedown = [] {
      // pause returns after a handled signal, so without the loop a signal could let the
      // close-down finish.
      for (;;) pause();
    };
    fault_handlers_install(kInstallFaults);
    fault_probe_caller(protected_page());
  }, options);
  EXPECT_FALSE(o.killed) << "the station hung in its fault report";
  ASSERT_TRUE(WIFEXITED(o.status)) << o.output;
  EXPECT_EQ(WEXITSTATUS(o.status), 255);
}

// Taking the flag also clears it, so a second take finds nothing. The signals are raised in the
// test program itself, which they would end if the handlers were not installed.
TEST_F(Faults, BreakKeysOnlySetTheFlag) {
  fault_handlers_install(kInstallBreakKeys);
  EXPECT_FALSE(break_flag_take());
  raise(SIGINT);
  EXPECT_TRUE(break_flag_take());
  EXPECT_FALSE(break_flag_take());
  raise(SIGQUIT);
  EXPECT_TRUE(break_flag_take());
  break_flag_set();
  EXPECT_TRUE(break_flag_take());
}

TEST_F(Faults, StackDumpHereOnlyWithMemleak) {
  std::string printed;
  // A static variable can be used in the lambda without a capture.
  static std::string* sink;
  sink = &printed;
  output_hooks().write = [](std::string_view t) { sink->append(t); };
  stack_dump_probe();
  EXPECT_TRUE(printed.empty());
  rt_config().memleak = true;
  stack_dump_probe();
  output_hooks() = OutputHooks{};
  // The dump begins with the function that called stack_dump_here, so the dump's own frames are
  // left out.
  EXPECT_EQ(printed.find("zq::stack_dump_probe(?) + "), 0u) << printed;
  EXPECT_NE(printed.find("\nmain(?) + "), std::string::npos) << printed;
}

// Only names inside .text count. The assignment to "." and the .data symbol are passed over, which
// leaves four symbols. The section name that stands alone on its line, with its address on the
// next, must not upset the reading.
TEST_F(Faults, MapSymbolLookup) {
  dir.write("t.map",
            "Linker script and memory map\n\n"
            ".text           0x0000000000001000      0x200\n"
            " .text          0x0000000000001000       0x80 a.o\n"
            "                0x0000000000001000                first\n"
            "                0x0000000000001040                zq::second(int, char const*) const\n"
            "                0x0000000000001050                . = ALIGN (0x10)\n"
            "                0x0000000000001060                zq::long_" + std::string(5000, 'x') + "\n" +
            " .text._ZN2zq5thirdEv\n"
            "                0x0000000000001100       0x10 b.o\n"
            "                0x0000000000001100                zq::third()\n"
            ".data           0x0000000000002000       0x10\n"
            "                0x0000000000002000                some_data\n");
  fault_state().map_path = dir / "t.map";
  ASSERT_TRUE(map_symbols());
  ASSERT_EQ(fault_state().symbols.size(), 4u);
  // The argument list and the trailing const are cut off.
  EXPECT_EQ(fault_state().symbols[1].name, "zq::second");
  // "zq::long_" has 9 characters, and 9 + 5000 is 5009, so a line may not be cut at a fixed buffer
  // size.
  EXPECT_EQ(fault_state().symbols[2].name.size(), 5009u);  // a whole long line
  EXPECT_EQ(fault_state().symbols[3].name, "zq::third");
  // The end is the start of .text plus its size, 0x1000 + 0x200.
  EXPECT_EQ(fault_state().code_end, 0x1200u);
}

}  // namespace
}  // namespace zq
