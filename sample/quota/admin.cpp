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

namespace {

// The four chain heads taken off the header (the change lock held): what
// they were.
QuotaHeads heads_cleared(QdtHandle& h) {
  QuotaHeads q = quota_heads(h);
  std::vector<unsigned char> f = qdt_quota_fields(h);
  for (int at : {kQuotaSampleCells, kQuotaInterviewCells, kQuotaSampleTables, kQuotaInterviewTables})
    le_put_u32(f.data(), static_cast<size_t>(at - kQdtQuotaFields), 0);
  qdt_quota_fields_put(h, f);
  return q;
}

// The records of the cells and tables of chains off the header freed,
// each cell with its description in one transaction: the records freed.
int chains_release(QdtHandle& h, const QuotaHeads& q, const std::function<void(int)>& shown) {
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

// The entries of one table (of one kind and number) stored as a table:
// the levels from the parts of their conditions, each cell at the index
// its parts give. A cell whose parts are more or fewer than the first
// one's, or whose index another cell took, is told to left_out.
void table_save(QdtHandle& h, int kind, uint16_t number, const std::vector<const QuotaEntry*>& cells,
                const std::function<void(const QuotaEntry&)>& left_out) {
  std::vector<std::vector<std::string>> levels;
  std::vector<std::pair<const QuotaEntry*, std::vector<size_t>>> placed;
  for (const QuotaEntry* e : cells) {
    std::vector<std::string> parts = condition_parts(e->cell.condition);
    if (levels.empty()) levels.resize(parts.size());
    if (parts.size() != levels.size()) {
      if (left_out) left_out(*e);
      continue;
    }
    std::vector<size_t> at;
    for (size_t d = 0; d < parts.size(); ++d) {
      auto found = std::find(levels[d].begin(), levels[d].end(), parts[d]);
      at.push_back(static_cast<size_t>(found - levels[d].begin()));
      if (found == levels[d].end()) levels[d].push_back(parts[d]);
    }
    placed.emplace_back(e, at);
  }
  if (table_cells(levels) == 0) {
    for (auto& [e, at] : placed)
      if (left_out) left_out(*e);
    return;
  }
  std::vector<const QuotaEntry*> slot(table_cells(levels), nullptr);
  for (auto& [e, at] : placed) {
    size_t index = 0;
    for (size_t d = 0; d < at.size(); ++d) index = index * levels[d].size() + at[d];
    if (slot[index] && left_out) left_out(*e);
    if (!slot[index]) slot[index] = e;
  }
  table_write(h, kind, number, levels, [&](size_t i, const std::string&, uint32_t first) {
    const QuotaEntry* e = slot[i];
    return e ? TableSlotMade{cell_write(h, *e, number, first), e->cell.number} : TableSlotMade{};
  });
}

}  // namespace

int quota_delete_all(QdtHandle& h, const std::function<void(int)>& shown) {
  QuotaHeads q;
  {
    RecordLock lock = change_lock(h);
    Transaction t(-1);
    q = heads_cleared(h);
  }
  return chains_release(h, q, shown);
}

void quota_save(QdtHandle& h, const std::vector<QuotaEntry>& entries,
                const std::function<void(const QuotaEntry&)>& left_out, const std::function<void(int)>& shown) {
  QuotaHeads old;
  {
    RecordLock lock = change_lock(h);
    Transaction t(-1);
    old = heads_cleared(h);
    for (int kind : {kQuotaSample, kQuotaInterview})
      for (const QuotaEntry& e : entries)
        if (e.kind == kind && e.cell.table == 0) {
          if (shown) shown(e.cell.number);
          chain_append(h, kind, false, cell_write(h, e, 0, 0));
        }
    for (int kind : {kQuotaSample, kQuotaInterview}) {
      std::vector<uint16_t> numbers;
      for (const QuotaEntry& e : entries)
        if (e.kind == kind && e.cell.table != 0 && std::find(numbers.begin(), numbers.end(), e.cell.table) == numbers.end())
          numbers.push_back(e.cell.table);
      for (uint16_t n : numbers) {
        std::vector<const QuotaEntry*> cells;
        for (const QuotaEntry& e : entries)
          if (e.kind == kind && e.cell.table == n) cells.push_back(&e);
        if (shown) shown(cells.front()->cell.number);
        table_save(h, kind, n, cells, left_out);
      }
    }
  }
  chains_release(h, old, nullptr);
}

int quota_save_busy(QdtHandle& h, const std::vector<QuotaEntry>& entries) {
  int written = 0;
  for (const QuotaEntry& e : entries) {
    if (e.cell.record == 0) continue;
    Transaction t(-1);
    RecordLock lock = cell_lock(h, e.cell.record, true);
    Record rec;
    QuotaCell now;
    if (!cell_get(h, e.cell.record, rec, now) || now.number != e.cell.number) continue;
    if (now.target == e.cell.target && now.flags == e.cell.flags) continue;
    le_put_u32(rec.data(), kCellTarget, static_cast<uint32_t>(e.cell.target));
    rec[kCellFlags] = e.cell.flags;
    qdt_record_put(h, e.cell.record, rec);
    ++written;
  }
  return written;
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
  quota_lock_counts(h);  // the cells before the record's list, as a server takes them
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
