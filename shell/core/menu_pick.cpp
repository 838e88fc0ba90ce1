// The interactive menu: the status screen behind the menus, the top bar and
// the pull-down boxes, and the keys that move between them.
#include <algorithm>
#include <cctype>

#include "runtime/core/rtconfig.h"
#include "shell/core/chooser_lines.h"
#include "shell/core/forms.h"
#include "shell/core/menu.h"
#include "shell/core/menu_screen.h"
#include "shell/core/modules.h"
#include "shell/core/program.h"
#include "shell/input/eventloop.h"
#include "shell/input/keycodes.h"
#include "shell/panels/engine.h"
#include "shell/panels/panel_calls.h"
#include "shell/screen/mouse.h"
#include "shell/screen/video.h"
#include "shell/screen/window.h"

namespace zq {

namespace {

constexpr int kMsgMoreMenus = 105;
constexpr uint8_t kSubmenuMark = 0x10;
constexpr int kBarTop = 1;
constexpr uint8_t kRefusedForeground = 0x08;  // dark grey

constexpr int kMsgLeaveWindow = 270;

// What a level's keys come to.
enum Step { kStay, kChosen, kClose, kLeft, kRight, kNextMenu, kCancelAll, kLeave };

MenuState& M() { return menu_state(); }
const MenuHeading& heading_of(const MenuLevel& l) { return M().file.headings[static_cast<size_t>(l.heading)]; }

int item_count(const MenuLevel& l) { return static_cast<int>(heading_of(l).items.size()); }

bool opens_submenu(const MenuItem& item) { return !item.commands.empty() && !item.commands[0].empty() && item.commands[0][0] == '%'; }

// The item whose hot key (or, for items without one, first letter) is c.
int hot_item(const MenuLevel& l, int key) {
  if (key <= 0 || key > 255 || !std::isalnum(key)) return -1;
  int c = std::toupper(key);
  const auto& items = heading_of(l).items;
  for (size_t i = 0; i < items.size(); ++i) {
    const MenuItem& it = items[i];
    int at = it.hot >= 0 ? it.hot : 0;
    if (static_cast<size_t>(at) < it.text.size() && std::toupper(static_cast<unsigned char>(it.text[static_cast<size_t>(at)])) == c)
      return static_cast<int>(i);
  }
  return -1;
}

bool item_refused(const MenuItem& it, std::string_view arguments) {
  return !opens_submenu(it) && entry_module_refused(menu_item_text(it, arguments)) != 0;
}

void put(int row, int col, std::string_view text, uint8_t attr) {
  for (size_t i = 0; i < text.size(); ++i) vid_put(row, col + static_cast<int>(i), static_cast<uint8_t>(text[i]), attr);
}

// ---- The top bar ----

std::vector<int> bar_columns() {
  std::vector<int> cols;
  int col = 0;
  for (const MenuItem& it : M().file.headings[0].items) {
    cols.push_back(col);
    col += static_cast<int>(it.text.size()) + 2;
  }
  return cols;
}

// An item whose entry runs a module the user may not run is shown dim,
// without its hot key's colour: it can still be chosen, and is then refused
// with its name.
void draw_item(int row, int col, const MenuItem& it, int width, bool selected, const WindowRec& w, bool refused) {
  uint8_t normal = w.attribute, bright = window_pair_attr(1), hot = window_pair_attr(2);
  if (refused) normal = hot = static_cast<uint8_t>((normal & 0xF0) | kRefusedForeground);
  uint8_t a = selected ? bright : normal;
  std::string text = " " + it.text;
  text.resize(static_cast<size_t>(std::max(width, static_cast<int>(text.size()))), ' ');
  put(row, col, text, a);
  if (it.hot >= 0) vid_put(row, col + 1 + it.hot, static_cast<uint8_t>(it.text[static_cast<size_t>(it.hot)]), selected ? a : hot);
}

void draw_bar() {
  MenuState& m = M();
  if (m.bar_window < 0) m.bar_window = window_open(kBarTop, 0, kBarTop + 1, 79, kWinPlain, 3, 0);
  const WindowRec& w = windows_state().win[m.bar_window];
  vid_clear_rect(w.top, w.left, w.bottom, w.right, w.attribute);
  std::string title = m.file.headings[0].name;
  if (menu_names(m.setting_seen).size() > 1) title += panel_message(kMsgMoreMenus);
  if (title.size() > 80) title.resize(80);
  put(w.top, static_cast<int>(80 - title.size()) / 2, title, window_pair_attr(1));
  std::vector<int> cols = bar_columns();
  const auto& items = m.file.headings[0].items;
  for (size_t i = 0; i < items.size() && cols[i] < 80; ++i)
    draw_item(w.top + 1, cols[i], items[i], static_cast<int>(items[i].text.size()) + 2,
              static_cast<int>(i) == m.levels[0].selected, w, item_refused(items[i], ""));
}

// ---- Pull-down boxes ----

int longest(const MenuLevel& l) {
  int n = 1;
  for (const MenuItem& it : heading_of(l).items) n = std::max(n, static_cast<int>(it.text.size()));
  return n;
}

void place_box(size_t depth) {
  MenuState& m = M();
  MenuLevel& l = m.levels[depth];
  const MenuLevel& parent = m.levels[depth - 1];
  int len = longest(l);
  l.width = len + 3;
  int border_top, left;
  if (depth == 1) {
    border_top = kBarTop + 2;
    left = bar_columns()[static_cast<size_t>(parent.selected)];
  } else {
    border_top = parent.top + parent.selected - 1;
    left = parent.left + parent.width + 1;
  }
  int rows = std::max(1, item_count(l));
  int bottom_limit = 24 - startup_reserved_rows();
  if (border_top + rows + 1 > bottom_limit) border_top = std::max(0, bottom_limit - rows - 1);
  if (left + l.width + 1 > 79) left = std::max(0, 76 - len - 2);
  l.top = border_top + 1;
  l.left = left + 1;
}

void draw_box(size_t depth) {
  MenuLevel& l = M().levels[depth];
  if (l.window < 0) {
    place_box(depth);
    l.window = window_open(l.top, l.left, l.top + std::max(1, item_count(l)) - 1, l.left + l.width - 1, kWinSingle, 3, 0);
  }
  const WindowRec& w = windows_state().win[l.window];
  const auto& items = heading_of(l).items;
  int len = longest(l);
  for (size_t i = 0; i < items.size(); ++i) {
    int row = w.top + static_cast<int>(i);
    draw_item(row, w.left, items[i], l.width, static_cast<int>(i) == l.selected, w, item_refused(items[i], l.arguments));
    if (opens_submenu(items[i])) vid_put(row, w.left + len + 2, kSubmenuMark, w.attribute);
  }
}

void close_box(size_t depth) {
  MenuLevel& l = M().levels[depth];
  if (l.window >= 0 && windows_state().win[l.window].open) window_close(l.window, true);
  l.window = -1;
}

// ---- Choosing ----

// The item at index of the deepest level as a user names it: its text, and
// the menus above it by their items' texts.
std::string chosen_name(size_t depth, int index) {
  MenuState& m = M();
  std::string menus;
  for (size_t d = 0; d < depth; ++d) {
    const MenuLevel& l = m.levels[d];
    if (!menus.empty()) menus += " > ";
    menus += heading_of(l).items[static_cast<size_t>(l.selected)].text;
  }
  std::string item = "\"" + heading_of(m.levels[depth]).items[static_cast<size_t>(index)].text + "\"";
  return menus.empty() ? item + " in the menu bar" : item + " in the " + menus + " menu";
}

// The item chosen: a submenu opens a level; anything else is the result.
Step choose(size_t depth, int index, std::string& text) {
  MenuState& m = M();
  MenuLevel& l = m.levels[depth];
  l.selected = index;
  const MenuItem& item = heading_of(l).items[static_cast<size_t>(index)];
  text = menu_item_text(item, l.arguments);
  if (!opens_submenu(item)) {
    m.chosen = chosen_name(depth, index);
    return kChosen;
  }
  std::string_view first = std::string_view(text).substr(1, text.find('\n') == std::string::npos ? std::string::npos : text.find('\n') - 1);
  size_t blank = first.find(' ');
  int h = menu_heading_index(m.file, first.substr(0, blank));
  if (h < 0) return kChosen;
  MenuLevel next;
  next.heading = h;
  next.arguments = blank == std::string_view::npos ? "" : std::string(first.substr(blank + 1));
  m.levels.push_back(next);
  return kStay;
}

int mouse_row_col(int* row, int* col) {
  MouseEvent e;
  if (!mousedrv_next_event(true, &e)) return 0;
  *row = e.row;
  *col = e.col;
  return e.bits;
}

Step bar_key(int key, std::string& text) {
  MenuLevel& bar = M().levels[0];
  int n = item_count(bar);
  if (n == 0) return key == kKeyEsc || key == kKeyCancel ? kCancelAll : kStay;
  switch (key) {
    case kKeyLeft: bar.selected = (bar.selected + n - 1) % n; return kStay;
    case kKeyRight: bar.selected = (bar.selected + 1) % n; return kStay;
    case kKeyLineStart: case kKeyFirst: bar.selected = 0; return kStay;
    case kKeyLineEnd: case kKeyLast: bar.selected = n - 1; return kStay;
    case kKeyEnter: case kKeyDown: return choose(0, bar.selected, text);
    case kKeyNext: return kNextMenu;
    // Cancel and accept at the top bar are done with the menus: the
    // program ends once the user says so.
    case kKeyEsc: case kKeyCancel: case kKeyAccept: return kLeave;
    case kKeyMouse: {
      int row = 0, col = 0;
      int bits = mouse_row_col(&row, &col);
      if (bits != kMouseLeftPress || row != kBarTop + 1) return kStay;
      std::vector<int> cols = bar_columns();
      for (int i = n - 1; i >= 0; --i)
        if (col >= cols[static_cast<size_t>(i)]) return choose(0, i, text);
      return kStay;
    }
    default: break;
  }
  int hot = hot_item(bar, key);
  return hot >= 0 ? choose(0, hot, text) : kStay;
}

Step box_key(size_t depth, int key, std::string& text) {
  MenuLevel& l = M().levels[depth];
  int n = item_count(l);
  switch (key) {
    case kKeyUp: if (n) l.selected = (l.selected + n - 1) % n; return kStay;
    case kKeyDown: if (n) l.selected = (l.selected + 1) % n; return kStay;
    case kKeyLineStart: case kKeyFirst: l.selected = 0; return kStay;
    case kKeyLineEnd: case kKeyLast: if (n) l.selected = n - 1; return kStay;
    case kKeyEnter: case kKeyAccept: return n ? choose(depth, l.selected, text) : kStay;
    case kKeyLeft: return kLeft;
    case kKeyRight: return kRight;
    case kKeyNext: return kNextMenu;
    case kKeyEsc: case kKeyCancel: return kClose;
    case kKeyMouse: {
      int row = 0, col = 0;
      if (mouse_row_col(&row, &col) != kMouseLeftPress) return kStay;
      if (col < l.left || col >= l.left + l.width || row < l.top || row >= l.top + n) return kClose;
      return choose(depth, row - l.top, text);
    }
    default: break;
  }
  int hot = hot_item(l, key);
  return hot >= 0 ? choose(depth, hot, text) : kStay;
}

void close_all_levels() {
  MenuState& m = M();
  for (size_t d = m.levels.size(); d-- > 1;) close_box(d);
  if (m.bar_window >= 0 && windows_state().win[m.bar_window].open) window_close(m.bar_window, true);
  m.bar_window = -1;
}

// The help key while a level is shown: its heading's, else the general one.
void level_help_key() {
  MenuState& m = M();
  std::string key = "1.";
  for (size_t d = m.levels.size(); d-- > 0;) {
    const std::string& k = heading_of(m.levels[d]).help_key;
    if (!k.empty()) {
      key = k;
      break;
    }
  }
  dispatcher_state().help_key = vec_copy(key);
}

// Runs the levels until an item is chosen: kChosen with its text, or
// kNextMenu, or kCancelAll.
Step run_levels(std::string& text) {
  MenuState& m = M();
  for (;;) {
    draw_bar();
    for (size_t d = 1; d < m.levels.size(); ++d) draw_box(d);
    vid_refresh();
    level_help_key();
    size_t depth = m.levels.size() - 1;
    int key = get_key(0);
    if (key < 0) return kCancelAll;
    Step s = depth == 0 ? bar_key(key, text) : box_key(depth, key, text);
    if (s == kChosen || s == kNextMenu || s == kCancelAll) return s;
    if (s == kLeave && leave_confirmed()) return s;
    if (s == kClose || s == kLeft || s == kRight) {
      close_box(depth);
      m.levels.pop_back();
      if (depth != 1 || s == kClose) continue;
      // Left or Right from the first box moves the bar; a submenu opens at once.
      bar_key(s == kLeft ? kKeyLeft : kKeyRight, text);
      const MenuItem& it = m.file.headings[0].items[static_cast<size_t>(m.levels[0].selected)];
      if (opens_submenu(it)) choose(0, m.levels[0].selected, text);
    }
  }
}

// Why there is no menu to choose from, said once for each file (or for no
// file named); the module prompt then takes its place.
void say_no_menu(const std::string& path, const PanelCall& call, PanelVars vars) {
  MenuState& m = M();
  std::string key = path.empty() ? std::string("\n") : path;
  if (m.said == key) return;
  m.said = key;
  form_window(call, vars);
}

// The menu file of the current name loaded; false when there is none to
// choose from, said once with the file and the reason. Without a screen the
// module prompt is all there is, but a missing or empty menu file is said
// all the same (a file already looked at is not read again).
bool menu_ready(const std::vector<std::string>& names) {
  MenuState& m = M();
  if (names.empty()) {
    say_no_menu("", kPanelNoMenuNamed, {});
    return false;
  }
  m.name_index %= static_cast<int>(names.size());
  std::string path = menu_file_path(names[static_cast<size_t>(m.name_index)]);
  if (path != m.file_loaded) menu_levels_close();
  else if (!ui_screen()) return false;
  m.file = menu_load(path);
  m.file_loaded = path;
  if (m.file.headings.empty() || m.file.headings[0].items.empty()) {
    StrVar file(vec_copy(path)), reason(vec_copy(m.file.unreadable));
    if (m.file.unreadable.empty()) say_no_menu(path, kPanelMenuWithoutItems, {file});
    else say_no_menu(path, kPanelMenuUnreadable, {file, reason});
    return false;
  }
  return true;
}

// Without a usable menu (no screen, no file, no items) a module line is
// asked for plainly; a cancel quits. The end of the input quits too, but
// said so and with a status that is not 0: the input did not end the run
// with QUIT, as a command file or a person would.
std::string ask_line() {
  menu_typed_screen();
  StrVar line;
  int r = form_or_input_end(kPanelAskModule, {line});
  if (r == kFormInputEnded) {
    form_window(kPanelInputEnded);
    program_state().exit_status = 1;
  }
  if (r == kPanelCancelled || r == kFormInputEnded) return "QUIT";
  return std::string(line.view());
}

}  // namespace

bool leave_confirmed() {
  int window = form_window_open(kMsgLeaveWindow);
  int answer = form(kPanelLeave);
  form_window_close(window);
  return answer == 1;
}

void menu_levels_close() {
  close_all_levels();
  menu_state().levels.clear();
}

std::string menu_pick(std::string_view setting) {
  MenuState& m = M();
  if (setting != m.setting_seen) {
    menu_levels_close();
    m.setting_seen = std::string(setting);
    m.name_index = 0;
  }
  for (;;) {
    std::vector<std::string> names = menu_names(setting);
    bool ready = menu_ready(names);
    m.typed = !ui_screen() || !ready;
    if (m.typed) return ask_line();
    for (MenuLevel& l : m.levels)
      if (static_cast<size_t>(l.heading) >= m.file.headings.size()) l = MenuLevel{};
    if (m.levels.empty()) m.levels.push_back(MenuLevel{});
    menu_status_screen(setting);
    std::string text;
    Step s = run_levels(text);
    close_all_levels();
    for (MenuLevel& l : m.levels) l.window = -1;
    if (s == kNextMenu) {
      m.name_index = (m.name_index + 1) % static_cast<int>(names.size());
      m.levels.clear();
      continue;
    }
    if (s == kLeave) return "QUIT";
    // A chosen command leaves the path to it open for the next time; the
    // box it came from shows its first item again only when it is closed.
    return s == kChosen ? text : std::string();
  }
}

}  // namespace zq
