// The run loop of a drawn panel (the engine's entry into it).
#pragma once

namespace zq {

// Runs the fields from start; returns 1024 after the language switch, with
// the raw flag the last run-loop code, else -3 cancelled, -4 finished, the
// code of an unhandled key, or the index of the field the loop stopped on.
int panel_run(int start);

// The find-field command: panel 27 in the window of message 261.
void find_field(int* field);

}  // namespace zq
