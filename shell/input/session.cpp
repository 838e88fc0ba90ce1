#include "shell/input/session.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/core/errors.h"
#include "runtime/core/output.h"
#include "runtime/platform/faults.h"
#include "shell/input/keyboard.h"
#include "shell/input/keycodes.h"
#include "shell/screen/mouse.h"
#include "shell/screen/terminal.h"
#include "shell/screen/video.h"
#include "shell/screen/window.h"

namespace zq {

namespace {

ScreenSessionState g_session;

// Signals that end the program (the terminal is given back first, then the
// signal does what it did before) and the actions they had.
constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV,
                                  SIGBUS,  SIGILL, SIGFPE, SIGABRT};
constexpr int kEndingCount = sizeof kEndingSignals / sizeof kEndingSignals[0];
struct sigaction g_previous[kEndingCount];

void on_ending_signal(int sig, siginfo_t* info, void*) {
  screen_emergency_restore();
  for (int i = 0; i < kEndingCount; ++i)
    if (kEndingSignals[i] == sig) sigaction(sig, &g_previous[i], nullptr);
  // A fault of an instruction comes back at once when the handler returns and
  // meets the handler that was there before; a signal that was sent is sent again.
  bool fault = sig == SIGSEGV || sig == SIGBUS || sig == SIGILL || sig == SIGFPE;
  if (!fault || !info || info->si_code <= 0) raise(sig);
}

void on_resize(int) { terminal_state().resized = 1; }

// With the break keys installed, Ctrl-C and Ctrl-Break (SIGINT, SIGQUIT)
// only set the break flag: the program goes on and so does the screen.
bool ends_the_program(int sig) {
  bool break_key = sig == SIGINT || sig == SIGQUIT;
  return !break_key || !(fault_state().installed & kInstallBreakKeys);
}

void install_handlers() {
  if (g_session.handlers_installed) return;
  g_session.handlers_installed = true;
  struct sigaction sa {};
  sa.sa_sigaction = on_ending_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_ONSTACK | SA_SIGINFO;
  for (int i = 0; i < kEndingCount; ++i)
    if (ends_the_program(kEndingSignals[i])) sigaction(kEndingSignals[i], &sa, &g_previous[i]);
    else sigaction(kEndingSignals[i], nullptr, &g_previous[i]);
  // Calls the resize interrupts go on (a wait for input returns all the same).
  struct sigaction winch {};
  winch.sa_handler = on_resize;
  winch.sa_flags = SA_RESTART;
  sigemptyset(&winch.sa_mask);
  sigaction(SIGWINCH, &winch, nullptr);
}

void remove_handlers() {
  if (!g_session.handlers_installed) return;
  for (int i = 0; i < kEndingCount; ++i) sigaction(kEndingSignals[i], &g_previous[i], nullptr);
  signal(SIGWINCH, SIG_DFL);
  g_session.handlers_installed = false;
}

bool copy_screen_row(int row, char out[80]) {
  if (!g_session.running || row < 0 || row >= video_state().rows) return false;
  for (int c = 0; c < 80; ++c) out[c] = c < video_state().cols ? static_cast<char>(vid_char(row, c)) : ' ';
  return true;
}

void at_exit() { screen_end(); }

// The mouse's wait for a second click: never a wait for input that cannot come.
bool pump_input(int timeout_ms) {
  ScreenBackend* b = video_state().backend;
  return b && b->live() && input_pump(timeout_ms);
}

}  // namespace

ScreenSessionState& screen_session() { return g_session; }

void screen_note(const std::string& text) {
  std::string& note = g_session.note;
  note += (note.empty() ? "" : "\nzq: ") + text;
}
bool screen_running() { return g_session.running; }

bool screen_start(ScreenBackend* backend) {
  if (g_session.running) return true;
  bool terminal = backend == nullptr;
  if (terminal) {
    std::string error;
    TerminalOptions o;
    o.mouse = !g_session.nomouse;
    // Ours before curses starts, so that curses keeps its own off these signals.
    install_handlers();
    g_session.owned = make_terminal_backend(o, error, g_session.note);
    if (!g_session.owned) {
      remove_handlers();
      std::fprintf(stderr, "zq: cannot show the screen: %s\n", error.c_str());
      return false;
    }
    backend = g_session.owned.get();
    if (!g_session.exit_registered) std::atexit(at_exit);
    g_session.exit_registered = true;
  }
  VideoState& v = video_state();
  v.backend = backend;
  vid_init();
  MouseState& m = mouse_state();
  m.available = backend->has_mouse();
  m.nomouse = g_session.nomouse;
  m.pump = pump_input;
  mousedrv_init(nullptr);
  mousedrv_set_handler();
  g_session.running = true;
  if (!windows_state().win[0].open) window_open(0, 0, v.rows - 1, v.cols - 1, kWinPlain, 0, 0);
  errors_state().hooks.screen_row = copy_screen_row;
  errors_state().hooks.show_cursor = cursor_show;
  errors_state().hooks.restore_terminal = screen_emergency_restore;
  errors_state().hooks.note_after_screen = screen_note;
  errors_state().expand_key_refs = expand_key_refs_text;
  session_hooks_install();
  vid_refresh();
  return true;
}

void screen_end() {
  if (!g_session.running) return;
  g_session.running = false;
  errors_state().hooks.screen_row = nullptr;
  errors_state().hooks.show_cursor = nullptr;
  errors_state().hooks.restore_terminal = nullptr;
  errors_state().hooks.note_after_screen = nullptr;
  errors_state().expand_key_refs = nullptr;
  session_hooks_remove();
  vid_refresh();
  video_state().backend = nullptr;
  mouse_state().pump = nullptr;
  g_session.owned.reset();
  remove_handlers();
  if (!g_session.note.empty()) {
    std::fprintf(stderr, "zq: %s\n", g_session.note.c_str());
    g_session.note.clear();
  }
}

void screen_emergency_restore() {
  if (!terminal_state().restore.armed) return;
  output_hooks() = OutputHooks{};
  terminal_emergency_restore();
}

}  // namespace zq
