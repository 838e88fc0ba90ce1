#include "shell/journal/localserver.h"

#include "runtime/core/rtconfig.h"
#include "runtime/net/netshell.h"
#include "shell/core/forms.h"
#include "shell/panels/panel_calls.h"

namespace zq {

namespace {
LocalServerService g_local_server;

int not_available() {
  form_window(kPanelNoLocalServer);
  return -1;
}
}  // namespace

LocalServerService& local_server() { return g_local_server; }
void local_server_reset() { g_local_server = LocalServerService{}; }

int LocalServerOpen(ServerContext& context) {
  if (!g_local_server.open_jobs) return not_available();
  return g_local_server.open_jobs(context, 0);
}

int LocalServerClose(ServerContext& context) {
  if (!g_local_server.close_jobs) return not_available();
  return g_local_server.close_jobs(context, 0);
}

int LocalServerRequest(ServerContext& context, int client, int task) {
  if (!g_local_server.request) return not_available();
  return g_local_server.request(context, client, task);
}

void net_home() {
  if (!rt_config().network || rt_config().lockfix || !net_ready()) return;
  set_preferred_connection(net_state().home_connection);
}

}  // namespace zq
