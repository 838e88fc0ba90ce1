// Records, the header, the locks and the free list of the case data file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
  if (h.cache) ++h.cache->writes;
  std::memcpy(GetFCB(h.channel).buffer, rec.data(), static_cast<size_t>(h.length));
  rec_access_long(kPut, h.channel, static_cast<int32_t>(r));
}

uint16_t kind_of(const Record& rec) { return rec.size() >= 2 ? le_u16(rec.data(), 0) : 0; }

uint32_t get_run(QdtHandle& h, uint32_t r, uint32_t count, std::string& out) {
  size_t length = static_cast<size_t>(h.length);
  out.resize(count * length);
  if (r == 0 || r > INT32_MAX) return 0;
  size_t got = channel_read_at(h.channel, static_cast<uint64_t>(r - 1) * length, out.data(), out.size());
  return static_cast<uint32_t>(got / length);
}

void put_run(QdtHandle& h, uint32_t r, std::string_view bytes) {
  if (h.cache) ++h.cache->writes;
  channel_write_at(h.channel, static_cast<uint64_t>(r - 1) * static_cast<uint64_t>(h.length), bytes.data(), bytes.size());
}

// The run's room is the handle's own, handed back when the reader goes.
ReadAhead::ReadAhead(QdtHandle& h, bool block) : h_(h), block_(block && h.cache) {
  if (h_.cache) run_.swap(h_.cache->run);
  if (h_.cache) serial_ = h_.cache->block_serial;
}
ReadAhead::~ReadAhead() {
  if (h_.cache) run_.swap(h_.cache->run);
}

namespace {
constexpr size_t kBlockBytes = 64 * 1024;  // a pass's block, at least one chain's run
}

// A pass's block serves records that lie in it while no write can have
// changed them since it was read (see QdtPass); otherwise a new block is
// read from r. A block read by this reader is as new as a read of its own.
const unsigned char* ReadAhead::block_at(uint32_t r) {
  QdtCache& c = *h_.cache;
  size_t length = static_cast<size_t>(h_.length);
  bool sound = c.block_count != 0 && c.block_writes == c.writes && (!h_.network || c.block_changes == c.changes);
  if (!sound || r < c.block_from || r >= c.block_from + c.block_count) {
    uint32_t want = std::max<uint32_t>({static_cast<uint32_t>(kBlockBytes / length), h_.run_guess, 1});
    c.block_writes = c.writes;
    c.block_changes = c.changes;
    c.block_from = r;
    c.block_count = get_run(h_, r, want, c.block);
    ++c.block_serial;
    if (c.block_count == 0) return nullptr;
  } else if (c.block_serial == serial_) {
    earlier_ = true;
  }
  return reinterpret_cast<const unsigned char*>(c.block.data()) + (r - c.block_from) * length;
}

void block_drop(QdtHandle& h) {
  if (!h.cache) return;
  h.cache->block_count = 0;
  ++h.cache->block_serial;
}

const unsigned char* ReadAhead::at(uint32_t r) {
  if (block_) return block_at(r);
  size_t length = static_cast<size_t>(h_.length);
  if (r < from_ || r >= from_ + count_) {
    from_ = r;
    count_ = get_run(h_, r, std::max<uint32_t>(h_.run_guess, 1), run_);
    if (count_ == 0) return nullptr;
  }
  return reinterpret_cast<const unsigned char*>(run_.data()) + (r - from_) * length;
}

bool ReadAhead::get(uint32_t r, Record& out) {
  const unsigned char* p = at(r);
  out.resize(static_cast<size_t>(h_.length));
  if (!p) {
    std::fill(out.begin(), out.end(), 0);
    return false;
  }
  std::memcpy(out.data(), p, out.size());
  return true;
}

// ---- The cache ----

namespace {

// The local files the process has open, by their identity.
std::vector<std::weak_ptr<QdtCache>>& local_caches() { return g_qdt.local_files; }

bool changes_moved(QdtHandle& h, const unsigned char* header) {
  uint32_t changes = le_u32(header, kAtChanges);
  if (changes == h.cache->changes) return false;
  h.cache->changes = changes;
  return true;
}

}  // namespace

void cache_attach(QdtHandle& h) {
  h.cache.reset();
  struct stat st {};
  bool known = fstat(GetFCB(h.channel).stream ? GetFCB(h.channel).stream->fd() : -1, &st) == 0;
  if (!h.network && known) {
    auto& caches = local_caches();
    std::erase_if(caches, [](const std::weak_ptr<QdtCache>& c) { return c.expired(); });
    for (const auto& weak : caches) {
      std::shared_ptr<QdtCache> c = weak.lock();
      // A process made by fork keeps its parent's caches: they are not its.
      if (c && c->dev == st.st_dev && c->ino == st.st_ino && c->process == getpid()) {
        h.cache = c;
        return;
      }
    }
  }
  h.cache = std::make_shared<QdtCache>();
  h.cache->local = !h.network;
  h.cache->process = getpid();
  h.cache->dev = known ? st.st_dev : 0;
  h.cache->ino = known ? st.st_ino : 0;
  if (h.cache->local && known) {
    h.cache->fd = fcntl(GetFCB(h.channel).stream->fd(), F_DUPFD_CLOEXEC, 0);
    h.cache->length = h.length;
    local_caches().push_back(h.cache);
  }
}

const Record* index_get(QdtHandle& h, uint32_t r) {
  auto& kept = h.cache->index;
  auto it = kept.find(r);
  if (it != kept.end()) return &it->second;
  Record rec;
  if (!get(h, r, rec)) return nullptr;
  return &kept.emplace(r, std::move(rec)).first->second;
}

void index_put(QdtHandle& h, uint32_t r, const Record& rec) {
  put(h, r, rec);
  h.cache->index[r] = rec;
}

void index_settle(QdtHandle& h, uint32_t r) {
  if (!h.cache) return;
  std::vector<uint32_t>& due = h.cache->unwritten;
  auto write = [&](uint32_t n) {
    auto kept = h.cache->index.find(n);
    if (kept != h.cache->index.end()) put(h, n, kept->second);
  };
  if (r != 0) {
    if (std::find(due.begin(), due.end(), r) == due.end()) return;
    std::erase(due, r);
    write(r);
    return;
  }
  std::sort(due.begin(), due.end());
  due.erase(std::unique(due.begin(), due.end()), due.end());
  for (uint32_t n : due) write(n);
  due.clear();
}

namespace {
void index_clear(QdtCache& c) {
  c.index.clear();
  c.blocks.clear();
}
}  // namespace

void index_forget(QdtHandle& h) {
  if (!h.cache) return;
  index_settle(h, 0);
  index_clear(*h.cache);
}

void index_drop(QdtHandle& h) {
  if (!h.cache) return;
  h.cache->unwritten.clear();
  index_clear(*h.cache);
}

void index_check(QdtHandle& h) {
  if (!h.network) return;
  unsigned char now[kQdtHeaderView] = {};
  channel_read_at(h.header_channel, 0, reinterpret_cast<char*>(now), kQdtHeaderView);
  if (changes_moved(h, now)) index_clear(*h.cache);
}

// ---- The header ----

void header_read(QdtHandle& h) {
  if (h.cache && h.cache->local && h.cache->header.size() == kQdtHeaderView) {
    h.header = h.cache->header;
  } else {
    h.header.assign(kQdtHeaderView, 0);
    if (rec_access_long(kGet, h.header_channel, 1) == 1)
      std::memcpy(h.header.data(), GetFCB(h.header_channel).buffer, kQdtHeaderView);
    // Under the header's lock: index records kept from before another
    // station's change are read again.
    if (h.cache && !h.cache->local && changes_moved(h, h.header.data())) index_clear(*h.cache);
  }
  h.max_case = le_u32(h.header.data(), kAtMaxCase);
  h.word22 = le_u16(h.header.data(), kAtWord22);
}

namespace {
void header_put(QdtHandle& h, const std::vector<unsigned char>& header) {
  if (h.cache) ++h.cache->writes;
  std::memcpy(GetFCB(h.header_channel).buffer, header.data(), kQdtHeaderView);
  rec_access_long(kPut, h.header_channel, 1);
}
}  // namespace


namespace {

// Whether two headers differ in more than the allocation fields (the next
// record and the free list's head) and the change count.
bool more_than_allocation(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
  if (a.size() != b.size() || a.size() < kAtChanges) return true;
  return std::memcmp(a.data(), b.data(), kAtNext) != 0 ||
         std::memcmp(a.data() + kAtFreeHead + 4, b.data() + kAtFreeHead + 4, kAtChanges - kAtFreeHead - 4) != 0;
}

// The header as it stands written: its allocation fields are due no more,
// but new cases' index entries still to write keep the file saying so.
void local_put(QdtHandle& h) {
  QdtCache& c = *h.cache;
  bool due = !c.unwritten.empty();
  std::vector<unsigned char> header = c.header;
  le_put_u16(header.data(), kAtHeaderDue, due ? 1 : 0);
  header_put(h, header);
  c.written = c.header;
  c.header_due = due;
}

}  // namespace

// A local file's header is written at once, but for a change of the
// allocation fields alone: those are written when the file is closed.
void header_write(QdtHandle& h) {
  if (!h.cache || !h.cache->local) {
    header_put(h, h.header);
    return;
  }
  QdtCache& c = *h.cache;
  c.header = h.header;
  le_put_u16(c.header.data(), kAtHeaderDue, 0);
  if (more_than_allocation(c.header, c.written)) local_put(h);
}

void header_flush(QdtHandle& h) {
  if (!h.cache || !h.cache->local || !h.cache->header_due) return;
  index_settle(h, 0);
  local_put(h);
}

namespace {

// Before a local file's allocation fields first change without being
// written, its header says that they are due: every record written from
// then on may lie beyond the next record the file's header gives, or have
// been taken from its free list.
void allocation_due(QdtHandle& h) {
  if (!h.cache || !h.cache->local || h.cache->header_due) return;
  std::vector<unsigned char> header = h.cache->written;
  if (header.size() != kQdtHeaderView) return;
  le_put_u16(header.data(), kAtHeaderDue, 1);
  header_put(h, header);
  h.cache->header_due = true;
}

}  // namespace

uint32_t next_record(const QdtHandle& h) { return le_u32(h.header.data(), kAtNext); }
uint32_t free_head(const QdtHandle& h) { return le_u32(h.header.data(), kAtFreeHead); }
void set_next_record(QdtHandle& h, uint32_t v) {
  allocation_due(h);
  le_put_u32(h.header.data(), kAtNext, v);
}
void set_free_head(QdtHandle& h, uint32_t v) {
  allocation_due(h);
  le_put_u32(h.header.data(), kAtFreeHead, v);
}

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
  const std::vector<QdtCache::Block>& blocks = h.cache->blocks;
  if (size_t b = k / h.n; b < blocks.size() && blocks[b].record) {
    s.second = blocks[b].second;
    s.kept = blocks[b].record;
    return true;
  }
  // A top-level record links to its neighbours by number: a second-level
  // record (next 0) or a case record after the last one is out of reach.
  const Record* top = index_get(h, s.top);
  if (!top || kind_of(*top) != kQdtIndex || le_u32(top->data(), kAtLink) != s.top + 1 ||
      le_u32(top->data(), kAtBack) != s.top - 1)
    return false;
  uint32_t second = le_u32(top->data(), kAtEntries + 4 * s.top_entry);
  s.second = second < 3 ? 0 : second;
  return true;
}

void slot_keep(QdtHandle& h, int32_t c, const Slot& s, const Record* second) {
  std::vector<QdtCache::Block>& blocks = h.cache->blocks;
  size_t b = static_cast<uint32_t>(c - 1) / h.n;
  if (b >= blocks.size()) blocks.resize(b + 1);
  blocks[b] = {s.second, second};
}

bool slot_make(QdtHandle& h, Slot& s) {
  uint32_t r = qdt_alloc_record(h, -2);
  Record rec(static_cast<size_t>(h.length), 0);
  le_put_u16(rec.data(), kAtKind, kQdtIndex);
  le_put_u32(rec.data(), kAtBack, s.top);
  index_put(h, r, rec);
  const Record* kept = index_get(h, s.top);
  if (!kept) return false;
  Record top = *kept;
  le_put_u32(top.data(), kAtEntries + 4 * s.top_entry, r);
  index_put(h, s.top, top);
  s.second = r;
  return true;
}

void slot_set(QdtHandle& h, const Slot& s, uint32_t first) {
  if (h.network) lock_record(h.channel, s.second, kIndexLock);
  // The kept record itself, changed and written.
  const Record* kept = index_get(h, s.second);
  Record& rec = kept ? const_cast<Record&>(*kept) : h.cache->index[s.second];
  rec.resize(static_cast<size_t>(h.length));
  bool was_empty = le_u32(rec.data(), kAtEntries + 4 * s.entry) == 0;
  le_put_u32(rec.data(), kAtEntries + 4 * s.entry, first);
  // A local file's new case: its entry is written later, with the others
  // of its record (the records of the case are whole on the file already).
  std::vector<uint32_t>& due = h.cache->unwritten;
  if (h.cache->local && was_empty) {
    if (due.empty() || due.back() != s.second) due.push_back(s.second);
  } else {
    put(h, s.second, rec);
    std::erase(due, s.second);
  }
  if (h.network) unlock_record(h.channel, s.second, kIndexLock);
}

}  // namespace qdt_detail

}  // namespace zq

namespace zq {

// Every local file of the process: its new cases' index entries, then its
// header with the mark cleared (its 56 bytes, the rest of record 1 as it is).
void qdt_flush_local() {
  for (const std::weak_ptr<QdtCache>& weak : qdt_state().local_files) {
    std::shared_ptr<QdtCache> c = weak.lock();
    if (!c || c->process != getpid() || c->fd < 0 || c->header.size() != kQdtHeaderView) continue;
    const size_t length = static_cast<size_t>(c->length);
    std::vector<uint32_t>& due = c->unwritten;
    std::sort(due.begin(), due.end());
    due.erase(std::unique(due.begin(), due.end()), due.end());
    bool ok = true;
    for (uint32_t r : due) {
      auto kept = c->index.find(r);
      if (kept == c->index.end() || kept->second.size() != length) continue;
      ok = ok && ::pwrite(c->fd, kept->second.data(), length, static_cast<off_t>(r - 1) * static_cast<off_t>(length)) ==
                     static_cast<ssize_t>(length);
    }
    if (!ok) continue;  // still due: written again at the close
    due.clear();
    if (!c->header_due) continue;
    std::vector<unsigned char> header = c->header;
    le_put_u16(header.data(), kAtHeaderDue, 0);
    if (::pwrite(c->fd, header.data(), header.size(), 0) != static_cast<ssize_t>(header.size())) continue;
    c->written = c->header;
    c->header_due = false;
  }
}

}  // namespace zq
