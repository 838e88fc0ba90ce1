/*
 * Answers whether the user wants to break off a long operation and reads screen rows as text,
 * through hooks kept in one shared state. user_break_check polls scroll_lock_down, clears the lock
 * through scroll_lock_set, then puts the question. Where stdin is a Linux virtual console, the
 * kernel's keyboard flags are used instead of the stored scroll_lock.
 */
#include "runtime/files/console.h"

#include <linux/kd.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace zq {

namespace {
ConsoleState g_console;
constexpr int kMaxColumns = 256;

// The keyboard flags of a Linux virtual console; false on anything else.
bool console_flags(unsigned char* flags) {
  return ioctl(STDIN_FILENO, KDGKBLED, flags) == 0;
}
}  // namespace

ConsoleState& console_state() { return g_console; }
void console_reset() { g_console = ConsoleState{}; }

int scroll_lock_down() {
  if (g_console.hooks.break_key_down && g_console.hooks.break_key_down()) return 1;
  unsigned char flags = 0;
  if (console_flags(&flags)) return (flags & K_SCROLLLOCK) != 0;
  return g_console.scroll_lock;
}

int scroll_lock_set(int on) {
  unsigned char flags = 0;
  if (console_flags(&flags)) {
    // Only the Scroll Lock bit changes; the other keyboard flags go back as they were read.
    unsigned char next = on ? (flags | K_SCROLLLOCK) : (flags & ~K_SCROLLLOCK);
    ioctl(STDIN_FILENO, KDSKBLED, static_cast<unsigned long>(next));
    return (flags & K_SCROLLLOCK) != 0;
  }
  int old = g_console.scroll_lock;
  g_console.scroll_lock = on != 0;
  return old;
}

int user_break_check(int* window) {
  if (!scroll_lock_down()) return 0;
  // Scroll Lock here is a state, not a key held: clear it once asked.
  scroll_lock_set(0);
  int answer = g_console.hooks.ask_break ? g_console.hooks.ask_break() : 1;
  // A zero answer leaves the window open and its handle intact.
  if (answer && window && *window) {
    if (g_console.hooks.close_window) g_console.hooks.close_window(*window);
    *window = 0;
  }
  return answer;
}

std::string screen_row_text(int row, bool both) {
  if (!g_console.hooks.screen_row) return {};
  uint8_t cells[2 * kMaxColumns];
  int cols = g_console.hooks.screen_row(row, cells, kMaxColumns);
  if (cols <= 0) return {};
  // A count above the limit, say 300, is cut to 256 so the loop stays inside cells.
  if (cols > kMaxColumns) cols = kMaxColumns;
  std::string out;
  for (int c = 0; c < cols; ++c) {
    out += static_cast<char>(cells[2 * c]);
    if (both) out += static_cast<char>(cells[2 * c + 1]);
  }
  return out;
}

}  // namespace zq
