// Records, the header, the locks and the free list of the case data file.
#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "casedata/qdt/qdt_internal.h"
#include "runtime/core/bytes.h"
#include "runtime/files/channels.h"
#include "runtime/net/locks.h"
#include "shell/core/forms.h"
#include "shell/panels/panel_calls.h"

namespace zq {

namespace {
QdtState g_qdt;
constexpr const char* kIndexLock = "PTR";
constexpr const char* kChainLock = "QUOTA";
}  // namespace

QdtState& qdt_state() { return g_qdt; }
void qdt_reset() {
  for (QdtHandle& h : g_qdt.job_files)
    if (h.channel) qdt_close(h);
  g_qdt = QdtState{};
}

namespace qdt_detail {

bool get(QdtHandle& h, uint32_t r, Record& out) {
  out.assign(static_cast<size_t>(h.length), 0);
  if (r == 0 || r > INT32_MAX) return false;
  if (rec_access_long(kGet, h.channel, static_cast<int32_t>(r)) != 1) return false;
  std::memcpy(out.data(), GetFCB(h.channel).buffer, out.size());
  return true;
}

void put(QdtHandle& h, uint32_t r, const Record& rec) {
  std::memcpy(GetFCB(h.channel).buffer, rec.data(), static_cast<size_t>(h.length));
  rec_access_long(kPut, h.channel, static_cast<int32_t>(r));
}

uint16_t kind_of(const Record& rec) { return rec.size() >= 2 ? le_u16(rec.data(), 0) : 0; }

void header_read(QdtHandle& h) {
  h.header.assign(kQdtHeaderView, 0);
  if (rec_access_long(kGet, h.header_channel, 1) == 1)
    std::memcpy(h.header.data(), GetFCB(h.header_channel).buffer, kQdtHeaderView);
  h.max_case = le_u32(h.header.data(), kAtMaxCase);
  h.word22 = le_u16(h.header.data(), kAtWord22);
}

void header_write(QdtHandle& h) {
  std::memcpy(GetFCB(h.header_channel).buffer, h.header.data(), kQdtHeaderView);
  rec_access_long(kPut, h.header_channel, 1);
}

uint32_t next_record(const QdtHandle& h) { return le_u32(h.header.data(), kAtNext); }
uint32_t free_head(const QdtHandle& h) { return le_u32(h.header.data(), kAtFreeHead); }
void set_next_record(QdtHandle& h, uint32_t v) { le_put_u32(h.header.data(), kAtNext, v); }
void set_free_head(QdtHandle& h, uint32_t v) { le_put_u32(h.header.data(), kAtFreeHead, v); }

void header_lock(QdtHandle& h, bool exclusive) {
  if (h.network && h.header_depth == 0) {
    if (exclusive)
      lock_record(h.channel, 0, nullptr);
    else
      slock_record(h.channel, 0, nullptr);
  }
  ++h.header_depth;
}

void header_unlock(QdtHandle& h) {
  if (h.header_depth > 0 && --h.header_depth == 0 && h.network) unlock_record(h.channel, 0, nullptr);
}

bool case_lock(QdtHandle& h, int32_t c) {
  if (h.held_case == c && c != 0) return false;
  if (h.network) lock_record(h.channel, static_cast<uint32_t>(c), nullptr);
  return true;
}

void case_unlock(QdtHandle& h, int32_t c, bool taken) {
  if (taken && h.network) unlock_record(h.channel, static_cast<uint32_t>(c), nullptr);
}

void say(const PanelCall& call, int32_t a) {
  if (!g_qdt.quiet) form_window(call, {a});
}

void say(const PanelCall& call, int32_t a, int32_t b) {
  if (!g_qdt.quiet) form_window(call, {a, b});
}

void say(const PanelCall& call, const QdtHandle& h) {
  if (g_qdt.quiet) return;
  StrVar name(vec_copy(h.path));
  form_window(call, {name});
}

void say_bad_index(const QdtHandle& h, int32_t c, uint32_t record) {
  if (g_qdt.quiet) return;
  StrVar name(vec_copy(h.path));
  int32_t r = static_cast<int32_t>(record);
  form_window(kPanelIndexBad, {name, c, r});
}

void say_mismatch(int32_t c, uint32_t record, const Record& found) {
  if (g_qdt.quiet) return;
  int16_t kind = static_cast<int16_t>(kind_of(found));
  int32_t other = static_cast<int32_t>(le_u32(found.data(), kAtCase)), r = static_cast<int32_t>(record);
  form_window(kPanelCaseMismatch, {kind, other, c, r});
}

void chain_free(QdtHandle& h, const std::vector<uint32_t>& records) {
  if (records.empty()) return;
  Record rec;
  get(h, records.front(), rec);
  le_put_u16(rec.data(), kAtKind, kQdtFree);
  if (records.size() == 1) le_put_u32(rec.data(), kAtLink, free_head(h));
  put(h, records.front(), rec);
  if (records.size() > 1) {
    get(h, records.back(), rec);
    le_put_u16(rec.data(), kAtKind, kQdtFree);
    le_put_u32(rec.data(), kAtLink, free_head(h));
    put(h, records.back(), rec);
  }
  set_free_head(h, records.front());
}

}  // namespace qdt_detail

using namespace qdt_detail;

namespace {

// A record on the free list may be of any kind a freed chain leaves inside
// it, but never the first record of a case or an index record, and it lies
// in the file.
bool may_be_free(const QdtHandle& h, uint32_t r, const Record& rec) {
  uint16_t k = kind_of(rec);
  return r >= 2 && r < next_record(h) && k != kQdtFirst && k != kQdtIndex && k != 0;
}

}  // namespace

uint32_t qdt_alloc_record(QdtHandle& h, int mode) {
  bool own = mode > -1;
  if (own) {
    header_lock(h, true);
    header_read(h);
  }
  uint32_t r = 0;
  uint32_t head = free_head(h);
  if ((mode == 1 || mode == -1) && head != 0) {
    Record rec;
    if (get(h, head, rec) && may_be_free(h, head, rec)) {
      r = head;
      set_free_head(h, le_u32(rec.data(), kAtLink));
    } else {
      set_free_head(h, 0);  // a broken list is dropped, never followed
    }
  }
  if (r == 0) {
    r = next_record(h);
    if (r < 2) r = 2;
    set_next_record(h, r + 1);
  }
  if (own) {
    header_write(h);
    header_unlock(h);
  }
  return r;
}

uint32_t qdt_new_record(QdtHandle& h, int flag) { return qdt_alloc_record(h, flag); }

unsigned char* qdt_record_buffer(QdtHandle& h) { return reinterpret_cast<unsigned char*>(GetFCB(h.channel).buffer); }

uint32_t qdt_put_new(QdtHandle& h) {
  uint32_t r = qdt_alloc_record(h, 1);
  std::memset(qdt_record_buffer(h), 0, static_cast<size_t>(h.length));
  rec_access_long(kPut, h.channel, static_cast<int32_t>(r));
  return r;
}

void qdt_free_record(QdtHandle& h, uint32_t record) {
  header_lock(h, true);
  header_read(h);
  chain_free(h, {record});
  header_write(h);
  header_unlock(h);
}

void qdt_set_link(QdtHandle& h, uint32_t back, uint32_t next) {
  unsigned char* b = qdt_record_buffer(h);
  le_put_u32(b, kAtBack, back);
  le_put_u32(b, kAtLink, next);
}

std::string qdt_read_chain(QdtHandle& h, uint32_t record) {
  std::string text;
  if (h.network) slock_record(h.channel, record, kChainLock);
  std::unordered_set<uint32_t> seen;
  Record rec;
  for (uint32_t r = record; r != 0 && seen.insert(r).second && get(h, r, rec);) {
    text.append(reinterpret_cast<const char*>(rec.data()) + kQdtTextData, rec.size() - kQdtTextData);
    r = le_u32(rec.data(), kAtTextLink);
  }
  if (h.network) unlock_record(h.channel, record, kChainLock);
  return text;
}

bool qdt_record_get(QdtHandle& h, uint32_t r, std::vector<unsigned char>& out) { return get(h, r, out); }

void qdt_record_put(QdtHandle& h, uint32_t r, const std::vector<unsigned char>& rec) {
  Record whole(rec.begin(), rec.begin() + std::min(rec.size(), static_cast<size_t>(h.length)));
  whole.resize(static_cast<size_t>(h.length), 0);
  put(h, r, whole);
}

std::vector<unsigned char> qdt_quota_fields(QdtHandle& h) {
  header_read(h);
  return {h.header.begin() + kQdtQuotaFields, h.header.begin() + kQdtQuotaFieldsEnd};
}

void qdt_quota_fields_put(QdtHandle& h, const std::vector<unsigned char>& fields) {
  header_lock(h, true);
  header_read(h);
  std::copy_n(fields.begin(), std::min<size_t>(fields.size(), kQdtQuotaFieldsEnd - kQdtQuotaFields),
              h.header.begin() + kQdtQuotaFields);
  header_write(h);
  header_unlock(h);
}

namespace qdt_detail {

bool slot_of(QdtHandle& h, int32_t c, Slot& s) {
  s = Slot{};
  uint32_t k = static_cast<uint32_t>(c - 1);
  s.top = k / h.n2 + 2;
  s.top_entry = static_cast<int>((k % h.n2) / h.n);
  s.entry = static_cast<int>(k % h.n);
  // The top-level record is read again when it is not the one kept, and
  // when the one kept has no second-level record for the case: another
  // station may have made it since.
  bool stale = s.top == h.cached_top && le_u32(h.top.data(), kAtEntries + 4 * s.top_entry) < 3;
  if (s.top != h.cached_top || stale) {
    Record top;
    // A top-level record links to its neighbours by number: a second-level
    // record (next 0) or a case record after the last one is out of reach.
    if (!get(h, s.top, top) || kind_of(top) != kQdtIndex || le_u32(top.data(), kAtLink) != s.top + 1 ||
        le_u32(top.data(), kAtBack) != s.top - 1)
      return false;
    h.top = top;
    h.cached_top = s.top;
  }
  uint32_t second = le_u32(h.top.data(), kAtEntries + 4 * s.top_entry);
  s.second = second < 3 ? 0 : second;
  return true;
}

bool slot_make(QdtHandle& h, Slot& s) {
  uint32_t r = qdt_alloc_record(h, -2);
  Record rec(static_cast<size_t>(h.length), 0);
  le_put_u16(rec.data(), kAtKind, kQdtIndex);
  le_put_u32(rec.data(), kAtBack, s.top);
  put(h, r, rec);
  Record top;
  if (!get(h, s.top, top)) return false;
  le_put_u32(top.data(), kAtEntries + 4 * s.top_entry, r);
  put(h, s.top, top);
  h.top = top;
  h.cached_top = s.top;
  s.second = r;
  return true;
}

void slot_set(QdtHandle& h, const Slot& s, uint32_t first) {
  if (h.network) lock_record(h.channel, s.second, kIndexLock);
  Record rec;
  get(h, s.second, rec);
  le_put_u32(rec.data(), kAtEntries + 4 * s.entry, first);
  put(h, s.second, rec);
  if (h.network) unlock_record(h.channel, s.second, kIndexLock);
}

}  // namespace qdt_detail

}  // namespace zq
