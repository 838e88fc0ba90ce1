/*
 * Checks the trace stack that push_trace and pop_trace keep, and the answer of trace_pause without
 * a terminal. Pushing saves the outer trace point and popping brings it back. Overflow and
 * underflow are reported as printed text and leave the stack as it was, so each test starts from a
 * reset stack with the output captured.
 */
#include "runtime/platform/trace.h"

#include <gtest/gtest.h>

#include "runtime/core/output.h"
#include "tests/support/printed.h"

namespace zq {
namespace {

using test::capture_output;
using test::printed;

class TraceStack : public ::testing::Test {
 protected:
  void SetUp() override {
    trace_reset();
    capture_output();
  }
  // Puts the default output hooks back, so that the capture does not outlast the test.
  void TearDown() override { output_hooks() = OutputHooks{}; }
};

TEST_F(TraceStack, ThirtyNinePushesFitTheFortiethOverflows) {
  // Entries are stored from index 1, so the last push lands in module[kTraceDepth]. The push of 99
  // after it must not overwrite that entry.
  for (int i = 1; i <= kTraceDepth; ++i) push_trace(static_cast<uint16_t>(i));
  EXPECT_EQ(trace_state().depth, kTraceDepth);
  EXPECT_TRUE(printed().empty());
  push_trace(99);
  EXPECT_EQ(trace_state().depth, kTraceDepth);
  EXPECT_EQ(trace_state().module[kTraceDepth], kTraceDepth);
  EXPECT_EQ(printed(), "\apush_trace overflow");
}

TEST_F(TraceStack, PopOnEmptyStackUnderflows) {
  pop_trace();
  EXPECT_EQ(trace_state().depth, 0);
  EXPECT_EQ(printed(), "\apop_trace underflow");
}

TEST_F(TraceStack, PopRestoresTheOuterTracePoint) {
  push_trace(5);
  trace_state().point = 3;
  push_trace(7);
  EXPECT_EQ(trace_state().point, 0);
  // The outer point is saved at index 1, the level that was current before the push, and the new
  // level starts at point 0.
  EXPECT_EQ(trace_state().saved_point[1], 3);
  pop_trace();
  EXPECT_EQ(trace_state().point, 3);
  EXPECT_EQ(trace_state().module[trace_state().depth], 5);
}

TEST_F(TraceStack, PauseAnswersEAtOnceWithoutATerminal) {
  // The tests run with the standard output redirected by ctest.
  if (out_is_terminal()) GTEST_SKIP() << "standard output is a terminal";
  EXPECT_EQ(trace_pause(), 'E');
}

}  // namespace
}  // namespace zq
