// The printer output: a device, a file, a serial port or a spool file that
// goes to the print spooler at the end.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "runtime/core/errors.h"
#include "runtime/files/paths.h"
#include "runtime/net/print.h"
#include "runtime/net/print_internal.h"
#include "runtime/platform/tempname.h"

namespace zq {

namespace {

// "LPTn:" (or "LPTn"), "PRN :" and "PRN": the port number; 0 when it is none.
int printer_port(std::string_view name) {
  std::string u;
  for (char c : upper_name(name))
    if (c != ' ' && c != ':') u += c;
  if (u == "PRN") return 1;
  if (u.size() == 4 && u.compare(0, 3, "LPT") == 0 && u[3] >= '1' && u[3] <= '9') return u[3] - '0';
  return 0;
}

bool serial_name(std::string_view name) {
  std::string u = upper_name(name.substr(0, 4));
  return u.size() == 4 && u.compare(0, 3, "COM") == 0 && u[3] >= '1' && u[3] <= '9';
}

void open_spool(PrintDestState& ps, const PortCapture& queue) {
  std::string dir = temp_name_state().directory;
  ps.out_name = full_path_text(temp_name_text(dir.empty() ? "PR" : dir + "PR", ".PRN"));
  ps.out_fd = open(ps.out_name.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  if (ps.out_fd < 0) fatal_error(281, ps.out_name, dos_error_code(errno));
  ps.out_spooled = true;
  ps.out_capture = queue;
}

// A device answers at once or not at all: opened without waiting, so that a
// printer that is switched off or a pipe without a reader is an error now.
void open_device(PrintDestState& ps, const std::string& path, int flags) {
  ps.out_name = path;
  ps.out_fd = open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0664);
  if (ps.out_fd < 0) fatal_error(281, path, dos_error_code(errno));
}

void open_port(PrintDestState& ps, int port) {
  if (ps.capture[port].on) return open_spool(ps, ps.capture[port]);
  const std::string& to = ps.lpt[port];
  if (to.empty() || to[0] != '/') return open_spool(ps, PortCapture{true, to, 1, ""});
  open_device(ps, to, O_WRONLY | O_APPEND | O_CREAT);
}

}  // namespace

void print_device_open(std::string_view printer_name) {
  PrintDestState& ps = print_dest_state();
  if (ps.out_fd >= 0) print_device_close();
  ps.out_spooled = false;
  if (int port = printer_port(printer_name)) return open_port(ps, port);
  if (serial_name(printer_name) && ps.serial_fd >= 0) {
    ps.out_fd = ps.serial_fd;
    ps.serial_fd = -1;
    ps.out_name = std::string(printer_name);
    return;
  }
  // A spool file; a leading '?' is the spool flag's mark, not part of the name.
  if (!printer_name.empty() && printer_name[0] == '?') printer_name.remove_prefix(1);
  open_device(ps, full_path_text(printer_name), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW);
}

void print_device_write(std::string_view bytes) {
  PrintDestState& ps = print_dest_state();
  if (ps.out_fd < 0) print_device_open(ps.printer_name);
  while (!bytes.empty()) {
    ssize_t n = write(ps.out_fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    pollfd p{ps.out_fd, POLLOUT, 0};
    if (n < 0 && errno == EAGAIN && poll(&p, 1, ps.timeout_ms) == 1 && !(p.revents & (POLLERR | POLLHUP)))
      continue;
    fatal_error(281, ps.out_name, dos_error_code(n < 0 && errno != EAGAIN ? errno : ETIMEDOUT));
  }
}

void print_device_close() {
  PrintDestState& ps = print_dest_state();
  if (ps.out_fd < 0) return;
  close(ps.out_fd);
  ps.out_fd = -1;
  if (!ps.out_spooled) return;
  ps.out_spooled = false;
  if (hand_to_spooler(ps, ps.out_name, ps.out_capture)) {
    unlink(ps.out_name.c_str());
    return;
  }
  // The output stays in the spool file; the user is told where.
  if (ps.hooks.message) ps.hooks.message(239, ps.out_capture.queue, ps.out_name);
}

}  // namespace zq
