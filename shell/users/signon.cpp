#include "shell/users/signon.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "runtime/core/bytes.h"
#include "runtime/core/errors.h"
#include "runtime/core/rtconfig.h"
#include "runtime/net/locks.h"
#include "runtime/net/netshell.h"
#include "runtime/platform/clock.h"
#include "shell/core/jobs.h"
#include "shell/core/modules.h"
#include "shell/core/settings.h"
#include "shell/core/startup.h"
#include "shell/users/bnd.h"
#include "shell/users/signon_ask.h"

namespace zq {

namespace {

SignOnState g_sign_on;

constexpr int kPauseMaxSeconds = 60;

void real_pause(int seconds) { sleep(static_cast<unsigned>(seconds)); }

bool meets(const std::string& a, const std::string& b) {
  for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (a[i] & b[i]) return true;
  return false;
}

std::string set_of_groups(const std::vector<int>& groups) {
  std::string set(16, '\0');
  for (int g : groups) set_group(set, g, true);
  return set;
}

// The sign-on setting's texts, from the layers that belong to the
// installation (a user's or a job's settings cannot make a group free).
std::vector<int> free_groups(const BndTables& t) {
  if (setting_layer(kSettingSignOnFreeGroups.n) > kLayerStation) return {};
  return groups_named(t, setting_text_view(kSettingSignOnFreeGroups));
}

void rights_publish(const std::string& rights, bool register_exists) {
  DispatcherState& d = dispatcher_state();
  d.rights = rights;
  d.register_exists = register_exists;
}

const BndUserEntry* user_numbered(const BndTables& t, int number) {
  for (const BndUserEntry& u : t.users)
    if (u.number == number) return &u;
  return nullptr;
}

// The user is signed on: name, groups, rights and the time in the register.
void sign_on(const BndTables& t, int number, bool by_list, const std::vector<int>* only) {
  SignOnState& s = g_sign_on;
  s.signed_on = true;
  s.by_list = by_list;
  s.number = number;
  s.name = "Operator " + std::to_string(number);
  s.groups.assign(16, '\0');
  const BndUserEntry* u = user_numbered(t, number);
  if (u) {
    s.name = u->text.substr(0, u->text.find('|'));
    s.groups = u->groups;
  }
  rights_publish(rights_of_groups(t, s.groups, only), true);
  net_user_number_set(static_cast<uint16_t>(number));
  if (u) sign_on_time_write(number);
}

// Setting UserGroups empty or "=n": that user, granted only what the groups
// that need no sign-on grant.
int sign_on_unasked(const BndTables& t, std::string_view setting) {
  int number = rt_config().station;
  if (!setting.empty()) number = std::atoi(std::string(setting.substr(1)).c_str());
  std::vector<int> only = free_groups(t);
  sign_on(t, number, false, &only);
  return 1;
}

// After a sign-on at start-up, the signed-on user's settings layer ("U" and
// the user number) takes the place of the one :USER or the login named,
// which gives no rights and no settings of its own to whoever typed it.
void user_layer_use(const std::string& layer, const std::string& name) {
  rt_config().user_name = name;
  if (settings().layer_name[kLayerUser] == layer) return;
  settings_reload(kLayerUser, layer);
  if (!setting_flag(kSettingStationKeepsJob)) job_names_derive();
  settings_apply(0);
  settings_load_layer(job_state().job_name, kLayerJob);
  settings_apply(3);
}

// The error log says that nobody signs on here and why.
void note_no_sign_on() {
  if (std::FILE* log = station_line()) {
    std::fprintf(log, "The user register %s holds no users: nobody signs on, and every module is allowed\n",
                 bnd_file_name().c_str());
    std::fclose(log);
  }
}

void wrong_code(int number) {
  SignOnState& s = g_sign_on;
  ++s.wrong_in_row;
  if (std::FILE* log = station_line()) {
    std::fprintf(log, "Wrong personal code for user %d (%d in a row)\n", number, s.wrong_in_row);
    std::fclose(log);
  }
  sign_on_say_wrong();
}

// After wrong codes in a row each try waits longer: 1, 2, 4 ... seconds.
void pause_before_try() {
  SignOnState& s = g_sign_on;
  if (s.wrong_in_row < kWrongTriesFree) return;
  int seconds = 1 << std::min(s.wrong_in_row - kWrongTriesFree, 6);
  (s.pause_seconds ? s.pause_seconds : real_pause)(std::min(seconds, kPauseMaxSeconds));
}

enum class Check { kSignedOn, kWrong, kAbandoned };

// The chosen user's code: asked and compared, or chosen at the first
// sign-on when the user's groups want one.
Check check_code(const BndTables& t, const BndUserEntry& u) {
  CodeHash h;
  if (user_code(u, h)) {
    pause_before_try();
    std::string typed;
    if (!sign_on_ask_code(typed)) return Check::kAbandoned;
    bool ok = code_matches(h, typed);
    code_wipe(typed);
    if (ok) return Check::kSignedOn;
    wrong_code(u.number);
    return Check::kWrong;
  }
  if (user_has_code(u)) return Check::kWrong;  // a code record that is not sound signs nobody on
  bool wanted = setting_flag(kSettingCodeRequired) && rights_beyond_interviewing(rights_of_groups(t, u.groups));
  if (!wanted) return Check::kSignedOn;
  if (!sign_on_choose_code(h)) return Check::kAbandoned;
  user_code_write(u.number, h);
  return Check::kSignedOn;
}

// Setting UserGroups with group names: the list of their members.
int sign_on_from_list(const BndTables& t, const std::vector<int>& allowed) {
  std::string allowed_set = set_of_groups(allowed);
  std::vector<const BndUserEntry*> shown;
  for (const BndUserEntry& u : t.users)
    if (meets(u.groups, allowed_set)) shown.push_back(&u);
  if (shown.empty()) {
    sign_on_say_nobody();
    return 0;
  }
  std::vector<std::string> lines;
  for (const BndUserEntry* u : shown) lines.push_back(u->text.substr(0, u->text.find('|')));
  int selected = 0;
  for (;;) {
    if (!sign_on_choose_user(lines, selected)) return sign_on_say_left(), 0;
    const BndUserEntry& u = *shown[static_cast<size_t>(selected)];
    Check c = check_code(t, u);
    if (c == Check::kAbandoned) return sign_on_say_left(), 0;
    if (c == Check::kWrong) continue;
    g_sign_on.wrong_in_row = 0;
    sign_on(t, u.number, true, nullptr);
    return 1;
  }
}

}  // namespace

SignOnState& sign_on_state() { return g_sign_on; }
void sign_on_reset() { g_sign_on = SignOnState{}; }

std::vector<int> groups_named(const BndTables& t, std::string_view list) {
  std::vector<int> out;
  while (!list.empty()) {
    size_t colon = list.find(':');
    std::string_view name = list.substr(0, colon);
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    for (const BndGroupEntry& g : t.groups)
      if (!name.empty() && text_compare_nocase(g.name, name) == 0) out.push_back(g.number);
    if (colon == std::string_view::npos) break;
    list.remove_prefix(colon + 1);
  }
  return out;
}

std::string rights_of_groups(const BndTables& t, const std::string& groups, const std::vector<int>* only) {
  std::string rights(kRightsBytes, '\0');
  for (const BndGroupEntry& g : t.groups) {
    if (!in_group(groups, g.number)) continue;
    if (only && std::find(only->begin(), only->end(), g.number) == only->end()) continue;
    for (int i = 0; i < kBndSetBytes; ++i) rights[static_cast<size_t>(i)] |= g.rights[static_cast<size_t>(i)];
  }
  return rights;
}

bool rights_beyond_interviewing(const std::string& rights) {
  for (size_t byte = 0; byte < rights.size(); ++byte)
    for (int bit = 0; bit < 8; ++bit) {
      if (!(static_cast<unsigned char>(rights[byte]) >> bit & 1)) continue;
      int m = static_cast<int>(byte) * 8 + bit;
      if (m != kModuleJob && m != kModuleEntry && m != kModuleTestmode && !module_everyone_may_run(m)) return true;
    }
  return false;
}

int UserRightsBuild(int recheck) {
  bnd_open();
  BndTables t;
  tables_load_groups(t);
  tables_load_users(t, false);
  if (t.users.empty()) {
    // Only an installation that never had users runs without a sign-on.
    if (int users = bnd_restore_users()) bnd_register_lost(users);
    rights_publish({}, false);
    if (recheck == 0) note_no_sign_on();
    return 1;
  }
  // The copy that tells a lost register from a new installation: made now
  // where the register has users but was never changed since it was made.
  restore_copy_keep();
  std::string_view setting = setting_text_view(kSettingUserGroups);
  bool listed = !setting.empty() && setting[0] != '=';
  std::vector<int> allowed = listed ? groups_named(t, setting) : std::vector<int>{};
  SignOnState& s = g_sign_on;
  std::string allowed_set = listed ? set_of_groups(allowed) : s.groups;
  if (recheck == 1 && s.signed_on && meets(s.groups, allowed_set)) return 1;
  int r = listed ? sign_on_from_list(t, allowed) : sign_on_unasked(t, setting);
  if (r && recheck == 0) user_layer_use("U" + std::to_string(s.number), s.name);
  return r;
}

}  // namespace zq

namespace zq {

void sign_on_time_write(int number) { (void)sign_on_time_write_at(number, time_now()); }

}  // namespace zq
