// The interview's modules: ENTRY runs its set-up, the case loop and its
// close-down (it journals its own events, so the dispatcher writes no
// module records for it; the case loop and the keyboard driver are its
// entry_parts), TESTMODE switches the station's job identity, JUMPMAP
// reports the routing as the engine takes it. Overlay
// fields are the computed answers' hook. The timed codes are the live
// station statistics of the supervisor's screens.
#include "interview/install.h"

#include "interview/qlog/qlog.h"

#include "comms/station/station_stats.h"
#include "interview/cases/case_control.h"
#include "interview/engine/computed.h"
#include "interview/engine/replay.h"
#include "interview/engine/replay_walk.h"
#include "interview/entry/entry.h"
#include "interview/forms/question_form.h"
#include "interview/input/answer_input.h"
#include "interview/input/form_driver.h"
#include "interview/jumpmap/jumpmap.h"
#include "interview/overlay/overlay.h"
#include "interview/phone/telephone.h"
#include "interview/qlog/qlog.h"
#include "interview/qlog/timed_codes.h"
#include "shell/core/modules.h"
#include "shell/core/neighbours.h"
#include "shell/core/setting_names.h"
#include "shell/core/settings.h"
#include "shell/panels/form_hooks.h"

namespace zq {

namespace {
void engine_reset_none() {}
// Form-mode panels place their pop-up lists as the interview's lists of codes.
bool fixed_lists() { return setting_flag(kSettingFixedListPosition); }
InterviewDriver* keyboard() {
  static KeyboardDriver driver;
  return &driver;
}
}  // namespace

void interview_install() {
  module_register({.number = kModuleEntry, .run = ENTRY, .own_journal = true});
  module_register({.number = kModuleTestmode, .run = TESTMODE, .result_kept = true});
  // JUMPMAP reports the jumps through the engine's own opening of the
  // questionnaire, so it lives with the engine.
  module_register({.number = kModuleJumpmap, .run = JUMPMAP});
  neighbours().interview = {.engine_prereq_reset = engine_reset_none};
  interview_replay_install();
  qlog_channel_install();
  computed_hooks().overlay_field = overlay_field;
  replay_walk_hooks().form_passes_over = form_passes_over;
  entry_parts() = {.loop = entry_loop, .keyboard = keyboard, .telephone = telephone_loop};
  telephone_install();
  form_hooks().question_field = question_field_rewrite;
  form_hooks().fixed_list_position = fixed_lists;
  // The supervisor's screens read the stations' timed codes.
  station_stats_service() = {.load = timed_codes_watch, .free = timed_codes_free, .text = timed_codes_row_texts};
}

}  // namespace zq
