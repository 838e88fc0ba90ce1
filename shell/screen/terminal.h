// The terminal backend: the cell image sent as frames of the cells that
// changed (code page 437 as Unicode, the adapter's colours as the terminal's),
// the terminal set up and given back by ncursesw, and the terminal's key and
// mouse input turned into keyboard words and mouse reports.
#pragma once

#include <termios.h>

#include <csignal>
#include <memory>
#include <string>

#include "shell/screen/backend.h"

namespace zq {

// What a signal handler needs to give the terminal back, prepared while the
// backend runs so that restoring takes only write(2) and tcsetattr(3).
struct EmergencyRestore {
  volatile sig_atomic_t armed = 0;
  int fd = -1;  // the output stream's descriptor, lent: the stream closes it
  char bytes[256] = {};
  int length = 0;
  termios saved{};
  bool have_termios = false;
};

struct TerminalState {
  EmergencyRestore restore;
  volatile sig_atomic_t resized = 0;  // SIGWINCH came: the size is read again before drawing
  unsigned long bytes_sent = 0;       // what the frames have sent to the terminal
};

TerminalState& terminal_state();

// Gives the terminal back from a signal handler when the backend has armed
// the restore (only async-signal-safe calls).
void terminal_emergency_restore();

struct TerminalOptions {
  int in_fd = 0;
  int out_fd = 1;
  std::string term;      // the terminal type; empty: $TERM
  bool mouse = true;     // ask the terminal for mouse reports
};

// The backend on a terminal; null, with the reason in error, when nothing
// can be drawn there. note gets a line for the user when the terminal type
// was unknown and a plain one was used instead.
std::unique_ptr<ScreenBackend> make_terminal_backend(const TerminalOptions& options,
                                                     std::string& error, std::string& note);

}  // namespace zq
