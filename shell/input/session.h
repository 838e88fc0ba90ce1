// The screen's life: started on a backend (the terminal, or headless for
// tests), it takes over the run time's printing and key reads and the error
// reporter's screen copy; ended, it gives everything back. The terminal is
// restored on every way out: a normal exit, a fatal error, a fault, SIGTERM.
#pragma once

#include <memory>
#include <string>

#include "shell/screen/backend.h"

namespace zq {

struct ScreenSessionState {
  std::unique_ptr<ScreenBackend> owned;  // the backend the session made
  bool running = false;
  bool nomouse = false;                  // NOMOUSE (the start-up settings set it)
  std::string note;                      // a line for the user after the screen ends
  bool handlers_installed = false;
  bool exit_registered = false;          // the close-down at exit is registered
};

ScreenSessionState& screen_session();

// Starts the screen on the given backend, or on the terminal when it is null.
// False, with the reason on the standard error, when no screen can be shown.
[[nodiscard]] bool screen_start(ScreenBackend* backend = nullptr);
void screen_end();
bool screen_running();

// A line for the user, printed on the standard error (after "zq: ") once the
// screen has ended: what the screen showed is gone then.
void screen_note(const std::string& text);

// Gives the terminal back from a signal handler (only async-signal-safe calls).
void screen_emergency_restore();

// The run time's hooks into the screen (printing and key reads, text writer,
// PRINT, console rows, message key references, retry pause, alarm timers):
// installed by screen_start, removed by screen_end.
void session_hooks_install();
void session_hooks_remove();

}  // namespace zq
