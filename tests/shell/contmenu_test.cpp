// CONTMENU over a copy of the demo installation on the headless screen:
// choices that set settings (asked values put in), menus that lead to
// menus and files, and the limits on depth, names and length.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "shell/core/settings.h"
#include "shell/modules/small.h"
#include "tests/shell/shell_screen_fixture.h"

namespace zq {
namespace {

class Contmenu : public ShellModulesScreen {
 protected:
  void write(const std::string& name, const std::string& text) { std::ofstream(dir.path() + "/" + name) << text; }
  void press(std::initializer_list<int> keys) {
    for (int k : keys) scripted().keys.push_back(k);
  }
  void type(const std::string& text) {
    for (char c : text) scripted().keys.push_back(static_cast<unsigned char>(c));
  }
  bool said(const std::string& text) {
    for (const std::string& s : scripted().screens)
      if (s.find(text) != std::string::npos) return true;
    return false;
  }
};

TEST_F(Contmenu, AChoiceSetsSettingsWithTheValueAskedFor) {
  write("OPS.CFM",
        "%Main\n"
        "Tab width\n"
        " >S\n"
        " =L34 Tab width\n"
        " L34 @1\n"
        " S35 D@@@1\n"
        "Nothing\n");
  press({kKeyEnter});  // the first choice
  press({kKeyLineEnd, kKeyBs, kKeyBs, kKeyBs});
  type("6");
  press({kKeyEnter, kKeyEnter});  // the value, then OK under "changed"
  run_module(kModuleContmenu, "ops");
  EXPECT_TRUE(said("Control menu OPS: Main"));
  EXPECT_TRUE(said("The settings are changed"));
  EXPECT_TRUE(said("Tab width"));
  EXPECT_FALSE(said("L34")) << "the value is asked by its text, not its setting's code";
  EXPECT_EQ(setting_number(34), 6);
  EXPECT_EQ(setting_text_view(35), "D@6");
  EXPECT_EQ(setting_layer(34), kLayerStation);
}

// A value the setting does not take is refused where it is typed, with
// what it takes, and asked again as typed; the setting keeps its value
// until one it takes is given. An assignment line of the file with such a
// value changes nothing.
TEST_F(Contmenu, AValueTheSettingDoesNotTakeIsRefusedAndAskedAgain) {
  write("OPS.CFM",
        "%Main\n"
        "Data source\n"
        " >S\n"
        " =L85 Data source\n"
        " L85 @1\n"
        "Drain keys\n"
        " >S\n"
        " =B31 True or False\n"
        " B31 @1\n"
        "Written wrong\n"
        " >S\n"
        " L85 7\n");
  struct Case {
    int choice;
    std::vector<std::string> typed;  // the refused values, then the one taken
    std::string takes;
    int setting, value;
  } cases[] = {
      {0, {"5", "x9", "-1", "2x", "99999999999", "1"}, "it takes a whole number from 0 to 2.", 85, 1},
      {0, {" 2 "}, "", 85, 2},
      {1, {"x", "1", "", "True"}, "it takes True or False.", 31, 1},
      {1, {"false"}, "", 31, 0},
  };
  for (const Case& c : cases) {
    scripted() = ScriptedKeys{};
    for (int i = 0; i < c.choice; ++i) press({kKeyDown});
    press({kKeyEnter});
    for (size_t i = 0; i < c.typed.size(); ++i) {
      press({kKeyLineEnd});
      for (int k = 0; k < 12; ++k) press({kKeyBs});
      type(c.typed[i]);
      press({kKeyEnter});
      if (i + 1 < c.typed.size()) press({kKeyEnter});  // OK under the refusal
    }
    press({kKeyEnter, kKeyCancel});  // OK under "changed", then leave
    run_module(kModuleContmenu, "ops");
    for (size_t i = 0; i + 1 < c.typed.size(); ++i)
      EXPECT_TRUE(said("\"" + c.typed[i] + "\" is not taken for setting " + std::to_string(c.setting))) << c.typed[i];
    if (!c.takes.empty()) {
      EXPECT_TRUE(said(c.takes)) << c.typed[0];
    }
    EXPECT_TRUE(said("The settings are changed")) << c.typed[0];
    if (c.setting == 85) {
      EXPECT_EQ(setting_number(85), c.value) << c.typed[0];
    } else {
      EXPECT_EQ(setting_flag(31), c.value != 0) << c.typed[0];
    }
  }
  scripted() = ScriptedKeys{};
  press({kKeyDown, kKeyDown, kKeyEnter, kKeyEnter, kKeyCancel});
  run_module(kModuleContmenu, "ops");
  EXPECT_TRUE(said("\"7\" is not taken for setting 85"));
  EXPECT_FALSE(said("The settings are changed"));
  EXPECT_EQ(setting_number(85), 2);
}

// A value question left with Esc ends its choice: the choice's settings
// keep their values and nothing is said to be changed.
TEST_F(Contmenu, AValueQuestionLeftSetsNothing) {
  write("OPS.CFM",
        "%Main\n"
        "Tab width\n"
        " >S\n"
        " =L34 Tab width\n"
        " L34 @1\n"
        " S35 D@@@1\n");
  int32_t width = setting_number(34);
  std::string text(setting_text_view(35));
  press({kKeyEnter});  // the choice
  press({kKeyLineEnd, kKeyBs, kKeyBs, kKeyBs});
  type("6");
  press({kKeyCancel, kKeyCancel});  // the value question left, then the menu
  run_module(kModuleContmenu, "ops");
  EXPECT_TRUE(said("Tab width"));
  EXPECT_FALSE(said("The settings are changed")) << scripted().screens.back();
  EXPECT_EQ(setting_number(34), width);
  EXPECT_EQ(setting_text_view(35), text);
}

TEST_F(Contmenu, MenusAndFilesThatCallEachOtherWithoutEndAreStopped) {
  write("LOOP.CFM", "%A\nAgain\n $LOOP\n");
  for (int i = 0; i < 20; ++i) press({kKeyEnter});
  run_module(kModuleContmenu, "LOOP");
  EXPECT_TRUE(said("call each other too deep"));
  write("JUMP.CFM", "%A\nTo B\n %B\n%B\nTo A\n %A\n");
  scripted() = ScriptedKeys{};
  for (int i = 0; i < 20; ++i) press({kKeyEnter});
  run_module(kModuleContmenu, "JUMP");
  EXPECT_TRUE(said("call each other too deep"));
}

TEST_F(Contmenu, ANameThatIsAPathIsRefusedAndBadFilesAreSaid) {
  struct Case {
    std::string argument, file, text, said;
  } cases[] = {
      {"../../etc/passwd", "", "", "is not the name of a control menu"},
      {"NONE", "", "", "cannot be read"},
      {"EMPTY", "EMPTY.CFM", "%Only\n\n", "has no lines"},
      {"GARBAGE", "GARBAGE.CFM", "\x01\x02 no menu here\n\xff\xfe\n", "has no lines"},
      {"OUT", "OUT.CFM", "%A\nGo\n $../X\n", "is not the name of a control menu"},
  };
  for (const Case& c : cases) {
    scripted() = ScriptedKeys{};
    if (!c.file.empty()) write(c.file, c.text);
    press({kKeyEnter, kKeyEnter, kKeyCancel});
    run_module(kModuleContmenu, c.argument);
    EXPECT_TRUE(said(c.said)) << c.argument;
  }
}

TEST_F(Contmenu, AMenuTooLongIsSaidNotAFault) {
  std::string text = "%Big\n";
  for (int i = 0; i < 300; ++i) text += "Choice " + std::to_string(i) + "\n";
  write("BIG.CFM", text);
  press({kKeyEnter});
  run_module(kModuleContmenu, "BIG");
  EXPECT_TRUE(said("is too long"));
}

}  // namespace
}  // namespace zq
