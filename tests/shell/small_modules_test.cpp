// DTYPE and HELP run as the dispatcher runs them, over a copy of the demo
// installation on the headless screen.
#include <gtest/gtest.h>

#include <fstream>

#include "shell/core/modules.h"
#include "shell/core/setting_names.h"
#include "shell/core/settings.h"
#include "shell/modules/docfile.h"
#include "shell/modules/hotkeys.h"
#include "shell/modules/install.h"
#include "tests/shell/shell_screen_fixture.h"
#include "tests/support/default_keymap.h"

namespace zq {
namespace {

using SmallModules = ShellModulesScreen;

TEST_F(SmallModules, DtypeTakesTheSettingOrAsks) {
  struct Case {
    int mode;
    std::vector<int> keys;
    int result;
    uint16_t mask;
  } cases[] = {
      {0, {}, 0, kFileQDT},
      {1, {}, 1, kFileINV},
      {2, {kKeyRight, kKeyEnter}, 1, kFileINV},  // the second button
      {2, {kKeyEnter}, 0, kFileQDT},
      {2, {kKeyCancel}, -1, kFileQDT},  // cancelled: the rest of the menu entry is skipped
  };
  // The cases share one key script and one dispatcher state, so keys a case left unread would be
  // answered to the next one.
  for (const Case& c : cases) {
    set_setting_number(kLayerStation, kSettingDataSource, c.mode);
    // Set afresh each time, as the second and third cases leave kFileINV behind; after a cancel
    // this preset must still stand.
    dispatcher_state().data_source_mask = kFileQDT;
    for (int k : c.keys) scripted().keys.push_back(k);
    EXPECT_EQ(run_module(kModuleDtype, ""), c.result) << c.mode;
    // run_module puts 1 here before the entry runs, so a 0 or -1 was stored during the run.
    EXPECT_EQ(dispatcher_state().result, c.result) << c.mode;
    EXPECT_EQ(dispatcher_state().data_source_mask, c.mask) << c.mode;
  }
}

TEST_F(SmallModules, HelpShowsTheTopicItsArgumentNamesAndKeepsTheHelpKey) {
  DocBuild b = doc_build("@1. Menus\n@7.3. Seven three\nThe topic of the menu line.\n", kDocReference);
  ASSERT_TRUE(b.errors.empty());
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the module runs.
  std::ofstream(dir.path() + "/ZQPROG.HLP", std::ios::binary) << b.bytes;
  dispatcher_state().help_key = vec_copy("99.36.");
  scripted().keys.push_back(kKeyAccept);
  run_module(kModuleHelp, "7.3. more");
  ASSERT_FALSE(scripted().screens.empty());
  // scripted_key keeps the screen before it hands out a key, so entry 0 shows what stood there
  // when the first key was awaited.
  EXPECT_NE(scripted().screens[0].find("The topic of the menu line."), std::string::npos) << scripted().screens[0];
  EXPECT_EQ(dispatcher_state().help_key.view(), "99.36.");
}

}  // namespace
}  // namespace zq
