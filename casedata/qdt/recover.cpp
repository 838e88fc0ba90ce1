// A local file made whole after its station ended without writing its
// allocation fields and its new cases' index entries (qdt.h): the next
// record from the file's length, the new cases entered again, and a free
// list of the records of a case's kinds that nothing holds any more.
#include <sys/stat.h>

#include <set>

#include "casedata/qdt/qdt_internal.h"
#include "runtime/core/bytes.h"
#include "runtime/files/channels.h"

namespace zq::qdt_detail {

namespace {

// What holds each record of the file.
class Holders {
 public:
  Holders(QdtHandle& h, uint32_t records) : h_(h), held_(records + 1, false) {}

  bool hold(uint32_t r) {
    if (r == 0 || r >= held_.size() || held_[r]) return false;
    held_[r] = true;
    return true;
  }
  bool held(uint32_t r) const { return r < held_.size() && held_[r]; }
  uint32_t records() const { return static_cast<uint32_t>(held_.size() - 1); }

  // The index and the chains of the cases it names, as far as they go.
  void index() {
    Record top, second, rec;
    for (uint32_t t = 2; get(h_, t, top) && kind_of(top) == kQdtIndex && le_u32(top.data(), kAtLink) == t + 1 &&
                         le_u32(top.data(), kAtBack) == t - 1 && hold(t);
         ++t) {
      for (uint32_t k = 0; k < h_.n; ++k) {
        uint32_t s = le_u32(top.data(), kAtEntries + 4 * k);
        if (s < 3 || !get(h_, s, second) || kind_of(second) != kQdtIndex || !hold(s)) continue;
        for (uint32_t j = 0; j < h_.n; ++j)
          for (uint32_t r = le_u32(second.data(), kAtEntries + 4 * j); r != 0 && hold(r) && get(h_, r, rec);)
            r = le_u32(rec.data(), kAtLink);
      }
    }
  }

  // The open code lists: their directory (consecutive records from the
  // header's u32 at 28), the lists and their codes' text records.
  void code_lists() {
    Record dir, list, text;
    const uint32_t length = static_cast<uint32_t>(h_.length);
    for (uint32_t d = le_u32(h_.header.data(), kQdtAtCodeLists); d != 0 && get(h_, d, dir) &&
                                                                  kind_of(dir) == kQdtCodeListDirectory && hold(d);
         d = le_u32(dir.data(), kAtLink) == d + 1 ? d + 1 : 0) {
      for (uint32_t at = kQdtCodeListSlots; at + 4 <= length; at += 4) {
        for (uint32_t l = le_u32(dir.data(), at); l != 0 && get(h_, l, list) && hold(l);) {
          if (kind_of(list) != kQdtCodeList && kind_of(list) != kQdtCodeListMore) break;
          for (uint32_t e = kind_of(list) == kQdtCodeList ? 16 : 12; e + 4 <= length; e += 4)
            for (uint32_t t = le_u32(list.data(), e); t != 0 && hold(t) && get(h_, t, text);) t = le_u32(text.data(), kAtLink);
          l = le_u32(list.data(), kAtLink);
        }
      }
    }
  }

 private:
  QdtHandle& h_;
  std::vector<bool> held_;
};

// The kinds a record takes only as part of a case, the index or the free
// list: one of them that nothing holds was left by a write cut off.
bool a_case_kind(uint16_t kind) {
  return kind == kQdtFirst || kind == kQdtContinuation || kind == kQdtIndex || kind == kQdtFree;
}

// A new case whose index entry was still to be written when its station
// ended: a first record that nothing holds, whose case's entry is empty,
// that names the case's second-level record and whose chain is whole (its
// records written before any entry names them) is entered again.
void adopt_new_cases(QdtHandle& h, Holders& holders, std::set<uint32_t>& changed) {
  Record first;
  for (uint32_t r = 2; r <= holders.records(); ++r) {
    if (holders.held(r) || !get(h, r, first) || kind_of(first) != kQdtFirst) continue;
    int32_t c = static_cast<int32_t>(le_u32(first.data(), kAtCase));
    Slot s;
    if (c < 1 || !slot_of(h, c, s) || s.second == 0 || le_u32(first.data(), kAtBack) != s.second) continue;
    const Record* second = index_get(h, s.second);
    if (!second || le_u32(second->data(), kAtEntries + 4 * s.entry) != 0) continue;
    ReadAhead ahead(h);
    Chain chain;
    if (!chain_read(ahead, c, r, first, chain, true)) continue;
    bool free_of_others = true;
    for (uint32_t k : chain.records) free_of_others = free_of_others && !holders.held(k);
    if (!free_of_others) continue;
    for (uint32_t k : chain.records) holders.hold(k);
    Record& entries = h.cache->index[s.second];
    le_put_u32(entries.data(), kAtEntries + 4 * s.entry, r);
    changed.insert(s.second);
  }
}

}  // namespace

void local_recover(QdtHandle& h) {
  struct stat st {};
  fstat(GetFCB(h.channel).stream->fd(), &st);
  const uint64_t length = static_cast<uint64_t>(h.length);
  uint32_t records = static_cast<uint32_t>((static_cast<uint64_t>(st.st_size) + length - 1) / length);
  if (records < 1) return;
  // A record cut off at the end is made whole (it belongs to nothing).
  if (static_cast<uint64_t>(st.st_size) % length != 0) {
    Record last;
    get(h, records, last);
    put(h, records, last);
  }
  Holders holders(h, records);
  holders.hold(1);
  holders.index();
  holders.code_lists();
  std::set<uint32_t> changed;
  adopt_new_cases(h, holders, changed);
  for (uint32_t r : changed) put(h, r, h.cache->index[r]);
  uint32_t head = 0;
  Record rec;
  for (uint32_t r = records; r >= 2; --r) {
    if (holders.held(r) || !get(h, r, rec) || !a_case_kind(kind_of(rec))) continue;
    le_put_u16(rec.data(), kAtKind, kQdtFree);
    le_put_u32(rec.data(), kAtLink, head);
    put(h, r, rec);
    head = r;
  }
  set_next_record(h, records + 1);
  set_free_head(h, head);
  le_put_u16(h.header.data(), kAtHeaderDue, 0);
  h.cache->header = h.header;
  h.cache->header_due = true;
  header_flush(h);
}

}  // namespace zq::qdt_detail
