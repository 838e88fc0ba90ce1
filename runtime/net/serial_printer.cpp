// A serial printer: the port set up from the printer definition's serial text.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "runtime/core/errors.h"
#include "runtime/files/doserr.h"
#include "runtime/files/paths.h"
#include "runtime/net/print_internal.h"
#include "runtime/platform/lists.h"

namespace zq {

namespace {

struct Rate {
  int baud;
  speed_t speed;
};
// The eight rates a serial port is set up with.
constexpr Rate kRates[] = {{110, B110},   {150, B150},   {300, B300},   {600, B600},
                           {1200, B1200}, {2400, B2400}, {4800, B4800}, {9600, B9600}};

std::vector<std::string> fields(std::string_view text) {
  std::vector<std::string> out = split_at(text, ',');
  for (std::string& f : out) {
    size_t first = f.find_first_not_of(' ');
    f = first == std::string::npos ? "" : f.substr(first, f.find_last_not_of(' ') - first + 1);
  }
  out.resize(5);
  return out;
}

}  // namespace

SerialSetup parse_serial(std::string_view text) {
  std::vector<std::string> f = fields(text);
  SerialSetup s;
  s.port = std::atoi(f[0].c_str());
  if (s.port < 1 || s.port >= kPrintPorts) s.port = 1;
  int baud = std::atoi(f[1].c_str());
  s.baud = baud < 100 ? baud * 100 : baud;
  char p = f[2].empty() ? 'N' : f[2][0];
  s.parity = p == 'E' || p == 'e' ? 'E' : p == 'O' || p == 'o' ? 'O' : 'N';
  s.data_bits = std::atoi(f[3].c_str()) == 8 ? 8 : 7;
  s.stop_bits = std::atoi(f[4].c_str()) == 2 ? 2 : 1;
  return s;
}

int open_serial_printer(const PrintDestState& ps, const SerialSetup& s) {
  const Rate* rate = nullptr;
  for (const Rate& r : kRates)
    if (r.baud == s.baud) rate = &r;
  if (!rate) fatal_error(kErrSerialPrinterBaud, s.baud);
  std::string dev = ps.com[s.port].empty() ? "/dev/ttyS" + std::to_string(s.port - 1) : ps.com[s.port];
  int fd = open(dev.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  termios t{};
  if (fd < 0 || tcgetattr(fd, &t) != 0) {
    int e = errno;
    if (fd >= 0) close(fd);
    fatal_error(kErrSerialPrinterPort, s.port, dev, dos_error_code(e));
  }
  cfmakeraw(&t);
  cfsetispeed(&t, rate->speed);
  cfsetospeed(&t, rate->speed);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
  t.c_cflag |= (s.data_bits == 8 ? CS8 : CS7) | CLOCAL | CREAD;
  if (s.parity != 'N') t.c_cflag |= PARENB | (s.parity == 'O' ? PARODD : 0);
  if (s.stop_bits == 2) t.c_cflag |= CSTOPB;
  tcsetattr(fd, TCSANOW, &t);
  return fd;
}

}  // namespace zq
