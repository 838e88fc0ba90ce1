// The waiting lock: what a station does while another one holds the record.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "runtime/core/errors.h"
#include "runtime/core/output.h"
#include "runtime/core/rtconfig.h"
#include "runtime/files/install_open.h"
#include "runtime/files/msgfile.h"
#include "runtime/files/paths.h"
#include "runtime/net/locks.h"
#include "runtime/net/netfile.h"
#include "runtime/net/netshell.h"
#include "runtime/net/semaphores.h"
#include "runtime/platform/fd.h"
#include "runtime/platform/ticks.h"
#include "runtime/platform/trace.h"

namespace zq {

namespace {

// What a first failure set up and the end of the wait takes back.
struct WaitMarks {
  bool reported = false;
  uint32_t hang = 0;
  uint32_t hangtest = 0;
  bool signalled = false;
  bool window = false;
};

std::string error_text_of(uint8_t rc) { return rc == kNetTimeOut ? "Time Out" : std::to_string(rc); }

// "HANG:" and the lock name, fitted so that the same lock always gives the
// same semaphore name.
std::string hang_name(const std::string& name) { return net_fit_name("HANG:" + name); }

void first_failure(const std::string& name, int connection, const std::string& holder, WaitMarks& m) {
  m.reported = true;
  lock_report("locking", name, holder);
  m.hang = sem_open(hang_name(name));
  int value = 0;
  if (sem_examine(m.hang, &value) == 1 && value == 0) {
    m.hangtest = station_semaphores(connection);
    if (m.hangtest) {
      signal_semaphore(m.hangtest);
      m.signalled = true;
    }
  }
  if (locks_state().hooks.wait_window && msg_file_open()) {
    locks_state().hooks.wait_window(true);
    m.window = true;
  }
}

void end_wait(WaitMarks& m) {
  if (!m.reported) return;
  // Taking the mark back finds no unit only when someone else took it.
  if (m.signalled) (void)wait_semaphore(m.hangtest);
  if (m.hang) sem_close(m.hang);
  if (m.window) locks_state().hooks.wait_window(false);
}

void show_notice(const std::string& error, const std::string& name, const std::string& holder, int retry) {
  if (locks_state().hooks.notice && msg_file_open()) {
    locks_state().hooks.notice(error, name, holder, retry);
    return;
  }
  std::fprintf(stderr, "\n    Lock error (%s)\n       on lock (%s)\n    %s\n    Retrying %d. Please wait ....\n",
               error.c_str(), name.c_str(), holder.c_str(), retry);
  std::fflush(stderr);
}

// Waits for the lock once, keeping the station's place in the record's queue
// for the next try; a failure that is not a time-out waits out the time all
// the same, so that the loop never spins.
uint8_t try_for(const std::string& name, uint8_t flag, uint32_t ticks) {
  uint8_t rc = log_logical_record_queued(name, flag, ticks);
  if (rc != kNetOk && rc != kNetTimeOut && rc != kNetCircle) sleep_ticks(ticks);
  return rc;
}

bool person_present() {
  const LocksState& l = locks_state();
  return !l.unattended && l.hooks.person_present && l.hooks.person_present();
}

// "Station 4 (connection 3) waits for the lock (B), which this station holds;
// this station (station 2) waits for the lock (A), which station 7
// (connection 5) holds", and how many stations the circle runs through.
std::string circle_text(const WaitCircle& c, const std::string& wanted, const std::string& held) {
  char line[1024];
  std::snprintf(line, sizeof line,
                "Station %d (connection %d) waits for the lock (%s), which this station holds; this station "
                "(station %d) waits for the lock (%s), which station %d (connection %d) holds",
                net_station_of(c.waiting), c.waiting, held.c_str(), rt_config().station, wanted.c_str(),
                net_station_of(c.waits_for), c.waits_for);
  std::string text = line;
  if (c.members.size() > 2) text += " (the circle runs through " + std::to_string(c.members.size()) + " stations)";
  return text;
}

// The waiting lock found its station in a circle: reported once a wait;
// where nobody can end one of the stations, the one whose request closed
// the circle ends here.
void waiting_in_circle(const std::string& name) {
  NetState& n = net_state();
  n.circle_known = true;
  const WaitCircle& c = n.circle;
  std::string held = c.held_key == net_hash64(name) ? name : net_held_name(c.held_key);
  std::string text = circle_text(c, name, held);
  lock_report("waiting in a circle", name, text);
  bool person = person_present();
  if (person) lock_failure_alert(name, "Waiting in a circle", text);
  if (!c.closed_here || person) return;
  logical_record_leave_queue();
  fatal_error(kErrLockCircle, net_station_of(c.waiting), held, name, net_station_of(c.waits_for));
}
}  // namespace

std::string lock_holder_line(const std::string& name) {
  std::string line;
  for (const std::string& h : logical_record_holders(name)) line += '\3' + h;
  if (line.empty()) line = "\3No station is recorded as its holder";
  // The lock-failure file, created afresh (never through a link or over a
  // file that is there), holds the line while the report is made; it is
  // written and read back through the one descriptor that made it.
  std::string file = "ZQLCK" + std::to_string(rt_config().station) + ".ERR";
  unlink(file.c_str());
  Fd fd = install_open(full_path_text(file), O_RDWR | O_CREAT | O_EXCL, 0660);
  if (!fd) return line;
  std::string back;
  if (net_pwrite(fd.get(), line.data(), line.size(), 0) && net_pwrite(fd.get(), "\n", 1, line.size())) {
    char buf[4096];
    ssize_t got = net_pread_some(fd.get(), buf, sizeof buf, 0);
    for (ssize_t i = 0; i < got && buf[i] != '\n'; ++i) back += buf[i];
  }
  unlink(file.c_str());
  return back.empty() ? line : back;
}

void lock(const std::string& name, int connection, uint8_t flag) {
  if (!rt_config().network || connection == 0) return;
  uint32_t wait = lock_first_wait();
  held_lock_add(name, connection);
  lock_trace("\n  lock(%s)", name, false);
  WaitMarks marks;
  std::string holder;
  for (int retry = 1;; ++retry) {
    uint8_t rc = try_for(name, flag, wait);
    if (rc == kNetOk) break;
    if (rc == kNetCircle) {
      waiting_in_circle(name);
      continue;
    }
    std::string error = error_text_of(rc);
    if (!marks.reported) {
      std::string line = lock_holder_line(name);
      holder = error;
      for (char c : line) holder += c == '\3' ? '\n' : c;
      first_failure(name, connection, holder, marks);
    }
    show_notice(error, name, holder, retry);
    uint8_t again = try_for(name, flag, locks_state().retry_wait_ticks);
    if (again == kNetOk) break;
    if (again == kNetCircle) {
      waiting_in_circle(name);
      continue;
    }
    lock_failure_alert(name, error, holder);
  }
  net_state().circle_known = false;
  logical_record_leave_queue();
  lock_trace(" - End", name, true);
  end_wait(marks);
}

std::string lock_report_text(const char* what, const std::string& name, const std::string& holder) {
  const LocksState& l = locks_state();
  char line[512];
  std::snprintf(line, sizeof line, "%s(%s), module(%s), wait(%u)\n", what, name.c_str(), l.module_name.c_str(),
                lock_first_wait() / 18);
  std::string out = line;
  const TraceState& t = trace_state();
  for (int level = t.depth; level >= 1; --level) {
    unsigned point = level == t.depth ? t.point : t.saved_point[level];
    std::snprintf(line, sizeof line, "%u(%u) ", t.module[level], point);
    out += line;
  }
  RequestInHand r = l.hooks.server_request ? l.hooks.server_request() : RequestInHand{};
  std::snprintf(line, sizeof line, "\nClient %d, task %d/%d, g_id=%d\n", r.client, r.task, r.subtask, r.group);
  out += line;
  if (!holder.empty()) out += holder + "\n";
  return out;
}

void lock_report(const char* what, const std::string& name, const std::string& holder) {
  // A wait for one lock from one place is reported once a minute.
  (void)log_limited(std::string(what) + " " + name + " in " + locks_state().module_name,
                    lock_report_text(what, name, holder));
}

void lock_failure_alert(const std::string& name, const std::string& error, const std::string& holder) {
  if (locks_state().hooks.failure_alert && msg_file_open()) {
    locks_state().hooks.failure_alert(error, holder, name);
    return;
  }
  std::fprintf(stderr,
               "\nLOCK FAILURE (%s)\nA workstation  seems to have frozen up.\n   %s\nIt has locked (%s).\n\n"
               "Get a supervisor to use the Novell file server console to clear this\nstation or to log it back "
               "onto the Novell network.\n\nPress any key to retry\n",
               error.c_str(), holder.c_str(), name.c_str());
  std::fflush(stderr);
  if (out_is_terminal()) out_read_key();
}

}  // namespace zq
