// PRINT's table loop: the steps in order around the one shared flag word.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tab/engine/print_loop.h"

namespace zq {
namespace {

// Fake steps log their names in g_calls and set g_flag, which print_run reads through the stop
// pointer; each case then compares the log with the expected order.
int16_t g_flag = 0;
std::vector<std::string> g_calls;
int g_specs = 0, g_setups = 0, g_spec_limit = 0;

// The flag's sense differs by step: nonzero from begin or spec ends the run, while nonzero from
// setup leads to a body. Odd setups give 1 and even ones 0, so each specification gets one body.
// With limit 2, the third spec call (3 > 2) stops.
PrintSteps steps() {
  return {
      .print_begin = [] { g_calls.push_back("begin"), g_flag = g_spec_limit < 0; },
      .print_next_spec = [] { g_calls.push_back("spec"), g_flag = ++g_specs > g_spec_limit; },
      .print_body_counter_clear = [] { g_calls.push_back("clear"); },
      .PrintTableSetup = [] { g_calls.push_back("setup"), g_flag = ++g_setups % 2; },
      .PrintTableBody = [] { g_calls.push_back("body"); },
      .print_end = [] { g_calls.push_back("end"); },
      .stop = &g_flag,
  };
}

TEST(PrintLoop, RunsEachSpecificationsTablesUntilTheStopFlag) {
  struct Case {
    int spec_limit;  // specifications before print_next_spec says stop; -1: print_begin says stop
    std::vector<std::string> calls;
  } cases[] = {
      {2, {"begin", "spec", "clear", "setup", "body", "setup", "spec", "clear", "setup", "body", "setup", "spec", "end"}},
      {0, {"begin", "spec", "end"}},
      {-1, {"begin", "end"}},
  };
  for (const Case& c : cases) {
    g_calls.clear();
    // Both counts restart because the limit and the odd-even turn are measured from zero.
    g_specs = g_setups = 0;
    g_spec_limit = c.spec_limit;
    print_run(steps());
    EXPECT_EQ(g_calls, c.calls) << c.spec_limit;
  }
}

}  // namespace
}  // namespace zq
