// Sign-on and the signed-on user's module rights.
//
// UserRightsBuild picks the station's user from the register, checks the
// user's personal code and builds the rights the dispatcher tests before
// every module: the OR of the module-rights sets of the user's groups.
//
// Who may sign on is setting UserGroups:
//   - group names separated by ":": the members of those groups are listed;
//     the one chosen signs on with a personal code when it has one. A user
//     whose groups grant more than interviewing and who has no code yet (the
//     demo's users, a new user) chooses one at that first sign-on when
//     setting CodeRequired is on.
//   - empty (the station's number) or "=" and a number: that user, taken
//     with no question. Only groups that the installation marks as needing
//     no sign-on (setting SignOnFreeGroups, read from the installation's and
//     the station's settings only) grant such a user anything; a user in
//     none of them may run only what everyone may.
// A register without users is a single-user installation: nobody signs on
// and every module is allowed. Otherwise rights fail closed: with no grant a
// user may run only the menu, QUIT, HELP and ABOUT; every module only through
// the "all" bit (bit 0).
//
// Wrong codes in a row make each next try wait longer, and each is logged.
// The typed code is held only while it is compared, then wiped.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shell/users/tables.h"

namespace zq {

constexpr int kRightsBytes = 128;
constexpr int kWrongTriesFree = 3;  // wrong codes in a row before tries wait

struct SignOnState {
  bool signed_on = false;
  bool by_list = false;        // signed on from the list, with the code checked
  int number = 0;
  std::string name;            // the name text up to its first "|"
  std::string groups = std::string(16, '\0');
  int wrong_in_row = 0;
  // The waits before a try after wrong codes (the tests make them nothing).
  void (*pause_seconds)(int seconds) = nullptr;
};
SignOnState& sign_on_state();
void sign_on_reset();

// 1 when a user is signed on (and may use the job), 0 when sign-on was
// abandoned or nobody may sign on. recheck 0 at start-up, 1 at a job change.
int UserRightsBuild(int recheck);

// The rights of a group set: the OR of the rights of its groups (of those
// in only, when given), 128 bytes.
std::string rights_of_groups(const BndTables& t, const std::string& groups, const std::vector<int>* only = nullptr);
// True when the rights allow more than interviewing (the "all" bit, or a
// module beside JOB, ENTRY, TESTMODE, which switches to the practice data
// of interviewing, and what everyone may run).
bool rights_beyond_interviewing(const std::string& rights);
// The group numbers named in a ":"-separated list (ignoring case; unknown
// names are left out).
std::vector<int> groups_named(const BndTables& t, std::string_view list);

// Writes the signed-on time into the user's record (under the list's
// exclusive lock).
void sign_on_time_write(int number);

}  // namespace zq
