// Outside commands: "$" menu lines and whatever else runs the command
// interpreter. The command runs through /bin/sh with the terminal handed
// over to it and taken back afterwards.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "runtime/core/output.h"
#include "runtime/net/netshell.h"
#include "shell/core/chooser.h"
#include "shell/core/forms.h"
#include "shell/core/menu_screen.h"
#include "shell/core/neighbours.h"
#include "shell/screen/mouse.h"
#include "shell/screen/backend.h"
#include "shell/screen/open_window.h"
#include "shell/screen/video.h"
#include "shell/screen/window.h"

namespace zq {

namespace {

// Runs the text through the command interpreter (an empty text starts the
// interpreter itself); -1 when it could not be started.
int interpreter(std::string_view text) {
  std::string command(text);
  std::fflush(nullptr);
  if (neighbours().case_data.flush) neighbours().case_data.flush();  // the command may read them
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    signal(SIGINT, SIG_DFL);
    signal(SIGQUIT, SIG_DFL);
    if (command.empty()) execl("/bin/sh", "sh", static_cast<char*>(nullptr));
    else execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

// The run itself: end-of-job processing off around it, and a failure to
// start said so.
void run_at_once(std::string_view text) {
  uint8_t eoj = set_end_of_job_status(0);
  int r = interpreter(text);
  if (r == -1) {
    out_write("Shell unsuccessful - press key to continue");
    out_flush();
    ui_key();
  }
  set_end_of_job_status(eoj);
}

}  // namespace

void run_command(std::string_view text) {
  if (!text.empty() && text[0] == '*') {
    run_at_once(text.substr(1));
    return;
  }
  ScreenBackend* b = video_state().backend;
  if (!ui_screen() || !b) {
    run_at_once(text);
    return;
  }
  OpenWindow w(window_open(0, 0, 24 - startup_reserved_rows(), 79, kWinPlain, 0, 0));
  cursor_show();
  vid_refresh();
  b->suspend();
  run_at_once(text);
  b->resume();
  cursor_hide();
  w.close();
  vid_refresh();
  if (mouse_state().available) {
    mousedrv_init(nullptr);
    mousedrv_set_handler();
  }
}

}  // namespace zq
