#include "shell/core/about.h"

#include <sys/stat.h>
#include <sys/utsname.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "runtime/core/msgfile.h"
#include "runtime/core/output.h"
#include "runtime/core/rtconfig.h"
#include "runtime/files/channels.h"
#include "runtime/net/netshell.h"
#include "shell/core/modules.h"
#include "shell/panels/engine.h"
#include "shell/panels/panel_calls.h"
#include "shell/panels/panel_state.h"
#include "shell/screen/session.h"
#include "shell/screen/window.h"

namespace zq {

namespace {

constexpr int kModuleAbout = 28;
constexpr int kMsgModeWord = 938;
constexpr const char* kVersion = "7.2.038";

// The build stamp: the version and the program file's date (the letter X:
// the program runs under a protected-mode host), and the file's time and
// date; "7.0" when the file's date cannot be read.
void build_stamp(StrVar& stamp, StrVar& built) {
  struct stat st{};
  std::string path = rt_config().program_path;
  std::tm tm{};
  if (path.empty() || stat(path.c_str(), &st) != 0 || !localtime_r(&st.st_mtime, &tm)) {
    stamp = "7.0";
    return;
  }
  char text[64];
  std::snprintf(text, sizeof text, "%s (%02d%02d%02dX)", kVersion, tm.tm_year % 100, tm.tm_mon + 1, tm.tm_mday);
  stamp = vec_copy(text);
  int d = tm.tm_mday, m = tm.tm_mon + 1, y = tm.tm_year % 100;
  const int orders[3][3] = {{d, m, y}, {m, d, y}, {y, m, d}};  // the date formats 0, 1, 2
  const int* o = orders[rt_config().date_format >= 0 && rt_config().date_format <= 2 ? rt_config().date_format : 0];
  std::snprintf(text, sizeof text, "%d:%02d %02d/%02d/%02d", tm.tm_hour, tm.tm_min, o[0], o[1], o[2]);
  built = vec_copy(text);
}

void os_version(int16_t& major, int16_t& minor) {
  utsname u{};
  if (uname(&u) != 0) return;
  int a = 0, b = 0;
  std::sscanf(u.release, "%d.%d", &a, &b);
  major = static_cast<int16_t>(a);
  minor = static_cast<int16_t>(b);
}

void show_forms() {
  StrVar stamp, built, mode(vec_copy(panel_message(kMsgModeWord)));
  build_stamp(stamp, built);
  int16_t major = 0, minor = 0;
  os_version(major, minor);
  int32_t sysid = 0;  // :SYSID, until the start-up settings keep it
  prompt(kPanelScreen, kPanelAbout, {stamp, built, mode, major, minor, sysid});
  if (rt_config().network) {
    FileServerInfo info;
    get_file_server_info(info);
    int16_t a = info.version_major, b = info.version_minor;
    StrVar revision;
    prompt(kPanelScreen, kPanelAboutServer, {a, b, revision});
  }
  prompt(kPanelScreen, kPanelAboutClose);
}

// The message file of the installation, opened here until the start-up
// opens it; false when there is none.
bool message_file_ready() {
  if (msg_file_open() || panels_state().hooks.message_text) return true;
  std::string path = rt_config().config_dir + "ZQMSG.BIN";
  struct stat st{};
  if (stat(path.c_str(), &st) != 0) return false;
  msg_load(OPEN(vec_copy(path), 'B', 1), vec_copy(""));
  return msg_file_open();
}

}  // namespace

int ABOUT() {
  if (!message_file_ready()) {
    out_write("\nABOUT: the installation has no message file (ZQMSG.BIN).\n");
    return 0;
  }
  bool started = false;
  if (!screen_running()) {
    if (!screen_start()) {
      out_write("\nABOUT needs a screen.\n");
      return 0;
    }
    started = true;
  }
  int w = window_open(5, 10, 16, 70, kWinSingle, 3, 0);
  show_forms();
  window_close(w, true);
  if (started) screen_end();
  return 0;
}

void about_register() { module_register(kModuleAbout, ABOUT); }

}  // namespace zq
