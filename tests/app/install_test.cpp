// The program as main installs it: every module of the table has exactly one
// entry, and every service the shell calls from the subsystems above it is
// filled.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/install.h"
#include "interview/qlog/qlog.h"
#include "shell/core/hooks.h"
#include "shell/core/modules.h"
#include "shell/core/neighbours.h"
#include "shell/input/eventloop.h"
#include "shell/input/listbox.h"
#include "shell/panels/panel_state.h"

namespace zq {
namespace {

class Install : public ::testing::Test {
 protected:
  void SetUp() override { program_install(); }
  void TearDown() override {
    dispatcher_reset();
    neighbours_reset();
    shell_hooks_reset();
    event_loop_reset();
    list_box_hooks_reset();
    panels_state().hooks = PanelHooks{};
  }
};

TEST_F(Install, EveryServiceTheShellCallsIsFilled) {
  EXPECT_EQ(neighbours_missing(), std::vector<std::string>{});
  // The key reader's replay service, filled by the interview: its channel
  // is the station's question log (qlog_test records and replays it).
  const InterviewReplayHooks& replay = event_loop_state().interview;
  EXPECT_TRUE(replay.flags && replay.stop);
  EXPECT_EQ(replay.next_key, qlog_replay_key);
  EXPECT_EQ(replay.record, qlog_record_key);
  // What the shell's lower layers ask of its higher ones.
  EXPECT_NE(list_box_hooks().search_notice, nullptr);
  EXPECT_NE(panels_state().hooks.help_key, nullptr);
  // Sign-on and the user register, a later layer of the shell.
  const ShellHooks& h = shell_hooks();
  EXPECT_TRUE(h.UserRightsBuild && h.bnd_open && h.bnd_close);
}

TEST_F(Install, EveryModuleOfTheTableHasItsEntry) {
  for (int m = 1; m < kModuleCount; ++m) {
    const char* name = module_descriptor(m).name;
    bool named = name && *name;
    const ModuleEntry* e = module_entry(m);
    EXPECT_EQ(e != nullptr, named) << m << " " << module_name(m);
    if (!e) continue;
    EXPECT_EQ(e->number, m) << module_name(m);
    // A checker that follows a module is one that has a checking step.
    for (ModuleNumber c : {e->checkers.questionnaire, e->checkers.table, e->checkers.sample}) {
      if (c == kModuleNone) continue;
      const ModuleEntry* checker = module_entry(c);
      EXPECT_TRUE(checker && checker->check) << module_name(m) << " is followed by " << module_name(c);
    }
  }
}

// The checkers an edit may be followed by carry their checking steps, each
// a real one: a step that only says "not available" stands in for a checker
// not built, and only the checkers listed as not built may have one.
TEST_F(Install, TheCheckersHaveTheirCheckingSteps) {
  const std::vector<ModuleNumber> not_built = {};
  for (ModuleNumber c : {kModuleValques, kModuleValtab, kModuleValsms}) {
    const ModuleEntry* e = module_entry(c);
    ASSERT_NE(e, nullptr) << module_name(c);
    EXPECT_NE(e->check, nullptr) << module_name(c);
    bool listed = std::find(not_built.begin(), not_built.end(), c) != not_built.end();
    bool stand_in = e->check == module_not_available || e->run == module_not_available;
    EXPECT_EQ(stand_in, listed) << module_name(c) << (listed ? " is built now: take it off the list"
                                                             : " has a step that only says it is not available");
  }
}

}  // namespace
}  // namespace zq
