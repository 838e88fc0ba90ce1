// A serial printer: the port set up from the printer definition's serial text.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "runtime/core/errors.h"
#include "runtime/files/doserr.h"
#include "runtime/files/paths.h"
#include "runtime/net/print_internal.h"

namespace zq {

namespace {

// The eight rates a serial printer is set up with.
constexpr int kRates[] = {110, 150, 300, 600, 1200, 2400, 4800, 9600};

}  // namespace

// Numbers go through atoi, so an empty or non-numeric field counts as 0; a port outside 1 to
// kPrintPorts - 1 becomes 1.
SerialSetup parse_serial(std::string_view text) {
  std::vector<std::string> f = serial_fields(text);
  SerialSetup s;
  s.port = std::atoi(f[0].c_str());
  if (s.port < 1 || s.port >= kPrintPorts) s.port = 1;
  int baud = std::atoi(f[1].c_str());
  // A rate may be given in hundreds: "96" gives 9600, while "110" stays 110. An empty field stays
  // 0, which open_serial_printer refuses.
  s.baud = baud < 100 ? baud * 100 : baud;
  char p = f[2].empty() ? 'N' : f[2][0];
  s.parity = p == 'E' || p == 'e' ? 'E' : p == 'O' || p == 'o' ? 'O' : 'N';
  // A missing field means 7 bits here, not the 8 that SerialSetup starts with.
  s.data_bits = std::atoi(f[3].c_str()) == 8 ? 8 : 7;
  s.stop_bits = std::atoi(f[4].c_str()) == 2 ? 2 : 1;
  return s;
}

int open_serial_printer(const PrintDestState& ps, const SerialSetup& s) {
  bool known = false;
  for (int r : kRates) known = known || r == s.baud;
  if (!known) fatal_error(kErrSerialPrinterBaud, s.baud);
  std::string dev = ps.com[s.port].empty() ? "/dev/ttyS" + std::to_string(s.port - 1) : ps.com[s.port];
  // O_NONBLOCK keeps open from waiting for a carrier, O_NOCTTY keeps the port from becoming the
  // controlling terminal.
  int fd = open(dev.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0 || !serial_configure(fd, s)) {
    // Saved first, since close may overwrite errno.
    int e = errno;
    if (fd >= 0) close(fd);
    fatal_error(kErrSerialPrinterPort, s.port, dev, dos_error_code(e));
  }
  return fd;
}

}  // namespace zq
