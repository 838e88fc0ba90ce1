#include "runtime/core/output.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace zq {

namespace {
OutputHooks g_hooks;

// One byte from the controlling terminal in non-canonical mode without echo.
int read_terminal_byte() {
  termios saved{};
  bool raw = tcgetattr(STDIN_FILENO, &saved) == 0;
  if (raw) {
    termios t = saved;
    t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &t);
  }
  unsigned char c = 0;
  ssize_t n = read(STDIN_FILENO, &c, 1);
  if (raw) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  return n == 1 ? c : -1;
}
}  // namespace

OutputHooks& output_hooks() { return g_hooks; }

void out_write(std::string_view text) {
  if (g_hooks.write) {
    g_hooks.write(text);
    return;
  }
  fwrite(text.data(), 1, text.size(), stdout);
}

void out_vprintf(const char* format, va_list ap) {
  va_list copy;
  va_copy(copy, ap);
  char small[512];
  int n = vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (n < 0) return;
  if (static_cast<size_t>(n) < sizeof small) {
    out_write(std::string_view(small, static_cast<size_t>(n)));
    return;
  }
  std::string big(static_cast<size_t>(n) + 1, '\0');
  vsnprintf(big.data(), big.size(), format, ap);
  big.resize(static_cast<size_t>(n));
  out_write(big);
}

void out_printf(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  out_vprintf(format, ap);
  va_end(ap);
}

void out_flush() {
  if (g_hooks.flush) g_hooks.flush();
  fflush(stdout);
}

bool out_is_terminal() { return isatty(STDOUT_FILENO) == 1; }

int out_read_key() {
  out_flush();
  if (g_hooks.read_key) return g_hooks.read_key();
  return read_terminal_byte();
}

}  // namespace zq
