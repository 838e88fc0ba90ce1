// QUOTA: the quota administration of the current job. It loads the job's
// cells (sample/quota) into a table in memory, lists and prints them, sets
// the quota mode word, zeroes the counts, deletes every cell and keeps a
// history of count snapshots in the job's .QUA file. The module's argument
// names the operation by the lines of message 94; the supervisor console
// calls the same routine with an operation number.
//
// The .QUA file (data path 3, the job's name with ".QUA"): 80-byte records,
// little-endian.
//   Record 1, the header:
//     0 u16 1
//     2 u16 the record length, 80
//     4 u32 the first free record: the next snapshot starts there (2 in a
//           new file)
//     8 u32 0
//     12 u16 1
//   The head of a snapshot:
//     0 u16 the snapshot's entry count: its cells + 1
//     2 u32 when it was taken (seconds since 1 January 1970)
//   Then one record per cell, in the order the cells were loaded, each
//   holding the cell's 24-byte image at 0 (bytes 20 to 43 of its cell
//   record):
//     0 u16 cell number, 2 u16 table number, 4 u8 flags (bit 0 disabled),
//     5 3 bytes zero, 8 u32 description record, 12 i32 target,
//     16 i32 pending, 20 i32 complete.
//   The rest of every record is zero. A snapshot whose head is record h
//   has h + count as the next one's head. Snapshots are only appended.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "casedata/qdt/qdt.h"
#include "runtime/platform/fd.h"
#include "sample/quota/quota.h"
#include "shell/core/modules.h"
#include "shell/panels/panel.h"
#include "spec/questionnaire/qrec.h"

namespace zq {

class ReportOut;

// The operations, by their line in message 94.
enum QuotaOperation : int {
  kQuotaOpList = 1,
  kQuotaOpGenerate = 2,
  kQuotaOpPrint = 3,
  kQuotaOpMode = 4,
  kQuotaOpCopy = 5,
  kQuotaOpHistory = 6,
  kQuotaOpZero = 7,
  kQuotaOpDelete = 8,
  kQuotaOpRecount = 9,
};

// One operation's working state: the job, its data file, the cells loaded
// and whether the job is busy (served or interviewed by another station).
struct QuotaModuleState {
  std::string job;
  QdtHandle* data = nullptr;
  std::vector<QuotaEntry> entries;
  uint16_t mode = 0;
  bool busy = false;
  // The job's compiled questionnaire is loaded: interview cells'
  // conditions are checked against its questions and codes.
  bool questionnaire = false;
  // The job has more cells than were loaded (setting 283): saving them
  // all anew would lose the others, so the list saves as when busy.
  bool partial = false;
};

int QUOTA(ModuleCall& call);
// The common routine: the operation on the open data file (sample: the
// console's open sample file, or null). Another station changing the
// quotas of the job stops it with message 2437. The operation's result.
int quota_operation(int operation, QdtHandle& data, SMSDesc* sample);

// Whether another station serves the job or holds a claim on its case
// data file (as an interviewing station does).
bool quota_job_busy(const std::string& job, const std::string& data_name);
// The cells loaded again: at most setting 283 less one (partial set when
// the job has more).
void quota_load(QuotaModuleState& s);
// Whether the cells loaded are all the job's; when they are not, message
// 6806 says so.
bool quota_all_loaded(const QuotaModuleState& s);
// The job's compiled questionnaire loaded for the check of interview
// cells' conditions: true when it is (the data file is the current job's,
// whose questionnaire the module opened, and it loads); else message 6805
// names the file and why, and false.
bool quota_questionnaire_load(const QuotaModuleState& s);

// ---- Cells ----
// Operation 1: the list of cells, changed, added to and deleted from, then
// saved: 1 when sample cells became full or not full, else 0.
int quota_list_edit(QuotaModuleState& s);
// The cell form (new, changed, or changed while busy, when only enabling
// and target are taken) until it is accepted with a condition that may be
// stored (true), or cancelled (false, the entry as it was). The condition
// is checked against the questionnaire when s has it loaded.
bool quota_cell_form(const PanelCall& panel, QuotaEntry& e, const QuotaModuleState& s, bool busy);
// The check of a cell's condition: 0 when it may be stored as it is, the
// position of its first fault, or (an interview cell, with the
// questionnaire loaded) minus the position of a question the
// questionnaire does not have or of a code its question does not have
// (questions marked U take any code).
int quota_condition_check(const QuotaEntry& e, bool questionnaire);
// The entries saved: all anew when the job is not busy, only targets and
// flags when it is.
int quota_entries_save(QuotaModuleState& s);
// Operation 5: cells of another job's case data file offered one by one,
// each copied (a new number, no counts) through the cell form, then saved:
// as quota_list_edit. Refused while the job is busy.
int quota_copy(QuotaModuleState& s);
bool quota_fullness_changed(const std::vector<QuotaEntry>& before, const std::vector<QuotaEntry>& after,
                            uint16_t mode);
// The number a new cell takes: one above the highest of the entries.
uint16_t quota_next_number(const std::vector<QuotaEntry>& entries);
// How many cells the module holds: setting 283 less one.
size_t quota_cell_room();

// ---- Generating cells from questions ----
// A question cells can be made from: its number, its text and its codes.
struct QuotaQuestion {
  int number = 0;
  std::string text;
  std::vector<QuestionCode> codes;
};
// Operation 2: the user names up to 10 of the questions offered (those
// not marked U or E); every combination of one code of each is offered in
// the cell form as a cell of the lowest table number not in use, and the
// cells accepted are saved. Refused while the job is busy. As
// quota_list_edit.
int quota_generate(QuotaModuleState& s);
// The list line of a question: its number and its text's first 30
// characters.
std::string quota_question_line(const QuotaQuestion& q);
// The first 10 numbers of a typed answer, whatever separates them.
std::vector<int> quota_question_numbers(std::string_view answer);
// The lowest table number from 1 to 99 that no entry has; 0 when none.
uint16_t quota_free_table(const std::vector<QuotaEntry>& entries);
// The next combination of one code of each question (at: the code's
// index by question; an empty at begins): the last question varies
// fastest. False after the last, or when a question has no code.
bool quota_next_combination(std::vector<size_t>& at, const std::vector<QuotaQuestion>& questions);
// The cell of a combination: an interview cell of the table whose
// condition joins "question(code)" by the conjunction character and whose
// description joins the codes' texts by blanks.
QuotaEntry quota_combination_cell(const std::vector<QuotaQuestion>& questions, const std::vector<size_t>& at,
                                  uint16_t table);

// ---- Lines ----
// The pick list's line of a cell (76 characters).
std::string quota_list_line(const QuotaEntry& e);
// The listing's line of a cell.
std::string quota_listing_line(const QuotaEntry& e);
// The listing on an open output: pages of page lines, each headed by the
// heading and the column titles. False when the user stopped it.
bool quota_listing(ReportOut& out, const std::vector<QuotaEntry>& entries, const std::string& heading, int page);

// The listing on the device the user chooses (message 2446), ended on the
// screen by a key.
int quota_listing_shown(const std::vector<QuotaEntry>& entries, const std::string& heading);

// ---- Snapshots ----
// Operation 6: the snapshot history of the loaded job.
int quota_history(QuotaModuleState& s);
struct QuotaImage {
  uint16_t number = 0, table = 0;
  uint8_t flags = 0;
  uint32_t description = 0;
  int32_t target = 0, pending = 0, complete = 0;
};
struct QuotaSnapshot {
  uint32_t head = 0, time = 0;
  std::vector<QuotaImage> images;
};
struct QuaFile {
  Fd fd;
  std::string path;
  uint32_t first_free = 2;
};
constexpr int kQuaRecord = 80;
// Opens the file, creating it with its header when missing or empty; false
// (reason set) when it cannot be opened or its header is not one.
bool qua_open(QuaFile& f, const std::string& path, std::string& reason);
// The snapshots stored. A snapshot that runs past the first free record or
// cannot be read ends the list: bad is its head's record (0 when all read).
std::vector<QuotaSnapshot> qua_snapshots(QuaFile& f, uint32_t& bad);
// Appends a snapshot of the entries taken at time, and moves the header's
// first free record past it: false when it cannot be written.
bool qua_append(QuaFile& f, const std::vector<QuotaEntry>& entries, uint32_t time);
// The entries as a snapshot had them: each entry with a cell number that
// the snapshot holds takes its image; the others keep their values.
void quota_take_snapshot(std::vector<QuotaEntry>& entries, const QuotaSnapshot& s);
// The counts gained since a snapshot: its pending and complete counts
// taken from those of each entry with the same cell number.
void quota_subtract(std::vector<QuotaEntry>& entries, const QuotaSnapshot& s);

}  // namespace zq
