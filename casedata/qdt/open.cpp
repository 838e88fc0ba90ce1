// Opening, creating and closing the case data file; its index and header.
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "casedata/filter/filter.h"
#include "casedata/qdt/qdt_internal.h"
#include "runtime/core/bytes.h"
#include "runtime/core/error_numbers.h"
#include "runtime/core/errors.h"
#include "runtime/core/rtconfig.h"
#include "runtime/files/channels.h"
#include "runtime/net/locks.h"
#include "runtime/net/semaphores.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/core/setting_names.h"
#include "shell/core/settings.h"
#include "shell/panels/panel_calls.h"

namespace zq {

using namespace qdt_detail;

namespace {

constexpr int kCaseDataPath = 2;
constexpr int kMinLength = 64;  // room for the first record's fields and some data
constexpr int kMaxLength = 32768;

int new_file_length() {
  int32_t l = setting_number(kSettingNewCaseRecordLength);
  return l == 0 ? kQdtDefaultLength : l;
}

std::string base_name(std::string_view path) {
  size_t slash = path.find_last_of('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// A file that cannot be looked up counts as 0 bytes, which the length check in qdt_open_file then
// reports.
uint64_t file_size(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

// The record length an existing file's first 50 bytes give, 0 when they
// hold no header (an empty or new file), -1 when they cannot be a header.
int stored_length(int channel) {
  if (rec_access_long(kGet, channel, 1) != 1) return 0;
  int l = le_u16(GetFCB(channel).buffer, kAtLength);
  // A readable record with length 0 stands for the default length; the result 0 is kept for a file
  // whose first record cannot be read.
  if (l == 0) l = kQdtDefaultLength;
  return l >= kMinLength && l <= kMaxLength ? l : -1;
}

void channels_open(QdtHandle& h, int length) {
  h.channel = OPEN(vec_copy(h.path), 'R', length);
  h.header_channel = OPEN(static_cast<StringVector>(h.channel), 'S', kQdtHeaderView);
  h.network = IsNetFile(h.channel) != 0;
  h.length = length;
  // An index record has room for n entries after its first four words, and a top record reaches n
  // x n cases through its second-level records. A length of 256 gives n = 256 / 4 - 4 = 60 and n2
  // = 3600.
  h.n = static_cast<uint32_t>(length / 4 - 4);
  h.n2 = h.n * h.n;
  cache_attach(h);
}

// A local file's header: the one its other handles keep, or the file's,
// made anew when the file says its last station did not write it.
void local_header(QdtHandle& h) {
  QdtCache& c = *h.cache;
  if (c.header.size() == kQdtHeaderView) {
    h.header = c.header;
    return;
  }
  header_read(h);
  c.header = c.written = h.header;
  // qdt_close puts 0 here in the record it writes, so any other value means the header was not
  // last written by a close.
  if (le_u16(h.header.data(), kAtHeaderDue) != 0) local_recover(h);
}

// A new file's header and index, made once: the header lock and a second
// look keep two stations from both making it. The header is written last,
// so a file whose making was cut off still reads as new and is made again.
void create(QdtHandle& h) {
  header_lock(h, true);
  header_read(h);
  // Records 1 and 2 are the header and the first top index record, so a finished file has a next
  // record above 2. The test comes after the locked read, when another station may have made the
  // file already.
  if (next_record(h) < 2) {
    Record rec(static_cast<size_t>(h.length), 0);
    // Record 1 is put at its full length because the header view covers just its beginning.
    put(h, 1, rec);
    qdt_build_index(h, 0);
  }
  header_unlock(h);
}

}  // namespace

// Lays out an empty index from record 2: the top records, then n second-level records for each of
// them, and returns the first record after it. With n = 60, up to 3600 cases need one top record
// (2), second-level records 3 to 62, and 63 is returned; 3601 cases need two top records, and 124
// is returned. The case entries are left zero.
uint32_t qdt_build_index(QdtHandle& h, int32_t cases) {
  index_drop(h);
  int wanted = new_file_length();
  // The window tells of the difference; the index is still built with the length the handle has.
  if (wanted != h.length && !qdt_state().quiet) {
    int16_t have = static_cast<int16_t>(h.length), want = static_cast<int16_t>(wanted);
    form_window(kPanelRecordLength, {have, want});
  }
  uint32_t tops = static_cast<uint32_t>(cases > 0 ? cases - 1 : 0) / h.n2 + 1;
  uint32_t seconds = tops + 2;  // the first second-level record
  for (uint32_t j = 0; j < tops; ++j) {
    uint32_t t = j + 2;
    Record top(static_cast<size_t>(h.length), 0);
    le_put_u16(top.data(), kAtKind, kQdtIndex);
    le_put_u32(top.data(), kAtLink, t + 1);
    le_put_u32(top.data(), kAtBack, t - 1);
    for (uint32_t k = 0; k < h.n; ++k) le_put_u32(top.data(), kAtEntries + 4 * k, seconds + j * h.n + k);
    put(h, t, top);
    for (uint32_t k = 0; k < h.n; ++k) {
      Record second(static_cast<size_t>(h.length), 0);
      le_put_u16(second.data(), kAtKind, kQdtIndex);
      le_put_u32(second.data(), kAtBack, t);
      put(h, seconds + j * h.n + k, second);
    }
  }
  uint32_t next = seconds + tops * h.n;
  // The change count goes on from the old index's, so that no station takes
  // its kept index records for the new index's (a new file had none).
  bool had_index = h.header.size() == kQdtHeaderView && next_record(h) >= 2;
  uint32_t changes = had_index ? le_u32(h.header.data(), kAtChanges) + 1 : 0;
  // The old change count has to be read before this clears the header.
  h.header.assign(kQdtHeaderView, 0);
  le_put_u32(h.header.data(), kAtChanges, changes);
  le_put_u16(h.header.data(), 0, 6);
  le_put_u16(h.header.data(), kAtLength, static_cast<uint16_t>(h.length));
  le_put_u32(h.header.data(), kAtNext, next);
  le_put_u16(h.header.data(), 12, 6);
  le_put_u32(h.header.data(), kAtMaxCase, static_cast<uint32_t>(cases));
  // The header goes out after the index records it counts, so the file does not claim an index
  // that is still being written.
  header_write(h);
  h.max_case = static_cast<uint32_t>(cases);
  h.word22 = 0;
  index_drop(h);
  return next;
}

// Returns 1 when the file is open and 0 when it is refused. Whatever the handle held is closed
// first. A plain file gets one channel of the default length, with no header check, index or
// cache. For the other kinds the record length stands in the file itself, so the file is opened
// with header-sized records to read it, closed, and opened again with the length found, or with
// the setting's length when it is new.
int qdt_open_file(QdtHandle& h, std::string_view path, int access, int kind) {
  qdt_close(h);
  h = QdtHandle{};
  h.kind = kind;
  h.path = std::string(path);
  QdtState& st = qdt_state();
  if (access && st.job_access) {
    h.job_access = st.job_access(base_name(path), 1);
    if (h.job_access == 0) {
      say(kPanelDataFileInUse, h);
      return 0;
    }
  }
  if (rt_config().network) tts_mark_file(h.path, -1);
  if (kind == kQdtPlain) {
    h.channel = OPEN(vec_copy(h.path), 'R', kQdtDefaultLength);
    h.length = kQdtDefaultLength;
    h.network = IsNetFile(h.channel) != 0;
    return 1;
  }
  h.channel = OPEN(vec_copy(h.path), 'R', kQdtHeaderView);
  h.network = IsNetFile(h.channel) != 0;
  if (h.network) slock_record(h.channel, 0, nullptr);
  int length = stored_length(h.channel);
  if (h.network) unlock_record(h.channel, 0, nullptr);
  CLOSE(h.channel);
  if (length < 0) {
    say(kPanelDataHeaderBad, h);
    h = QdtHandle{};
    return 0;
  }
  channels_open(h, length == 0 ? new_file_length() : length);
  if (!h.network) local_header(h);
  if (length == 0) create(h);
  qdt_reread_header(h);
  if (!h.network) header_read(h);
  // Records count from 1 and the next record is the first unused one, so with length 256 and next
  // record 63 the file should have 62 x 256 = 15872 bytes. A difference is reported, but the file
  // stays open.
  uint64_t want = static_cast<uint64_t>(h.length) * (next_record(h) - 1);
  if (next_record(h) < 2 || file_size(h.path) != want) say(kPanelDataLength, h);
  return 1;
}

// Access is passed as 0, so the job's access is not asked for.
int qdt_open(QdtHandle& h, std::string_view name) {
  return qdt_open_file(h, job_state().data_path[kCaseDataPath] + std::string(name) + ".QDT", 0);
}

void qdt_close(QdtHandle& h) {
  qdt_case_release(h);
  // The last handle of a local file writes its new cases' entries, then its
  // header (record 1 whole); one that holds the job's access writes them
  // only when they are due.
  if (h.kind == kQdtWithIndex && h.channel && !h.network && h.cache && h.cache.use_count() == 1 &&
      h.cache->header.size() == kQdtHeaderView &&
      (h.job_access == 0 || h.cache->header_due || !h.cache->unwritten.empty())) {
    // Settling comes before the copy below, so that whatever it changes in the kept header is in
    // the record written.
    index_settle(h, 0);
    Record rec(static_cast<size_t>(h.length), 0);
    std::memcpy(rec.data(), h.cache->header.data(), kQdtHeaderView);
    le_put_u16(rec.data(), kAtHeaderDue, 0);
    put(h, 1, rec);
    h.cache->header_due = false;
  }
  // The header channel was opened on top of the main one, so it is closed first.
  if (h.header_channel) CLOSE(h.header_channel);
  if (h.channel) CLOSE(h.channel);
  if (h.job_access && qdt_state().job_access_close) qdt_state().job_access_close(h.job_access);
  h = QdtHandle{};
}

// Gives the access up and asks for it again with 0 in place of 1. If that is refused, flag 1 makes
// the call fail at once; without it the former access is asked for again. Flag 2 asks for a
// message about the first refusal. The result is 0 when the handle holds an access or had none to
// give up, and 1 when it is left without.
int qdt_release_access(QdtHandle& h, int flags) {
  QdtState& st = qdt_state();
  if (h.job_access == 0) return 0;
  if (st.job_access_close) st.job_access_close(h.job_access);
  // With no access routine set, 1 stands for an access held.
  h.job_access = st.job_access ? st.job_access(base_name(h.path), 0) : 1;
  if (h.job_access) return 0;
  if ((flags & 2) && (flags & 1)) say(kPanelDataAccessRefused, h);
  else if (flags & 2) say(kPanelDataBeingChanged, h);
  if (flags & 1) return 1;
  h.job_access = st.job_access ? st.job_access(base_name(h.path), 1) : 1;
  if (h.job_access) return 0;
  say(kPanelDataAccessRefused, h);
  return 1;
}

// Object 0 has the first slot and any other object the second. Opening into a slot closes the file
// it held.
int qdt_job_open(int object, std::string_view path, int inverted) {
  QdtHandle& h = qdt_state().job_files[object == 0 ? 0 : 1];
  return qdt_open_file(h, path, 0, object == 0 && !inverted ? kQdtWithIndex : kQdtPlain);
}

void qdt_job_close(int object) { qdt_close(qdt_state().job_files[object == 0 ? 0 : 1]); }

// Gives the header's last case number: which 2 sets it to value, 3 raises it by one and makes it
// the handle's current case, and other values leave it as it was. Reading and writing under one
// lock keeps two stations from drawing the same number: after 41, one gets 42 and the next 43.
int32_t qdt_header_get(QdtHandle& h, int which, int32_t value) {
  header_lock(h, true);
  header_read(h);
  int32_t v = static_cast<int32_t>(le_u32(h.header.data(), kAtLastCase));
  if (which == 2) v = value;
  if (which == 3) h.current_case = ++v;
  le_put_u32(h.header.data(), kAtLastCase, static_cast<uint32_t>(v));
  header_write(h);
  header_unlock(h);
  return v;
}

int32_t qdt_extraction_number(QdtHandle& h, bool raise) {
  header_lock(h, raise);
  header_read(h);
  int32_t v = le_u16(h.header.data(), kAtWord22);
  // At the limit a raise returns -1 and leaves both the header and the handle's word22 unchanged.
  if (raise && v < kQdtExtractionLast) {
    le_put_u16(h.header.data(), kAtWord22, static_cast<uint16_t>(++v));
    header_write(h);
  } else if (raise) {
    v = -1;
  }
  header_unlock(h);
  if (v >= 0) h.word22 = static_cast<uint16_t>(v);
  return v;
}

int32_t qdt_case_count(QdtHandle& h) {
  if (h.max_case) return static_cast<int32_t>(h.max_case);
  index_check(h);
  int32_t highest = 0;
  Slot s;
  for (int32_t base = 1; slot_of(h, base, s); base += static_cast<int32_t>(h.n2)) {
    // A copy, because index_get is called for other records while this one is still being read.
    const Record top = *index_get(h, s.top);
    for (uint32_t k = 0; k < h.n; ++k) {
      uint32_t r = le_u32(top.data(), kAtEntries + 4 * k);
      // Second-level records start at 3 at the earliest, after the header and the first top
      // record; a smaller number, 0 included, is no entry.
      const Record* second = r < 3 ? nullptr : index_get(h, r);
      if (!second || kind_of(*second) != kQdtIndex) continue;
      // The case number comes from the entry's place: with n = 60 and base 1, entry 5 of
      // second-level record 2 (both from 0) is case 1 + 2 x 60 + 5 = 126.
      for (uint32_t j = 0; j < h.n; ++j)
        if (le_u32(second->data(), kAtEntries + 4 * j)) highest = base + static_cast<int32_t>(k * h.n + j);
    }
  }
  return highest;
}

// Unlike qdt_case_count, this gives the highest case the index has room for, used or not: two top
// records with n2 = 3600 reach 7200. The sum is 64-bit so that the last step cannot overflow.
int32_t qdt_case_reach(QdtHandle& h) {
  if (h.max_case) return static_cast<int32_t>(h.max_case);
  index_check(h);
  Slot s;
  int64_t reach = 0;
  while (reach < INT32_MAX && slot_of(h, static_cast<int32_t>(reach + 1), s)) reach += h.n2;
  return static_cast<int32_t>(std::min<int64_t>(reach, INT32_MAX));
}

// Returns 0 when the file has cases, and 1 after a message when it has none.
int qdt_refresh_count(QdtHandle& h) {
  qdt_reread_header(h);
  if (!h.network) header_read(h);
  h.case_count = qdt_case_count(h);
  if (h.case_count > 0) return 0;
  say(kPanelNoCases, h);
  return 1;
}

void qdt_reread_header(QdtHandle& h) {
  if (!h.network) {
    if (h.cache && h.cache->local && h.channel) header_read(h);  // the header the process's handles keep
    return;
  }
  header_lock(h, false);
  header_read(h);
  header_unlock(h);
}

int32_t qdt_check_header(QdtHandle& h) {
  Record rec;
  get(h, 1, rec);
  // Either case of the letter is accepted; adding 32 gives the lower-case one in ASCII.
  auto letter = [&](size_t at, char c) { return rec.size() > at && (rec[at] == c || rec[at] == c + 32); };
  if (rec.size() < 254 || !letter(252, 'L') || !letter(253, 'N')) fatal_error(kErrDerivedHeaderDamaged);
  return static_cast<int32_t>(le_u32(rec.data(), 248));
}

// Returns 1 when no data filter is set. Otherwise the filter is evaluated and 0 returned, whatever
// its value.
int qdt_check_open() {
  const std::string& f = qdt_state().data_filter;
  if (f.empty()) return 1;
  filter_eval(f);
  return 0;
}

}  // namespace zq
