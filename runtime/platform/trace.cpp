/*
 * Keeps a stack of module numbers with one live trace point: push_trace saves the caller's point
 * and starts the new level at 0, and pop_trace restores it. trace_pause stands apart and waits for
 * a key.
 */
#include "runtime/platform/trace.h"

#include <cstdlib>

#include "runtime/core/output.h"
#include "runtime/core/rtconfig.h"

namespace zq {

namespace {
TraceState g_trace;
constexpr int kTraceAll = 4321;  // trace level that traces every push and pop
constexpr int kCtrlQ = 17;
}  // namespace

TraceState& trace_state() { return g_trace; }
void trace_reset() { g_trace = TraceState{}; }

void push_trace(uint16_t m) {
  if (g_trace.depth == kTraceDepth) {
    out_write("\apush_trace overflow");
    return;
  }
  // Indexed before depth goes up, so the first push fills saved_point[0] but module[1].
  g_trace.saved_point[g_trace.depth] = g_trace.point;
  g_trace.point = 0;
  ++g_trace.depth;
  g_trace.module[g_trace.depth] = m;
  if (rt_config().trace_level == kTraceAll) out_printf("\npush module=%d,trace=%d", m, 0);
}

void pop_trace() {
  if (g_trace.depth == 0) {
    out_write("\apop_trace underflow");
    return;
  }
  if (rt_config().trace_level == kTraceAll) out_printf("\n pop module=%d", g_trace.module[g_trace.depth]);
  --g_trace.depth;
  g_trace.point = g_trace.saved_point[g_trace.depth];
}

int trace_pause() {
  out_flush();
  if (!out_is_terminal()) return 'E';
  int key = out_read_key();
  // Tested before the codes are handed back, so callers never see Ctrl-Q.
  if (key == kCtrlQ) std::exit(1);
  if (key < 0) return 'E';
  return key;
}

}  // namespace zq
