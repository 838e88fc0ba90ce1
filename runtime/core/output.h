// Where the run time's own printing goes, and the key read by its pauses.
//
// Traces, diagnostics and the error reporter print "on the screen". Until the
// screen layer starts, that is the standard output, and a key is one byte read
// from the terminal without echo. The screen layer installs its own writer
// (text written at the cursor of the current window) and key reader while it
// runs, and removes them when it ends.
#pragma once

#include <cstdarg>
#include <string_view>

namespace zq {

struct OutputHooks {
  void (*write)(std::string_view text) = nullptr;  // null: the standard output
  int (*read_key)() = nullptr;                      // null: a byte from the terminal
  void (*flush)() = nullptr;
};

OutputHooks& output_hooks();

// Print on the screen.
void out_write(std::string_view text);
void out_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void out_vprintf(const char* format, va_list ap);
void out_flush();

// True when the standard output is a terminal (pauses wait for a key only then).
bool out_is_terminal();

// One key without echo; -1 when no key can be read (end of input).
int out_read_key();

}  // namespace zq
