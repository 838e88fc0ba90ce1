#include "shell/core/about.h"

#include <sys/utsname.h>

#include "runtime/core/rtconfig.h"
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

// The build stamp and time the start-up made; the platform (the kernel's
// name and release); the installation directory and its identifier
// (:SYSID). No mode word (the program runs under no protected-mode host)
// and no file server's version: the stations share a directory, not a
// server of their own.
void show_forms() {
  const StartupState& s = startup_state();
  utsname u{};
  if (uname(&u) != 0) u = utsname{};
  StrVar stamp(vec_copy(s.build_stamp)), built(vec_copy(s.build_time)), system(vec_copy(u.sysname)),
      release(vec_copy(u.release)), installation(vec_copy(rt_config().config_dir));
  int32_t sysid = s.sysid;
  form(kPanelAbout, {stamp, built, system, release, installation, sysid});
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
