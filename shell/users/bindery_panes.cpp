// BINDERY's panes: the users and the groups in list boxes, each with its
// menu of what can be changed, lists of marks for a user's groups, a
// group's members and its module rights.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "shell/core/forms.h"
#include "shell/input/eventloop.h"
#include "shell/input/keys.h"
#include "shell/panels/panel_calls.h"
#include "shell/screen/open_window.h"
#include "shell/screen/window.h"
#include "shell/users/bindery.h"
#include "shell/users/bnd.h"
#include "shell/users/signon_ask.h"

namespace zq {

namespace {

constexpr int kMsgUserMenuWindow = 344, kMsgUserMenu = 345, kMsgGroupMenuWindow = 362, kMsgGroupMenu = 356;
constexpr int kMsgCodeWindow = 342, kMsgYesNo = 3911, kMsgDone = 3912, kMsgAll = 3913;
constexpr int kMsgLeaveChoice = 7675, kMsgCodeStates = 7676;
constexpr int kMsgNewUserTitle = 7677, kMsgUserTitle = 7678, kMsgNewGroupTitle = 7679, kMsgGroupTitle = 7680;
constexpr FormListPlace kPaneList{3, 2, 2, 4, nullptr};
constexpr FormListPlace kMenuList{1, 2, 0, 2, nullptr};
enum UserChoice { kUserName = 0, kUserCode = 1, kUserGroups = 2, kUserNumber = 3 };
enum GroupChoice { kGroupName = 0, kGroupMembers = 1, kGroupRights = 2 };
constexpr uint16_t kUserNumberMax = 65535;

std::string padded(std::string s, size_t n) {
  s.resize(n, ' ');
  return s;
}

bool chosen(int k) { return k == kKeyEnter; }

// A question answered yes or no from a list of the two.
bool confirmed(const std::function<void()>& question) {
  question();
  std::vector<std::string> lines = {msg_line(kMsgYesNo, 0), msg_line(kMsgYesNo, 1)};
  int selected = 0;
  return chosen(form_list(kPaneList, lines, &selected, {})) && selected == 1;
}

// A list of marks: Enter or Space marks or clears the line under the
// cursor (Space never moves it), the last line accepts them; Esc leaves
// them as they were.
bool choose_marks(const std::function<void()>& heading, const std::vector<std::string>& items,
                  std::vector<bool>& marks) {
  std::vector<bool> m = marks;
  int selected = 0;
  // The marks stand in a window of their own over the pane, closed with the
  // pane's list put back: what the caller shows next (the user's menu) is
  // then drawn over that list, not over these marks.
  const WindowsState& ws = windows_state();
  const WindowRec& pane = ws.win[ws.current];
  OpenWindow w(ui_screen() ? window_open(pane.top, pane.left, pane.bottom, pane.right, kWinPlain,
                                         ws.colour_set[ws.current], 0)
                           : -1);
  for (;;) {
    std::vector<std::string> lines;
    for (size_t i = 0; i < items.size(); ++i) lines.push_back((m[i] ? "[x] " : "[ ] ") + items[i]);
    lines.push_back(msg_line(kMsgDone, 0));
    heading();
    int key = form_list(kPaneList, lines, &selected, {kKeySpace});
    if (key != kKeySpace && !chosen(key)) return false;
    if (static_cast<size_t>(selected) >= items.size()) {
      if (key == kKeySpace) continue;
      marks = m;
      return true;
    }
    m[static_cast<size_t>(selected)] = !m[static_cast<size_t>(selected)];
  }
}

// A choice of a menu whose lines are a message's, each followed by the value
// it stands for now (values, by line): its index, -1 to leave. The window
// and the screen under it are put back whichever way it ends.
int menu_choice(int window_msg, int menu_msg, const std::vector<std::string>& values = {}) {
  OpenWindow w(ui_screen() ? form_window_open(window_msg) : -1);
  std::vector<std::string> lines;
  for (int k = 0; !msg_line(menu_msg, k).empty(); ++k) {
    std::string line = msg_line(menu_msg, k);
    if (static_cast<size_t>(k) < values.size() && !values[static_cast<size_t>(k)].empty())
      line = padded(line, 14) + values[static_cast<size_t>(k)];
    lines.push_back(line);
  }
  int selected = 0;
  return chosen(form_list(kMenuList, lines, &selected, {})) ? selected : -1;
}

// Leaving a pane whose changes are not saved yet: 1 save them, 0 drop
// them, -1 back to the pane (Esc).
int leave_choice(const PanelCall& question) {
  form(question);
  std::vector<std::string> lines = {msg_line(kMsgLeaveChoice, 0), msg_line(kMsgLeaveChoice, 1)};
  int selected = 0;
  if (!chosen(form_list(kPaneList, lines, &selected, {}))) return -1;
  return selected == 0 ? 1 : 0;
}

// The panels of a name question: the question, a name another has, none.
struct NameAsk {
  const PanelCall& ask;
  const PanelCall& taken;
  const PanelCall& empty;
  int title_new, title;  // the titles of the dialog the name is asked in
};

// A name asked until it is one that nobody else has; empty when a new
// entry is dropped or the question is left (kept: false).
bool ask_name(const NameAsk& panels, const std::string& now, bool is_new,
              const std::function<bool(const std::string&)>& taken, std::string& out) {
  for (;;) {
    StrVar answer(vec_copy(now));
    int asked = 0;
    {
      OpenWindow w(form_dialog_open(is_new ? panels.title_new : panels.title));
      asked = form(panels.ask, {answer});
    }
    if (asked == kPanelCancelled) return false;
    std::string name = text_trim(answer.view());
    if (name.empty()) {
      form_window(panels.empty);
      if (is_new) return false;
      continue;
    }
    if (taken(name)) {
      StrVar shown(vec_copy(name));
      form_window(panels.taken, {shown});
      continue;
    }
    out = name;
    return true;
  }
}

// The user's name; false when it stays (a new user is then dropped).
bool ask_user_name(const BndTables& t, BndUserEntry& u, bool is_new) {
  std::string name;
  if (!ask_name({kPanelUserName, kPanelUserNameTaken, kPanelUserNameEmpty, kMsgNewUserTitle, kMsgUserTitle},
                text_name(u.text), is_new,
                [&](const std::string& n) { return bindery_name_taken(t, &u, n); }, name))
    return false;
  u.text = text_join(name, text_second(u.text));
  return true;
}

// A new code, typed unseen twice alike; empty takes the code away.
bool ask_user_code(BndUserEntry& u) {
  std::string first, second;
  {
    OpenWindow w(form_window_open(kMsgCodeWindow));
    form(kPanelNewCode);
    if (!code_typed(first)) return false;
  }
  if (first.empty()) {
    u.code_cleared = true;
    u.has_new_code = false;
    return true;
  }
  bool same = false;
  {
    OpenWindow w(form_window_open(kMsgCodeWindow));
    form(kPanelCodeAgain);
    same = code_typed(second) && second == first;
  }
  bool made = same && code_hash_make(first, u.new_code);
  code_wipe(first);
  code_wipe(second);
  if (!made) {
    form_window(kPanelCodesDiffer);
    return false;
  }
  u.has_new_code = true;
  u.code_cleared = false;
  return true;
}

bool ask_user_groups(const BndTables& t, BndUserEntry& u) {
  std::vector<std::string> names;
  std::vector<bool> marks;
  for (const BndGroupEntry& g : t.groups) {
    names.push_back(g.name);
    marks.push_back(in_group(u.groups, g.number));
  }
  StrVar who(vec_copy(text_name(u.text)));
  if (!choose_marks([&] { form(kPanelUserGroups, {who}); }, names, marks)) return false;
  for (size_t i = 0; i < t.groups.size(); ++i) set_group(u.groups, t.groups[i].number, marks[i]);
  return true;
}

// A new number for the user: the field takes only a number from 1 to
// 65535; one that another user has is refused and asked again.
bool ask_user_number(const BndTables& t, BndUserEntry& u) {
  for (int32_t n = u.number;;) {
    if (form(kPanelUserNumber, {n}) == kPanelCancelled || n == u.number) return false;
    bool used = std::any_of(t.users.begin(), t.users.end(), [&](const BndUserEntry& o) { return &o != &u && o.number == n; });
    if (n >= 1 && n <= kUserNumberMax && !used) {
      u.number = static_cast<uint16_t>(n);
      return true;
    }
    form_window(kPanelUserNumberRefused, {n});
  }
}

// What the user menu's lines stand for now: the name, whether there is a
// personal code (never the code), the groups and the number.
std::vector<std::string> user_values(const BndTables& t, const BndUserEntry& u) {
  std::string groups;
  for (const BndGroupEntry& g : t.groups)
    if (in_group(u.groups, g.number)) groups += (groups.empty() ? "" : " ") + g.name;
  bool code = u.has_new_code || (!u.code_cleared && user_has_code(u));
  return {text_name(u.text), msg_line(kMsgCodeStates, code ? 0 : 1), groups, std::to_string(u.number)};
}

bool user_menu(BndTables& t, BndUserEntry& u) {
  bool changed = false;
  for (int c; (c = menu_choice(kMsgUserMenuWindow, kMsgUserMenu, user_values(t, u))) >= 0;) {
    if (c == kUserName) changed |= ask_user_name(t, u, false);
    if (c == kUserCode) changed |= ask_user_code(u);
    if (c == kUserGroups) changed |= ask_user_groups(t, u);
    if (c == kUserNumber) changed |= ask_user_number(t, u);
  }
  return changed;
}

bool add_user(BndTables& t) {
  if (t.users.size() >= static_cast<size_t>(kBndUsersMax)) {
    form_window(kPanelTooManyUsers);
    return false;
  }
  BndUserEntry u;
  if (!ask_user_name(t, u, true)) return false;
  u.number = bindery_next_user_number(t);
  t.users.push_back(u);
  return true;
}

std::string user_line(const BndTables& t, const BndUserEntry& u, bool by_number) {
  char number[8];
  std::snprintf(number, sizeof number, "%05u", u.number);
  std::string line = by_number ? number + (" " + padded(u.text, 32)) : padded(u.text, 33) + number;
  for (const BndGroupEntry& g : t.groups)
    if (in_group(u.groups, g.number)) line += " " + g.name;
  return line;
}

bool group_name_taken(const BndTables& t, const BndGroupEntry* self, const std::string& name) {
  for (const BndGroupEntry& g : t.groups)
    if (&g != self && text_compare_nocase(g.name, name) == 0) return true;
  return false;
}

bool ask_group_name(const BndTables& t, BndGroupEntry& g, bool is_new) {
  return ask_name({kPanelGroupName, kPanelGroupNameTaken, kPanelGroupNameEmpty, kMsgNewGroupTitle, kMsgGroupTitle},
                  g.name, is_new,
                  [&](const std::string& n) { return group_name_taken(t, &g, n); }, g.name);
}

bool ask_members(BndTables& t, const BndGroupEntry& g) {
  std::vector<std::string> names;
  std::vector<bool> marks;
  for (const BndUserEntry& u : t.users) {
    names.push_back(text_name(u.text));
    marks.push_back(in_group(u.groups, g.number));
  }
  StrVar which(vec_copy(g.name));
  if (!choose_marks([&] { form(kPanelGroupMembers, {which}); }, names, marks)) return false;
  for (size_t i = 0; i < t.users.size(); ++i) set_group(t.users[i].groups, g.number, marks[i]);
  return true;
}

// "All" (bit 0) first, then the modules of the table by name.
bool ask_rights(BndGroupEntry& g) {
  std::vector<std::pair<std::string, int>> modules;
  for (int m = 1; m < kModuleCount; ++m) {
    const char* name = module_descriptor(m).name;
    if (!name || !*name) continue;  // numbers that hold no module
    if (*name != ' ') modules.push_back({name, m});
  }
  std::sort(modules.begin(), modules.end());
  modules.insert(modules.begin(), {msg_line(kMsgAll, 0), 0});
  std::vector<std::string> names;
  std::vector<bool> marks;
  for (const auto& [name, m] : modules) {
    names.push_back(name);
    marks.push_back(in_group(g.rights, m));
  }
  StrVar which(vec_copy(g.name));
  if (!choose_marks([&] { form(kPanelGroupRights, {which}); }, names, marks)) return false;
  for (size_t i = 0; i < modules.size(); ++i) set_group(g.rights, modules[i].second, marks[i]);
  return true;
}

bool group_menu(BndTables& t, BndGroupEntry& g) {
  bool changed = false;
  for (int c; (c = menu_choice(kMsgGroupMenuWindow, kMsgGroupMenu, {g.name})) >= 0;) {
    if (c == kGroupName) changed |= ask_group_name(t, g, false);
    if (c == kGroupMembers) changed |= ask_members(t, g);
    if (c == kGroupRights) changed |= ask_rights(g);
  }
  return changed;
}

bool add_group(BndTables& t) {
  int number = bindery_next_group_number(t);
  if (number < 0) {
    alarm_beep();
    return false;
  }
  BndGroupEntry g;
  g.number = static_cast<uint16_t>(number);
  // A new group grants nothing until its rights are chosen.
  if (!ask_group_name(t, g, true)) return false;
  t.groups.push_back(g);
  return true;
}

void delete_group(BndTables& t, size_t at) {
  int number = t.groups[at].number;
  for (BndUserEntry& u : t.users) set_group(u.groups, number, false);
  t.groups.erase(t.groups.begin() + static_cast<long>(at));
}

// The place of the entry (a user or a group) of the number in its list.
template <class Entry>
int index_of_number(const std::vector<Entry>& entries, uint16_t number) {
  auto at = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.number == number; });
  return static_cast<int>(at - entries.begin());
}

void sort_groups(BndTables& t) {
  std::stable_sort(t.groups.begin(), t.groups.end(), [](const BndGroupEntry& a, const BndGroupEntry& b) {
    return text_compare_nocase(a.name, b.name) < 0;
  });
}

bool is_add(int k) { return k == kKeyIns || k == kKeyMark; }
bool is_delete(int k) { return k == kKeyDel || k == kKeyDelete; }

}  // namespace

bool bindery_users_pane(BndTables& t, bool by_number) {
  bool changed = false;
  int selected = 0;
  for (;;) {
    std::vector<std::string> lines;
    for (const BndUserEntry& u : t.users) lines.push_back(user_line(t, u, by_number));
    form(kPanelUsersPane);
    int k = form_list(kPaneList, lines, &selected, {kKeyIns, kKeyMark, kKeyDel, kKeyDelete, kKeyPrint, kKeyHelp});
    if (k != kKeyEnter && !is_add(k) && !is_delete(k) && k != kKeyPrint && k != kKeyHelp) {
      if (!changed) return false;
      if (int c = leave_choice(kPanelUsersLeave); c >= 0) return c == 1;
      continue;
    }
    size_t at = static_cast<size_t>(std::max(selected, 0));
    if (k == kKeyPrint || k == kKeyHelp) {
      form_window(kPanelUsersHelp);
    } else if (is_add(k)) {
      if (add_user(t)) {
        // The new user stands chosen, wherever the sort puts the line.
        uint16_t number = t.users.back().number;
        tables_sort_users(t, by_number);
        selected = index_of_number(t.users, number);
        changed = true;
      }
    } else if (at >= t.users.size()) {
      continue;
    } else if (is_delete(k)) {
      StrVar who(vec_copy(text_name(t.users[at].text)));
      if (confirmed([&] { form(kPanelDeleteUser, {who}); })) {
        t.users.erase(t.users.begin() + static_cast<long>(at));
        changed = true;
      }
    } else {
      changed |= user_menu(t, t.users[at]);
    }
    tables_sort_users(t, by_number);
  }
}

bool bindery_groups_pane(BndTables& t) {
  bool changed = false;
  int selected = 0;
  for (;;) {
    std::vector<std::string> lines;
    for (const BndGroupEntry& g : t.groups) lines.push_back(g.name);
    form(kPanelGroupsPane);
    int k = form_list(kPaneList, lines, &selected, {kKeyIns, kKeyMark, kKeyDel, kKeyDelete, kKeyPrint, kKeyHelp});
    if (k != kKeyEnter && !is_add(k) && !is_delete(k) && k != kKeyPrint && k != kKeyHelp) {
      if (!changed) return false;
      if (int c = leave_choice(kPanelGroupsLeave); c >= 0) return c == 1;
      continue;
    }
    size_t at = static_cast<size_t>(std::max(selected, 0));
    if (k == kKeyPrint || k == kKeyHelp) {
      form_window(kPanelGroupsHelp);
    } else if (is_add(k)) {
      if (add_group(t)) {
        uint16_t number = t.groups.back().number;
        sort_groups(t);
        selected = index_of_number(t.groups, number);
        changed = true;
      }
    } else if (at >= t.groups.size()) {
      continue;
    } else if (is_delete(k)) {
      StrVar which(vec_copy(t.groups[at].name));
      if (confirmed([&] { form(kPanelDeleteGroup, {which}); })) {
        delete_group(t, at);
        changed = true;
      }
    } else {
      changed |= group_menu(t, t.groups[at]);
    }
    sort_groups(t);
  }
}

}  // namespace zq
