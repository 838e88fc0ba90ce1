/*
 * Wakes waiting stations through writes to shared files. Each name has one entry in a map, holding
 * the open file and, once a wait has needed it, an inotify instance on that file. Where no watch
 * can be had, a wait is a plain sleep and returns false.
 */
#include "runtime/net/doorbell.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <thread>

#include "runtime/net/netfile.h"
#include "runtime/net/netshell.h"

namespace zq {

namespace {

struct Bell {
  int fd = -1;      // the file, for ringing
  int watch = -1;   // an inotify instance watching it, for waiting
};

std::map<std::string, Bell>& bells() {
  static std::map<std::string, Bell> b;
  return b;
}

// A failed open leaves fd negative, so the next call tries again.
Bell& bell_of(const std::string& name) {
  Bell& b = bells()[name];
  if (b.fd < 0 && net_state().root_fd >= 0) b.fd = net_open_shared(net_state().root_fd, name.c_str());
  return b;
}

int watch_of(Bell& b) {
  if (b.watch >= 0 || b.fd < 0 || net_state().plain) return b.watch;
  int in = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (in < 0) return -1;
  // The link in /proc leads to the file already open, so its directory path is not needed.
  std::string path = "/proc/self/fd/" + std::to_string(b.fd);
  if (inotify_add_watch(in, path.c_str(), IN_MODIFY) < 0) {
    close(in);
    return -1;
  }
  b.watch = in;
  return in;
}

bool drain(int in) {
  char buf[1024];
  bool any = false;
  while (read(in, buf, sizeof buf) > 0) any = true;
  return any;
}

}  // namespace

std::string station_doorbell(int station) { return "ZQ$BL" + std::to_string(station) + ".SYS"; }

void doorbell_ring(const std::string& name) {
  if (!net_ready()) return;
  Bell& b = bell_of(name);
  if (b.fd < 0) return;
  const char one = 1;
  (void)!pwrite(b.fd, &one, 1, 0);
}

bool doorbell_wait(const std::string& name, int hundredths) {
  int ms = hundredths * 10;
  Bell& b = bell_of(name);
  int in = net_ready() ? watch_of(b) : -1;
  if (in < 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return false;
  }
  // Rings since the last wait are queued in the watch; those before the watch existed are not
  // seen.
  if (drain(in)) return true;
  pollfd p{in, POLLIN, 0};
  if (poll(&p, 1, ms) <= 0) return false;
  // Empties the queue, or this same ring would end the next wait too.
  drain(in);
  return true;
}

void doorbells_reset() {
  for (auto& [name, b] : bells()) {
    if (b.fd >= 0) close(b.fd);
    if (b.watch >= 0) close(b.watch);
  }
  bells().clear();
}

}  // namespace zq
