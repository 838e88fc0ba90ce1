// What the quota files share among themselves: the cell locks, reading and
// changing one cell, walking a chain, matching a table, testing a
// condition and reporting a fault. Code outside sample/quota uses quota.h.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "casedata/filter/filter.h"
#include "runtime/net/locks.h"
#include "shell/panels/panel.h"
#include "sample/quota/quota.h"

namespace zq::quota_detail {

using Record = std::vector<unsigned char>;

// The text of every quota record's lock (beside the record's number).
constexpr const char* kQuotaLock = "QUOTA";

// A cell's lock: exclusive, or shareable when only read outside a
// transaction. None on a file that is not shared.
RecordLock cell_lock(QdtHandle& h, uint32_t record, bool change);

// The cell record's fields, and the record with the cell's fields put back
// (the bytes the cell does not know stay as they are).
QuotaCell cell_of(uint32_t record, const Record& rec);
void cell_put_counts(Record& rec, int32_t pending, int32_t complete);
// Reads record r as a cell (lock held by the caller); false, reported,
// when it is not one.
bool cell_get(QdtHandle& h, uint32_t r, Record& rec, QuotaCell& cell);

// One cell's read-modify-write under its exclusive lock: decide() is given
// the cell as read and returns what to add to its counters; the record is
// written when that changes anything. False, reported, when the record is
// not a cell.
struct CountChange {
  int32_t pending = 0, complete = 0;
};
bool cell_change(QdtHandle& h, uint32_t record, const std::function<CountChange(const QuotaCell&)>& decide);

// The records of a single-cell chain from its head, each of kind 13; the
// walk ends (reported) at a record that is no cell or comes round again.
// visit() is called with each record under its lock (exclusive when
// change); it may change the record itself.
void chain_walk(QdtHandle& h, uint32_t head, bool change, const std::function<void(uint32_t, const QuotaCell&)>& visit);
// The tables of a chain, each read whole; a refused table is passed over.
void table_walk(QdtHandle& h, uint32_t head, const std::function<void(const QuotaTable&)>& visit);

// Every cell of the job with its kind, in quota_cells' order; visit
// returns false to end the walk.
void cells_walk(QdtHandle& h, const std::function<bool(int kind, const QuotaCell&)>& visit);

// Making cells and tables: the highest cell number of the job, a new cell
// record, and linking a new cell or table at the end of its kind's chain.
// Makers hold the quota change lock (record 0 and "QUOTA"), so that two of
// them never take one number or one chain end.
RecordLock change_lock(QdtHandle& h);
int highest_cell(QdtHandle& h);
uint32_t new_cell(QdtHandle& h, uint16_t number, uint16_t table, uint32_t back, std::string_view condition,
                  int32_t target);
void chain_append(QdtHandle& h, int kind, bool tables, uint32_t r);
// A new cell record written from an entry (its number, flags, target,
// counts and condition), with a new description record when it has a
// description: its record.
uint32_t cell_write(QdtHandle& h, const QuotaEntry& e, uint16_t table, uint32_t back);

// Tables: the cells a table of these levels has (0 when they make none:
// no dimension, more than 10, an empty one, one whose last condition is
// empty, more than 65535 cells); a condition split into its level parts
// at the AND character outside brackets and quotes (a part bracketed whole
// without its brackets), and parts joined again as a table cell's
// condition; a new table of the levels at the end of its kind's chain,
// cell(i, condition, table record) writing the cell of index i (record 0:
// none there). Its first record; 0 when the levels make no table or the
// number is outside 1 to 99.
struct TableSlotMade {
  uint32_t record = 0;
  uint16_t number = 0;
};
size_t table_cells(const std::vector<std::vector<std::string>>& levels);
std::vector<std::string> condition_parts(std::string_view condition);
std::string condition_joined(const std::vector<std::string>& parts);
uint32_t table_write(QdtHandle& h, int kind, uint16_t number, const std::vector<std::vector<std::string>>& levels,
                     const std::function<TableSlotMade(size_t, const std::string&, uint32_t)>& cell);

// Whether a filter holds: of the sample record (facts given) or of the
// case's answers (facts null). A filter that does not parse is reported
// (with the panel of a cell's or a table's condition and its number), once
// a walk, and is false. A multiple condition (quota_condition's "M" form)
// is tested as a matched part.
struct Tester {
  const SmsRecordFacts* facts = nullptr;
  std::string_view record_text;
  bool parses(std::string_view filter, const PanelCall& what, int number) const;
  bool holds(std::string_view filter, const PanelCall& what, int number) const;
};
// The index of the cell a record or case falls in, found level by level
// with the joined level conditions; -1 when none.
int table_match(const QuotaTable& t, const Tester& tester);

// A fault: logged now, shown later (quota_faults_show).
void fault(const PanelCall& panel, std::string text, int32_t a, int32_t b);
// The start of a public call: each fault is reported once a walk.
void walk_begin();
// Its end: the faults shown when no transaction is open.
void walk_end();

}  // namespace zq::quota_detail
