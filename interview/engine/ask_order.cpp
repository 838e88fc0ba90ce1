/*
 * Keeps the one process-wide ask order, whose array is only pointed to, and searches it linearly
 * for a question's position.
 */
#include "interview/engine/ask_order.h"

#include <algorithm>

namespace zq {

namespace {
AskOrderState g_ask_order;
}  // namespace

AskOrderState& ask_order_state() { return g_ask_order; }
void ask_order_reset() { g_ask_order = AskOrderState{}; }

int ask_position(uint16_t q) {
  const AskOrderState& a = g_ask_order;
  if (!a.order) return a.count;
  const uint16_t* end = a.order + a.count;
  // A question that is missing leaves std::find at the end, so the difference is the count.
  return static_cast<int>(std::find(a.order, end, q) - a.order);
}

}  // namespace zq
