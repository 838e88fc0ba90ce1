// Menu files and the interactive menu: the file's lines, its limits, the
// menu names, the item texts, the demo installation's menu, and the
// pull-down menus on the headless screen.
#include "shell/core/menu.h"

#include <gtest/gtest.h>

#include <set>

#include "shell/core/settings_file.h"
#include "shell/input/keys.h"
#include "tests/shell/shell_screen_fixture.h"
#include "tests/support/fixed_clock.h"

namespace zq {
namespace {

TEST(MenuFile, HeadingsItemsHotKeysAndCommandLines) {
  MenuFile f = menu_parse({"stray item before any heading", "* a comment", "%Top^77.", " ignored after a heading",
                           "!Jobs   ", " %JOBS x y", "e!Xit", " QUIT", "", "%JOBS", "!Choose", " JOB @1",
                           "\t$echo @2 @3", "Plain"});
  ASSERT_EQ(f.headings.size(), 2u);
  EXPECT_EQ(f.headings[0].name, "Top");
  EXPECT_EQ(f.headings[0].help_key, "77.");
  ASSERT_EQ(f.headings[0].items.size(), 2u);
  const MenuItem& jobs = f.headings[0].items[0];
  EXPECT_EQ(jobs.text, "Jobs");
  EXPECT_EQ(jobs.hot, 0);
  EXPECT_EQ(jobs.commands, (std::vector<std::string>{"%JOBS x y"}));
  EXPECT_EQ(f.headings[0].items[1].text, "eXit");
  EXPECT_EQ(f.headings[0].items[1].hot, 1);
  EXPECT_EQ(menu_heading_index(f, "jobs"), 1);
  const MenuItem& choose = f.headings[1].items[0];
  EXPECT_EQ(menu_item_text(choose, "x y"), "JOB x\n$echo y ");
  EXPECT_TRUE(f.headings[1].items[1].commands.empty());
  EXPECT_FALSE(f.cut);
}

// A line of tabs (only blanks are removed at the end) holds no command.
TEST(MenuFile, ALineOfTabsHoldsNoCommand) {
  MenuFile f = menu_parse({"%Top", "Item", "\t\t", " QUIT"});
  ASSERT_EQ(f.headings.size(), 1u);
  ASSERT_EQ(f.headings[0].items.size(), 1u);
  EXPECT_EQ(f.headings[0].items[0].commands, (std::vector<std::string>{"QUIT"}));
}

TEST(MenuFile, LimitsCutTheFileAndLongLinesStayWhole) {
  std::vector<std::string> lines = {"%Top"};
  for (int i = 0; i < 400; ++i) lines.push_back("Item " + std::to_string(i));
  MenuFile f = menu_parse(lines);
  EXPECT_TRUE(f.cut);
  EXPECT_EQ(f.headings[0].items.size(), 299u);
  lines = {"%Top", "Item"};
  for (int i = 0; i < 400; ++i) lines.push_back(" $echo " + std::to_string(i));
  f = menu_parse(lines);
  EXPECT_TRUE(f.cut);
  EXPECT_EQ(f.headings[0].items[0].commands.size(), 300u);
  std::string long_line = " JOB " + std::string(1000, 'x');
  f = menu_parse({"%Top", "Item", long_line});
  EXPECT_EQ(f.headings[0].items[0].commands[0].size(), 1004u);
}

TEST(MenuFile, NamesTitleLineAndTheDemoMenuReachesEveryModule) {
  EXPECT_EQ(menu_names("ZQ:SECOND?FIRST:"), (std::vector<std::string>{"ZQ", "FIRST"}));
  rt_config().charset = 1;
  EXPECT_EQ(menu_names("ZQ:SECOND?FIRST"), (std::vector<std::string>{"ZQ", "SECOND"}));
  rt_config_reset();
  MenuFile f = menu_load(std::string(ZQ_BUILD_DIR) + "/demo/ZQ.MNU");
  ASSERT_FALSE(f.headings.empty());
  std::set<int> reached;
  std::set<int> seen_headings;
  std::vector<int> todo = {0};
  while (!todo.empty()) {
    int h = todo.back();
    todo.pop_back();
    if (!seen_headings.insert(h).second) continue;
    for (const MenuItem& it : f.headings[static_cast<size_t>(h)].items) {
      for (const std::string& line : it.commands) {
        std::string word = line.substr(0, line.find(' '));
        if (word[0] == '%') todo.push_back(menu_heading_index(f, word.substr(1)));
        else if (int m = module_lookup(word)) reached.insert(m);
      }
    }
  }
  for (int m = 1; m < kModuleCount - 1; ++m) {
    if (m == kModuleCvtext || !module_descriptor(m).name) continue;  // CVTEXT has no menu word
    EXPECT_TRUE(reached.count(m)) << module_descriptor(m).name;
  }
  EXPECT_EQ(seen_headings.size(), f.headings.size());
}

TEST(MenuFile, TitleLineNamesSettingsByNumber) {
  settings_clear();
  store_number(5, kLayerInstall, 42);
  store_flag(6, kLayerInstall, true);
  store_text(7, kLayerInstall, "seven");
  EXPECT_EQ(menu_title_line("^L5 ^b6 ^S7 ^B8^x9."), "42 True seven False.");
  // A number of any length names no setting.
  EXPECT_EQ(menu_title_line("^L99999999999999999999 end"), "0 end");
  settings_clear();
}

class MenuScreen : public ShellScreen {
 protected:
  void SetUp() override {
    ShellScreen::SetUp();
    dir.write("ONE.MNU", "%First menu\n!Jobs\n %JOBS a b\n!Stats\n STATS\n%JOBS^12.\nChoose\n JOB @2\n$Shell\n $@1\n");
    dir.write("TWO.MNU", "%Second menu\nAbout\n ABOUT\n");
  }
  std::string pick(std::initializer_list<int> keys, const char* setting = "ONE") {
    scripted().keys = keys;
    return menu_pick(setting);
  }
  bool shows(const std::string& text) { return screen_text().find(text) != std::string::npos; }
};

TEST_F(MenuScreen, HotKeyOpensAPullDownEscClosesItAndEnterChooses) {
  EXPECT_EQ(pick({'j', kKeyDown, kKeyEnter}), "$a");
  ASSERT_EQ(scripted().screens.size(), 3u);
  EXPECT_NE(scripted().screens[0].find("First menu"), std::string::npos) << scripted().screens[0];
  EXPECT_EQ(scripted().screens[0].find("Choose"), std::string::npos) << scripted().screens[0];
  EXPECT_NE(scripted().screens[1].find("Choose"), std::string::npos) << scripted().screens[1];
  EXPECT_EQ(scripted().help, (std::vector<std::string>{"1.", "12.", "12."}));
  // The menu comes back as it was left: Esc closes the box first.
  EXPECT_EQ(pick({kKeyEsc, 's'}), "STATS");
  EXPECT_EQ(pick({kKeyRight, kKeyEnter, kKeyEnter}), "JOB b");
  // Esc at the top bar asks whether to leave: no keeps the menu, yes quits.
  size_t before = scripted().screens.size();
  EXPECT_EQ(pick({kKeyEsc, kKeyEsc, kKeyCancel}), "");
  ASSERT_GT(scripted().screens.size(), before + 2);
  EXPECT_NE(scripted().screens[before + 2].find("End the program?"), std::string::npos) << scripted().screens[before + 2];
  EXPECT_EQ(pick({kKeyAccept, kKeyRight, kKeyEnter}), "QUIT");
  EXPECT_TRUE(shows("DEMO"));
  EXPECT_TRUE(shows("Data source: case data file"));
}

// The status screen names its menu files as files, and its clock ticks
// while the screen stands; a module's screen that clears the window under
// it ends the clock.
TEST_F(MenuScreen, TheStatusScreenNamesItsMenuFilesAndItsClockTicks) {
  test::FixedClock clock(test::local_seconds(2024, 7, 15, 14, 20, 33));
  EXPECT_EQ(pick({kKeyEsc, kKeyCancel}, "ONE:TWO"), "");  // asked to leave: no
  EXPECT_TRUE(shows("    Menu file ONE.MNU, TWO.MNU ")) << screen_text();
  EXPECT_TRUE(shows("Station 0   14:20:33")) << screen_text();
  clock.at.seconds += 2;
  time_slots_update(0, 0);
  EXPECT_TRUE(shows("Station 0   14:20:35")) << screen_text();
  window_cls();  // the main window, as a module's screen clears it
  clock.at.seconds += 2;
  time_slots_update(0, 0);
  EXPECT_FALSE(shows("14:20:37")) << screen_text();
}

TEST_F(MenuScreen, TheNextMenuKeyGoesThroughTheMenuNames) {
  EXPECT_EQ(pick({kKeyNext, kKeyEnter}, "ONE:TWO"), "ABOUT");
  EXPECT_EQ(pick({kKeyNext, 'j', kKeyEnter}, "ONE:TWO"), "JOB b");
  EXPECT_EQ(pick({kKeyNext, kKeyEnter, kKeyEnter}, "ONE"), "JOB b");  // a single name: the menu stays
}

}  // namespace
}  // namespace zq
