// zqmodem: a simulated AT modem on a pseudo-terminal, for the dialer's
// tests and for trying the dialer without a modem.
//
//   zqmodem --scenario <file> --transcript <file>
//
// It opens a pseudo-terminal and prints the path of its terminal side (the
// device the station opens as its COM port) on its first line. On the
// other side it echoes what it receives while echo is on, and answers AT
// commands in verbose form: Z reset, E0/E1 echo, H hang up, A answer, D
// dial (T or P, a trailing ";" returns to commands), O back on line, +VRX
// and +VTX voice to and from the line, and the escape sequence "+++" with
// its guard time around it. Every byte, both
// ways, goes to the transcript with a time stamp:
//   <ms> < <bytes>   what the station sent
//   <ms> > <bytes>   what the modem answered
// one line for each line of bytes, control bytes written as \r, \n or \xHH.
//
// The scenario, one statement a line ("#" comments):
//   dial <prefix> <outcome> [delay ms]   the outcome of a dial string that
//                        begins with prefix ("*" any): connect, busy,
//                        no-answer, no-dialtone, error; a byte received
//                        during the delay breaks the dial off (NO CARRIER)
//   echo off             echo is off from the start
//   guard <ms>           the escape sequence's guard time (default 200)
//   sound <text>         what AT+VRX records from the line (default "a
//                        recorded message"); AT+VTX takes the station's
//                        sound until DLE ETX
//   fault <mode> [n]     silence, bytewise, garbage, partial,
//                        repeat-echo [n], carrier-lost <ms>,
//                        close-after <n commands>, no-read <n commands>
// It ends when the terminal side has closed after use, or on SIGTERM.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct DialRule {
  std::string prefix, outcome;
  int delay_ms = 0;
};

struct Scenario {
  std::vector<DialRule> dials;
  bool echo = true;
  int guard_ms = 200;
  std::string fault;
  int fault_n = 0;
  std::string sound = "a recorded message";
};

struct Modem {
  Scenario sc;
  int master = -1, slave = -1;
  FILE* transcript = nullptr;
  bool echo = true;
  bool online = false;
  bool voice_tx = false;  // taking sound from the station until DLE ETX
  char last_sound = 0;
  int commands = 0;
  long connected_at = 0;
  bool carrier_told = false;
  std::string line;
  // The escape sequence: the time of the last byte and the '+' seen.
  long last_byte = 0;
  int pluses = 0;
  long plus_at = 0;
};

volatile sig_atomic_t g_stop = 0;

long now_ms() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000L + t.tv_nsec / 1000000L;
}
long g_start = 0;

void record(Modem& m, char dir, const std::string& bytes) {
  if (!m.transcript || bytes.empty()) return;
  std::string text;
  for (unsigned char c : bytes) {
    if (c == '\r') text += "\\r";
    else if (c == '\n') text += "\\n";
    else if (c == '\\') text += "\\\\";
    else if (c < 32 || c > 126) {
      char b[8];
      std::snprintf(b, sizeof b, "\\x%02x", c);
      text += b;
    } else text += static_cast<char>(c);
  }
  std::fprintf(m.transcript, "%ld %c %s\n", now_ms() - g_start, dir, text.c_str());
  std::fflush(m.transcript);
}

void sleep_ms(int ms) {
  if (ms > 0) poll(nullptr, 0, ms);
}

void put(Modem& m, const std::string& bytes) {
  if (m.master < 0 || bytes.empty()) return;
  record(m, '>', bytes);
  if (m.sc.fault == "bytewise") {
    for (char c : bytes) {
      if (write(m.master, &c, 1) < 0) return;
      sleep_ms(2);
    }
    return;
  }
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(m.master, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// A verbose result code, with what the fault modes do to it.
void result(Modem& m, const std::string& code) {
  if (m.sc.fault == "silence") return;
  if (m.sc.fault == "garbage") put(m, "\x01\xfe#!@\r\n");
  if (m.sc.fault == "partial") {
    put(m, "\r\n" + code.substr(0, code.size() / 2));
    sleep_ms(120);
    put(m, code.substr(code.size() / 2) + "\r\n");
    return;
  }
  put(m, "\r\n" + code + "\r\n");
}

const DialRule* rule_of(const Modem& m, const std::string& number) {
  for (const DialRule& r : m.sc.dials)
    if (r.prefix == "*" || number.compare(0, r.prefix.size(), r.prefix) == 0) return &r;
  return nullptr;
}

// Waits out a dial's delay. A byte from the station breaks the dial off,
// as a key does on a real modem (the byte itself is dropped): true then.
bool dial_broken_off(Modem& m, int ms) {
  for (long until = now_ms() + ms, left = ms; left > 0 && !g_stop; left = until - now_ms()) {
    pollfd p{m.master, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0 || !(p.revents & POLLIN)) continue;
    char buf[4096];
    ssize_t n = read(m.master, buf, sizeof buf);
    if (n <= 0) return false;
    record(m, '<', std::string(buf, static_cast<size_t>(n)));
    return true;
  }
  return false;
}

void dial(Modem& m, std::string number) {
  bool voice = !number.empty() && number.back() == ';';
  if (voice) number.pop_back();
  if (!number.empty() && (number[0] == 'T' || number[0] == 'P')) number.erase(0, 1);
  const DialRule* r = rule_of(m, number);
  std::string outcome = r ? r->outcome : "connect";
  if (dial_broken_off(m, r ? r->delay_ms : 0)) return result(m, "NO CARRIER");
  if (outcome == "busy") return result(m, "BUSY");
  if (outcome == "no-answer") return result(m, "NO ANSWER");
  if (outcome == "no-dialtone") return result(m, "NO DIALTONE");
  if (outcome == "error") return result(m, "ERROR");
  if (voice) return result(m, "OK");
  m.online = true;
  m.connected_at = now_ms();
  m.carrier_told = false;
  result(m, "CONNECT");
}

// A voice command (after "+"): +VRX answers CONNECT and sends the
// scenario's sound, then takes commands again; +VTX answers CONNECT and
// takes sound from the station until DLE ETX; any other is taken.
void voice_command(Modem& m, const std::string& cmd) {
  if (cmd.compare(0, 3, "VRX") == 0) {
    result(m, "CONNECT");
    sleep_ms(300);
    return put(m, m.sc.sound);
  }
  if (cmd.compare(0, 3, "VTX") == 0) {
    m.voice_tx = true;
    return result(m, "CONNECT");
  }
  result(m, "OK");
}

// One command line: "AT" and its commands.
void command(Modem& m, const std::string& text) {
  ++m.commands;
  std::string up;
  for (char c : text) up += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  size_t at = up.find("AT");
  if (at == std::string::npos) {
    if (!up.empty()) result(m, "ERROR");
    return;
  }
  std::string cmd = up.substr(at + 2);
  for (size_t i = 0; i < cmd.size();) {
    char c = cmd[i++];
    auto digit = [&] {
      int v = 0;
      while (i < cmd.size() && std::isdigit(static_cast<unsigned char>(cmd[i]))) v = v * 10 + (cmd[i++] - '0');
      return v;
    };
    switch (c) {
      case ' ': break;
      case 'Z': m.echo = true, m.online = false; digit(); break;
      case 'E': m.echo = digit() != 0; break;
      case 'V': case 'Q': case 'X': case 'L': case 'M': digit(); break;
      case 'H': digit(); m.online = false; break;
      case 'O': digit(); m.online = m.connected_at != 0; if (m.online) return result(m, "CONNECT"); break;
      case 'A':
        m.online = true, m.connected_at = now_ms();
        return result(m, "CONNECT");
      case 'D': return dial(m, cmd.substr(i));
      case '+': return voice_command(m, cmd.substr(i));
      case '&': if (i < cmd.size()) ++i; digit(); break;
      case 'S':
        digit();
        if (i < cmd.size() && (cmd[i] == '=' || cmd[i] == '?')) ++i;
        digit();
        break;
      default: return result(m, "ERROR");
    }
  }
  result(m, "OK");
}

void received(Modem& m, const char* bytes, size_t n) {
  record(m, '<', std::string(bytes, n));
  for (size_t k = 0; k < n; ++k) {
    char c = bytes[k];
    long t = now_ms();
    if (m.voice_tx) {
      if (c == '\x03' && m.last_sound == '\x10') {
        m.voice_tx = false;
        result(m, "OK");
      }
      m.last_sound = c;
      continue;
    }
    if (m.online) {
      // "+++" with the guard time before and after it goes back to commands.
      if (c == '+' && (m.pluses > 0 || t - m.last_byte >= m.sc.guard_ms)) {
        if (++m.pluses == 3) m.plus_at = t;
      } else {
        m.pluses = 0;
      }
      m.last_byte = t;
      continue;
    }
    m.last_byte = t;
    if (m.echo && m.sc.fault != "silence") {
      int times = m.sc.fault == "repeat-echo" && c == '\r' ? (m.sc.fault_n > 0 ? m.sc.fault_n : 50) : 1;
      for (int r = 0; r < times; ++r) put(m, r == 0 ? std::string(1, c) : m.line + "\r\n");
    }
    if (c == '\r') {
      std::string l = m.line;
      m.line.clear();
      command(m, l);
    } else if (c != '\n') {
      m.line += c;
    }
  }
}

bool read_scenario(const char* path, Scenario& sc) {
  std::ifstream in(path);
  if (!in) return false;
  std::string l;
  while (std::getline(in, l)) {
    std::istringstream w(l);
    std::string word;
    if (!(w >> word) || word[0] == '#') continue;
    if (word == "dial") {
      DialRule r;
      w >> r.prefix >> r.outcome >> r.delay_ms;
      sc.dials.push_back(r);
    } else if (word == "echo") {
      std::string v;
      w >> v;
      sc.echo = v != "off";
    } else if (word == "guard") {
      w >> sc.guard_ms;
    } else if (word == "fault") {
      w >> sc.fault >> sc.fault_n;
    } else if (word == "sound") {
      std::getline(w >> std::ws, sc.sound);
    }
  }
  return true;
}

int open_pty(Modem& m) {
  m.master = posix_openpt(O_RDWR | O_NOCTTY);
  if (m.master < 0 || grantpt(m.master) != 0 || unlockpt(m.master) != 0) return -1;
  const char* name = ptsname(m.master);
  if (!name) return -1;
  // The terminal side is held open and raw, so that nothing the modem says
  // is echoed back by the line discipline before the station sets it up,
  // and the modem sees no hang-up between two openings by the station.
  m.slave = open(name, O_RDWR | O_NOCTTY);
  termios t{};
  if (m.slave < 0 || tcgetattr(m.slave, &t) != 0) return -1;
  cfmakeraw(&t);
  tcsetattr(m.slave, TCSANOW, &t);
  std::printf("%s\n", name);
  std::fflush(stdout);
  return 0;
}

void on_term(int) { g_stop = 1; }

}  // namespace

int main(int argc, char** argv) {
  const char* scenario = nullptr;
  const char* transcript = nullptr;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--scenario") == 0) scenario = argv[i + 1];
    else if (std::strcmp(argv[i], "--transcript") == 0) transcript = argv[i + 1];
  }
  Modem m;
  if (scenario && !read_scenario(scenario, m.sc)) {
    std::fprintf(stderr, "zqmodem: cannot read the scenario %s\n", scenario);
    return 2;
  }
  m.echo = m.sc.echo;
  if (transcript && !(m.transcript = std::fopen(transcript, "w"))) {
    std::fprintf(stderr, "zqmodem: cannot write the transcript %s\n", transcript);
    return 2;
  }
  signal(SIGTERM, on_term);
  signal(SIGPIPE, SIG_IGN);
  g_start = now_ms();
  if (open_pty(m) != 0) {
    std::fprintf(stderr, "zqmodem: no pseudo-terminal: %s\n", std::strerror(errno));
    return 2;
  }
  while (!g_stop) {
    bool reading = !(m.sc.fault == "no-read" && m.commands >= m.sc.fault_n);
    pollfd p{m.master, static_cast<short>(reading ? POLLIN : 0), 0};
    int ready = poll(&p, 1, 20);
    long t = now_ms();
    if (m.pluses == 3 && t - m.plus_at >= m.sc.guard_ms) {
      m.pluses = 0;
      m.online = false;
      result(m, "OK");
    }
    if (m.online && m.sc.fault == "carrier-lost" && !m.carrier_told && t - m.connected_at >= m.sc.fault_n) {
      m.carrier_told = true;
      m.online = false;
      result(m, "NO CARRIER");
    }
    if (m.sc.fault == "close-after" && m.commands >= m.sc.fault_n) break;
    if (ready <= 0 || !(p.revents & POLLIN)) continue;
    char buf[4096];
    ssize_t n = read(m.master, buf, sizeof buf);
    if (n > 0) received(m, buf, static_cast<size_t>(n));
  }
  close(m.master);
  if (m.slave >= 0) close(m.slave);
  if (m.transcript) std::fclose(m.transcript);
  return 0;
}
