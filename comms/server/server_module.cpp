// SERVER: the station becomes a sample server. It opens the jobs of the
// active-job table, then serves the stations' requests one at a time while
// its screen shows the stations, the jobs, the timings of the tasks or the
// log of the requests, and takes the operator's keys. Without a screen it
// prints its notices and the requests as lines, and leaves when its input
// says "leave", when the input ends, or on SIGTERM.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <deque>

#include "comms/server/server_module.h"
#include "runtime/core/errors.h"
#include "comms/server/server_internal.h"
#include "runtime/core/bytes.h"
#include "runtime/core/output.h"
#include "runtime/core/rtconfig.h"
#include "runtime/net/doorbell.h"
#include "runtime/net/locks.h"
#include "runtime/strings/nocase.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/trace.h"
#include "sample/diary/diary.h"
#include "shell/core/forms.h"
#include "shell/core/jobsem.h"
#include "shell/core/modules.h"
#include "shell/input/eventloop.h"
#include "shell/input/keyboard.h"
#include "shell/panels/panel_calls.h"

namespace zq {

namespace {

constexpr uint16_t kTraceServer = 1003;
constexpr int kModeStations = 2, kModeJobs = 3, kModeTimings = 4, kModeLog = 101;
constexpr int kIdleSteps = 10, kIdleStepHundredths = 11, kAttendedStepMs = 20;
constexpr int kCheckEvery = 20;  // idle steps between looks at the job table and the servers gone
constexpr size_t kLogLines = 200;

ServerModuleState g_module;
volatile sig_atomic_t g_terminate = 0;

void on_term(int) { g_terminate = 1; }

RequestInHand request_in_hand() {
  const ServerContext& c = g_module.context;
  return RequestInHand{static_cast<uint16_t>(c.client), static_cast<uint16_t>(c.task), 0,
                       static_cast<uint16_t>(c.client_subsample)};
}

void log_line(const std::string& line) {
  auto& log = g_module.log;
  log.push_back(line);
  while (log.size() > kLogLines) log.pop_front();
  g_module.redraw = true;
  if (!ui_screen()) {
    out_printf("%s\n", line.c_str());
    out_flush();
  }
}

void notice_hook(ServerContext&, const std::string& line) { log_line(line); }

// A line of the stations that have joined a job (or serve).
std::string task_name(int task) { return msg_line(kPanelStationTaskNames.msg, task); }

}  // namespace

ServerModuleState& server_module_state() { return g_module; }
void server_module_reset() {
  g_module.context.effects.reset();
  g_module.~ServerModuleState();
  new (&g_module) ServerModuleState();
  g_terminate = 0;
}

// One request served, with its statistics and its log line.
static void serve(ServerContext& c) {
  int client = c.client, task = c.task;
  ServerStats& st = c.stats;
  st.task_before[static_cast<size_t>(client)] = st.task_now[static_cast<size_t>(client)];
  st.began_before[static_cast<size_t>(client)] = st.began_now[static_cast<size_t>(client)];
  st.task_now[static_cast<size_t>(client)] = static_cast<uint16_t>(task);
  st.began_now[static_cast<size_t>(client)] = time_now();
  if (g_module.mode == kModeLog || !ui_screen())
    log_line(notice_text(kPanelServerRequest.msg, std::to_string(client) + " " + task_name(task)));
  uint32_t start = time_hundredths();
  ServerRequest(c, client, task);
  uint32_t spent = (time_hundredths() + 8640000u - start) % 8640000u;
  if (task >= 1 && task <= 32) {
    st.task_time[static_cast<size_t>(task)] += spent;
    ++st.task_count[static_cast<size_t>(task)];
  }
  st.client_time[static_cast<size_t>(client)] += spent;
  ++st.client_count[static_cast<size_t>(client)];
  g_module.redraw = true;
}

// Whether an operator leaving must be asked first: the last server while
// interviewers are signed on.
static bool leave_needs_asking(ServerContext& c) {
  if (server_up(false)) return false;
  SMSDesc& q = c.comms;
  CommsLook look(q);
  bool any = false;
  if (sms_raw_read(q, kCommsStationTable))
    for (int n = 1; n < kCommsStations && !any; ++n) {
      uint16_t occupant = le_u16(q.buffer(), static_cast<size_t>(4 * n));
      any = occupant >= 1 && occupant <= 0xFFFD;
    }
  return any;
}

bool server_confirm_leave(ServerContext& c) {
  if (!leave_needs_asking(c)) return true;
  return form_window(kPanelServerLeaveAsk) == kPanelAccepted;
}

// Without a screen: a line of input, when one has come ("" none yet); the
// end of the input counts as "leave".
static std::string input_line(bool& ended) {
  static std::string pending;
  ended = false;
  for (;;) {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) return {};
    char ch = 0;
    ssize_t n = read(STDIN_FILENO, &ch, 1);
    if (n <= 0) {
      ended = true;
      return {};
    }
    if (ch == '\n') {
      std::string line = pending;
      pending.clear();
      return line.empty() ? " " : line;
    }
    if (ch != '\r') pending += ch;
  }
}

// The operator's leave without a screen: true when the server leaves.
static bool plain_leave(ServerContext& c) {
  for (;;) {
    bool ended = false;
    std::string line = input_line(ended);
    if (g_terminate || ended) return true;
    if (line.empty()) return false;  // no more lines now
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (equal_nocase(line, "leave") && server_confirm_leave(c)) return true;
  }
}

// The pause between empty scans: until the doorbell rings, a key comes or
// ten steps of two ticks have passed.
void ServerIdleWait(ServerContext& c) {
  (void)c;
  for (int step = 0; step < kIdleSteps; ++step) {
    if (ui_screen()) {
      // Someone may be at the screen: the step waits for a key, then looks
      // at the doorbell.
      server_screen_time();
      input_pump(kAttendedStepMs);
      if (kbd_key_ready() || doorbell_wait(kServerDoorbell, 0)) return;
      if (g_terminate) return;
      continue;
    }
    pollfd p{STDIN_FILENO, POLLIN, 0};
    if (poll(&p, 1, 0) > 0) return;
    if (doorbell_wait(kServerDoorbell, kIdleStepHundredths)) return;
    if (g_terminate) return;
  }
}

namespace {

// The serving itself, from the jobs' opening to their closing, under the
// module's trace point.
void server_run(ServerContext& c, bool attended) {
  TraceScope trace(kTraceServer);
  uint32_t up = ServerOpenJobs(c, false);
  c.second_random = PinnedRandom(static_cast<uint32_t>(skip_rand()) << 15 | static_cast<uint32_t>(skip_rand()));
  int checks = 0;
  bool running = up != 0 && !c.cache.empty();
  while (running) {
    if (attended && g_module.redraw) server_screen_draw();
    if (++checks >= kCheckEvery) {
      checks = 0;
      if (ServerCheckJobs(c)) g_module.redraw = true;
      server_clear_dead(c);
    }
    bool served = ServerPickRequest(c);
    if (served) serve(c);
    if (attended) {
      if (!served || kbd_key_ready()) {
        server_screen_draw();
        if (!served) ServerIdleWait(c);
      }
      while (kbd_key_ready() && running) running = !server_screen_key(get_key(0), c);
      if (g_terminate) running = false;
    } else {
      if (!served) ServerIdleWait(c);
      if (plain_leave(c)) running = false;
    }
  }
  ServerCloseJobs(c, false);
}

}  // namespace

int SERVER(ModuleCall&) {
  if (!diary_open_default()) return -1;
  server_module_reset();
  ServerContext& c = g_module.context;
  if (rt_config().station < 1) {
    form_window(kPanelStationNumberNeeded);
    diary_close();
    return -1;
  }
  tz_env_check();
  bool attended = ui_screen();
  sample_state().unattended = !attended;
  // A fault of an unattended server ends it without waiting for a key, so
  // that the other servers clear what it held and go on.
  errors_state().unattended = !attended;
  c.notice = notice_hook;
  locks_state().hooks.server_request = request_in_hand;
  struct sigaction sa{}, old{};
  sa.sa_handler = on_term;
  sigaction(SIGTERM, &sa, &old);
  if (attended) server_screen_open();
  server_run(c, attended);
  if (attended) server_screen_close();
  sigaction(SIGTERM, &old, nullptr);
  locks_state().hooks.server_request = nullptr;
  sample_state().unattended = false;
  errors_state().unattended = false;
  diary_close();
  // A trace left on the stack by a fault inside is shown now; the
  // module's own point is gone by here, so a leave without one shows none.
  SMSErrorLogEnd(false);
  return 0;
}

}  // namespace zq
