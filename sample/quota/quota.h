// Quota cells: target numbers of interviews for groups of cases (the women
// aged 18 to 24 of one region), each with a pending and a complete counter,
// kept as records of the job's case data file (casedata/qdt). A sample cell
// is matched by its condition against a sample record's CATI_ section, by
// the server when it hands records out and takes outcomes back; an
// interview cell is decided by the case's answers at the end of the
// interview. Cells stand alone or belong to a quota table, a
// cross-classification of up to 10 dimensions whose cells share one table
// number. Numbers are little-endian.
//
// The quota fields of the data file's header (record 1):
//   32 u32  first single sample cell (0: none)
//   36 u32  first single interview cell
//   40 u16  quota mode word: 0 a cell is full when complete >= target; any
//           other value when complete + pending >= target
//   42 u32  first sample-kind quota table
//   46 u32  first interview-kind quota table
//
// Cell record (kind 13), one per cell:
//   0  u16  13
//   2  u32  next cell of its chain (single cells; 0 the last)
//   6  u32  single cell: the previous cell (0 the first); table cell: the
//           first record of its table
//   10      10 bytes, zero
//   20 u16  cell number, unique over the job's cells (1 up)
//   22 u16  table number: 0 a single cell, 1 to 99 a cell of that table
//   24 u8   flags: bit 0 disabled
//   25      3 bytes, rewritten unchanged
//   28 u32  its description record (kind 19; 0 none)
//   32 i32  target
//   36 i32  pending count
//   40 i32  complete count
//   44      condition, blank-padded to the end of the record (read up to the
//           first NUL byte, trailing blanks dropped)
// Bytes 20 to 43 are the cell's image that snapshots keep.
// Description record (kind 19): u16 19, the cell's record at 6, the text
// from 12 to the end, blank-padded.
//
// Tables and level lists are chained texts: runs of records, each with its
// kind at 0, the next record of the run at 12 (0 the last) and text from 16;
// a continuation holds the record before it at 6.
// Quota table: first record kind 14 (the next table of its chain at 2, the
// previous at 6), continuations kind 21. Its text, 72 + 6 * cells bytes:
//   0     u16  table number
//   2     u16  dimensions, 1 to 10
//   4     u16  cells: the product of the level counts
//   6+6d  u16  level count of dimension d (d = 0 to 9)
//   8+6d  u32  first record of dimension d's level list
//   66+6i u32  the cell record of cell index i (0: no cell there)
//   70+6i u16  the cell number of cell index i
//   and 6 zero bytes after the last cell.
// Cell indexes are row-major, the first dimension varying slowest: a
// combination's index is the sum over the dimensions of its level times the
// product of the later dimensions' level counts.
// Level list: first record kind 20 (its table at 6), continuations kind 22;
// the level conditions of one dimension in order, each followed by a NUL
// (the zero bytes after the last condition are padding, so the last level's
// condition is never empty).
// A table whose text disagrees with its dimensions (no dimension or more
// than 10, a level count of 0, levels whose product is not its cell count or
// passes 65535, a text too short for its cells, a level list with fewer
// conditions than its count) is refused: reported, never read past, and its
// cells are not counted.
//
// Conditions are filters of the filter language (casedata/filter/filter.h).
// One set of rules holds for the server and the interview alike:
//   - "L" + quota number + "=" + filter ties the cell to a numbered quota
//     that a station may ask about ("N" just before the "=" reports its
//     fullness apart); the filter is the text after the first "=".
//   - A condition that begins with "m" is a multiple condition: counting
//     turns its "m" into "M" and its first "=" into "+" (quota_condition).
//     The filter behind that "+" is tested as a matched part ("(M" filter
//     ")"), which holds when it holds in one loop iteration of the answers;
//     the cell counts 1 like any other. Write them "m=" + filter.
//   - A table cell's condition is its level conditions joined by the
//     filter language's AND character (setting 163).
//   - An empty condition is true of every record and every case.
//   - A condition that does not parse is reported (the cell's number, the
//     text and where it fails) and is false: its cell counts nothing.
//
// Lists of cells (a sample record's QUOTA_ section: the sample cells it is
// counted in; item 16 of its PARM_ section: the interview cells of its case)
// have one form: tokens of a comma, the cell number in decimal and a comma,
// the newest first, neighbours sharing one comma. Cells 3 and then 7 make
// ",7,3,"; a list without cells is empty. A cell is in a list when the list
// holds its token.
//
// Locks and transactions. Every count change is a read-modify-write of the
// cell record under its exclusive lock (the record's number and "QUOTA"),
// inside a transaction: a station killed half way changes nothing, and two
// stations counting one cell never lose or double a count. Tables and level
// lists are read under their shareable locks. Inside an open transaction
// cells are locked exclusively even to be read (a shareable lock there
// lasts to the end, and two stations that each held one and then counted
// the cell would wait for each other). Locks are taken after the case data
// file's own (the case, then its header): in the case's transaction, count
// after the case is written. The header's quota fields are read again from
// the file, without the header's lock, before the chains are walked, so
// that cells another station added are seen.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "casedata/qdt/qdt.h"
#include "sample/files/smsfile.h"
#include "shell/panels/panel.h"

namespace zq {

// Kinds of cell: which chains they are on.
constexpr int kQuotaSample = 1;     // shown as "SMS"
constexpr int kQuotaInterview = 2;  // shown as "Int"

// Header offsets.
constexpr int kQuotaSampleCells = 32, kQuotaInterviewCells = 36, kQuotaModeWord = 40, kQuotaSampleTables = 42,
              kQuotaInterviewTables = 46;
// Cell record offsets.
constexpr int kCellNext = 2, kCellBack = 6, kCellNumber = 20, kCellTable = 22, kCellFlags = 24,
              kCellDescription = 28, kCellTarget = 32, kCellPending = 36, kCellComplete = 40, kCellCondition = 44;
constexpr uint8_t kCellDisabled = 0x01;
constexpr int kDescriptionText = 12;
// Table text offsets.
constexpr int kTableDimensions = 2, kTableCells = 4, kTableLevels = 6, kTableSlots = 66, kTableSlotSize = 6;
constexpr int kTableMaxDimensions = 10;
constexpr int kTableMaxNumber = 99;
// The PARM_ item that lists a case's interview cells.
constexpr uint16_t kParmQuotaCells = 16;
constexpr int kQuotaTraceLevel = 90;

// The chain heads and the mode word, as the file has them now.
struct QuotaHeads {
  uint32_t sample_cells = 0, interview_cells = 0, sample_tables = 0, interview_tables = 0;
  uint16_t mode = 0;
};
QuotaHeads quota_heads(QdtHandle& h);

struct QuotaCell {
  uint32_t record = 0;
  uint32_t next = 0, back = 0;
  uint16_t number = 0, table = 0;
  uint8_t flags = 0;
  uint32_t description = 0;
  int32_t target = 0, pending = 0, complete = 0;
  std::string condition;
};
// Full: disabled, or (mode word 0) complete >= target, or (any other mode
// word) complete + pending >= target.
bool quota_cell_full(const QuotaCell& cell, uint16_t mode);

struct QuotaTableSlot {
  uint32_t record = 0;  // 0: no cell for that combination
  uint16_t cell = 0;
};
struct QuotaTable {
  uint32_t record = 0, next = 0, back = 0;
  uint16_t number = 0;
  std::vector<uint16_t> levels;                      // level count by dimension
  std::vector<uint32_t> level_lists;                 // first record of each list
  std::vector<std::vector<std::string>> conditions;  // by dimension, by level
  std::vector<QuotaTableSlot> slots;                 // by cell index
};

// ---- Reading ----
// A cell record (under its lock, shareable outside a transaction); false,
// reported, when the record is not a cell.
bool quota_cell_read(QdtHandle& h, uint32_t record, QuotaCell& cell);
// A table and its level lists under their shareable locks; false, reported,
// when the record is no table or its text disagrees with its dimensions.
bool quota_table_read(QdtHandle& h, uint32_t record, QuotaTable& table);
// Every cell of the job: the single sample cells, the single interview
// cells, the cells of the sample tables and of the interview tables, each
// in chain and index order.
std::vector<QuotaCell> quota_cells(QdtHandle& h);
// The cell of a number, wherever it is; false when there is none.
bool quota_cell_find(QdtHandle& h, int number, QuotaCell& cell);

// ---- Making cells (tests, the demo, the quota administration) ----
// A new single cell at the end of its kind's chain, its number one above
// the highest the job has: its record.
uint32_t quota_cell_add(QdtHandle& h, int kind, std::string_view condition, int32_t target,
                        std::string_view description = {});
// A new quota table at the end of its kind's chain, one cell per
// combination of levels (each with the target), numbered on from the
// highest cell number: its first record; 0 when the levels do not make a
// table (no dimension, more than 10, an empty one, one whose last condition
// is empty, more than 65535 cells) or the number is outside 1 to 99.
uint32_t quota_table_add(QdtHandle& h, int kind, uint16_t number,
                         const std::vector<std::vector<std::string>>& levels, int32_t target);
void quota_mode_set(QdtHandle& h, uint16_t mode);

// ---- Lists of cells ----
std::string quota_token(int cell);
// The list with the cell's token in front (the list unchanged when it has
// the cell already).
std::string quota_list_add(std::string_view list, int cell);
bool quota_list_has(std::string_view list, int cell);
// The cells of a list, first to last.
std::vector<int> quota_list_cells(std::string_view list);
// PARM_ item 16 of the descriptor's current record, and its replacement
// there (the record is not written); false after a fault of the record.
std::string quota_parm_cells(SMSDesc& d);
bool quota_parm_cells_put(SMSDesc& d, std::string_view list);

// ---- Conditions ----
// The filter a cell is tested with: the "L" prefix taken off and, when
// counting, a multiple condition's "m" rewrite made.
std::string quota_condition(std::string_view condition, bool counting);

// ---- Counting at the server (and FIX, the record dialog) ----
enum QuotaUpdateMode : int {
  kQuotaUpdatePending = 1,   // "Update P"
  kQuotaResetPending = 2,    // "Reset P"
  kQuotaUpdateComplete = 3,  // "Update C"
  kQuotaResetComplete = 4,   // "Reset C"
};
// Moves a sample record's counts. old_list: its QUOTA_ section, then
// optionally "|" and its PARM_ item 16; record_text: its CATI_ section. A
// cell that matches (a sample cell by its condition, an interview cell by
// being in the part after "|") gains one pending (Update P) or complete
// (Update C) count; every cell of the whole old list gives back one pending
// count, except under Reset C, where it gives back one complete count. The
// new list of sample cells for Update P and C (the caller stores it as the
// QUOTA_ section), else empty.
std::string quota_update(SMSDesc& d, QdtHandle& h, int mode, std::string_view old_list, std::string_view record_text);
// Takes the exclusive lock of every cell a count can change (the single
// cells of both kinds and the cells of the tables), for the caller's open
// transaction to keep to its end. The cells' locks come before any lock of
// the sample file's lists: a server that files an outcome counts the
// record's cells and then links the record into its list, so one that has
// taken a record out of a list (holding its head) must not wait for a cell
// afterwards; it takes the cells first with this. The number of cells.
int quota_lock_counts(QdtHandle& h);
// The descriptor's current record (number record) moves from one status
// to another: counts given back for the old status (19 complete, 22 and 23
// pending), taken for the new one, the new QUOTA_ section stored and the
// record written, all in one transaction.
void QuotaRecount(SMSDesc& d, QdtHandle& h, int old_status, int new_status, uint32_t record);

// ---- The server's tests before it hands a record out ----
// 1 when the record (its CATI_ section the record text) may be handed out,
// 0 when a sample cell or a sample-table cell that it matches is full.
// Cells whose condition is empty never refuse a record. The cells are read
// from the file at every test (so cells another station added or changed
// are seen), each under its shareable lock.
int QuotaTestRecord(SMSDesc& d, QdtHandle& h, std::string_view record_text);
// The full cells as they stood when read, for testing many records without
// holding any cell's lock meanwhile: a walk of a sample list that tests
// each record it holds must not wait for a cell, since a server filing an
// outcome holds the cells it counted and then links into a list.
struct QuotaFullCells {
  std::vector<QuotaCell> cells;          // full single sample cells with a condition
  std::vector<QuotaTable> tables;        // the sample tables
  std::vector<std::vector<bool>> full;   // by table, by slot: its cell full
};
QuotaFullCells quota_full_cells_read(QdtHandle& h);
// QuotaTestRecord's answer from cells read before.
int quota_test_record_with(SMSDesc& d, const QuotaFullCells& f, std::string_view record_text);
// Whether the numbered quota n ("L" n "=" conditions of the single sample
// cells) is full: bit 1 when one of its cells is, bit 2 when one whose "N"
// stands before its "=" is; 1 for a number above 255. A full result and a
// job without numbered quotas are remembered until quota_check_forget,
// which the server calls at the start of each next-record request.
int QuotaCellCheck(QdtHandle& h, int n);
void quota_check_forget();

// ---- Counting at the end of an interview ----
// The interview cells (single, then of the interview tables) that the
// case's answers qualify for, as a list. The answers are the engine's
// (casedata/answers: AnswersState::source).
std::string quota_case_cells(QdtHandle& h);
// Adds pending and complete (either may be negative or 0) to the counters of
// every interview cell the list names, each under its lock, in one
// transaction: the number of cells changed. Counters are signed 32-bit and
// wrap, never clamped.
int quota_count(QdtHandle& h, std::string_view list, int32_t pending, int32_t complete);
// The interview's operations in these terms: qualify the case with
// quota_case_cells; "Increment C" is quota_count(list, 0, 1), "Increment P"
// (list, 1, 0), a complete case taken back to pending (list, 1, -1), and the
// pending counts of the case's previous list given back (previous, -1, 0).
// In telephone interviewing the list is stored as PARM_ item 16 of the
// sample record, whose later status moves (QuotaRecount) count those cells.

// ---- The quota administration (QUOTA) ----
// A cell as the administration shows it: its kind (the chain it is on) and
// its description's text.
struct QuotaEntry {
  QuotaCell cell;
  int kind = kQuotaSample;
  std::string description;
};
// The job's cells in quota_cells' order, at most limit of them.
std::vector<QuotaEntry> quota_entries(QdtHandle& h, size_t limit);
// The mode word written into the header under the quota change lock.
void quota_mode_write(QdtHandle& h, uint16_t mode);
// The pending and complete counts of every cell set to 0 where the cell
// lies, each cell read and written under its exclusive lock in a
// transaction of its own, so that counts a server or an interviewer adds
// meanwhile land either before (and are zeroed) or after (and are kept):
// the cells changed.
int quota_zero_counts(QdtHandle& h);
// Every cell and table taken off the header (the four chain heads zeroed
// under the quota change lock, in one transaction), then their records
// (cells, descriptions, table texts and level lists) put on the free list,
// each cell with its description in one transaction; shown is told each
// cell's number as it goes. The records released.
int quota_delete_all(QdtHandle& h, const std::function<void(int)>& shown);
// The cells written as the entries give them, while the job is not busy:
// the single cells of each kind in order, then the tables of each kind,
// each built from its cells' conditions (split into level parts at the
// AND character; a cell whose parts are more or fewer than its table's
// first cell's, or that falls where another of its table already is, is
// told to left_out and not stored). The new chains are written and put on
// the header in one transaction under the quota change lock, and only then
// are the old records freed: a station killed midway leaves the old cells
// or the new ones, never neither. shown is told each cell or table begun.
void quota_save(QdtHandle& h, const std::vector<QuotaEntry>& entries,
                const std::function<void(const QuotaEntry&)>& left_out, const std::function<void(int)>& shown);
// While the job is busy only the cells that have a record are written,
// and only their target and flags, each under its exclusive lock in a
// transaction of its own, so that the counts the stations add meanwhile
// stay: the cells written.
int quota_save_busy(QdtHandle& h, const std::vector<QuotaEntry>& entries);

// Whether the sample record (its CATI_ section the record text) matches
// the condition of one of the cells ("L" prefixes cut; an empty condition
// matches nothing, as it refuses no record at the server).
bool quota_record_matches(SMSDesc& d, const std::vector<QuotaCell>& cells, std::string_view record_text);
// The recount of the sample file by the full cells given: in each
// sub-sample, in the file's order, the records of the status lists 0, 17
// and 16 (22 and 23 too when the header's flag 8 is set) that match one of
// the cells, in a sub-sample below 256, or match none, in a twin (256 and
// up), are collected, and then each moves in one transaction into the same
// list of the twin sub-sample (the id with 256 added or taken away; made
// when missing): its quota counts moved from its status to 24 going to the
// twin, back from 24 coming back, its sub-sample stored, and an event of
// class 24 journalled (254 to the twin, 253 back, with the sub-sample it
// left). said is given each list's count and each record moved. The
// records moved.
struct QuotaRecountNotice {
  std::string subsample;
  int list = -1;      // a list walked, with its count; -1: a record moved
  uint32_t count = 0; // the list's records, or the record moved
};
int quota_recount(SMSDesc& d, QdtHandle& h, const std::vector<QuotaCell>& full,
                  const std::function<void(const QuotaRecountNotice&)>& said);

// ---- Faults ----
// Faults are written to the station's error log at once and kept; they are
// shown (a window and a key, when a person is at the station) by the next
// counting call that runs outside any transaction, or by this.
void quota_faults_show();

struct QuotaFault {
  const PanelCall* panel = nullptr;
  std::string text;
  int32_t a = 0, b = 0;
};
struct QuotaState {
  std::vector<QuotaFault> faults;   // logged, not yet shown
  std::vector<std::string> seen;    // reported in this walk (each once)
  // QuotaCellCheck's memo: no numbered quota at all, or the last quota
  // number found full and its result.
  bool check_none = false;
  int check_number = 0, check_result = 0;
};
QuotaState& quota_state();
void quota_reset();

}  // namespace zq
