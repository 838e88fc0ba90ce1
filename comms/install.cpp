// The dialing, station communication and supervision subsystem in the
// program: SERVER and the station side of the request queue (through which
// ENTRY interviews by telephone), and the local server of a station that
// serves its own requests; STATS, the journal's reports; QUOTA, the
// quota administration; MONITOR and the screen sharing of every station
// with the network on; SUPER, the supervisor's console.
#include "comms/install.h"

#include <cstdlib>

#include "comms/dialer/dialer.h"
#include "comms/monitor/monitor.h"
#include "comms/monitor/screen_share.h"
#include "comms/quota/quota_module.h"
#include "comms/server/server_module.h"
#include "comms/stats/stats.h"
#include "comms/station/station.h"
#include "comms/super/super.h"
#include "runtime/core/output.h"
#include "shell/core/forms.h"
#include "shell/core/modules.h"
#include "shell/input/eventloop.h"
#include "shell/input/keyboard.h"
#include "shell/journal/journal.h"
#include "shell/panels/panel_calls.h"
#include "shell/core/neighbours.h"
#include "shell/journal/localserver.h"
#include "shell/panels/station_strings.h"

namespace zq {

namespace {

int open_jobs(ServerContext& c, int) { return ServerOpenJobs(c, false) ? 1 : -1; }
int close_jobs(ServerContext& c, int) {
  ServerCloseJobs(c, false);
  return 0;
}
int serve_local(ServerContext& c, int client, int task) {
  ServerRequest(c, client, task);
  return 0;
}
int confirm_word(std::string_view old_word, std::string_view new_word) {
  return request_two_sections(new_word, old_word);
}

// The dialer's notices: a message window with a screen, a line without.
void dialer_show(std::string_view text) {
  if (!ui_screen()) {
    out_printf("%.*s\n", static_cast<int>(text.size()), text.data());
    return;
  }
  StrVar t(vec_copy(text));
  form_window(kPanelDialerNotice, {t});
}

// How dialing goes: in the current window, without waiting; a line
// without a screen.
void dialer_status(std::string_view text) {
  if (!ui_screen()) {
    out_printf("%.*s\n", static_cast<int>(text.size()), text.data());
    return;
  }
  StrVar t(vec_copy(text));
  form(kPanelDialerStatus, {t});
}

// The dialer's questions, asked only of someone at the screen.
int dialer_ask(int message, const std::vector<std::string>& shows) {
  if (!ui_screen()) return -1;
  StrVar v[4];
  for (size_t i = 0; i < shows.size() && i < 3; ++i) v[i] = StrVar(vec_copy(shows[i]));
  const PanelCall& call = message == 2050 ? kPanelDialerNoMatch : message == 2052 ? kPanelDialerVoiceChoice : kPanelDialerRecordChoice;
  int got = message == 2050 ? form_window(call, {v[0], v[1], v[2], v[3]}) : form_window(call, {v[3]});
  if (got == kPanelCancelled) return -1;
  std::string a(message == 2050 ? v[3].view() : v[3].view());
  return a.empty() || a[0] < '0' || a[0] > '9' ? -1 : std::atoi(a.c_str());
}

// A key taken from the keyboard when one waits: its code, else 0.
int dialer_key() {
  input_pump(0);
  return kbd_key_ready() ? key_from_word(kbd_key_read()) : 0;
}

bool dialer_escape() {
  input_pump(0);
  std::deque<uint16_t>& b = keyboard_state().buffer;
  if (b.empty() || (b.front() & 0xff) != 27) return false;
  b.pop_front();
  return true;
}

// Class 39, the text event: value 1 the record, "NODIAL" as its text.
void dialer_refusal(uint32_t record) {
  int32_t values[6] = {static_cast<int32_t>(record), 0x49444f4e, 0x4c41, 0, 0, 0};
  tra_job_event(39, 0, values);
}

}  // namespace

void comms_install() {
  module_register({.number = kModuleSuper, .run = SUPER});
  module_register({.number = kModuleMonitor, .run = MONITOR});
  module_register({.number = kModuleQuota, .run = QUOTA});
  module_register({.number = kModuleStats, .run = STATS});
  module_register({.number = kModuleServer, .run = SERVER});
  NeighbourServices& n = neighbours();
  n.stations = {.screen_share_attach = screen_share_attach, .screen_share_detach = screen_share_detach};
  event_loop_state().screen_share_update = screen_share_update;
  local_server() = LocalServerService{.open_jobs = open_jobs, .close_jobs = close_jobs, .request = serve_local};
  station_strings_state().hooks.confirm = confirm_word;
  dialer_state().hooks = DialerHooks{.ask_number = dialer_ask,
                                     .show = dialer_show,
                                     .status = dialer_status,
                                     .escape_waiting = dialer_escape,
                                     .key_read = dialer_key,
                                     .journal_refusal = dialer_refusal};
}

}  // namespace zq
