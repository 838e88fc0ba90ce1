#include "shell/core/menu_screen.h"

#include <string>

#include "runtime/core/rtconfig.h"
#include "shell/core/forms.h"
#include "shell/core/forms_draw.h"
#include "shell/core/jobs.h"
#include "shell/core/menu.h"
#include "shell/core/modules.h"
#include "shell/core/settings.h"
#include "shell/core/startup.h"
#include "shell/screen/video.h"
#include "shell/screen/window.h"

namespace zq {

namespace {

constexpr int kMsgMainWindow = 271;
constexpr int kFormBuild = 982;
constexpr int kFormUser = 983;
constexpr int kFormTableSpec = 981;
constexpr int kFormNoTableSpec = 1045;
constexpr int kFormSampleSpec = 1046;
constexpr int kMsgDataNameOf = 120;
constexpr int kMsgDataSource = 994;
constexpr int kMsgSourceNames = 932;
constexpr int kSettingTitle = 62;

// A fresh main shell window (message 271) behind everything.
void renew_main_window() {
  DispatcherState& d = dispatcher_state();
  if (d.main_window > 0 && windows_state().win[d.main_window].open) window_close(d.main_window, false);
  d.main_window = message_window_open(kMsgMainWindow);
}

std::string job_line() {
  const JobState& j = job_state();
  if (j.data_name == j.job_name) return j.job_name;
  return j.data_name + msg_string(kMsgDataNameOf) + j.job_name;
}

void put_centred(int row, const std::string& text) {
  const WindowRec& w = windows_state().win[windows_state().current];
  int width = w.right - w.left + 1;
  std::string t = text.substr(0, static_cast<size_t>(width));
  int col = w.left + (width - static_cast<int>(t.size())) / 2;
  for (size_t i = 0; i < t.size(); ++i) vid_put(w.top + row, col + static_cast<int>(i), static_cast<uint8_t>(t[i]), w.attribute);
}

void status_box() {
  int w = window_open(9, 6, 14, 73, kWinSingle, 3, 0);
  put_centred(0, job_line());
  const JobState& j = job_state();
  std::vector<std::string> lines;
  if (j.table_letter == ' ') lines = form_lines(kFormNoTableSpec, {});
  else if (j.table_letter == '%') lines = form_lines(kFormSampleSpec, {});
  else lines = form_lines(kFormTableSpec, {j.table_name, j.table_description});
  for (size_t k = 0; k < lines.size() && k < 3; ++k) put_centred(1 + static_cast<int>(k), strip_entry_marks(lines[k]));
  put_centred(5, menu_title_line(setting_text_view(kSettingTitle)));
  window_close(w, false);
}

void bottom_box() {
  int bottom = 21 - startup_reserved_rows();
  int w = window_open(18, 1, bottom, 78, kWinSingle, 3, 0);
  const StartupState& s = startup_state();
  std::string source = msg_string(kMsgDataSource) + msg_string(kMsgSourceNames + s.data_source_mode);
  std::string user = rt_config().user_name.empty() ? "DEFAULT" : rt_config().user_name;
  form_show(kFormUser, {user, rt_config().station, printer_destination_text(s.printer.type), source});
  window_close(w, false);
}

}  // namespace

int startup_reserved_rows() { return startup_state().reserved_rows; }

void menu_status_screen(std::string_view setting) {
  renew_main_window();
  form_show(kFormBuild, {startup_state().build_stamp, std::string(setting)});
  status_box();
  bottom_box();
}

}  // namespace zq
