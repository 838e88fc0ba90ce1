// The terminal backend. Curses sets the terminal up (its description, modes,
// mouse reports) and gives it back; the frames are our own: the cells that
// changed since the last frame, encoded from the capabilities read once from
// terminfo, go out in one write. Input: bytes are read from the terminal
// directly and decoded by the one key table, so that keys and mouse reports
// share one stream whatever curses knows of the terminal.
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

#include "runtime/net/netshell.h"
#include "runtime/platform/fd.h"
#include "shell/screen/termframe.h"
#include "shell/screen/termkeys.h"
#include "shell/screen/video.h"

namespace zq {

namespace {

TerminalState g_terminal;

// The adapter's colour numbers (blue = 1, red = 4) in curses' order.
constexpr short kCurses[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                              COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

void append_bytes(EmergencyRestore& r, const char* s) {
  size_t n = std::strlen(s);
  if (r.length + n >= sizeof r.bytes) return;
  std::memcpy(r.bytes + r.length, s, n);
  r.length += static_cast<int>(n);
}

// A string capability of the current terminal; empty when it has none.
std::string cap_of(const char* name) {
  char* s = tigetstr(name);
  return s && s != reinterpret_cast<char*>(-1) ? std::string(s) : std::string();
}

void append_cap(EmergencyRestore& r, const char* cap) { append_bytes(r, cap_of(cap).c_str()); }

// The colours the terminal takes as the adapter's (0, 8 or 16), and their
// strings, in the adapter's numbering.
void read_colours(TermCaps& caps) {
  std::string setaf = cap_of("setaf"), setab = cap_of("setab");
  bool ansi = !setaf.empty() && !setab.empty();
  if (!ansi) setaf = cap_of("setf"), setab = cap_of("setb");  // these number colours as the adapter does
  int colors = tigetnum("colors"), pairs = tigetnum("pairs");
  caps.colours = setaf.empty() || setab.empty() ? 0 : colors >= 16 && pairs >= 128 ? 16 : colors >= 8 && pairs >= 64 ? 8 : 0;
  for (int i = 0; i < caps.colours; ++i) {
    int n = ansi ? kCurses[i & 7] + (i & 8) : i;
    caps.setaf[i] = tiparm(setaf.c_str(), n);
    if (i < 8) caps.setab[i] = tiparm(setab.c_str(), n);
  }
}

// The capabilities the frames use, read once; false when the terminal cannot
// address its cursor.
bool read_caps(TermCaps& caps, bool utf8) {
  std::string cup = cap_of("cup");
  if (cup.empty()) return false;
  // The usual form is written directly; any other goes through terminfo.
  bool ansi = std::string(tiparm(cup.c_str(), 4, 7)) == "\033[5;8H" &&
              std::string(tiparm(cup.c_str(), 23, 79)) == "\033[24;80H";
  if (!ansi) caps.cup = [cup](std::string& out, int row, int col) { out += tiparm(cup.c_str(), row, col); };
  caps.sgr0 = cap_of("sgr0");
  caps.bold = cap_of("bold");
  caps.blink = cap_of("blink");
  caps.rev = cap_of("rev");
  caps.op = cap_of("op");
  caps.civis = cap_of("civis");
  caps.cnorm = cap_of("cnorm");
  caps.cvvis = cap_of("cvvis");
  caps.clear = cap_of("clear");
  caps.skip_last_cell = tigetflag("am") > 0 && tigetflag("xenl") <= 0;
  read_colours(caps);
  term_glyphs(caps, utf8);
  return true;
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
  void send(const std::string& bytes);
  void leave_screen();

  SCREEN* screen_ = nullptr;
  FILE* out_ = nullptr;
  FILE* in_ = nullptr;
  int in_fd_ = -1;
  bool utf8_ = true;
  bool mouse_ = false;
  int out_fd_ = -1;                  // the output stream's descriptor, for the frames
  int rows_ = 0, cols_ = 0;          // the terminal's size
  TermCaps caps_;
  FrameState shown_;                 // what the terminal shows
  std::string frame_;
  TermDecoder decoder_;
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
  if (!read_caps(caps_, utf8_)) {
    error = "the terminal type \"" + term + "\" cannot move its cursor";
    return false;
  }
  rows_ = LINES;
  cols_ = COLS;
  out_fd_ = out_fd;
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
  // Curses clears the screen and sends what it has set up (the mouse
  // reports) once; the frames follow.
  wrefresh(stdscr);
  // Reads follow poll(), so the descriptor stays blocking: it shares its
  // open file with the output, which must not turn non-blocking.
  return true;
}

// Before curses gives the terminal back: attributes and cursor as curses
// left them, the cursor where curses believes it is (the top left corner).
void TerminalBackend::leave_screen() {
  std::string bytes = caps_.sgr0;
  if (shown_.cursor_mode != 1) bytes += caps_.cnorm;
  term_move(caps_, bytes, 0, 0);
  send(bytes);
  shown_.forget();
}

void TerminalBackend::stop() {
  if (!screen_) return;
  set_term(screen_);
  leave_screen();
  endwin();
  delscreen(screen_);
  screen_ = nullptr;
  EmergencyRestore& r = terminal_state().restore;
  if (r.have_termios) tcsetattr(in_fd_, TCSANOW, &r.saved);
  r.armed = 0;
}

void TerminalBackend::suspend() {
  if (!screen_) return;
  set_term(screen_);
  leave_screen();
  endwin();
  terminal_state().restore.armed = 0;
}

// Curses takes the terminal again and clears it; the image is sent whole.
void TerminalBackend::resume() {
  if (!screen_) return;
  terminal_state().restore.armed = 1;
  set_term(screen_);
  wrefresh(stdscr);
  shown_.forget();
  draw(video_state());
}

// All of it, however the terminal takes it: a write cut short goes on, a
// full terminal is waited for.
void TerminalBackend::send(const std::string& bytes) {
  // Nothing read from a commit whose log is not yet on the disk reaches the
  // screen before it is.
  net_settle();
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(out_fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{out_fd_, POLLOUT, 0};
      poll(&p, 1, -1);
    } else if (!(n < 0 && errno == EINTR)) {
      break;  // the terminal went away; the hang-up signal ends the program
    }
  }
  terminal_state().bytes_sent += done;
}

// After a resize the terminal is cleared and every cell sent again.
void TerminalBackend::check_size() {
  TerminalState& s = terminal_state();
  if (!s.resized) return;
  s.resized = 0;
  winsize ws{};
  if (ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    rows_ = ws.ws_row;
    cols_ = ws.ws_col;
    resize_term(rows_, cols_);  // curses gives the terminal back at its bottom line
  }
  shown_.forget();
  frame_ += caps_.sgr0;
  frame_ += caps_.clear;
}

void TerminalBackend::draw(const VideoState& video) {
  if (!screen_) return;
  set_term(screen_);
  frame_.clear();
  check_size();
  encode_frame(caps_, video, rows_, cols_, shown_, frame_);
  if (!frame_.empty()) send(frame_);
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
