// ZQREF: one settings file of the four layers (the installation's, a
// station's, a user's or a job's), chosen by the first word of the module's
// argument among the lines of message 80, goes to the text editor in its
// settings-file form; when the editor wrote it, the settings are loaded
// again and applied at once. The station, user or job is asked, the
// current one offered; what is typed becomes part of a file name, so only a
// station number and plain names are taken.
#include <cctype>
#include <string>

#include "runtime/core/rtconfig.h"
#include "shell/core/chooser.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/core/settings.h"
#include "shell/core/settings_file.h"
#include "shell/core/startup.h"
#include "shell/editor/editor.h"
#include "shell/modules/small.h"
#include "shell/panels/panel_calls.h"

namespace zq {

namespace {

constexpr int kMsgSettingsFiles = 80;

// What a prompt asks: its panel, the answer offered, the panel that says a
// wrong answer.
struct Ask {
  const PanelCall& panel;
  std::string offered;
  const PanelCall& refused;
};

Ask ask_of(int choice) {
  if (choice == kZqrefStation) return {kPanelZqrefStation, std::to_string(rt_config().station), kPanelZqrefBadStation};
  if (choice == kZqrefUser) return {kPanelZqrefUser, settings().layer_name[kLayerUser], kPanelZqrefBadName};
  return {kPanelZqrefJob, settings().layer_name[kLayerJob], kPanelZqrefBadName};
}

std::string trimmed(std::string_view text) {
  size_t from = text.find_first_not_of(' '), to = text.find_last_not_of(' ');
  return from == std::string_view::npos ? std::string() : std::string(text.substr(from, to - from + 1));
}

// The file of the choice for the answer to its prompt; "" when the prompt
// was cancelled. A wrong answer is said, and asked again on the screen.
std::string asked_file(int choice) {
  Ask ask = ask_of(choice);
  std::string typed = ask.offered;
  for (;;) {
    StrVar answer(vec_copy(typed));
    int r = form(ask.panel, {answer});
    typed = trimmed(answer.view());
    if (r == 0 || typed.empty()) return "";
    if (std::string path = zqref_file_path(choice, typed); !path.empty()) return path;
    StrVar shown(vec_copy(typed));
    form_window(ask.refused, {shown});
    if (!ui_screen()) return "";
  }
}

bool station_number_text(std::string_view text) {
  if (text.empty() || text.size() > 4) return false;
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return std::stoi(std::string(text)) <= kStationNumberMost;
}

}  // namespace

std::string zqref_file_path(int choice, std::string_view typed) {
  switch (choice) {
    case kZqrefInstall: return settings_layer_path(kLayerInstall, "DEFAULT");
    case kZqrefStation:
      if (!station_number_text(typed)) return "";
      return settings_layer_path(kLayerStation, "ZQ" + std::to_string(std::stoi(std::string(typed))));
    case kZqrefUser:
      if (!plain_name(typed) || typed.size() > kUserNameMost) return "";
      return settings_layer_path(kLayerUser, typed);
    case kZqrefJob:
      if (!plain_name(typed) || typed.size() > static_cast<size_t>(kJobNameMax)) return "";
      return settings_layer_path(kLayerJob, typed);
    default: return "";
  }
}

int ZQREF(ModuleCall& call) {
  StrVar word(arg_next_word(call.argument));
  int choice = msg_choice_index(word.view(), kMsgSettingsFiles);
  if (choice < kZqrefInstall || choice > kZqrefJob) return 0;
  std::string path = choice == kZqrefInstall ? zqref_file_path(choice, "") : asked_file(choice);
  if (path.empty()) return 0;
  // The store keeps a layer's file open for its writes; the editor replaces
  // the file, so the store lets it go first and opens it again when it next
  // writes. The editor runs in its own key-map context.
  settings_close_file();
  if (text_editor(kFileSettings, path, 0) != 1) return 0;
  settings_reload(kLayerJob, job_state().job_name);
  settings_apply(3);
  return 0;
}

}  // namespace zq
