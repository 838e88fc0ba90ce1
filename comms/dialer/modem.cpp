// The modem's port: open from a description, send, receive a line with the
// echo skipped, close once what was sent has gone. The dialer traces each
// step (trace level 21).
#include <poll.h>

#include <cstdlib>
#include <cstring>

#include "comms/dialer/dialer.h"
#include "comms/dialer/dialer_internal.h"
#include "runtime/core/errors.h"
#include "runtime/net/print.h"
#include "runtime/platform/clock.h"

namespace zq {

namespace {

DialerState g_dialer;

int number_of(const std::string& field, bool& ok) {
  char* end = nullptr;
  long v = std::strtol(field.c_str(), &end, 10);
  ok = !field.empty() && end && *end == '\0';
  return static_cast<int>(v);
}

// The text as the trace shows it: setting 142's text masked.
std::string traced(std::string_view text) {
  std::string t(text);
  const std::string& secret = g_dialer.secret;
  if (secret.empty()) return t;
  for (size_t at = t.find(secret); at != std::string::npos; at = t.find(secret, at + 4)) t.replace(at, secret.size(), "****");
  return t;
}

}  // namespace

DialerState& dialer_state() { return g_dialer; }

void dialer_reset() {
  DialerHooks hooks = g_dialer.hooks;
  g_dialer = DialerState{};
  g_dialer.hooks = hooks;
}

SerialSetup modem_description_parse(std::string_view text, std::string& why) {
  std::vector<std::string> f = serial_fields(text);
  SerialSetup s;
  bool ok = true;
  s.port = f[0].empty() ? 1 : number_of(f[0], ok);
  if (!ok || s.port < 0 || s.port >= kPrintPorts) {
    why = "the port \"" + f[0] + "\" is none of COM1 to COM" + std::to_string(kPrintPorts - 1);
    return s;
  }
  if (s.port == 0) s.port = 1;
  int baud = number_of(f[1], ok);
  if (!ok || baud <= 0) {
    why = "the rate \"" + f[1] + "\" is no number of baud";
    return s;
  }
  s.baud = baud < 100 ? baud * 100 : baud;
  char p = f[2].empty() ? 'N' : static_cast<char>(std::toupper(static_cast<unsigned char>(f[2][0])));
  s.parity = std::strchr("EMOS", p) && p ? p : 'N';
  int data = std::atoi(f[3].c_str());
  s.data_bits = data >= 5 && data <= 8 ? data : 8;
  int stop = std::atoi(f[4].c_str());
  s.stop_bits = stop == 2 ? 2 : 1;
  return s;
}

void dial_trace(const std::string& line) { trace_printf(kDialTraceLevel, "%w\n%s", line.c_str()); }

void dial_tell(const std::string& text) {
  log_limited("dialer", text);
  if (g_dialer.hooks.show) g_dialer.hooks.show(text);
}

bool modem_open(std::string_view description) {
  DialerState& d = g_dialer;
  std::string why;
  SerialSetup s = modem_description_parse(description, why);
  char line[96];
  std::snprintf(line, sizeof line, "COM%d,%d,'%c',%d,%d", s.port, s.baud, s.parity, s.data_bits, s.stop_bits);
  dial_trace(line);
  d.port.reset();
  if (why.empty()) d.port = d.hooks.open_port(s, why);
  d.in_call = false;
  d.open = d.port != nullptr;
  if (d.open) {
    d.port_told.clear();
    d.opened_with = std::string(description);
  } else {
    // Told once for a port, until it opens again.
    std::string told = "COM" + std::to_string(s.port) + ": " + why;
    if (d.port_told != told) dial_tell("The modem's port COM" + std::to_string(s.port) + " cannot be opened (" + why +
                                       "): dial the number by hand.");
    d.port_told = told;
  }
  return d.open;
}

void modem_send(std::string_view text) {
  DialerState& d = g_dialer;
  if (!d.port) return;
  dial_trace("TX:(" + std::to_string(text.size()) + ")" + traced(text));
  d.last_sent = std::string(text);
  int put = d.port->write(text);
  if (put < static_cast<int>(text.size()))
    dial_trace("TX:PortCount=" + std::to_string(put < 0 ? 0 : put) + ",failCode=" + std::to_string(put < 0 ? errno : 0));
}

namespace {

// One line of what is waiting, up to 255 bytes, ending at a carriage return
// or line feed (dropped); each further byte waited for at most 50 ms. The
// line ends also at the deadline. False when the device is gone.
bool read_line(SerialPort& port, std::string& line, int64_t deadline) {
  line.clear();
  for (;;) {
    char c;
    int got = port.read_some(&c, 1);
    if (got < 0) return false;
    if (got == 0) {
      int64_t left = deadline - monotonic_ms();
      if (left <= 0 || !port.wait_input(static_cast<int>(left < 50 ? left : 50))) return true;
      if (port.waiting() < 0) return false;
      continue;
    }
    if (c == '\r' || c == '\n') {
      if (line.empty()) continue;  // the other half of a line end
      return true;
    }
    line += c;
    if (line.size() >= 255) return true;
  }
}

}  // namespace

void modem_receive(int timeout_ms, int, std::string& text) {
  DialerState& d = g_dialer;
  std::string echo = text.empty() ? std::string() : text.substr(0, text.size() - 1);
  text.clear();
  if (!d.port) return;
  // One deadline for the whole receive, whatever the modem echoes or
  // repeats; a time-out of 0 still waits one step.
  int steps = timeout_ms / 50;
  int64_t deadline = monotonic_ms() + (steps + 1) * 50;
  std::string line;
  while (monotonic_ms() < deadline) {
    if (dial_escape()) break;
    int waiting = d.port->waiting();
    if (waiting < 0) {
      dial_gone();
      break;
    }
    if (waiting == 0) {
      int64_t left = deadline - monotonic_ms();
      d.port->wait_input(static_cast<int>(left < 50 ? left : 50));
      continue;
    }
    if (!read_line(*d.port, line, deadline)) {
      dial_gone();
      break;
    }
    if (line.empty() || (!echo.empty() && line.compare(0, echo.size(), echo) == 0)) continue;
    text = line;
    break;
  }
  dial_trace("RX:" + text);
}

void modem_close() {
  DialerState& d = g_dialer;
  if (!d.open || !d.port) {
    d.open = false;
    d.port.reset();
    return;
  }
  dial_trace("About to close port");
  int waits = 0;
  while (d.port->unsent() > 0) {
    if (++waits > 20) {
      // Nobody need be at the station to press a key: said and logged,
      // then the port is closed all the same.
      dial_tell("CLOSE MODEM: Can't empty transmit buffer");
      break;
    }
    poll(nullptr, 0, 10);
  }
  d.port.reset();
  d.open = false;
}

}  // namespace zq
