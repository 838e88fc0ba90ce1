// Trace stack and trace pause.
//
// Routines of the shared-file layers announce themselves with push_trace on
// entry and pop_trace on exit, and may set the current trace point to say how
// far they got; reports print the chain from the innermost level outwards.
#pragma once

#include <cstdint>

namespace zq {

constexpr int kTraceDepth = 39;

struct TraceState {
  uint16_t depth = 0;                       // 0 to 39
  uint16_t module[kTraceDepth + 1] = {};    // [1] outermost .. [depth] innermost
  uint16_t saved_point[kTraceDepth] = {};   // point of level n when n + 1 was entered
  uint16_t point = 0;                       // current trace point
};

TraceState& trace_state();
void trace_reset();

void push_trace(uint16_t module_number);
void pop_trace();

// push_trace for as long as it lives.
class TraceScope {
 public:
  explicit TraceScope(uint16_t module_number) { push_trace(module_number); }
  ~TraceScope() { pop_trace(); }
  TraceScope(const TraceScope&) = delete;
  TraceScope& operator=(const TraceScope&) = delete;
};

// The pause after a debug trace line: 'E' at once when the standard output is
// not a terminal; otherwise one key without echo. Ctrl-Q ends the program.
int trace_pause();

}  // namespace zq
