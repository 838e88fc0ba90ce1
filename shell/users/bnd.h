// The user register DEFAULT.BND: the installation's users, its user groups
// and the serial counter from which stations draw numbers that are unique
// across the installation. All stations share the one file in the
// installation's configuration directory.
//
// A random file of 80-byte records numbered from 1, numbers little-endian.
//   record 1, the header:
//     0-1 0   2-3 record length (80)   4-7 next new record (one past the
//     highest in use, 5 in a new file)   8-11 first free record (0 none)
//     12-13 3   16-19 serial counter   44-45 change stamp (raised by one
//     after every change of the register)
//   record 2: zero, unused.  Record 3: head of the group list.  Record 4:
//   head of the user list.  A list head: 2-5 first record (0 empty),
//   10-11 next user number (record 4 only), 12-13 entries in the list.
//   user record:  0-1 4   2-5 next user (0 last)   10-11 user number
//     12-43 name text, scrambled (the name, optionally "|" and a second
//     text)   44-47 record of the user's personal code (0: none), 48-59
//     zero   60-75 group set (bit g = member of group g)   76-79 last
//     sign-on, seconds since 1970
//   group record: 0-1 3   2-5 next group   10-11 group number (0-127)
//     12-43 name, scrambled   44-59 module rights (bit m = may run module
//     m; bit 0 every module)
//   code record (a personal code's hash, never the code):  0-1 5
//     6-7 algorithm (2 = Argon2id 1.3)   8-11 passes   12-15 memory in KiB
//     16-31 salt   32-63 hash of the upper-cased code   64-65 the user
//     number it belongs to
//   free record: zero but 8-11, the next free record.
//
// The file is created readable and writable by its owner and group only.
// Records 1 to 4 are never freed. A list is rewritten by building the new
// records beside the old ones, switching the head to them under its lock and
// freeing the old ones after: a reader or a crash never sees an empty list.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zq {

constexpr int kBndRecordLength = 80;
using BndRecord = std::array<unsigned char, kBndRecordLength>;

constexpr uint32_t kBndHeader = 1, kBndGroupHead = 3, kBndUserHead = 4, kBndFirstRecord = 5;
constexpr uint16_t kBndKindGroup = 3, kBndKindUser = 4, kBndKindCode = 5;
constexpr int kBndGroups = 128;
constexpr int kBndSetBytes = 16;
constexpr int kBndNameBytes = 32;

// Field offsets.
constexpr int kBndAtLength = 2, kBndAtNextNew = 4, kBndAtFreeHead = 8, kBndAtThree = 12, kBndAtSerial = 16,
              kBndAtStamp = 44;
constexpr int kBndAtKind = 0, kBndAtNext = 2, kBndAtNextUser = 10, kBndAtNumber = 10, kBndAtCount = 12,
              kBndAtName = 12, kBndAtCode = 44, kBndAtRights = 44, kBndAtGroups = 60, kBndAtSignOn = 76;

// A scan of one list.
struct BndCursor {
  int16_t locked = 0;     // the current record is held under a shareable lock
  uint32_t current = 0;
  uint32_t next = 0;
  uint32_t head = 0;
  uint32_t steps = 0;     // records read: a list longer than the file is damaged
};

// An entry of the loaded user list.
struct BndLoadedUser {
  uint16_t number = 0;
  std::string text;
};

struct BndState {
  std::string path;                 // full name of DEFAULT.BND; empty while closed
  int channel = 0;
  uint32_t next_new = 0;            // as read at the last header access
  uint32_t semaphore = 0;
  uint32_t next_check = 0;          // tick of the next semaphore check
  bool check_due = false;
  BndRecord record{};               // the record the last read or scan gave
  std::vector<BndLoadedUser> loaded;
  bool loaded_valid = false;
};
BndState& bnd_state();
// Closes the register and forgets everything (tests).
void bnd_reset();

// The register's full file name (the configuration directory's DEFAULT.BND).
std::string bnd_file_name();

// The copy of the register after its last change (RESTORE.BND beside it).
std::string bnd_restore_file_name();
// The users the copy holds (0 when there is none or it cannot be read).
int bnd_restore_users();
// A register that is missing, cut short of its header or without users
// while its copy holds users: run-time error 400, naming both files and how
// to restore the register. Nobody signs on and no module runs.
[[noreturn]] void bnd_register_lost(int users_in_copy);

// Opens the register, creating it when it is empty (only where its copy
// holds no users: bnd_register_lost otherwise); closed by bnd_close.
void bnd_open();
void bnd_close();
bool bnd_is_open();

// Record access with the record-number check (run-time error 233 with the
// place code when the number is outside the file).
void bnd_get(uint32_t record, BndRecord& out, int place);
void bnd_put(uint32_t record, const BndRecord& rec, int place);
// The header under its exclusive lock for a read-modify-write: read, the
// change applied, written back (and the next new record noted).
void bnd_header_change(const std::function<void(BndRecord&)>& change);
// The header as it is now (under a shareable lock).
BndRecord bnd_header_read();

// A zero-filled record from the free list or appended; puts a record back.
uint32_t bnd_add();
void bnd_free(uint32_t record);

// Around every change of the lists: marks the change for readers.
void bnd_wait();
void bnd_signal();

// Scans: the first and next record of a list (read into the cursor's
// record), 0 at the end. A record of another kind than the list's ends it.
uint32_t bnd_first(BndCursor& cursor, uint32_t head);
uint32_t bnd_next(BndCursor& cursor);
void bnd_end(BndCursor& cursor);
const BndRecord& bnd_record();

// The loaded user list; its change stamp.
uint16_t bnd_load();
void bnd_unload();
uint16_t bnd_refresh(uint16_t stamp);

// A user's register text from the loaded list, else "Operator " and the
// number; bnd_user_field the same cut at the first "|"; bnd_user_name the
// name found by scanning the file.
std::string bnd_user_text(int number);
std::string bnd_user_field(int number);
std::string bnd_user_name(int number);
// What stands for a user's personal code where a text asks for it (a dial
// script's substitution): the user's identifier, the name found by scanning
// without its attributes, never the code (the register keeps only its
// hash); the number in decimal for a user without a name or not in the
// register.
std::string bnd_user_code(int number);

// Names and codes in their fields: the reversible scrambling of a text of
// the name fields.
void bnd_encode_text(std::string_view text, unsigned char* field, int width);
std::string bnd_decode_text(const unsigned char* field, int width);

// -1, 0 or 1: texts compared byte by byte with A to Z as a to z.
int text_compare_nocase(std::string_view a, std::string_view b);

}  // namespace zq
