/*
 * Loads the register's user and group lists into tables in memory and writes them back. A rewrite
 * builds a whole new chain of records beside the old one, then points the head at it and frees the
 * old records, all under the list's exclusive lock. Sign-on times and codes are taken from the
 * register at that moment, not from the table, unless the table sets or clears a code. Single
 * users are changed in place under the same lock. register_changed raises the stamp and renews the
 * restore copy; the two list writers do not call it themselves.
 */
#include "shell/users/tables.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <cstring>

#include "runtime/core/bytes.h"
#include "runtime/core/rtconfig.h"
#include "runtime/files/paths.h"
#include "runtime/net/locks.h"
#include "shell/users/bnd.h"

namespace zq {

namespace {

std::string set_of(const BndRecord& r, int at) {
  // The explicit length keeps zero bytes, which are ordinary in a bit set.
  return std::string(reinterpret_cast<const char*>(r.data()) + at, kBndSetBytes);
}

bool name_before(const std::string& a, const std::string& b) { return text_compare_nocase(a, b) < 0; }

// The records of a list as they are, its first record and the code records
// its users name.
struct OldUser {
  uint16_t number = 0;
  uint32_t sign_on = 0;
  uint32_t code = 0;
};
struct OldList {
  std::vector<uint32_t> records;
  std::vector<uint32_t> codes;
  std::vector<OldUser> users;
};

OldList old_list(uint32_t head) {
  OldList old;
  BndCursor c;
  for (uint32_t r = bnd_first(c, head); r; r = bnd_next(c)) {
    const BndRecord& rec = bnd_record();
    old.records.push_back(r);
    // Only users name code records, so for the group list codes and users stay empty.
    if (head != kBndUserHead) continue;
    if (uint32_t code = le_u32(rec.data(), kBndAtCode)) old.codes.push_back(code);
    old.users.push_back({le_u16(rec.data(), kBndAtNumber), le_u32(rec.data(), kBndAtSignOn), le_u32(rec.data(), kBndAtCode)});
  }
  return old;
}

// The user as the register holds it now: what happened since the table was
// loaded (a sign-on, a code chosen at the first sign-on) is kept.
OldUser now_of(const OldList& old, uint16_t number) {
  for (const OldUser& u : old.users)
    if (u.number == number) return u;
  // A user new to the register gets zeros: no code and no sign-on time.
  return {};
}

// The code the new record names: a new hash, none, or the register's own.
bool code_for(const BndUserEntry& u, const OldUser& now, CodeHash& out) {
  if (u.has_new_code) {
    out = u.new_code;
    return true;
  }
  if (u.code_cleared || now.code == 0) return false;
  return code_record_read(now.code, now.number, out);
}

// Switches the head to the new list and frees the old one.
void switch_list(uint32_t head, uint32_t first, size_t count, const OldList& old) {
  // The head changes only when the new chain is complete, so until then it leads to the old list.
  // Freeing comes last, or the head would point at freed records.
  BndRecord h;
  bnd_get(head, h, 6);
  le_put_u32(h.data(), kBndAtNext, first);
  le_put_u16(h.data(), kBndAtCount, static_cast<uint16_t>(count));
  bnd_put(head, h, 6);
  for (uint32_t r : old.records) bnd_free(r);
  for (uint32_t r : old.codes) {
    BndRecord c;
    bnd_get(r, c, 4);
    // The number comes from a user's record; whatever it leads to is freed only if it is marked as
    // a code.
    if (le_u16(c.data(), kBndAtKind) == kBndKindCode) bnd_free(r);
  }
}

uint32_t write_user(const BndUserEntry& u, uint32_t link, const OldList& old) {
  OldUser now = now_of(old, u.number);
  uint32_t code = 0;
  CodeHash h;
  // Even an unchanged code gets a new record, because switch_list frees the code records of the
  // old list; keeping the old number would leave the user naming a freed record.
  if (code_for(u, now, h)) code = code_record_write(h, u.number);
  BndRecord r{};
  le_put_u16(r.data(), kBndAtKind, kBndKindUser);
  le_put_u32(r.data(), kBndAtNext, link);
  le_put_u16(r.data(), kBndAtNumber, u.number);
  bnd_encode_text(u.text, r.data() + kBndAtName, kBndNameBytes);
  le_put_u32(r.data(), kBndAtCode, code);
  // A shorter set leaves the remaining bytes zero, as the record starts cleared; a longer one is
  // cut so that it cannot run into the next field.
  std::memcpy(r.data() + kBndAtGroups, u.groups.data(), std::min<size_t>(u.groups.size(), kBndSetBytes));
  le_put_u32(r.data(), kBndAtSignOn, now.sign_on);
  uint32_t record = bnd_add();
  bnd_put(record, r, 12);
  return record;
}

uint32_t write_group(const BndGroupEntry& g, uint32_t link) {
  BndRecord r{};
  le_put_u16(r.data(), kBndAtKind, kBndKindGroup);
  le_put_u32(r.data(), kBndAtNext, link);
  le_put_u16(r.data(), kBndAtNumber, g.number);
  bnd_encode_text(g.name, r.data() + kBndAtName, kBndNameBytes);
  std::memcpy(r.data() + kBndAtRights, g.rights.data(), std::min<size_t>(g.rights.size(), kBndSetBytes));
  uint32_t record = bnd_add();
  bnd_put(record, r, 12);
  return record;
}

// Copies records 1 to next new - 1 into RESTORE.BND, written beside it and
// put in its place.
void restore_copy() {
  BndRecord h = bnd_header_read();
  uint32_t last = le_u32(h.data(), kBndAtNextNew);
  std::string bytes;
  for (uint32_t r = 1; r < last; ++r) {
    BndRecord rec;
    bnd_get(r, rec, 1);
    // Record r lands at (r - 1) record lengths in the copy, so record 1 opens the file.
    bytes.append(reinterpret_cast<const char*>(rec.data()), rec.size());
  }
  // A copy that cannot be made leaves the last one.
  (void)private_file_write(bnd_restore_file_name(), bytes);
}

}  // namespace

int private_file_write(const std::string& path, std::string_view bytes) {
  FileReplacement out(path);
  if (out.error()) return out.error();
  // Set on the descriptor before any content is written: owner and group may read and write,
  // others nothing, whatever the umask. Each error returns before the commit.
  if (fchmod(out.fd(), 0660) != 0) return errno;
  if (int err = out.write(bytes)) return err;
  return out.commit();
}

// Group 10 is bit 2 of byte 1. A number below zero or past the end of the set is simply not in it.
bool in_group(const std::string& set, int g) {
  size_t byte = static_cast<size_t>(g) / 8;
  return g >= 0 && byte < set.size() && (static_cast<unsigned char>(set[byte]) >> (g % 8) & 1);
}

// A number outside the set changes nothing; the set never grows.
void set_group(std::string& set, int g, bool on) {
  size_t byte = static_cast<size_t>(g) / 8;
  if (g < 0 || byte >= set.size()) return;
  unsigned char bit = static_cast<unsigned char>(1u << (g % 8));
  set[byte] = static_cast<char>(on ? (set[byte] | bit) : (set[byte] & ~bit));
}

const BndGroupEntry* group_of(const BndTables& t, int number) {
  for (const BndGroupEntry& g : t.groups)
    if (g.number == number) return &g;
  return nullptr;
}

// Also true for a code record that cannot be read, where user_code gives false. Sign-on relies on
// that difference to refuse such a user instead of treating the user as having no code.
bool user_has_code(const BndUserEntry& u) { return u.has_new_code || (!u.code_cleared && u.code_record != 0); }

// Changes pending in the table come first: a new code, then a clearing, and only then the
// register's record.
bool user_code(const BndUserEntry& u, CodeHash& out) {
  if (u.has_new_code) {
    out = u.new_code;
    return true;
  }
  if (u.code_cleared || u.code_record == 0) return false;
  return code_record_read(u.code_record, u.number, out);
}

void tables_load_groups(BndTables& t) {
  t.groups.clear();
  BndCursor c;
  for (uint32_t r = bnd_first(c, kBndGroupHead); r; r = bnd_next(c)) {
    const BndRecord& rec = bnd_record();
    uint16_t number = le_u16(rec.data(), kBndAtNumber);
    if (number >= kBndGroups) continue;  // not a group any set can name
    t.groups.push_back({r, bnd_decode_text(rec.data() + kBndAtName, kBndNameBytes), set_of(rec, kBndAtRights), number});
  }
  std::stable_sort(t.groups.begin(), t.groups.end(),
                   [](const BndGroupEntry& a, const BndGroupEntry& b) { return name_before(a.name, b.name); });
}

void tables_sort_users(BndTables& t, bool by_number) {
  std::stable_sort(t.users.begin(), t.users.end(), [by_number](const BndUserEntry& a, const BndUserEntry& b) {
    return by_number ? a.number < b.number : name_before(a.text, b.text);
  });
}

void tables_load_users(BndTables& t, bool by_number) {
  t.users.clear();
  BndCursor c;
  for (uint32_t r = bnd_first(c, kBndUserHead); r; r = bnd_next(c)) {
    const BndRecord& rec = bnd_record();
    BndUserEntry u;
    u.record = r;
    u.text = bnd_decode_text(rec.data() + kBndAtName, kBndNameBytes);
    u.groups = set_of(rec, kBndAtGroups);
    u.number = le_u16(rec.data(), kBndAtNumber);
    u.code_record = le_u32(rec.data(), kBndAtCode);
    t.users.push_back(std::move(u));
  }
  tables_sort_users(t, by_number);
}

void tables_write_users(const BndTables& t) {
  std::vector<const BndUserEntry*> order;
  for (const BndUserEntry& u : t.users) order.push_back(&u);
  // Sorted backwards, since each record must name the one after it. For A, B, C, C is written
  // first with link 0, then B linking to C, then A linking to B, and the head gets A. An empty
  // table leaves link 0 and count 0.
  std::stable_sort(order.begin(), order.end(),
                   [](const BndUserEntry* a, const BndUserEntry* b) { return name_before(b->text, a->text); });
  // Taken before the old list is read, so that no sign-on time or code written under this lock by
  // another station falls between the reading and the switch.
  RecordLock lock = RecordLock::exclusive(bnd_state().channel, kBndUserHead);
  OldList old = old_list(kBndUserHead);
  uint32_t link = 0;
  for (const BndUserEntry* u : order) link = write_user(*u, link, old);
  switch_list(kBndUserHead, link, order.size(), old);
}

void tables_write_groups(const BndTables& t) {
  std::vector<const BndGroupEntry*> order;
  for (const BndGroupEntry& g : t.groups) order.push_back(&g);
  // Backwards for the same reason as the users: the last name is written first and ends the chain.
  std::stable_sort(order.begin(), order.end(),
                   [](const BndGroupEntry* a, const BndGroupEntry* b) { return name_before(b->name, a->name); });
  RecordLock lock = RecordLock::exclusive(bnd_state().channel, kBndGroupHead);
  OldList old = old_list(kBndGroupHead);
  uint32_t link = 0;
  for (const BndGroupEntry* g : order) link = write_group(*g, link);
  switch_list(kBndGroupHead, link, order.size(), old);
}

namespace {

// The user's record changed in place under the list's exclusive lock.
bool user_record_update(int number, const std::function<void(BndRecord&)>& change) {
  RecordLock lock = RecordLock::exclusive(bnd_state().channel, kBndUserHead);
  BndCursor c;
  for (uint32_t r = bnd_first(c, kBndUserHead); r; r = bnd_next(c)) {
    if (le_u16(bnd_record().data(), kBndAtNumber) != number) continue;
    // The change is made on a copy and reaches the register only with bnd_put, after the walk has
    // ended.
    BndRecord rec = bnd_record();
    bnd_end(c);
    change(rec);
    bnd_put(r, rec, 9);
    return true;
  }
  return false;
}

}  // namespace

// Does not call register_changed, so a sign-on time alone neither raises the stamp nor renews the
// restore copy.
bool sign_on_time_write_at(int number, uint32_t when) {
  return user_record_update(number, [when](BndRecord& r) { le_put_u32(r.data(), kBndAtSignOn, when); });
}

bool user_code_write(int number, const CodeHash& h) {
  uint32_t old_code = 0;
  // Written before the user's record names it, so that the record never points at a code not yet
  // there. The former code is freed only after the switch; when no user has the number, the new
  // record is freed instead.
  uint32_t code = code_record_write(h, static_cast<uint16_t>(number));
  bool done = user_record_update(number, [&](BndRecord& r) {
    old_code = le_u32(r.data(), kBndAtCode);
    le_put_u32(r.data(), kBndAtCode, code);
  });
  if (!done) old_code = code;  // nobody to give it to
  if (old_code) bnd_free(old_code);
  register_changed();
  return done;
}

void restore_copy_keep() {
  struct stat st {};
  // Only a missing file leads to a copy; another error does not. With lstat even a dangling link
  // counts as present.
  if (lstat(bnd_restore_file_name().c_str(), &st) != 0 && errno == ENOENT) restore_copy();
}

void register_changed() {
  // The stamp is 16 bits wide and goes from 65535 to 0. It is raised before the copy, which
  // therefore carries the new value.
  bnd_header_change([](BndRecord& h) { le_put_u16(h.data(), kBndAtStamp, static_cast<uint16_t>(le_u16(h.data(), kBndAtStamp) + 1)); });
  restore_copy();
}

}  // namespace zq
