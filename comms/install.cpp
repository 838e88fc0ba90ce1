// The dialing, station communication and supervision subsystem in the
// program: SERVER and the station side of the request queue (through which
// ENTRY interviews by telephone), and the local server of a station that
// serves its own requests; STATS, the journal's reports. Screen
// sharing and the other supervision modules are not part of the program
// yet: those modules answer that they are not available, and a station
// shares no screen.
#include "comms/install.h"

#include "comms/server/server_module.h"
#include "comms/stats/stats.h"
#include "comms/station/station.h"
#include "shell/core/modules.h"
#include "shell/core/neighbours.h"
#include "shell/journal/localserver.h"
#include "shell/panels/station_strings.h"

namespace zq {

namespace {

void no_sharing(int) {}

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

}  // namespace

void comms_install() {
  module_register_unavailable({kModuleMonitor, kModuleQuota, kModuleSuper});
  module_register({.number = kModuleStats, .run = STATS});
  module_register({.number = kModuleServer, .run = SERVER});
  NeighbourServices& n = neighbours();
  n.stations = {.screen_share_attach = no_sharing, .screen_share_detach = no_sharing};
  local_server() = LocalServerService{.open_jobs = open_jobs, .close_jobs = close_jobs, .request = serve_local};
  station_strings_state().hooks.confirm = confirm_word;
}

}  // namespace zq
