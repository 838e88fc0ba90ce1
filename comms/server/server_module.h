// The SERVER module: its state, its screen and its loop.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "comms/server/server.h"

namespace zq {

struct ModuleCall;

struct ServerModuleState {
  ServerContext context;
  // The screen: the display mode (2 stations, 3 jobs, 4 timings, 101 the
  // log), whether the menu or the list is selected, the menu item
  // highlighted, the list line and the first shown.
  int mode = 2;
  bool menu = true;
  int item = 1;
  int line = 0, first = 0;
  int window = -1;
  bool redraw = true;
  std::deque<std::string> log;  // the notices and requests, newest last
};
ServerModuleState& server_module_state();
void server_module_reset();

int SERVER(ModuleCall& call);
void ServerIdleWait(ServerContext& c);

// The screen (server_screen.cpp).
void server_screen_open();
void server_screen_close();
void server_screen_draw();
void server_screen_time();
// The operator's leave: asked first when this is the last server and
// interviewers are signed on (message 3101); true when the server leaves.
bool server_confirm_leave(ServerContext& c);
// One key: true when the operator leaves.
bool server_screen_key(int key, ServerContext& c);
// The lines of a display mode (the tests read them too).
std::vector<std::string> server_lines(ServerContext& c, int mode);

}  // namespace zq
