#include "shell/core/about.h"

#include <sys/utsname.h>

#include <cstdio>

#include "runtime/core/rtconfig.h"
#include "runtime/net/netshell.h"
#include "runtime/strings/nocase.h"
#include "shell/core/chooser.h"
#include "shell/core/forms.h"
#include "shell/core/modules.h"
#include "shell/core/startup.h"
#include "shell/panels/engine.h"
#include "shell/panels/panel_calls.h"
#include "shell/screen/open_window.h"
#include "shell/screen/window.h"

namespace zq {

namespace {

constexpr int kMsgModeWord = 938;

void os_version(int16_t& major, int16_t& minor) {
  utsname u{};
  if (uname(&u) != 0) return;
  int a = 0, b = 0;
  std::sscanf(u.release, "%d.%d", &a, &b);
  major = static_cast<int16_t>(a);
  minor = static_cast<int16_t>(b);
}

// The build stamp and time the start-up made, the mode word (the program
// runs under a protected-mode host), the system's version and :SYSID.
void show_forms() {
  const StartupState& s = startup_state();
  StrVar stamp(vec_copy(s.build_stamp)), built(vec_copy(s.build_time)), mode(vec_copy(panel_message(kMsgModeWord)));
  int16_t major = 0, minor = 0;
  os_version(major, minor);
  int32_t sysid = s.sysid;
  form(kPanelAbout, {stamp, built, mode, major, minor, sysid});
  if (rt_config().network) {
    FileServerInfo info;  // its defaults stand when the server cannot be asked
    if (get_file_server_info(info) != kNetOk) info = FileServerInfo{};
    int16_t a = info.version_major, b = info.version_minor;
    StrVar revision;
    form(kPanelAboutServer, {a, b, revision});
  }
  form(kPanelAboutClose);
}

}  // namespace

int ABOUT(ModuleCall& call) {
  if (equal_nocase(vec_take(arg_next_word(call.argument)), "FORMS")) {
    demo_form();
    return 0;
  }
  OpenWindow w(ui_screen() ? window_open(5, 10, 16, 70, kWinSingle, 3, 0) : -1);
  show_forms();
  return 0;
}

void about_register() { module_register({.number = kModuleAbout, .run = ABOUT, .result_kept = true}); }

}  // namespace zq
