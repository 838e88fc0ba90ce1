// The printer devices: a port's device or file, a serial port, or a spool
// file that goes to the print spooler when its channel closes.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "runtime/core/errors.h"
#include "runtime/files/doserr.h"
#include "runtime/files/paths.h"
#include "runtime/files/tempname.h"
#include "runtime/net/print.h"
#include "runtime/net/print_internal.h"

namespace zq {

namespace {

// The number of a device name of four characters (blanks dropped) after the
// prefix: "LPT1" gives 1; 0 when it is none.
int port_number(std::string_view name, std::string_view prefix) {
  std::string u;
  for (char c : upper_name(name))
    if (c != ' ') u += c;
  if (prefix == "LPT" && u == "PRN") return 1;
  if (u.size() != 4 || u.compare(0, 3, prefix) != 0 || u[3] < '1' || u[3] > '9') return 0;
  return u[3] - '0';
}

std::shared_ptr<Stream> device_stream(int fd, int flags) {
  auto s = std::make_shared<Stream>(fd, flags);
  s->set_write_timeout(print_dest_state().timeout_ms);
  return s;
}

// The spooler takes the file once it is complete; when it will not, the
// output stays in the file and the user is told where.
void hand_over(const std::string& file, const PortCapture& queue) {
  PrintDestState& ps = print_dest_state();
  if (hand_to_spooler(ps, file, queue)) {
    unlink(file.c_str());
    return;
  }
  if (ps.hooks.message) ps.hooks.message(kMsgSpoolKept, queue.queue, file);
}

std::shared_ptr<Stream> open_spool(const PortCapture& queue) {
  std::string dir = temp_name_state().directory;
  Fd claimed;  // the spool is written through the descriptor that claimed its name
  std::string file = full_path_text(temp_claim_text(dir.empty() ? "PR" : dir + "PR", ".PRN", claimed));
  auto s = device_stream(claimed.release(), O_WRONLY);
  s->set_after_close([file, queue](int&) {
    hand_over(file, queue);
    return true;
  });
  return s;
}

// A device answers at once or not at all: opened without waiting, so that a
// printer that is switched off or a pipe without a reader is an error now.
std::shared_ptr<Stream> open_port(int port) {
  const PrintDestState& ps = print_dest_state();
  if (ps.capture[port].on) return open_spool(ps.capture[port]);
  const std::string& to = ps.lpt[port];
  if (to.empty() || to[0] != '/') return open_spool(PortCapture{true, to, 1, ""});
  int fd = open(to.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0664);
  if (fd < 0) fatal_error(kErrPrinterNoAnswer, to, dos_error_code(errno));
  return device_stream(fd, O_WRONLY | O_APPEND);
}

}  // namespace

std::shared_ptr<Stream> print_device_open(std::string_view device, int& err) {
  err = 0;
  if (int port = port_number(device, "LPT")) return open_port(port);
  PrintDestState& ps = print_dest_state();
  int com = port_number(device, "COM");
  if (com == 0 || ps.serial_fd < 0 || ps.serial_port != com) {
    err = ENODEV;
    return nullptr;
  }
  int fd = ps.serial_fd;
  ps.serial_fd = -1;
  return device_stream(fd, O_WRONLY);
}

}  // namespace zq
