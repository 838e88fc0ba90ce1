// One reset of every part's state, for test fixtures: the state a fresh
// process starts with. A part that keeps state adds its reset here, in its
// layer's group; the layers go from the top down, so that each part can
// still give back what it holds through the parts below it (windows and
// channels free their blocks and names before the string store and the
// heaps go). Every test program links the whole system for it.
#pragma once

#include "casedata/answers/answers.h"
#include "casedata/answers/codechars.h"
#include "casedata/filter/case_filter.h"
#include "casedata/filter/filter.h"
#include "casedata/qdt/qdt.h"
#include "comms/dialer/dialer.h"
#include "comms/monitor/screen_share.h"
#include "comms/server/server_module.h"
#include "comms/station/station.h"
#include "comms/station/station_stats.h"
#include "comms/stats/stats.h"
#include "interview/cases/case_control.h"
#include "interview/cases/quota_counting.h"
#include "interview/engine/ask_order.h"
#include "interview/engine/computed.h"
#include "interview/engine/replay_walk.h"
#include "interview/engine/pathstack.h"
#include "interview/engine/replay.h"
#include "interview/engine/state.h"
#include "interview/engine/walker.h"
#include "interview/forms/question_form.h"
#include "interview/input/answer_input.h"
#include "interview/overlay/overlay.h"
#include "interview/phone/call_screen.h"
#include "runtime/core/errors.h"
#include "runtime/core/heap.h"
#include "runtime/core/output.h"
#include "runtime/core/rtconfig.h"
#include "runtime/files/channels.h"
#include "runtime/files/console.h"
#include "runtime/files/msgfile.h"
#include "runtime/files/paths.h"
#include "runtime/files/print.h"
#include "runtime/files/tempname.h"
#include "runtime/files/textout.h"
#include "runtime/net/locks.h"
#include "runtime/net/netshell.h"
#include "runtime/net/print.h"
#include "runtime/net/semaphores.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/dates.h"
#include "runtime/platform/faults.h"
#include "runtime/platform/timers.h"
#include "runtime/platform/trace.h"
#include "runtime/strings/scan.h"
#include "runtime/strings/vstore.h"
#include "runtime/strings/vstr.h"
#include "sample/files/smsfile.h"
#include "sample/quota/quota.h"
#include "sample/zones/zones.h"
#include "shell/core/chooser.h"
#include "shell/core/hooks.h"
#include "shell/core/jobs.h"
#include "shell/core/jobsem.h"
#include "shell/core/menu.h"
#include "shell/core/modules.h"
#include "shell/core/neighbours.h"
#include "shell/core/settings.h"
#include "shell/core/startup.h"
#include "shell/editor/edbuf.h"
#include "shell/editor/edit_module.h"
#include "shell/editor/editor.h"
#include "shell/editor/edmessages.h"
#include "shell/editor/layout.h"
#include "shell/editor/linecursor.h"
#include "shell/input/eventloop.h"
#include "shell/input/fields.h"
#include "shell/input/keyboard.h"
#include "shell/input/keycodes.h"
#include "shell/input/keymap.h"
#include "shell/input/linefields.h"
#include "shell/modules/help.h"
#include "shell/modules/hotkeys.h"
#include "shell/modules/macros.h"
#include "shell/input/listbox.h"
#include "shell/input/session.h"
#include "shell/journal/journal.h"
#include "shell/journal/localserver.h"
#include "shell/panels/panel_state.h"
#include "shell/panels/pen.h"
#include "shell/screen/mouse.h"
#include "shell/screen/video.h"
#include "shell/screen/window.h"
#include "shell/users/bnd.h"
#include "shell/users/codes.h"
#include "shell/users/signon.h"
#include "spec/compiler/compile.h"
#include "export/export/export.h"
#include "tab/construct/analyse.h"
#include "tab/construct/construct.h"
#include "tab/construct/listing.h"
#include "tab/construct/recode.h"
#include "tab/construct/tabweight.h"
#include "tab/engine/tabcase.h"
#include "tab/engine/tabrun.h"
#include "tab/spec/tabsay.h"
#include "tab/print/print_state.h"
#include "tab/spec/tabspec.h"
#include "tab/spec/valtab.h"
#include "spec/compiler/reader.h"
#include "spec/questionnaire/loader.h"
#include "spec/questionnaire/qrec.h"

namespace zq::test {

// The groups, for reset_all_state only.
namespace detail {

// Being inline, these groups can sit in a header that several test sources include without
// clashing at link time. This one runs first, while the state of the groups below is still as the
// test left it.
inline void reset_export_state() { export_reset(); }

inline void reset_tab_state() {
  recode_reset();
  construct_reset();
  analyse_reset();
  tabweight_reset();
  // Where a part offers its state by reference, assigning a value-initialised object puts the
  // members back to their initial values. The object itself stays where it is, so references to it
  // remain valid.
  tab_listing() = TabListing{};
  tab_spec_reset();
  table_print_reset();
  valtab_reset();
  tab_hooks_reset();
  tab_case_reset();
  tab_run_reset();
}

inline void reset_interview_state() {
  engine_state_reset();
  walker_reset();
  path_stack_reset();
  // Function objects outlive a test, so hooks left set here would carry over into the next test
  // run by the same process.
  computed_hooks() = ComputedHooks{};
  replay_walk_hooks() = ReplayWalkHooks{};
  ask_order_reset();
  interview_replay_reset();
  case_control_reset();
  quota_counting_reset();
  question_form_reset();
  call_screen_reset();
  overlay_reset();
  keyboard_input_reset();
}

inline void reset_comms_state() {
  server_module_reset();
  station_reset();
  stats_reset();
  station_stats_reset();
  dialer_reset();
  screen_share_reset();
  // The hooks and the service go after the calls above, so they are not cleared before stats_reset
  // and station_reset have run.
  stats_hooks() = StatsHooks{};
  station_interview() = StationInterviewService{};
}

inline void reset_sample_state() {
  sample_state_reset();
  quota_reset();
  zones_reset();
}

inline void reset_spec_state() {
  compile_state_reset();
  spec_reader_reset();
  compile_hooks() = CompileHooks{};
  // Both accessors give references, so the error count and the stop flag are set in place.
  compile_errors() = 0;
  compile_stopped() = false;
  qrec_reset();
  loaded_questionnaire_reset();
}

inline void reset_casedata_state() {
  qdt_reset();
  case_filter_reset();
  filter_reset();
  answers_reset();
  // stored_case drops an answer's last byte only if it equals code_chars().end, so a test with
  // marks of its own has to set them after the reset, not before.
  code_chars_reset();
}

inline void reset_shell_state() {
  // A test may never have started the screen, and a second reset finds it already ended, hence the
  // condition. Ending it comes first, before the windows, video and mouse state it may rely on is
  // reset below.
  if (screen_running()) screen_end();
  hotkeys_reset();
  help_reset();
  macro_reset();
  edbuf_reset();
  layout_reset();
  line_cursor_state_reset();
  editor_reset();
  numbered_texts_free();
  line_fields_reset();
  edit_messages_reset();
  dispatcher_reset();
  chooser_reset();
  menu_reset();
  job_state_reset();
  jobsem_reset();
  settings_free();
  startup_reset();
  neighbours_reset();
  shell_hooks_reset();
  journal_reset();
  local_server_reset();
  bnd_reset();
  code_params_reset();
  sign_on_reset();
  panels_reset();
  // The hooks are a member of the panel state; after this line they are empty whatever
  // panels_reset does with them.
  panels_state().hooks = PanelHooks{};
  pen_reset();
  event_loop_reset();
  input_fields_reset();
  keyboard_reset();
  key_names_reset();
  keymap_reset();
  list_box_hooks_reset();
  // Windows give back blocks and names, which works only while strings_reset and heaps_reset, in
  // the runtime group, are still to come.
  windows_reset();
  video_reset();
  mouse_reset();
}

inline void reset_runtime_state() {
  net_reset();
  semaphores_reset();
  locks_reset();
  print_dest_reset();
  msg_shutdown();
  print_reset();
  textout_reset();
  prn_def_reset();
  // Channels hold names in the string store, so this must stay above strings_reset.
  channels_reset();
  console_reset();
  paths_reset();
  temp_name_reset();
  timers_reset();
  dates_reset();
  clock_reset();
  trace_reset();
  fault_reset();
  scan_reset();
  string_functions_reset();
  strings_reset();
  // A part that frees heap blocks in its reset must be placed above this line.
  heaps_reset();
  // This drops the write hook set by capture_output and a fixture's read_key, so a fixture resets
  // first and installs its hooks afterwards, as Heaps::SetUp does. The text already collected in
  // printed() stays until the next capture_output.
  output_hooks() = OutputHooks{};
  errors_reset();
  // Configuration goes last, so the resets above can still read config_dir. Don't reset inside an
  // InstallationScope: its destructor would write the saved directory back over the fresh
  // configuration.
  rt_config_reset();
}

}  // namespace detail

// The Heaps fixture calls this in both SetUp and TearDown, so between two tests it runs twice in a
// row, and each reset has to work on state that is already reset. Nothing is caught here: a reset
// that throws leaves the groups after it untouched.
inline void reset_all_state() {
  detail::reset_export_state();
  detail::reset_tab_state();
  detail::reset_interview_state();
  detail::reset_comms_state();
  detail::reset_sample_state();
  detail::reset_spec_state();
  detail::reset_casedata_state();
  detail::reset_shell_state();
  detail::reset_runtime_state();
}

}  // namespace zq::test
