// After a module the dispatcher drops the keys typed ahead while it ran
// (flag setting 31), except while the interview replays silently.
#include "shell/core/modules.h"
#include "shell/core/settings_file.h"
#include "tests/shell/shell_screen_fixture.h"

namespace zq {
namespace {

int quiet_module(ModuleCall&) { return 1; }

char g_mode = 0;
ReplayFlags replay_mode_only() { return {.mode = g_mode}; }

class DispatchDrain : public ShellScreen {};

TEST_F(DispatchDrain, KeysTypedAheadAreDroppedUnlessTheReplayIsSilent) {
  module_register({.number = kModuleAbout, .run = quiet_module});
  store_flag(31, kLayerInstall, true);
  event_loop_state().interview.flags = replay_mode_only;
  struct Case {
    char mode;
    bool kept;
  } cases[] = {{0, false}, {'M', false}, {'R', false}, {'S', true}, {'s', true}};
  for (const Case& c : cases) {
    g_mode = c.mode;
    keyboard_state().buffer.clear();
    backend.add_text("z");
    module_dispatch(kModuleAbout);
    input_pump(0);
    EXPECT_EQ(keyboard_state().buffer.size(), c.kept ? 1u : 0u) << "mode " << (c.mode ? c.mode : '0');
  }
}

}  // namespace
}  // namespace zq
