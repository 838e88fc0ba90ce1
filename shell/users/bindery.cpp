/*
 * Each call runs one operation on the user register, chosen by the first word of the argument. The
 * groups and users are loaded into one BndTables, which a pane, an import or an export then works
 * on in memory. The operation's true result is what leads to the tables being written back, and
 * the claim on the register is held from before the load until after that write. The next free
 * user number is different: it is raised in the register at once, so a number handed out stays
 * used up even if the tables are then dropped.
 */
#include "shell/users/bindery.h"

#include <algorithm>
#include <filesystem>

#include "runtime/core/bytes.h"
#include "runtime/core/rtconfig.h"
#include "runtime/files/paths.h"
#include "runtime/net/locks.h"
#include "shell/core/chooser.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/core/jobsem.h"
#include "shell/panels/panel_calls.h"
#include "shell/screen/open_window.h"
#include "shell/users/bnd.h"

namespace zq {

namespace {

constexpr int kMsgOperations = 352;
constexpr int kMsgWorking = 273;
enum Operation { kUsersByName = 1, kGroups = 2, kInterviewers = 3, kImport = 4, kUsersByNumber = 5, kExport = 6 };

// The file an import or export names; without a name, the installation's
// USERS.TXT.
std::string users_file(StrVar& argument) {
  std::string name = vec_take(arg_next_word(argument));
  return full_path_text(name.empty() ? rt_config().config_dir + "USERS.TXT" : name);
}

bool run_operation(int op, BndTables& t, StrVar& argument) {
  switch (op) {
    case kGroups: return bindery_groups_pane(t);
    case kInterviewers: return bindery_interviewers(t, job_state().data_path[3] + "_ZQINTS.SEQ");
    case kImport: return bindery_import(t, users_file(argument));
    // An export changes nothing in the tables, so its result is not passed on and false keeps them
    // from being written back.
    case kExport: (void)bindery_export(t, users_file(argument)); return false;
    default: return bindery_users_pane(t, op == kUsersByNumber);
  }
}

// The tables written back under the change mark, the stamp raised and the
// copy refreshed.
void save(const BndTables& t, bool groups) {
  OpenWindow w(ui_screen() ? form_window_open(kMsgWorking) : -1);
  form(kPanelWritingUsers);
  bnd_wait();
  tables_write_users(t);
  if (groups) {
    form(kPanelWritingGroups);
    tables_write_groups(t);
  }
  // The stamp is raised after the tables are written and before the mark is given up by
  // bnd_signal.
  register_changed();
  bnd_signal();
}

}  // namespace

std::string text_trim(std::string_view s) {
  size_t a = s.find_first_not_of(" \t\r");
  // A text of blanks only ends here, as substr would throw on a start of npos.
  if (a == std::string_view::npos) return {};
  size_t b = s.find_last_not_of(" \t\r");
  return std::string(s.substr(a, b - a + 1));
}

std::string text_name(const std::string& text) { return text.substr(0, text.find('|')); }
// The entry itself is left out by its address, so self must point into t.users when an existing
// user is renamed. A new user not yet in the list is compared with everyone.
bool bindery_name_taken(const BndTables& t, const BndUserEntry* self, const std::string& name) {
  for (const BndUserEntry& u : t.users)
    if (&u != self && text_compare_nocase(text_name(u.text), name) == 0) return true;
  return false;
}
// Only the first bar divides: "A|B|C" gives the name "A" and the second part "B|C".
std::string text_second(const std::string& text) {
  size_t bar = text.find('|');
  return bar == std::string::npos ? std::string() : text.substr(bar + 1);
}
std::string text_join(const std::string& name, const std::string& second) {
  return second.empty() ? name : name + "|" + second;
}

uint16_t bindery_next_user_number(const BndTables& t) {
  uint16_t n = 0;
  // The lock spans the read and the write of the head, so two stations cannot draw the same
  // number.
  RecordLock lock = RecordLock::exclusive(bnd_state().channel, kBndUserHead);
  BndRecord head;
  bnd_get(kBndUserHead, head, 6);
  // With 7 in the head and users 7 and 8 present, this returns 9 and stores 10. After 65535 the
  // 16-bit count wraps to 0, which is skipped. The loop ends only at a free number.
  for (n = le_u16(head.data(), kBndAtNextUser);; ++n) {
    if (n == 0) continue;  // 0 is nobody
    bool used = false;
    for (const BndUserEntry& u : t.users) used = used || u.number == n;
    if (!used) break;
  }
  le_put_u16(head.data(), kBndAtNextUser, static_cast<uint16_t>(n + 1));
  bnd_put(kBndUserHead, head, 6);
  return n;
}

int bindery_next_group_number(const BndTables& t) {
  if (t.groups.size() >= static_cast<size_t>(kBndGroups)) return -1;
  int highest = -1;
  for (const BndGroupEntry& g : t.groups) highest = std::max<int>(highest, g.number);
  // Gaps are filled only once the top number is in use: groups 0, 1 and 4 give 5, not 2.
  if (highest < kBndGroups - 1) return highest + 1;
  for (int n = 0; n < kBndGroups; ++n)
    if (!group_of(t, n)) return n;
  return -1;
}

int BINDERY(ModuleCall& call) {
  std::string word = vec_take(arg_next_word(call.argument));
  int op = word.empty() ? kUsersByName : msg_choice_index(word, kMsgOperations);
  if (op == 0) {
    StrVar shown(vec_copy(word));
    form_window(kPanelBinderyWord, {shown});
    call.result = -1;
    return -1;
  }
  bnd_open();
  uint32_t claim = 0;
  // The claim comes before the tables are loaded, so they are not read while another station holds
  // the register.
  if (job_semaphore(bnd_state().path, kAccessFixing, &claim, nullptr, kPathAsGiven) != 0) {
    form_window(kPanelRegisterHeld);
    call.result = -1;
    return -1;
  }
  BndTables t;
  tables_load_groups(t);
  tables_load_users(t, op == kUsersByNumber);
  if (run_operation(op, t, call.argument)) save(t, op == kGroups || op == kImport);
  sem_close_if(claim);
  return 0;
}

}  // namespace zq
