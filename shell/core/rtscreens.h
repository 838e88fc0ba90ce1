// The run time's screens. The run-time library cannot see the shell: where
// it tells the user something or asks, it calls a hook of its own layer
// (record locks, file channels, paths, the console, print destinations).
// runtime_screens_install fills every one of them with the shell's window,
// panel or prompt, shown through the forms layer, so that each also works
// without a terminal (printed as lines, answered from the standard input).
// Start-up installs them once the message file is open.
#pragma once

namespace zq {

// The windows the hooks keep open between two calls (-1: none).
struct RuntimeScreensState {
  int lock_window = -1;    // while a record lock is waited for
  int record_window = -1;  // while a locked file record is waited for
};

RuntimeScreensState& runtime_screens_state();

void runtime_screens_install();
// Empties the hooks again and forgets the windows (tests).
void runtime_screens_remove();

}  // namespace zq
