// BINDERY, the module that keeps the user register: the users and groups
// panes, the user list replaced from the interviewer list _ZQINTS.SEQ, and
// users added, changed and deleted from a text file.
//
// The first word of the argument is one of the lines of message 352: 1 the
// users by name (also without a word), 2 the groups, 3 the interviewer
// list, 4 an import from the file the next word names, 5 the users by
// number, 6 an export of the users into the file the next word names, in
// the form an import reads (to move users to another installation); an
// import or export without a file name takes the installation's USERS.TXT. Only
// one station keeps the register at a time (the register's "Fixing: "
// claim); what changed is written back under the register's change mark,
// the change stamp raised and RESTORE.BND refreshed.
#pragma once

#include <string>
#include <string_view>

#include "shell/core/modules.h"
#include "shell/users/tables.h"

namespace zq {

int BINDERY(ModuleCall& call);

// The operations on the tables, true when something changed.
bool bindery_import(BndTables& t, const std::string& path);
bool bindery_interviewers(BndTables& t, const std::string& path);
// Writes every user, by number, as the lines of an import that adds them
// (a personal code only as its hash); false, said so, when it cannot.
bool bindery_export(const BndTables& t, const std::string& path);
bool bindery_users_pane(BndTables& t, bool by_number);
bool bindery_groups_pane(BndTables& t);

// A user's number free for a new user, from the list head's next number
// (raised under its lock); a group's number for a new group (-1: none left).
uint16_t bindery_next_user_number(const BndTables& t);
int bindery_next_group_number(const BndTables& t);

// Whether a user other than self has the name, ignoring case (names tell
// users apart at sign-on).
bool bindery_name_taken(const BndTables& t, const BndUserEntry* self, const std::string& name);

// The parts of a user's text: before and after its first "|".
std::string text_name(const std::string& text);
std::string text_second(const std::string& text);
std::string text_join(const std::string& name, const std::string& second);
// The text without blanks, tabs and carriage returns at its ends.
std::string text_trim(std::string_view text);

}  // namespace zq
