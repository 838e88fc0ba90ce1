#include "shell/core/menu_screen.h"

#include <string>

#include "runtime/core/rtconfig.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/core/menu.h"
#include "shell/core/modules.h"
#include "shell/core/settings.h"
#include "shell/core/startup.h"
#include "shell/input/eventloop.h"
#include "shell/panels/engine.h"
#include "shell/panels/panel.h"
#include "shell/panels/panel_calls.h"
#include "shell/screen/open_window.h"
#include "shell/screen/video.h"
#include "shell/screen/window.h"

namespace zq {

namespace {

constexpr int kMsgMainWindow = 271;
constexpr int kMsgDataNameOf = 120;
constexpr int kMsgDataSource = 994;
constexpr int kMsgSourceNames = 932;
constexpr int kMsgNoSignOn = 5302;

// A fresh main shell window (message 271) behind everything.
void renew_main_window() {
  DispatcherState& d = dispatcher_state();
  if (d.main_window > 0 && windows_state().win[d.main_window].open) window_close(d.main_window, false);
  d.main_window = form_window_open(kMsgMainWindow);
}

std::string job_line() {
  const JobState& j = job_state();
  if (j.data_name == j.job_name) return j.job_name;
  return j.data_name + panel_message(kMsgDataNameOf) + j.job_name;
}

const WindowRec& current() { return windows_state().win[windows_state().current]; }

void put_centred(int row, const std::string& text) {
  const WindowRec& w = current();
  int width = w.right - w.left + 1;
  std::string t = text.substr(0, static_cast<size_t>(width));
  int col = w.left + (width - static_cast<int>(t.size())) / 2;
  for (size_t i = 0; i < t.size(); ++i) vid_put(w.top + row, col + static_cast<int>(i), static_cast<uint8_t>(t[i]), w.attribute);
}

// What a row of the current window shows, moved to its middle.
void centre_row(int row) {
  const WindowRec& w = current();
  std::string text;
  for (int c = w.left; c <= w.right; ++c) text += static_cast<char>(vid_char(w.top + row, c));
  size_t first = text.find_first_not_of(' '), last = text.find_last_not_of(' ');
  if (first == std::string::npos) return;
  for (int c = w.left; c <= w.right; ++c) vid_put(w.top + row, c, ' ', w.attribute);
  put_centred(row, text.substr(first, last - first + 1));
}

// A panel shown on a row of the current window (and a second one after it),
// centred there. The row is blanked first: what an earlier, longer line left
// at its end would otherwise be taken as part of this one and centred with it.
void centred_form(int row, const PanelCall& call, PanelVars vars = {}, const PanelCall* more = nullptr) {
  const WindowRec& w = current();
  for (int c = w.left; c <= w.right; ++c) vid_put(w.top + row, c, ' ', w.attribute);
  locate(row, 0);
  form(call, vars);
  auto row_text = [&] {
    std::string text;
    for (int c = w.left; c <= w.right; ++c) text += static_cast<char>(vid_char(w.top + row, c));
    return text;
  };
  if (more) {
    locate(row, static_cast<int>(row_text().find_last_not_of(' ') + 1));
    form(*more);
  }
  centre_row(row);
}

void status_box() {
  OpenWindow w(window_open(9, 6, 14, 73, kWinSingle, 3, 0), WindowEnd::kKeep);
  put_centred(0, job_line());
  const JobState& j = job_state();
  if (j.table_letter == ' ') {
    centred_form(1, kPanelNoTableSpec);
  } else if (j.table_letter == '%') {
    centred_form(1, kPanelSampleSpec);
  } else {
    StrVar name(vec_copy(j.table_name)), description(vec_copy(j.table_description));
    centred_form(1, kPanelTableSpec, {name, description});
  }
  put_centred(5, menu_title_line(setting_text_view(kSettingStatusTitle)));
}

// The bottom box's clock is a live time display: it ticks while the window
// under the box is there and nothing covers it (clearing that window, as a
// module's screen does, ends it).
void bottom_box() {
  int bottom = 21 - startup_reserved_rows();
  int window = window_open(18, 1, bottom, 78, kWinSingle, 3, 0);
  int under = windows_state().previous[window];
  const StartupState& s = startup_state();
  // Where the register holds no users, nobody signed on: the line says so.
  std::string who = rt_config().user_name.empty() ? "DEFAULT" : rt_config().user_name;
  if (!dispatcher_state().register_exists) who += panel_message(kMsgNoSignOn);
  StrVar user(vec_copy(who));
  StrVar printer(vec_copy(printer_destination_text(s.printer.type)));
  StrVar source(vec_copy(panel_message(kMsgDataSource) + panel_message(kMsgSourceNames + s.data_source_mode)));
  int16_t station = static_cast<int16_t>(rt_config().station);
  int32_t clock = 0;  // the time of day itself; the slot's number comes back
  form(kPanelBottomBox, {user, station, clock, printer, source});
  if (clock >= 0 && clock < kTimeSlots) windows_state().slots[clock].window = under;
  window_close(window, false);
  time_slots_update(0, 0);  // shown at once, not only at the next second
}

// The keys of the menus, on the row under the bottom box, named as the key
// map binds them.
void hint_line(std::string_view setting) {
  int row = 23 - startup_reserved_rows();
  if (menu_names(setting).size() > 1) centred_form(row, kPanelMenuHint, {}, &kPanelMenuHintMore);
  else centred_form(row, kPanelMenuHint);
}

}  // namespace

int startup_reserved_rows() { return startup_state().reserved_rows; }

void menu_typed_screen() {
  if (!ui_screen()) return;
  renew_main_window();
  window_cls();
}

void module_hint_line() {
  DispatcherState& d = dispatcher_state();
  if (!ui_screen() || d.main_window <= 0 || !windows_state().win[d.main_window].open) return;
  int before = windows_state().current;
  windows_state().current = d.main_window;
  centred_form(23 - startup_reserved_rows(), kPanelModuleHint);
  windows_state().current = before;
}

int hint_window_open(std::string_view text) {
  if (!ui_screen()) return -1;
  // The keys go on the last row (the row above is a framed screen's bottom
  // edge). The panel is drawn on the row above and moved down: drawn on a
  // window's last row, the line break after it would scroll it away.
  int last = 24 - startup_reserved_rows();
  int window = window_open(last - 1, 0, last, 79, kWinPlain, 3, 0);
  window_cls();
  locate(0, 0);
  prompt_text(kPanelScreen, "\x0B" + std::string(text), {}, 0);  // drawn where the cursor stands
  centre_row(0);
  uint8_t blank = windows_state().win[window].attribute;
  for (int c = 0; c < 80; ++c) {
    vid_put(last, c, vid_char(last - 1, c), vid_attr(last - 1, c));
    vid_put(last - 1, c, ' ', blank);
  }
  return window;
}

namespace {

// The menu files that the menu names setting lists, as the user knows them.
std::string menu_files(std::string_view setting) {
  std::string files;
  for (const std::string& name : menu_names(setting)) files += (files.empty() ? "" : ", ") + name + ".MNU";
  return files;
}

}  // namespace

void menu_status_screen(std::string_view setting) {
  renew_main_window();
  StrVar stamp(vec_copy(startup_state().build_stamp)), menus(vec_copy(menu_files(setting)));
  form(kPanelMainScreen, {stamp, menus});
  status_box();
  bottom_box();
  hint_line(setting);
}

}  // namespace zq
