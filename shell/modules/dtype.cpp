// DTYPE: which data source the analysis modules read, the case data file or
// the inverted file; the station's setting chooses, or asks each time.
#include "shell/modules/small.h"

#include "shell/core/chooser.h"
#include "shell/core/forms.h"
#include "shell/core/modules.h"
#include "shell/core/setting_names.h"
#include "shell/core/settings.h"
#include "shell/panels/panel_calls.h"
#include "shell/input/keys.h"
#include "shell/modules/help.h"
#include "shell/screen/open_window.h"
#include "shell/screen/window.h"

namespace zq {

namespace {

constexpr int kMsgSourceWindow = 1182;

}  // namespace

int DTYPE(ModuleCall& call) {
  int source = 0;
  switch (setting_number(kSettingDataSource)) {
    case 1: source = 1; break;
    case 2: {
      OpenWindow w(form_window_open(kMsgSourceWindow));
      int answer = form(kPanelDataSourceAsk);
      if (answer <= 0) {
        call.result = -1;
        return -1;
      }
      source = answer - 1;
      break;
    }
    default: break;
  }
  dispatcher_state().data_source_mask = source == 1 ? kFileINV : kFileQDT;
  call.result = static_cast<int16_t>(source);
  return source;
}

int HELP(ModuleCall& call) {
  DispatcherState& d = dispatcher_state();
  std::string saved(d.help_key.view());
  d.help_key = arg_next_word(call.argument);
  window_cls();
  help_viewer(kKeyHelp);
  d.help_key = vec_copy(saved);
  return 0;
}

}  // namespace zq
