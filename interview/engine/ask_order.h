// The interview's ask order: the question numbers in the order the
// interview asks them. The engine fills the table when it opens a
// questionnaire (and reorders it for an ask sequence); the string functions
// of conditions and texts ask where a question stands in it.
#pragma once

#include <cstdint>

namespace zq {

struct AskOrderState {
  uint16_t count = 0;               // positions in the table
  const uint16_t* order = nullptr;  // position -> question number (the engine's array)
};

AskOrderState& ask_order_state();
void ask_order_reset();

// The position (from 0) of question q in the ask order; the count when q is
// not in it (or no table is loaded).
int ask_position(uint16_t q);

}  // namespace zq
