// ABOUT on the headless screen: its forms from the message sources, the
// window closed again afterwards.
#include <string>

#include "panel_fixture.h"
#include "shell/input/keymap.h"
#include "runtime/core/rtconfig.h"
#include "shell/core/about.h"
#include "shell/core/modules.h"
#include "shell/core/startup.h"

namespace zq {
namespace {

using About = PanelScreen;

std::string g_shown;
int keys_seen_on_screen(int show_cursor) {
  g_shown = PanelScreen::screen();
  return keymap_get_key(show_cursor);
}

// How the form looks, over the main menu, is the golden case shell/about.
TEST_F(About, WaitsForOkAndClosesItsWindow) {
  rt_config().program_path = ZQ_BINARY;
  make_build_stamp();
  event_loop_state().keymap_get_key = keys_seen_on_screen;
  keys({kKeyEnter});
  ModuleCall call = module_call(kModuleAbout);
  EXPECT_EQ(ABOUT(call), 0);
  EXPECT_NE(g_shown.find("│ ZQ survey research system"), std::string::npos) << g_shown;
  EXPECT_EQ(screen(), std::string(25, '\n'));  // the window is gone again
}

TEST_F(About, ShowsTheInstallationIdentifierOfTheStartUp) {
  startup_state().sysid = 4711;
  event_loop_state().keymap_get_key = keys_seen_on_screen;
  keys({kKeyEnter});
  ModuleCall call = module_call(kModuleAbout);
  ABOUT(call);
  EXPECT_NE(g_shown.find("│ Identifier 4711"), std::string::npos) << g_shown;
}

// ABOUT FORMS: the demo form (how it looks is the golden case
// shell/demo_form); cancelled, it says so in what it gave back.
std::string g_first;
int first_screen_kept(int show_cursor) {
  if (g_first.empty()) g_first = PanelScreen::screen();
  return keys_seen_on_screen(show_cursor);
}

TEST_F(About, WithFormsTheDemoForm) {
  event_loop_state().keymap_get_key = first_screen_kept;
  keys({kKeyEsc, kKeyEnter});
  ModuleCall call = module_call(kModuleAbout);
  call.argument = vec_copy("forms");
  EXPECT_EQ(ABOUT(call), 0);
  EXPECT_NE(g_first.find("Every kind of form field"), std::string::npos) << g_first;
  EXPECT_NE(g_shown.find("Result 0"), std::string::npos) << g_shown;
  EXPECT_NE(g_shown.find("Name Anna Berg, age 42"), std::string::npos) << g_shown;
  EXPECT_NE(g_shown.find("Words Interviewer and Round 1"), std::string::npos) << g_shown;
  EXPECT_EQ(screen(), std::string(25, '\n'));  // both windows are gone again
}

TEST_F(About, IsModule28AndItsResultIsKept) {
  about_register();
  ASSERT_NE(module_entry(kModuleAbout), nullptr);
  EXPECT_EQ(module_entry(kModuleAbout)->run, &ABOUT);
  EXPECT_TRUE(module_entry(kModuleAbout)->result_kept);
  EXPECT_EQ(kModuleAbout, 28);
  EXPECT_EQ(std::string(module_descriptor(kModuleAbout).name), "ABOUT");
}

}  // namespace
}  // namespace zq
