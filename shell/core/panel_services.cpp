// What the panels take from the shell: the rows kept for status lines, the
// data paths, the station strings' setting and file, and whether the
// terminal's pen window is wanted.
#include <string>

#include "runtime/core/rtconfig.h"
#include "shell/core/jobs.h"
#include "shell/core/menu_screen.h"
#include "shell/core/program.h"
#include "shell/core/settings.h"
#include "shell/core/startup.h"
#include "shell/panels/panel_state.h"
#include "shell/panels/pen.h"
#include "shell/panels/station_strings.h"

namespace zq {

namespace {

// Data path n, or with -1 the configuration directory.
std::string data_path(int n) {
  if (n == -1) return rt_config().config_dir;
  if (n < 0 || n >= kDataPaths) return {};
  return job_state().data_path[n];
}

// Data path 8, "COMSTR_." and the station number.
std::string station_string_file() { return job_state().data_path[8] + "COMSTR_." + std::to_string(rt_config().station); }

}  // namespace

void panel_services_install() {
  PanelHooks& h = panels_state().hooks;
  h.status_rows = startup_reserved_rows;
  h.data_path = data_path;
  StationStringsHooks& s = station_strings_state().hooks;
  s.enabled = [] { return setting_flag(kSettingStationStrings); };
  s.file = station_string_file;
  pen_state().terminal_pen = [] { return setting_flag(kSettingPenWindow); };
}

}  // namespace zq
