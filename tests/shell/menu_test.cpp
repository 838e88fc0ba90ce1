// Menu files and the interactive menu: the file's lines, its limits, the
// menu names, the item texts, the demo installation's menu, and the
// pull-down menus on the headless screen.
#include "shell/core/menu.h"

#include <gtest/gtest.h>

#include <deque>
#include <set>

#include "shell/input/eventloop.h"
#include "shell/input/keyboard.h"
#include "shell/screen/backend.h"
#include "shell/screen/mouse.h"
#include "shell/screen/session.h"
#include "shell/screen/video.h"
#include "shell/screen/window.h"
#include "tests/shell/shell_fixture.h"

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
    if (m == 9 || !module_descriptor(m).name) continue;  // CVTEXT has no menu word
    EXPECT_TRUE(reached.count(m)) << module_descriptor(m).name;
  }
  EXPECT_EQ(seen_headings.size(), f.headings.size());
}

std::deque<int> g_keys;
std::vector<std::string> g_screens;  // the screen as each key was read
std::vector<std::string> g_help;     // and the help key
int scripted_key(int) {
  g_screens.push_back(screen_text());
  g_help.emplace_back(dispatcher_state().help_key.view());
  if (g_keys.empty()) return -1;
  int k = g_keys.front();
  g_keys.pop_front();
  return k;
}

class MenuScreen : public ShellInstall {
 protected:
  void SetUp() override {
    ShellInstall::SetUp();
    windows_reset();
    video_reset();
    mouse_reset();
    keyboard_reset();
    event_loop_reset();
    ASSERT_TRUE(screen_start(&backend));
    load_install();
    event_loop_state().keymap_get_key = scripted_key;
    dir.write("ONE.MNU", "%First menu\n!Jobs\n %JOBS a b\n!Stats\n STATS\n%JOBS^12.\nChoose\n JOB @2\n$Shell\n $@1\n");
    dir.write("TWO.MNU", "%Second menu\nAbout\n ABOUT\n");
  }
  void TearDown() override {
    g_keys.clear();
    g_screens.clear();
    g_help.clear();
    screen_end();
    windows_reset();
    video_reset();
    event_loop_reset();
    ShellInstall::TearDown();
  }
  std::string pick(std::initializer_list<int> keys, const char* setting = "ONE") {
    g_keys = keys;
    return menu_pick(setting);
  }
  bool shows(const std::string& text) { return screen_text().find(text) != std::string::npos; }
  HeadlessBackend backend;
};

constexpr int kEnter = 13, kEsc = 27, kDown = 336, kRight = 333, kNext = 541;

TEST_F(MenuScreen, HotKeyOpensAPullDownEscClosesItAndEnterChooses) {
  EXPECT_EQ(pick({'j', kDown, kEnter}), "$a");
  ASSERT_EQ(g_screens.size(), 3u);
  EXPECT_NE(g_screens[0].find("First menu"), std::string::npos) << g_screens[0];
  EXPECT_EQ(g_screens[0].find("Choose"), std::string::npos) << g_screens[0];
  EXPECT_NE(g_screens[1].find("Choose"), std::string::npos) << g_screens[1];
  EXPECT_EQ(g_help, (std::vector<std::string>{"1.", "12.", "12."}));
  // The menu comes back as it was left: Esc closes the box first.
  EXPECT_EQ(pick({kEsc, 's'}), "STATS");
  EXPECT_EQ(pick({kRight, kEnter, kEnter}), "JOB b");
  EXPECT_EQ(pick({kEsc, kEsc}), "");
  EXPECT_TRUE(shows("DEMO"));
  EXPECT_TRUE(shows("Data source: case data file"));
}

TEST_F(MenuScreen, TheNextMenuKeyGoesThroughTheMenuNames) {
  EXPECT_EQ(pick({kNext, kEnter}, "ONE:TWO"), "ABOUT");
  EXPECT_EQ(pick({kNext, 'j', kEnter}, "ONE:TWO"), "JOB b");
  EXPECT_EQ(pick({kNext, kEnter, kEnter}, "ONE"), "JOB b");  // a single name: the menu stays
}

}  // namespace
}  // namespace zq
