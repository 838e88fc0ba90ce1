// The terminal backend over ncursesw. Output: the cell image is compared with
// what was last drawn and only the cells that changed go to curses, which
// sends the least it can. Input: bytes are read from the terminal directly
// and decoded by the one key table, so that keys and mouse reports share one
// stream whatever curses knows of the terminal.
#define NCURSES_NOMACROS
#define _XOPEN_SOURCE_EXTENDED 1
#include "shell/screen/terminal.h"

#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <vector>

#include "runtime/platform/fd.h"
#include "runtime/strings/cp437.h"
#include "shell/screen/termkeys.h"
#include "shell/screen/video.h"

namespace zq {

namespace {

TerminalState g_terminal;

// The adapter's colour numbers (blue = 1, red = 4) in curses' order.
constexpr short kCurses[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                              COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// Plain characters for the glyphs when the terminal cannot take UTF-8.
char ascii_of(uint8_t b) {
  if (b >= 0x20 && b < 0x7F) return static_cast<char>(b);
  if (b == 0xB3 || b == 0xBA) return '|';
  if (b == 0xC4 || b == 0xCD) return '-';
  if ((b >= 0xB4 && b <= 0xDA && b != 0xB3 && b != 0xBA && b != 0xC4 && b != 0xCD)) return '+';
  if (b >= 0xB0 && b <= 0xB2) return '#';
  if (b >= 0xDB && b <= 0xDF) return '#';
  return b == 0 ? ' ' : '?';
}

void append_bytes(EmergencyRestore& r, const char* s) {
  size_t n = std::strlen(s);
  if (r.length + n >= sizeof r.bytes) return;
  std::memcpy(r.bytes + r.length, s, n);
  r.length += static_cast<int>(n);
}

void append_cap(EmergencyRestore& r, const char* cap) {
  char* s = tigetstr(cap);
  if (s && s != reinterpret_cast<char*>(-1)) append_bytes(r, s);
}

// Whether a terminal description of the name is installed, looked up where
// curses looks. Asking curses for a type it lacks costs memory it never gives
// back, so an unknown name goes straight to the plain type.
bool terminfo_exists(const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos || name[0] == '.') return false;
  std::vector<std::string> dirs;
  if (const char* t = getenv("TERMINFO")) dirs.emplace_back(t);
  if (const char* h = getenv("HOME")) dirs.push_back(std::string(h) + "/.terminfo");
  if (const char* list = getenv("TERMINFO_DIRS")) {
    std::string all = list;
    for (size_t a = 0, b; a <= all.size(); a = b + 1) {
      b = all.find(':', a);
      if (b == std::string::npos) b = all.size();
      if (b > a) dirs.push_back(all.substr(a, b - a));
    }
  }
  for (const char* d : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo", "/usr/lib/terminfo"})
    dirs.emplace_back(d);
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(name[0]));
  for (const std::string& d : dirs)
    for (const std::string& sub : {std::string(1, name[0]), std::string(hex)})
      if (access((d + "/" + sub + "/" + name).c_str(), R_OK) == 0) return true;
  return false;
}

class TerminalBackend : public ScreenBackend {
 public:
  ~TerminalBackend() override {
    stop();
    if (out_) fclose(out_);
    if (in_) fclose(in_);
  }

  bool start(const TerminalOptions& o, std::string& error, std::string& note);
  void draw(const VideoState& video) override;
  void poll_input(int timeout_ms, std::vector<InputEvent>& out) override;
  void beep(int, int) override;
  bool has_mouse() const override { return mouse_; }
  void suspend() override;
  void resume() override;

 private:
  void stop();
  void check_size();
  attr_t attrs_of(uint8_t attr, short& pair) const;
  void put_cell(int row, int col, uint8_t ch, uint8_t attr);
  void size_notice(const VideoState& video);

  SCREEN* screen_ = nullptr;
  FILE* out_ = nullptr;
  FILE* in_ = nullptr;
  int in_fd_ = -1;
  bool utf8_ = true;
  bool mouse_ = false;
  int colours_ = 0;                  // 0 none, 8, or 16 (bright colours of their own)
  TermDecoder decoder_;
  std::vector<uint8_t> shown_;       // the cells as last drawn; empty: draw everything
  bool eof_ = false;
};

bool TerminalBackend::start(const TerminalOptions& o, std::string& error, std::string& note) {
  if (!isatty(o.out_fd) || !isatty(o.in_fd)) {
    error = "the output is not a terminal";
    return false;
  }
  EmergencyRestore& r = terminal_state().restore;
  r.have_termios = tcgetattr(o.in_fd, &r.saved) == 0;
  // Wide characters need a UTF-8 character type; C.UTF-8 is there when the user's is not.
  std::setlocale(LC_CTYPE, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
  utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  decoder_.utf8 = utf8_;
  // Our own copies of the descriptors, each handed to its stream once it has one.
  Fd in_copy(dup(o.in_fd)), out_copy(dup(o.out_fd));
  in_ = in_copy ? fdopen(in_copy.get(), "r") : nullptr;
  if (in_) in_fd_ = in_copy.release();
  out_ = out_copy ? fdopen(out_copy.get(), "w") : nullptr;
  int out_fd = out_ ? out_copy.release() : -1;
  if (!in_ || !out_) {
    error = std::strerror(errno);
    return false;
  }
  std::string term = o.term.empty() ? (getenv("TERM") ? getenv("TERM") : "") : o.term;
  if (terminfo_exists(term)) screen_ = newterm(term.c_str(), out_, in_);
  if (!screen_ && terminfo_exists("vt100")) {
    screen_ = newterm("vt100", out_, in_);
    note = "The terminal type \"" + term + "\" is not known here; the screen was drawn as a vt100.";
  }
  if (!screen_) {
    error = "the terminal type \"" + term + "\" is not known and no plain type could be used";
    return false;
  }
  set_term(screen_);
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, FALSE);
  if (has_colors() && start_color() == OK) {
    // Pair bg x n + fg; pair 0 (black on black) stays the terminal's default.
    colours_ = COLORS >= 16 && COLOR_PAIRS >= 128 ? 16 : COLORS >= 8 && COLOR_PAIRS >= 64 ? 8 : 0;
    for (int bg = 0; bg < 8 && colours_; ++bg)
      for (int fg = 0; fg < colours_; ++fg)
        if (bg * colours_ + fg > 0)
          init_pair(static_cast<short>(bg * colours_ + fg), static_cast<short>(kCurses[fg & 7] + (fg & 8)),
                    kCurses[bg]);
  }
  r.fd = out_fd;
  r.length = 0;
  if (o.mouse && mousemask(BUTTON1_PRESSED | BUTTON1_RELEASED | BUTTON2_PRESSED | BUTTON2_RELEASED |
                               BUTTON3_PRESSED | BUTTON3_RELEASED, nullptr) != 0) {
    mouse_ = true;
    append_bytes(r, "\033[?1000l\033[?1002l\033[?1006l");
  }
  append_cap(r, "sgr0");
  append_cap(r, "cnorm");
  append_cap(r, "rmcup");
  r.armed = 1;
  // Reads follow poll(), so the descriptor stays blocking: it shares its
  // open file with the output, which must not turn non-blocking.
  return true;
}

void TerminalBackend::stop() {
  if (!screen_) return;
  set_term(screen_);
  endwin();
  delscreen(screen_);
  screen_ = nullptr;
  EmergencyRestore& r = terminal_state().restore;
  if (r.have_termios) tcsetattr(in_fd_, TCSANOW, &r.saved);
  r.armed = 0;
}

void TerminalBackend::suspend() {
  if (!screen_) return;
  endwin();
  terminal_state().restore.armed = 0;
}

void TerminalBackend::resume() {
  if (!screen_) return;
  terminal_state().restore.armed = 1;
  shown_.clear();
  wrefresh(stdscr);
}

attr_t TerminalBackend::attrs_of(uint8_t attr, short& pair) const {
  int fg = attr & 15, bg = (attr >> 4) & 7;
  attr_t a = (attr & 0x80) ? A_BLINK : A_NORMAL;
  if (colours_ == 16) {
    pair = static_cast<short>(bg * 16 + fg);
  } else if (colours_ == 8) {
    pair = static_cast<short>(bg * 8 + (fg & 7));
    if (fg & 8) a |= A_BOLD;
  } else {
    // No colours: bright as bold, a coloured background as reverse video.
    pair = 0;
    if (fg & 8) a |= A_BOLD;
    if (bg != 0) a |= A_REVERSE;
  }
  return a;
}

void TerminalBackend::put_cell(int row, int col, uint8_t ch, uint8_t attr) {
  short pair = 0;
  attr_t a = attrs_of(attr, pair);
  wchar_t w[2] = {utf8_ ? static_cast<wchar_t>(cp437_to_unicode(ch)) : static_cast<wchar_t>(ascii_of(ch)), 0};
  cchar_t cc;
  setcchar(&cc, w, a, pair, nullptr);
  mvwadd_wch(stdscr, row, col, &cc);
}

void TerminalBackend::size_notice(const VideoState& video) {
  if (LINES >= video.rows && COLS >= video.cols) return;
  char text[96];
  std::snprintf(text, sizeof text, " The screen needs %d x %d; this terminal is %d x %d ", video.cols,
                video.rows, COLS, LINES);
  wattrset(stdscr, A_REVERSE);
  mvwaddnstr(stdscr, LINES - 1, 0, text, COLS);
  wattrset(stdscr, A_NORMAL);
  shown_.clear();  // the notice covers cells: draw them again next time
}

void TerminalBackend::check_size() {
  TerminalState& s = terminal_state();
  if (!s.resized) return;
  s.resized = 0;
  winsize ws{};
  if (ioctl(fileno(out_), TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
    resize_term(ws.ws_row, ws.ws_col);
  wclear(stdscr);
  shown_.clear();
}

void TerminalBackend::draw(const VideoState& video) {
  if (!screen_) return;
  set_term(screen_);
  check_size();
  bool all = shown_.size() != video.cells.size();
  if (all) shown_.assign(video.cells.size(), 0);
  int rows = std::min(video.rows, LINES), cols = std::min(video.cols, COLS);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      size_t i = static_cast<size_t>(r * video.cols + c) * 2;
      if (!all && shown_[i] == video.cells[i] && shown_[i + 1] == video.cells[i + 1]) continue;
      put_cell(r, c, video.cells[i], video.cells[i + 1]);
      shown_[i] = video.cells[i];
      shown_[i + 1] = video.cells[i + 1];
    }
  }
  size_notice(video);
  bool visible = (video.cursor_start & kCursorOffLine) == 0 && video.cur_row < LINES && video.cur_col < COLS;
  curs_set(visible ? (video.cursor_end - video.cursor_start >= 3 ? 2 : 1) : 0);
  if (visible) wmove(stdscr, video.cur_row, video.cur_col);
  wrefresh(stdscr);
}

void TerminalBackend::poll_input(int timeout_ms, std::vector<InputEvent>& out) {
  if (terminal_state().resized && screen_) draw(video_state());
  size_t before = out.size();
  int wait = timeout_ms;
  for (int round = 0; round < 8; ++round) {
    pollfd p{in_fd_, POLLIN, 0};
    int n = eof_ ? 0 : poll(&p, 1, decoder_.waiting() ? kEscTimeoutMs : wait);
    if (n < 0) {  // a signal: a resize is drawn at the next refresh
      if (terminal_state().resized && screen_) draw(video_state());
      return;
    }
    if (n == 0) {
      if (decoder_.waiting()) decoder_.timeout(out);
      if (eof_ && timeout_ms > 0) usleep(static_cast<useconds_t>(timeout_ms) * 1000);
      return;
    }
    char buf[256];
    ssize_t got = read(in_fd_, buf, sizeof buf);
    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) {
      eof_ = true;  // the terminal went away; the hang-up signal ends the program
      continue;
    }
    if (got > 0) decoder_.feed(std::string_view(buf, static_cast<size_t>(got)), out);
    if (out.size() > before && !decoder_.waiting()) return;
    if (!decoder_.waiting()) return;
    wait = 0;
  }
}

void TerminalBackend::beep(int, int) {
  if (!screen_) return;
  set_term(screen_);
  ::beep();
}

}  // namespace

TerminalState& terminal_state() { return g_terminal; }

void terminal_emergency_restore() {
  EmergencyRestore& r = g_terminal.restore;
  if (!r.armed) return;
  r.armed = 0;
  if (r.fd >= 0 && r.length > 0) {
    ssize_t n = write(r.fd, r.bytes, static_cast<size_t>(r.length));
    (void)n;
  }
  if (r.have_termios) tcsetattr(r.fd, TCSANOW, &r.saved);
}

std::unique_ptr<ScreenBackend> make_terminal_backend(const TerminalOptions& options, std::string& error,
                                                     std::string& note) {
  auto b = std::make_unique<TerminalBackend>();
  if (!b->start(options, error, note)) return nullptr;
  return b;
}

}  // namespace zq
