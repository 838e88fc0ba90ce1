// The quota administration's changes to the files: the cells with their
// kinds and descriptions, the mode word, zeroing the counts in place,
// deleting every cell and table, and the recount of the sample file into
// the twin sub-samples.
#include <algorithm>
#include <unordered_set>

#include "runtime/core/bytes.h"
#include "runtime/net/semaphores.h"
#include "sample/files/smsjournal.h"
#include "sample/files/subsample.h"
#include "sample/lists/skiplist.h"
#include "sample/quota/quota_internal.h"

namespace zq {

using namespace quota_detail;

namespace {

constexpr int kTextLink = 12;  // a chained text's next record

// A description record's text: from byte 12 up to the first NUL, trailing
// blanks dropped; empty when the record is no description.
std::string description_of(QdtHandle& h, uint32_t record) {
  if (record == 0) return {};
  RecordLock lock = cell_lock(h, record, false);
  Record rec;
  if (!qdt_record_get(h, record, rec) || rec.size() <= static_cast<size_t>(kDescriptionText) ||
      le_u16(rec.data(), 0) != kQdtQuotaCell2)
    return {};
  auto from = rec.begin() + kDescriptionText;
  std::string text(from, std::find(from, rec.end(), 0));
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// The records of a chained text from its first one (each once).
void text_records(QdtHandle& h, uint32_t first, std::vector<uint32_t>& out, std::unordered_set<uint32_t>& seen) {
  Record rec;
  for (uint32_t r = first; r != 0 && seen.insert(r).second && qdt_record_get(h, r, rec);) {
    out.push_back(r);
    r = le_u32(rec.data(), kTextLink);
  }
}

constexpr int kListFresh = 0, kListRetry = 17, kListBack = 16, kListSoft = 22, kListHard = 23;
constexpr int kStatusAside = 24;
constexpr uint16_t kTwin = 256;
constexpr uint16_t kFlagAppointmentLists = 8;
constexpr int kToTwin = 254, kBackFromTwin = 253;

// One cell's records, the cell's own first.
struct CellRecords {
  int number = 0;
  std::vector<uint32_t> records;
};

}  // namespace

std::vector<QuotaEntry> quota_entries(QdtHandle& h, size_t limit) {
  std::vector<QuotaEntry> out;
  if (limit == 0) return out;
  cells_walk(h, [&](int kind, const QuotaCell& c) {
    out.push_back({c, kind, description_of(h, c.description)});
    return out.size() < limit;
  });
  return out;
}

void quota_mode_write(QdtHandle& h, uint16_t mode) {
  RecordLock lock = change_lock(h);
  Transaction t(-1);
  quota_mode_set(h, mode);
}

int quota_zero_counts(QdtHandle& h) {
  std::vector<uint32_t> records;
  for (const QuotaCell& c : quota_cells(h)) records.push_back(c.record);
  walk_begin();
  int changed = 0;
  for (uint32_t r : records) {
    Transaction t(-1);
    bool moved = false;
    cell_change(h, r, [&](const QuotaCell& c) {
      moved = c.pending != 0 || c.complete != 0;
      return CountChange{-c.pending, -c.complete};
    });
    changed += moved ? 1 : 0;
  }
  walk_end();
  return changed;
}

int quota_delete_all(QdtHandle& h, const std::function<void(int)>& shown) {
  QuotaHeads q;
  {
    RecordLock lock = change_lock(h);
    Transaction t(-1);
    q = quota_heads(h);
    std::vector<unsigned char> f = qdt_quota_fields(h);
    for (int at : {kQuotaSampleCells, kQuotaInterviewCells, kQuotaSampleTables, kQuotaInterviewTables})
      le_put_u32(f.data(), static_cast<size_t>(at - kQdtQuotaFields), 0);
    qdt_quota_fields_put(h, f);
  }
  // Off the header, the records are reached by nobody but this walk.
  walk_begin();
  std::unordered_set<uint32_t> seen;
  std::vector<CellRecords> cells;
  std::vector<uint32_t> texts;
  auto cell = [&](uint32_t r, const QuotaCell& c) {
    if (!seen.insert(r).second) return;
    CellRecords one{c.number, {r}};
    if (c.description && seen.insert(c.description).second) one.records.push_back(c.description);
    cells.push_back(one);
  };
  chain_walk(h, q.sample_cells, false, cell);
  chain_walk(h, q.interview_cells, false, cell);
  for (uint32_t head : {q.sample_tables, q.interview_tables})
    table_walk(h, head, [&](const QuotaTable& t) {
      for (const QuotaTableSlot& s : t.slots) {
        QuotaCell c;
        if (s.record && quota_cell_read(h, s.record, c)) cell(s.record, c);
      }
      for (uint32_t list : t.level_lists) text_records(h, list, texts, seen);
      text_records(h, t.record, texts, seen);
    });
  int released = 0;
  for (const CellRecords& c : cells) {
    if (shown) shown(c.number);
    Transaction t(-1);
    for (uint32_t r : c.records) qdt_free_record(h, r);
    released += static_cast<int>(c.records.size());
  }
  for (uint32_t r : texts) {
    Transaction t(-1);
    qdt_free_record(h, r);
    ++released;
  }
  walk_end();
  return released;
}

namespace {

std::vector<int> lists_walked(const SMSDesc& d) {
  std::vector<int> lists = {kListFresh, kListRetry, kListBack};
  if (d.header_flags & kFlagAppointmentLists) {
    lists.push_back(kListSoft);
    lists.push_back(kListHard);
  }
  return lists;
}

std::vector<uint32_t> members(SMSDesc& d, int list) {
  std::vector<uint32_t> out;
  SkipWalker w;
  for (uint32_t r = SkipWalkFirst(d, list, w); r != 0; r = SkipWalkNext(d, w)) out.push_back(r);
  SkipWalkEnd(d, w);
  return out;
}

// One record into the other sub-sample: out of its list, its quota counts
// moved, its sub-sample stored, into the same list there (list 0 at a
// random place), journalled; false when it could not be taken out (another
// station has it).
bool move_one(SMSDesc& d, QdtHandle& h, uint32_t r, uint16_t from, uint16_t to) {
  Transaction t(-1);
  SkipPreds preds;
  if (!SkipLockLocate(d, r, preds)) return false;
  if (!SkipUnlink(d, r, preds)) return false;
  SMSLockExcl(d, r);
  SMSGetRec(d, r);
  int status = static_cast<unsigned char>(d.rec[kRecList]);
  bool going = to >= kTwin;
  QuotaRecount(d, h, going ? status : kStatusAside, going ? kStatusAside : status, r);
  SMSGetRec(d, r);
  rec_put_u16(d, kRecSubsample, to);
  put_dat(d, r);
  SMSSubsample(d, to, kSubCreate);
  SkipMoveLink(d, r, status == kListFresh ? -1 : status);
  sms_event(d, kStatusAside, going ? kToTwin : kBackFromTwin, {static_cast<int32_t>(r), from});
  SMSSubsample(d, from, kSubMayBeMissing);
  SMSUnlock(d, r);
  return true;
}

}  // namespace

int quota_recount(SMSDesc& d, QdtHandle& h, const std::vector<QuotaCell>& full,
                  const std::function<void(const QuotaRecountNotice&)>& said) {
  std::vector<uint16_t> ids;
  for (const SubsampleEntry& e : d.dir) ids.push_back(e.id);
  int moved = 0;
  for (uint16_t id : ids) {
    if (!SMSSubsample(d, id, kSubMayBeMissing)) continue;
    std::string name = SMSSubsampleName(d, id);
    std::vector<uint32_t> marked;
    for (int list : lists_walked(d)) {
      uint32_t walked = 0;
      for (uint32_t r : members(d, list)) {
        std::string cati;
        ++walked;
        if (SMSGetRec(d, r) != 1 || !SMSFileRec(d, kSecCati, cati)) continue;
        bool in_full = quota_record_matches(d, full, cati);
        if (id < kTwin ? in_full : !in_full) marked.push_back(r);
      }
      if (said) said({name, list, walked});
    }
    // Collected first, then moved one by one: a walk never meets a record
    // it moved, and a station stopped half way leaves every record in a
    // list.
    std::sort(marked.begin(), marked.end());
    uint16_t twin = static_cast<uint16_t>(id < kTwin ? id + kTwin : id - kTwin);
    for (uint32_t r : marked) {
      if (!move_one(d, h, r, id, twin)) continue;
      ++moved;
      if (said) said({name, -1, r});
    }
    SMSSubsample(d, id, kSubMayBeMissing);
  }
  return moved;
}

}  // namespace zq
