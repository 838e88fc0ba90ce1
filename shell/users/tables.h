// The register's users and groups as tables in memory, loaded from their
// lists and written back whole. Writing builds the new list beside the old
// one under the head record's exclusive lock, switches the head to it, and
// only then frees the old records: a reader or a crash never sees an empty
// list. Each user's last sign-on time is taken from the register at the
// switch, so that sign-ons meanwhile are kept, and each personal code's hash
// moves into a code record of the new list.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shell/users/codes.h"

namespace zq {

constexpr int kBndUsersMax = 2000;

struct BndUserEntry {
  uint32_t record = 0;       // its record in the register, 0 for a new user
  std::string text;          // the name, optionally "|" and a second text
  std::string groups = std::string(16, '\0');
  uint16_t number = 0;
  bool shown = false;
  // The personal code: the register's (code_record, 0 none) unless a new
  // hash was set (new_code) or the code was taken away (code_cleared).
  uint32_t code_record = 0;
  bool has_new_code = false;
  bool code_cleared = false;
  CodeHash new_code;
};

struct BndGroupEntry {
  uint32_t record = 0;
  std::string name;
  std::string rights = std::string(16, '\0');
  uint16_t number = 0;
};

struct BndTables {
  std::vector<BndUserEntry> users;
  std::vector<BndGroupEntry> groups;
};

// The groups sorted by name; the users sorted by name or by number.
void tables_load_groups(BndTables& t);
void tables_load_users(BndTables& t, bool by_number);
void tables_sort_users(BndTables& t, bool by_number);

// Writes the list back (the caller marks the change around it).
void tables_write_users(const BndTables& t);
void tables_write_groups(const BndTables& t);

// True when the user has a personal code (set or kept).
bool user_has_code(const BndUserEntry& u);
// The user's code hash (kept or new); false when none.
bool user_code(const BndUserEntry& u, CodeHash& out);

// The group of that number, or null; a user's membership of a group.
const BndGroupEntry* group_of(const BndTables& t, int number);
bool in_group(const std::string& set, int group);
void set_group(std::string& set, int group, bool on);

// Changes one user's record in place, under the list's exclusive lock (the
// record read afresh, so that nothing else of it is lost): the time of a
// sign-on, a code chosen at the first sign-on. False when no such user.
bool sign_on_time_write_at(int number, uint32_t when);
bool user_code_write(int number, const CodeHash& h);

// Writes the whole file in place of path, beside it first, readable and
// writable by its owner and group only: 0 or the errno.
int private_file_write(const std::string& path, std::string_view bytes);

// Raises the change stamp, and refreshes the copy RESTORE.BND.
void register_changed();
// Makes the copy RESTORE.BND when there is none (a register that was never
// changed since it was made): a lost register is told from a new
// installation by it.
void restore_copy_keep();

}  // namespace zq
