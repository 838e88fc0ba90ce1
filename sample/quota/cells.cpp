// Cell records: their fields, their locks, reading and changing one, the
// chains of single cells, and making new cells.
#include <algorithm>
#include <unordered_set>

#include "runtime/core/bytes.h"
#include "runtime/net/netshell.h"
#include "runtime/net/semaphores.h"
#include "sample/quota/quota_internal.h"
#include "shell/panels/panel_calls.h"

namespace zq {

using namespace quota_detail;

namespace {

// A text field from byte at to the end of the record: up to the first NUL,
// trailing blanks dropped.
std::string text_field(const Record& rec, size_t at) {
  if (at >= rec.size()) return {};
  auto from = rec.begin() + static_cast<long>(at);
  std::string text(from, std::find(from, rec.end(), 0));
  // For a text of blanks only, find_last_not_of returns npos, and npos + 1 wraps to 0, so the
  // erase empties the string instead of throwing.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// A text written from byte at, blank-padded to the end (cut to fit).
void text_put(Record& rec, size_t at, std::string_view text) {
  // A text that fills the field has no NUL after it, so text_field also stops at the end of the
  // record. With at = 100 and "AB", bytes 100 and 101 take the letters and byte 102 onward takes
  // blanks.
  for (size_t i = at; i < rec.size(); ++i) rec[i] = i - at < text.size() ? static_cast<unsigned char>(text[i - at]) : ' ';
}

int32_t signed_at(const Record& rec, int at) { return static_cast<int32_t>(le_u32(rec.data(), static_cast<size_t>(at))); }

}  // namespace

namespace quota_detail {

RecordLock cell_lock(QdtHandle& h, uint32_t record, bool change) {
  if (!h.network) return RecordLock();
  // Inside a transaction a plain read also takes the exclusive lock, whatever change says.
  if (change || tts_in_transaction()) return RecordLock::exclusive(h.channel, record, kQuotaLock);
  return RecordLock::shareable(h.channel, record, kQuotaLock);
}

QuotaCell cell_of(uint32_t record, const Record& rec) {
  QuotaCell c;
  c.record = record;
  c.next = le_u32(rec.data(), kCellNext);
  c.back = le_u32(rec.data(), kCellBack);
  c.number = le_u16(rec.data(), kCellNumber);
  c.table = le_u16(rec.data(), kCellTable);
  c.flags = rec[kCellFlags];
  c.description = le_u32(rec.data(), kCellDescription);
  c.target = signed_at(rec, kCellTarget);
  c.pending = signed_at(rec, kCellPending);
  c.complete = signed_at(rec, kCellComplete);
  c.condition = text_field(rec, kCellCondition);
  return c;
}

void cell_put_counts(Record& rec, int32_t pending, int32_t complete) {
  le_put_u32(rec.data(), kCellPending, static_cast<uint32_t>(pending));
  le_put_u32(rec.data(), kCellComplete, static_cast<uint32_t>(complete));
}

bool cell_get(QdtHandle& h, uint32_t r, Record& rec, QuotaCell& cell) {
  if (!qdt_record_get(h, r, rec) || rec.size() <= static_cast<size_t>(kCellCondition) ||
      le_u16(rec.data(), 0) != kQdtQuotaCell) {
    int32_t kind = rec.size() >= 2 ? le_u16(rec.data(), 0) : 0;
    fault(kPanelQuotaNotCell, h.path, static_cast<int32_t>(r), kind);
    return false;
  }
  cell = cell_of(r, rec);
  return true;
}

// The exclusive lock is held from the read to the write, so decide sees the counts that are then
// changed. False means the record is not a quota cell, with the fault already noted; true also
// covers a decision to change nothing.
bool cell_change(QdtHandle& h, uint32_t record, const std::function<CountChange(const QuotaCell&)>& decide) {
  RecordLock lock = cell_lock(h, record, true);
  Record rec;
  QuotaCell cell;
  if (!cell_get(h, record, rec, cell)) return false;
  CountChange c = decide(cell);
  if (c.pending == 0 && c.complete == 0) return true;
  // Signed 32-bit counters that wrap: added as unsigned numbers.
  auto add = [](int32_t v, int32_t d) {
    return static_cast<int32_t>(static_cast<uint32_t>(v) + static_cast<uint32_t>(d));
  };
  cell_put_counts(rec, add(cell.pending, c.pending), add(cell.complete, c.complete));
  qdt_record_put(h, record, rec);
  return true;
}

// A visit may change counts through cell_change, which locks and reads the record again; pass
// change as true for such a walk, so that the cell is locked exclusively from its first read. A
// record that is not a cell ends the walk, and the cells behind it are not visited.
void chain_walk(QdtHandle& h, uint32_t head, bool change, const std::function<void(uint32_t, const QuotaCell&)>& visit) {
  std::unordered_set<uint32_t> seen;
  for (uint32_t r = head; r != 0;) {
    // A damaged chain can run in a ring: with 5, 7, 5 the second 5 is already in seen, so the walk
    // notes a fault on record 5 and ends instead of looping forever.
    if (!seen.insert(r).second) {
      fault(kPanelQuotaNotCell, h.path, static_cast<int32_t>(r), kQdtQuotaCell);
      return;
    }
    RecordLock lock = cell_lock(h, r, change);
    Record rec;
    QuotaCell cell;
    if (!cell_get(h, r, rec, cell)) return;
    visit(r, cell);
    r = cell.next;
  }
}

}  // namespace quota_detail

QuotaHeads quota_heads(QdtHandle& h) {
  std::vector<unsigned char> f = qdt_quota_fields(h);
  auto at = [&](int offset) { return static_cast<size_t>(offset - kQdtQuotaFields); };
  QuotaHeads q;
  q.sample_cells = le_u32(f.data(), at(kQuotaSampleCells));
  q.interview_cells = le_u32(f.data(), at(kQuotaInterviewCells));
  q.mode = le_u16(f.data(), at(kQuotaModeWord));
  q.sample_tables = le_u32(f.data(), at(kQuotaSampleTables));
  q.interview_tables = le_u32(f.data(), at(kQuotaInterviewTables));
  return q;
}

bool quota_cell_full(const QuotaCell& cell, uint16_t mode) {
  if (cell.flags & kCellDisabled) return true;
  // Mode 0 counts completes alone; other modes add the pending ones, summed in 64 bits so that two
  // large counts can't overflow. With target 50, complete 45 and pending 5, the cell is open in
  // mode 0 and full in mode 1.
  int64_t counted = mode == 0 ? cell.complete : static_cast<int64_t>(cell.complete) + cell.pending;
  return counted >= cell.target;
}

bool quota_cell_read(QdtHandle& h, uint32_t record, QuotaCell& cell) {
  RecordLock lock = cell_lock(h, record, false);
  Record rec;
  return cell_get(h, record, rec, cell);
}

namespace quota_detail {

void cells_walk(QdtHandle& h, const std::function<bool(int kind, const QuotaCell&)>& visit) {
  walk_begin();
  QuotaHeads q = quota_heads(h);
  bool going = true;
  auto chain = [&](uint32_t head, int kind) {
    // chain_walk can't be told to stop, so after visit returns false the rest of that chain is
    // still read but not passed on; later chains are skipped.
    if (going) chain_walk(h, head, false, [&](uint32_t, const QuotaCell& c) { going = going && visit(kind, c); });
  };
  chain(q.sample_cells, kQuotaSample);
  chain(q.interview_cells, kQuotaInterview);
  for (int kind : {kQuotaSample, kQuotaInterview})
    table_walk(h, kind == kQuotaSample ? q.sample_tables : q.interview_tables, [&](const QuotaTable& t) {
      for (const QuotaTableSlot& s : t.slots) {
        QuotaCell c;
        if (going && s.record && quota_cell_read(h, s.record, c)) going = visit(kind, c);
      }
    });
  walk_end();
}

}  // namespace quota_detail

std::vector<QuotaCell> quota_cells(QdtHandle& h) {
  std::vector<QuotaCell> out;
  cells_walk(h, [&](int, const QuotaCell& c) {
    out.push_back(c);
    return true;
  });
  return out;
}

bool quota_cell_find(QdtHandle& h, int number, QuotaCell& cell) {
  for (const QuotaCell& c : quota_cells(h))
    if (c.number == number) {
      cell = c;
      return true;
    }
  return false;
}

// ---- Making cells ----

namespace quota_detail {

// One lock on record 0 stands for the whole set of cells: hold it from choosing a number until the
// new cell is linked.
RecordLock change_lock(QdtHandle& h) {
  return h.network ? RecordLock::exclusive(h.channel, 0, kQuotaLock) : RecordLock();
}

int highest_cell(QdtHandle& h) {
  int n = 0;
  for (const QuotaCell& c : quota_cells(h)) n = std::max<int>(n, c.number);
  return n;
}

// The zeroed record leaves next, flags, description and both counts at 0. Nothing points to the
// new record yet: the caller has to link it, and no walk finds it before that.
uint32_t new_cell(QdtHandle& h, uint16_t number, uint16_t table, uint32_t back, std::string_view condition,
                  int32_t target) {
  uint32_t r = qdt_put_new(h);
  Record rec(static_cast<size_t>(h.length), 0);
  le_put_u16(rec.data(), 0, kQdtQuotaCell);
  le_put_u32(rec.data(), kCellBack, back);
  le_put_u16(rec.data(), kCellNumber, number);
  le_put_u16(rec.data(), kCellTable, table);
  le_put_u32(rec.data(), kCellTarget, static_cast<uint32_t>(target));
  text_put(rec, kCellCondition, condition);
  qdt_record_put(h, r, rec);
  return r;
}

namespace {

// The header field of the head of a kind's cell or table chain.
int head_offset(int kind, bool tables) {
  if (tables) return kind == kQuotaSample ? kQuotaSampleTables : kQuotaInterviewTables;
  return kind == kQuotaSample ? kQuotaSampleCells : kQuotaInterviewCells;
}

}  // namespace

// Links record r at the end of a chain (next at 2, previous at 6); the
// record's own back link is set here.
void chain_append(QdtHandle& h, int kind, bool tables, uint32_t r) {
  size_t at = static_cast<size_t>(head_offset(kind, tables) - kQdtQuotaFields);
  std::vector<unsigned char> f = qdt_quota_fields(h);
  uint32_t head = le_u32(f.data(), at);
  Record rec;
  uint32_t last = 0;
  std::unordered_set<uint32_t> seen;
  // With the chain 4, 9 the loop leaves last at 9; an empty chain leaves it at 0, and then r
  // becomes the head in the header.
  for (uint32_t t = head; t != 0 && seen.insert(t).second && qdt_record_get(h, t, rec);) {
    last = t;
    t = le_u32(rec.data(), kCellNext);
  }
  if (last == 0) {
    le_put_u32(f.data(), at, r);
    qdt_quota_fields_put(h, f);
  } else {
    RecordLock lock = cell_lock(h, last, true);
    // Read again under the lock: the walk above took none, and writing back its copy could undo a
    // count another station has changed since.
    qdt_record_get(h, last, rec);
    le_put_u32(rec.data(), kCellNext, r);
    qdt_record_put(h, last, rec);
  }
  // rec may still hold the tail, so r is read afresh to keep its other fields. The first record of
  // a chain gets back link 0.
  qdt_record_get(h, r, rec);
  le_put_u32(rec.data(), kCellBack, last);
  qdt_record_put(h, r, rec);
}

}  // namespace quota_detail

namespace {

// A new description record of cell record r, named in the cell.
void description_add(QdtHandle& h, uint32_t r, std::string_view description) {
  uint32_t d = qdt_put_new(h);
  Record rec(static_cast<size_t>(h.length), 0);
  le_put_u16(rec.data(), 0, kQdtQuotaCell2);
  le_put_u32(rec.data(), kCellBack, r);
  text_put(rec, kDescriptionText, description);
  qdt_record_put(h, d, rec);
  qdt_record_get(h, r, rec);
  le_put_u32(rec.data(), kCellDescription, d);
  qdt_record_put(h, r, rec);
}

}  // namespace

uint32_t quota_detail::cell_write(QdtHandle& h, const QuotaEntry& e, uint16_t table, uint32_t back) {
  uint32_t r = new_cell(h, e.cell.number, table, back, e.cell.condition, e.cell.target);
  Record rec;
  qdt_record_get(h, r, rec);
  rec[kCellFlags] = e.cell.flags;
  cell_put_counts(rec, e.cell.pending, e.cell.complete);
  // Has to come before description_add, which reads the record again and sets its description
  // link; writing this rec afterwards would put the link back to 0.
  qdt_record_put(h, r, rec);
  if (!e.description.empty()) description_add(h, r, e.description);
  return r;
}

uint32_t quota_cell_add(QdtHandle& h, int kind, std::string_view condition, int32_t target,
                        std::string_view description) {
  // The lock comes first so that two stations can't both see 12 as the highest number and both
  // make cell 13. Locals are destroyed in reverse order, so the transaction object goes before the
  // lock.
  RecordLock lock = change_lock(h);
  Transaction t(-1);
  uint16_t number = static_cast<uint16_t>(highest_cell(h) + 1);
  uint32_t r = new_cell(h, number, 0, 0, condition, target);
  chain_append(h, kind, false, r);
  if (!description.empty()) description_add(h, r, description);
  return r;
}

void quota_mode_set(QdtHandle& h, uint16_t mode) {
  std::vector<unsigned char> f = qdt_quota_fields(h);
  // The fields are read and written as one block, so the chain heads pass through unchanged.
  le_put_u16(f.data(), static_cast<size_t>(kQuotaModeWord - kQdtQuotaFields), mode);
  qdt_quota_fields_put(h, f);
}

}  // namespace zq
