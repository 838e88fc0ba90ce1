// The user register's file: opening and creating it, its records, the free
// list, the scans of its lists and the record-number check.
#include "shell/users/bnd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "runtime/core/bytes.h"
#include "runtime/core/errors.h"
#include "runtime/core/rtconfig.h"
#include "runtime/files/channels.h"
#include "runtime/files/install_open.h"
#include "runtime/files/paths.h"
#include "runtime/net/locks.h"
#include "runtime/net/semaphores.h"
#include "runtime/platform/ticks.h"
#include "runtime/strings/vstore.h"

namespace zq {

namespace {

BndState g_bnd;

constexpr uint32_t kCheckTicks = 18;  // a scan looks at the semaphore at most this often
constexpr const char* kAdministrators = "Administrators";

// The register's records do not hold together: the error names the file.
[[noreturn]] void damaged(uint32_t record, int place) {
  fatal_error(kErrUserRegisterDamaged, g_bnd.path, static_cast<int>(g_bnd.next_new), static_cast<int>(record), place);
}

// Record numbers must lie inside the file, and the file must have its four
// fixed records.
void check(uint32_t record, int place) {
  if (g_bnd.next_new < kBndFirstRecord || record == 0 || record >= g_bnd.next_new)
    damaged(record, place);
}

void raw_get(uint32_t record, BndRecord& out, int place) {
  if (rec_access_long(kGet, g_bnd.channel, static_cast<int32_t>(record)) != 1)
    damaged(record, place);
  std::memcpy(out.data(), GetFCB(g_bnd.channel).buffer, out.size());
}

void raw_put(uint32_t record, const BndRecord& rec) {
  std::memcpy(GetFCB(g_bnd.channel).buffer, rec.data(), rec.size());
  rec_access_long(kPut, g_bnd.channel, static_cast<int32_t>(record));
}

// The header of a register just made, and its fixed records: an empty user
// list and a group list of one group, the administrators, who may run every
// module (a register without one could never be changed again).
void create_register() {
  BndRecord zero{};
  raw_put(2, zero);
  raw_put(kBndGroupHead, zero);
  BndRecord users{};
  le_put_u16(users.data(), kBndAtNextUser, 1);
  raw_put(kBndUserHead, users);
  BndRecord group{};
  le_put_u16(group.data(), kBndAtKind, kBndKindGroup);
  bnd_encode_text(kAdministrators, group.data() + kBndAtName, kBndNameBytes);
  group[kBndAtRights] = 1;
  raw_put(kBndFirstRecord, group);
  BndRecord groups{};
  le_put_u32(groups.data(), kBndAtNext, kBndFirstRecord);
  le_put_u16(groups.data(), kBndAtCount, 1);
  raw_put(kBndGroupHead, groups);
  BndRecord h{};
  le_put_u16(h.data(), kBndAtLength, kBndRecordLength);
  le_put_u32(h.data(), kBndAtNextNew, kBndFirstRecord + 1);
  le_put_u16(h.data(), kBndAtThree, 3);
  raw_put(kBndHeader, h);
}

// A missing register is made readable and writable by its owner and the
// installation's group only, before anything is written into it.
void create_file(const std::string& path) {
  Fd fd = install_open(path, O_CREAT | O_EXCL | O_WRONLY, 0660);
  if (!fd) return;
  (void)fchmod(fd.get(), 0660);  // whatever the umask: the installation's group works on it too
}

void note_header(const BndRecord& h) {
  g_bnd.next_new = le_u32(h.data(), kBndAtNextNew);
  if (le_u16(h.data(), kBndAtLength) != kBndRecordLength || le_u16(h.data(), kBndAtThree) != 3)
    damaged(1, 11);
}

// The semaphore check of a scan: while a change is marked, the record about
// to be read is read under a shareable lock.
bool change_marked() {
  if (!g_bnd.semaphore) return false;
  return sem_value(g_bnd.semaphore) != 0;
}

bool scan_lock_due(BndCursor& c) {
  if (!g_bnd.check_due && ticks_since(g_bnd.next_check) < kCheckTicks) return c.locked != 0;
  g_bnd.check_due = false;
  g_bnd.next_check = tick_count();
  return change_marked();
}

uint16_t list_kind(uint32_t head) { return head == kBndGroupHead ? kBndKindGroup : kBndKindUser; }

// Reads the record the cursor moves to; 0 at the end of the list.
uint32_t scan_read(BndCursor& c, uint32_t record, int place, int next_place) {
  c.current = record;
  c.next = 0;
  if (record == 0) return 0;
  check(record, place);
  if (++c.steps > g_bnd.next_new)
    damaged(record, place);
  bool locked = scan_lock_due(c);
  {
    RecordLock lock = locked ? RecordLock::shareable(g_bnd.channel, record) : RecordLock();
    raw_get(record, g_bnd.record, place);
  }
  c.locked = locked ? 1 : 0;
  if (le_u16(g_bnd.record.data(), kBndAtKind) != list_kind(c.head)) {
    // A record freed by a rewrite in progress ends the scan; anywhere else
    // it is a damaged list.
    if (change_marked()) return c.current = 0;
    damaged(record, place);
  }
  c.next = le_u32(g_bnd.record.data(), kBndAtNext);
  if (c.next) check(c.next, next_place);
  return record;
}

}  // namespace

BndState& bnd_state() { return g_bnd; }

// The channel, when it is still open (every channel may have been closed
// at once meanwhile).
bool channel_open() {
  int ch = g_bnd.channel;
  return ch > 0 && ch < kChannelCount && channels_state().fcb[ch].name != 0;
}

void bnd_reset() {
  if (channel_open()) CLOSE(g_bnd.channel);
  g_bnd = BndState{};
}

std::string bnd_file_name() { return full_path_text(rt_config().config_dir + "DEFAULT.BND"); }

bool bnd_is_open() { return g_bnd.channel != 0; }

void bnd_open() {
  if (g_bnd.channel) return;
  g_bnd.path = bnd_file_name();
  create_file(g_bnd.path);
  g_bnd.channel = OPEN(vec_copy(g_bnd.path), 'R', kBndRecordLength);
  {
    RecordLock lock = RecordLock::exclusive(g_bnd.channel, kBndHeader);
    BndRecord h{};
    if (rec_access_long(kGet, g_bnd.channel, 1) != 1) create_register();
    raw_get(kBndHeader, h, 1);
    if (le_u32(h.data(), kBndAtNextNew) == 0) fatal_error(kErrUserRegisterDamaged, g_bnd.path, 0, 1, 11);
    note_header(h);
    check(kBndUserHead, 1);
    BndRecord last;
    raw_get(g_bnd.next_new - 1, last, 1);  // the file holds every record its header counts
  }
  if (rt_config().network) g_bnd.semaphore = open_semaphore(g_bnd.path, -1);
  semaphores_state().close_user_register = bnd_close;
}

void bnd_close() {
  if (g_bnd.semaphore) close_semaphore(g_bnd.semaphore, -1);
  g_bnd.semaphore = 0;
  if (channel_open()) CLOSE(g_bnd.channel);
  g_bnd.channel = 0;
  g_bnd.loaded.clear();
  g_bnd.loaded_valid = false;
  if (semaphores_state().close_user_register == bnd_close) semaphores_state().close_user_register = nullptr;
}

void bnd_get(uint32_t record, BndRecord& out, int place) {
  if (record != kBndHeader) check(record, place);
  raw_get(record, out, place);
}

void bnd_put(uint32_t record, const BndRecord& rec, int place) {
  if (record != kBndHeader) check(record, place);
  raw_put(record, rec);
}

void bnd_header_change(const std::function<void(BndRecord&)>& change) {
  RecordLock lock = RecordLock::exclusive(g_bnd.channel, kBndHeader);
  BndRecord h;
  raw_get(kBndHeader, h, 1);
  note_header(h);
  change(h);
  raw_put(kBndHeader, h);
  note_header(h);
}

BndRecord bnd_header_read() {
  RecordLock lock = RecordLock::shareable(g_bnd.channel, kBndHeader);
  BndRecord h;
  raw_get(kBndHeader, h, 1);
  note_header(h);
  return h;
}

uint32_t bnd_add() {
  uint32_t taken = 0;
  bnd_header_change([&](BndRecord& h) {
    uint32_t free_head = le_u32(h.data(), kBndAtFreeHead);
    if (free_head) {
      check(free_head, 2);
      BndRecord f;
      raw_get(free_head, f, 2);
      uint32_t link = le_u32(f.data(), kBndAtFreeHead);
      if (link) check(link, 3);
      le_put_u32(h.data(), kBndAtFreeHead, link);
      taken = free_head;
    } else {
      taken = le_u32(h.data(), kBndAtNextNew);
      le_put_u32(h.data(), kBndAtNextNew, taken + 1);
    }
  });
  check(taken, 12);
  bnd_put(taken, BndRecord{}, 12);
  return taken;
}

void bnd_free(uint32_t record) {
  bnd_header_change([&](BndRecord& h) {
    uint32_t old_head = le_u32(h.data(), kBndAtFreeHead);
    if (old_head) check(old_head, 4);
    check(record, 5);
    if (record < kBndFirstRecord) damaged(record, 5);
    BndRecord f{};
    le_put_u32(f.data(), kBndAtFreeHead, old_head);
    raw_put(record, f);
    le_put_u32(h.data(), kBndAtFreeHead, record);
  });
}

// The semaphore is the change mark that scans look at: raised while a list
// is changed, so that readers then read record by record under shareable
// locks; lowered after.
void bnd_wait() {
  if (g_bnd.semaphore) (void)signal_semaphore(g_bnd.semaphore);
}

void bnd_signal() {
  if (g_bnd.semaphore) (void)wait_semaphore(g_bnd.semaphore);
}

uint32_t bnd_first(BndCursor& c, uint32_t head) {
  c = BndCursor{};
  c.head = head;
  BndRecord h = bnd_header_read();
  (void)h;
  BndRecord head_rec;
  {
    RecordLock lock = RecordLock::shareable(g_bnd.channel, head);
    bnd_get(head, head_rec, 6);
  }
  g_bnd.check_due = true;
  uint32_t first = le_u32(head_rec.data(), kBndAtNext);
  if (first) check(first, 7);
  return scan_read(c, first, 7, 8);
}

uint32_t bnd_next(BndCursor& c) {
  if (c.current == 0) return 0;
  return scan_read(c, c.next, 9, 10);
}

void bnd_end(BndCursor& c) { c = BndCursor{}; }

const BndRecord& bnd_record() { return g_bnd.record; }

void bnd_encode_text(std::string_view text, unsigned char* field, int width) {
  std::memset(field, 0, static_cast<size_t>(width));
  std::memcpy(field, text.data(), std::min(text.size(), static_cast<size_t>(width)));
  for (int i = 0; i < width; ++i) field[i] ^= static_cast<unsigned char>(0xA5 ^ (i * 29));
}

std::string bnd_decode_text(const unsigned char* field, int width) {
  std::string text;
  for (int i = 0; i < width; ++i) {
    unsigned char c = field[i] ^ static_cast<unsigned char>(0xA5 ^ (i * 29));
    if (c == 0) break;
    text += static_cast<char>(c);
  }
  return text;
}

int text_compare_nocase(std::string_view a, std::string_view b) {
  auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    int x = fold(static_cast<unsigned char>(a[i])), y = fold(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace zq
