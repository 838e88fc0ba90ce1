// The terminal backend: the cell image drawn with ncursesw (code page 437 as
// Unicode, the adapter's colours as curses colour pairs), and the terminal's
// key and mouse input turned into keyboard words and mouse reports.
#pragma once

#include <memory>
#include <string>

#include "shell/screen/backend.h"

namespace zq {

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
