/*
 * Sets up serial ports on terminal devices and moves bytes through them without blocking reads or
 * writes. serial_open finds the device name, checks the rate, opens the device, has
 * serial_configure put it in raw mode and hands the descriptor to a TermiosPort, which closes it
 * when destroyed. serial_configure works on any open terminal descriptor and reports failure
 * through errno, which serial_open turns into its message.
 */
#include "runtime/net/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "runtime/net/print.h"
#include "runtime/platform/lists.h"

namespace zq {

namespace {

struct Rate {
  int baud;
  speed_t speed;
};
// The B constants are codes for termios and need not equal the baud number, hence the pairs. A
// rate that is not listed is refused.
constexpr Rate kRates[] = {{50, B50},         {75, B75},         {110, B110},       {134, B134},
                           {150, B150},       {200, B200},       {300, B300},       {600, B600},
                           {1200, B1200},     {1800, B1800},     {2400, B2400},     {4800, B4800},
                           {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600},
                           {115200, B115200}, {230400, B230400}};

tcflag_t size_bits(int data_bits) {
  switch (data_bits) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    default: return CS8;
  }
}

// The port on a terminal device, non-blocking throughout.
class TermiosPort final : public SerialPort {
 public:
  explicit TermiosPort(int fd) : fd_(fd) {}
  ~TermiosPort() override { close(fd_); }
  TermiosPort(const TermiosPort&) = delete;
  TermiosPort& operator=(const TermiosPort&) = delete;

  int waiting() override {
    int n = 0;
    if (ioctl(fd_, FIONREAD, &n) != 0) return -1;
    // Bytes that arrived before a hang-up are reported first; the poll below tells an idle line
    // (0) from a lost one (-1).
    if (n > 0) return n;
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) return -1;
    return 0;
  }
  int unsent() override {
    int n = 0;
    // A device that cannot report its queue counts as having nothing unsent.
    return ioctl(fd_, TIOCOUTQ, &n) == 0 ? n : 0;
  }
  bool wait_input(int ms) override {
    pollfd p{fd_, POLLIN, 0};
    // A hang-up or error also ends the wait with true, so true does not promise a byte to read.
    return poll(&p, 1, ms) > 0;
  }
  int read_some(char* buffer, int n) override {
    ssize_t got = read(fd_, buffer, static_cast<size_t>(n));
    if (got >= 0) return static_cast<int>(got);
    // 0 means nothing to read just now, and -1 a real error.
    return errno == EAGAIN || errno == EINTR ? 0 : -1;
  }
  int write(std::string_view bytes) override {
    // A full output queue is waited for a little (a second in all), as a
    // port takes bytes at its rate; what it did not take by then is short.
    size_t done = 0;
    // Only rounds that wrote nothing count as tries, each waiting up to 10 ms: 100 of them make
    // the second.
    for (int tries = 0; done < bytes.size() && tries < 100;) {
      ssize_t put = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (put > 0) {
        done += static_cast<size_t>(put);
        continue;
      }
      // After a partial write the count is returned instead of the error, so the caller must
      // compare it with the length it gave.
      if (put < 0 && errno != EAGAIN && errno != EINTR) return done ? static_cast<int>(done) : -1;
      pollfd p{fd_, POLLOUT, 0};
      poll(&p, 1, 10);
      ++tries;
    }
    return static_cast<int>(done);
  }
  void flush_input() override { tcflush(fd_, TCIFLUSH); }
  bool set_line(SerialLine line, bool on) override {
    if (line == kLineBreak) return ioctl(fd_, on ? TIOCSBRK : TIOCCBRK) == 0;
    // TIOCMBIS and TIOCMBIC change just the bits in the mask, so the other modem lines keep their
    // state.
    int bit = line == kLineDtr ? TIOCM_DTR : TIOCM_RTS;
    return ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bit) == 0;
  }

 private:
  int fd_;
};

}  // namespace

std::vector<std::string> serial_fields(std::string_view text) {
  std::vector<std::string> out = split_at(text, ',');
  for (std::string& f : out) {
    size_t first = f.find_first_not_of(' ');
    // Trims blanks at both ends: in " 9600 " first is 1 and the last non-blank is 4, so 4
    // characters are kept. A field of blanks becomes empty.
    f = first == std::string::npos ? "" : f.substr(first, f.find_last_not_of(' ') - first + 1);
  }
  // Callers can index fields 0 to 4 without a check: missing ones are empty, extra ones are
  // dropped.
  out.resize(5);
  return out;
}

std::string serial_device(int port) {
  const PrintDestState& ps = print_dest_state();
  // The range test guards the table access; a port without a setting falls through to the numbered
  // device, so port 1 is /dev/ttyS0.
  if (port >= 1 && port < kPrintPorts && !ps.com[port].empty()) return ps.com[port];
  return "/dev/ttyS" + std::to_string(port - 1);
}

unsigned serial_speed(int baud) {
  for (const Rate& r : kRates)
    if (r.baud == baud) return r.speed;
  // 0 can mean "no such rate" because B0, the hang-up code, is not in the table.
  return 0;
}

bool serial_configure(int fd, const SerialSetup& s) {
  termios t{};
  speed_t speed = serial_speed(s.baud);
  if (speed == 0) {
    // Set by hand, as no system call has failed here and callers read errno for the reason.
    errno = EINVAL;
    return false;
  }
  if (tcgetattr(fd, &t) != 0) return false;
  cfmakeraw(&t);
  cfsetispeed(&t, speed);
  cfsetospeed(&t, speed);
  // Cleared before the new bits are added, or parity, size or stop bits from the port's last use
  // would mix with them.
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  // CLOCAL ignores the modem status lines, so a cable without carrier works; CREAD turns the
  // receiver on.
  t.c_cflag |= size_bits(s.data_bits) | CLOCAL | CREAD;
  // Mark and space parity are the fixed-bit forms of odd and even.
  if (s.parity != 'N') t.c_cflag |= PARENB;
  // E sets PARENB alone and so gives even parity.
  if (s.parity == 'O' || s.parity == 'M') t.c_cflag |= PARODD;
  if (s.parity == 'M' || s.parity == 'S') t.c_cflag |= CMSPAR;
  if (s.stop_bits == 2) t.c_cflag |= CSTOPB;
  // With both at 0 a read returns at once with what is there.
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  return tcsetattr(fd, TCSANOW, &t) == 0;
}

std::unique_ptr<SerialPort> serial_open(const SerialSetup& setup, std::string& why) {
  std::string dev = serial_device(setup.port);
  if (serial_speed(setup.baud) == 0) {
    why = dev + ": there is no rate of " + std::to_string(setup.baud) + " baud";
    return nullptr;
  }
  // O_NONBLOCK keeps the open from waiting for a carrier, and O_NOCTTY keeps the port from
  // becoming the controlling terminal.
  int fd = open(dev.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0 || !serial_configure(fd, setup)) {
    // The text is made before close, which may change errno.
    why = dev + ": " + std::strerror(errno);
    if (fd >= 0) close(fd);
    return nullptr;
  }
  return std::make_unique<TermiosPort>(fd);
}

}  // namespace zq
