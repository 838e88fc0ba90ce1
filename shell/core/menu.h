// Menu files (.MNU) and the interactive menu: pull-down menus under a top
// bar, each item carrying the command lines the chooser runs.
//
// A menu file is plain text, read line by line with trailing blanks removed
// and empty lines skipped:
//   "*" first      a comment
//   "%" first      a heading: its name, and after a "^" the help key shown
//                  while it is open; the first heading is the top bar, the
//                  later ones are submenus
//   below "!"      (a blank or a control character first) a command line of
//                  the item before it
//   anything else  an item of the heading before it; a "!" marks the next
//                  character as the item's hot key
// An item whose first command line begins with "%" opens the submenu of
// that heading, the rest of that line being the arguments that "@1" .. "@9"
// in the submenu's command lines stand for.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zq {

constexpr int kMenuEntriesMax = 300;   // headings and items together
constexpr int kMenuCommandsMax = 300;  // command lines
constexpr int kMenuLevels = 10;

struct MenuItem {
  std::string text;                   // without the hot-key mark
  int hot = -1;                       // position of the hot-key character, -1 none
  std::vector<std::string> commands;  // its command lines
};

struct MenuHeading {
  std::string name;
  std::string help_key;               // after "^"; empty for none
  std::vector<MenuItem> items;
};

struct MenuFile {
  std::string name;                   // the file loaded
  std::vector<MenuHeading> headings;  // [0] the top bar
  bool cut = false;                   // a limit was reached; the rest was ignored
  std::string unreadable;             // the system's reason when the file could not be read
};

// One open level: level 0 is the top bar, deeper levels are pull-down boxes.
struct MenuLevel {
  int heading = 0;
  int selected = 0;            // the selected item (from 0)
  int top = 0, left = 0, width = 0;
  int window = -1;
  std::string arguments;       // of the submenu line that opened the level
};

struct MenuState {
  std::string setting_seen;    // the menu-name setting last seen
  int name_index = 0;          // the current name in it
  std::string file_loaded;
  MenuFile file;
  std::string said;            // the menu file whose lack of a menu was said last
  std::vector<MenuLevel> levels;
  int bar_window = -1;
  bool typed = false;          // the last pick was a line typed at the module prompt
  std::string chosen;          // the item last chosen, as a user names it: '"Test mode" in the Interview menu'
};
MenuState& menu_state();
void menu_reset();

// Reads a menu file; a missing file gives an empty menu (and the reason).
// Limits reached are reported (messages 1185 and 1139) and the rest of the
// file is ignored.
MenuFile menu_load(const std::string& path);
// Parses the lines of a menu file (the loader's work without the file).
MenuFile menu_parse(const std::vector<std::string>& lines);
// The names of kSettingMenus ("A:B", each name or "X?Y" by the character set).
std::vector<std::string> menu_names(std::string_view setting);
// The menu file of a name: the menu directory, the name, ".MNU".
std::string menu_file_path(std::string_view name);
// The heading of a name (ignoring case); -1 when none.
int menu_heading_index(const MenuFile& file, std::string_view name);
// The command text of an item: its lines joined with line feeds, "@d"
// replaced by word d of the arguments.
std::string menu_item_text(const MenuItem& item, std::string_view arguments);

// The title line of kSettingStatusTitle: "^B", "^L" or "^S" and a setting number
// replaced by the setting's value.
std::string menu_title_line(std::string_view text);

// The interactive menu: shows the menus of the setting's current file and
// returns the command text of the item chosen (empty when none was).
std::string menu_pick(std::string_view setting);
// Asks whether the program is to end (the window of message 270 with the
// question of message 45): true on yes.
bool leave_confirmed();

}  // namespace zq
