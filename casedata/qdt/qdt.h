// The case data file (<job>.QDT): the answers of every case of a job, one
// chain of fixed-length records per case, reached through a two-level index
// by case number, with a header that carries the file's counters and a list
// of free records. Many stations read and write one file at once: a case is
// locked from its lookup to the end of its read or write (or, by the case
// loop, for the whole interview), and every write is one transaction, so a
// station killed in the middle of it leaves the file as it was before.
// Locks are taken in one order: the case, then the header, then an index
// record. A lock released inside a transaction is held to the transaction's
// end, so a caller that opens a transaction around a write takes no
// shareable lock of the header (qdt_reread_header, qdt_refresh_count) in it
// first: two stations each holding one would wait for each other.
//
// A local station (not on the file server) owns the file: it keeps the
// header and the index records in memory and writes a new case's records
// in one call, its index entry and the header's allocation fields when it
// closes the file (marked at 54 while they are due; a rewritten case's
// entry is written at once); a station on the file server keeps the index
// records it read while the header's change count stays the same. A case
// is read in one call where its records lie side by side.
//
// Records are numbered from 1 and are L bytes long (the header's word at 2;
// setting 77 for a new file, 256 when that is 0). The file holds records 1
// to next - 1, so its length is L * (next - 1). Numbers are little-endian.
//
// Record 1, the header (its first 56 bytes are the header; they are read and
// written through a 56-byte view so that the rest of the record stays):
//   0  u16  6
//   2  u16  L
//   4  u32  the next record never used
//   8  u32  the head of the free-record list (0: empty)
//   12 u16  6
//   14 u32  the highest case number the file takes; 0: no limit (a file
//           created empty), the index's reach is then the limit
//   18 u32  the last case number handed out by the case-number counter
//   22 u16  the extraction counter (qdt_extraction_number; kept in the handle)
//   24      kept as found
//   28 u32  the first record of the open code lists' directory (0: none
//           yet; qdt_code_list_directory)
//   32      32 to 49 hold the job's quota data
//   50 u32  the change count: raised by every write that changes the index,
//           so that a station keeps the index records it read for as long
//           as the count it reads under its lock stays the same
//   54 u16  1 while a local station has writes still to make: the
//           allocation fields (4 to 11) and the index entries of new cases,
//           which it writes when it closes the file; an open that finds it
//           set after an unclean close makes them anew: the next record from
//           the file's length, the new cases entered again from their first
//           records, the free list from the records that belong to nothing.
//           0 in older files.
//
// Every record's u16 at 0 is its kind: 2 first record of a case, 3 a case's
// continuation, 7 index, 9 free; 13, 14, 19 and 20 begin the quota file's
// text chains, 21 and 22 continue them; 15, 16 and 17 are the open code
// lists' (their layout is the questionnaire readers', in
// spec/questionnaire/openlist.h).
//
// Index record (kind 7), n = L/4 - 4 entries (60 when L is 256):
//   0  u16  7
//   2  u32  top level: the next top-level record (its own number + 1);
//           second level: 0
//   6  u32  top level: the previous top-level record (its number - 1);
//           second level: the top-level record that points to it
//   10      reserved (6 bytes)
//   16+4k   u32 entry k, k = 0 .. n-1
// Top-level records are 2, 3, ... in a row; record t covers cases
// (t-2)n^2 + 1 to (t-1)n^2, and its entry k is the second-level record of
// the n cases after (t-2)n^2 + kn (below 3: none). Entry k of a
// second-level record is the first record of case base + k + 1, 0 when that
// case does not exist.
//
// First record of a case (kind 2):
//   0  u16  2
//   2  u32  the next record of the chain (0: none)
//   6  u32  the second-level index record that points to the case
//   10 u16  reserved
//   12 u32  case number
//   16 u32  first-interview stamp (given on the first write, kept after)
//   20 u32  serial number
//   24 u16  identifier
//   26 u16  call outcome code
//   28 u8   code-character set + 1 the case was written with (0: not recorded)
//   29 u8   the interview engine's flag byte
//   30 u16  disposition code
//   32 u16  case mark (readers filter on it and set it)
//   34 u16  6
//   36 u16  39, the offset of the answer data
//   38 u8   case status: kCaseComplete 0, 1 and 2 the other finished
//           results, kCaseNoData 4, kCaseInProgress 5 (below)
//   39      answer data
// Continuation (kind 3): u16 3; u32 next at 2 (0: last); u32 the record
// before it at 6; u16 reserved at 10; answer data from 12.
// Free record (kind 9): u32 the next free record at 2. A chain put on the
// free list keeps its inner links; only its first and last records become
// kind 9.
//
// Answer data: for question i = 1 .. count, the answer text followed by the
// answer-end mark of the case's code-character set. The data runs on from
// the first record into the continuations; a NUL byte right after a mark,
// or the end of the chain after a mark, ends it. A chain that ends inside
// an answer is broken, never a shorter case.
//
// Text chains (the quota file's): the next record in the u32 at 12, text
// from byte 16 to the record's end.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zq {

// Record kinds.
constexpr uint16_t kQdtFirst = 2;
constexpr uint16_t kQdtContinuation = 3;
constexpr uint16_t kQdtIndex = 7;
constexpr uint16_t kQdtFree = 9;
constexpr uint16_t kQdtQuotaCell = 13;
constexpr uint16_t kQdtQuotaTable = 14;
constexpr uint16_t kQdtQuotaCell2 = 19;
constexpr uint16_t kQdtQuotaTable2 = 20;
constexpr uint16_t kQdtQuotaMore = 21;
constexpr uint16_t kQdtQuotaMore2 = 22;
constexpr uint16_t kQdtCodeListDirectory = 15;
constexpr uint16_t kQdtCodeList = 16;
constexpr uint16_t kQdtCodeListMore = 17;
constexpr int kQdtAtCodeLists = 28;    // the header's u32: the directory's first record
constexpr int kQdtCodeListSlots = 12;  // a directory record's slots begin here

constexpr int kQdtHeaderView = 56;
constexpr int kQdtDefaultLength = 256;
constexpr int kQdtFirstData = 39;    // answer data in a first record
constexpr int kQdtMoreData = 12;     // in a continuation
constexpr int kQdtTextData = 16;     // in a text-chain record

// Case status, byte 38 of the first record. One meaning per value: a case
// whose interview ended complete is 0, one written while its interview was
// still going on is kCaseInProgress, so the two are never taken for each
// other. The write takes the engine's interview result: negative (complete)
// is stored as 0, 0 (going on) as kCaseInProgress, 1 and 2 as themselves,
// and kCaseKeepStatus keeps the stored status.
constexpr int kCaseComplete = 0;
constexpr int kCaseKeepStatus = 3;  // a write's result only: keep the stored status
constexpr int kCaseNoData = 4;
constexpr int kCaseInProgress = 5;

// Results of reads and writes besides a status.
constexpr int kCaseFailed = -1;

// Kinds of handle.
constexpr int kQdtWithIndex = 3;
constexpr int kQdtPlain = 4;  // 256-byte records without header checks (the inverted file)

// What the interview engine tells the layer (and gets back) about the case
// it reads or writes; the engine fills it, other readers leave it as it is.
struct QdtEngine {
  int32_t case_limit = 0;     // the highest case number the engine takes (0: none)
  int answer_limit = 0;       // the most answers it takes (0: none)
  uint8_t status_mask = 0;    // bits cleared from stored statuses in most modes
  bool read_any = false;      // read every case, whatever its status
  bool refuse_done = false;   // refuse cases with a status
  int state = 0;              // 2 and 3 refuse cases with a status
  int result = 0;             // the interview result a write stores
  uint32_t stamp = 0;         // first-interview stamp: given to a new case, taken from an old one
  bool telephone = false;     // telephone interviewing
  bool keep_old = false;      // keep-old-answers mode: an empty new answer keeps the old one
  uint8_t flag_byte = 0;      // stored at 29
  int rewrite = 0;            // the job's rewrite setting: 1 any case, 2 cases of status 2
  // Telephone outcomes: the pending outcome (negative when one waits), the
  // chosen-outcome flag and outcome, the disposition code.
  int pending_outcome = 0;
  bool outcome_chosen = false;
  int chosen_outcome = 0;
  int disposition = 0;
  // Modes 2 and 3: the question whose answer a question takes, 0 none.
  int (*copy_source)(int qn) = nullptr;
  // The answer post-processing of most modes.
  void (*post_process)(int qn, std::string& answer) = nullptr;
  // The numeric ID index that a new case's identifier and serial number
  // (drawn from the user register) go into.
  void (*id_index_insert)(uint16_t identifier, uint32_t serial, int32_t case_number) = nullptr;
};

struct QdtCache;

struct QdtHandle {
  int kind = 0;
  std::string path;
  int channel = 0;              // records of L
  int header_channel = 0;       // the 56-byte view of record 1 on the same stream
  bool network = false;         // on the file server: locks and transactions
  int length = 0;               // L
  uint32_t n = 0, n2 = 0;       // entries per index record, and its square
  std::vector<unsigned char> header;  // the 56 bytes as last read
  int32_t current_case = 0;
  uint32_t max_case = 0;
  uint16_t word22 = 0;
  int32_t walk_case = 0;        // the case the last index walk reached
  int32_t case_count = 0;       // as qdt_refresh_count found it
  // The case last read or written (values_case) and its values.
  int32_t values_case = 0;
  uint32_t serial = 0;
  uint16_t identifier = 0;
  uint16_t outcome = 0, disposition = 0, case_mark = 0;
  uint8_t code_set = 0;         // set + 1
  uint8_t flag_byte = 0;
  // The index records as last read or written, and for a local file the
  // header as it stands (qdt_internal.h).
  std::shared_ptr<QdtCache> cache;
  uint32_t run_guess = 2;       // the records a case's chain took last: read in one call
  bool pass = false;            // a whole-file pass reads ahead in blocks (QdtPass)
  // Locks this handle holds.
  int header_depth = 0;
  int32_t held_case = 0;        // locked for the case loop by qdt_case_try
  uint32_t job_access = 0;      // the job-access semaphore, 0 none
};

struct QdtState {
  QdtEngine engine;
  // The job-access semaphores (kind 0 maintenance, 1 shared use) of a data
  // file by its name; 0 when refused. Until the job semaphores are part of
  // the program, access is always given.
  uint32_t (*job_access)(std::string_view name, int kind) = nullptr;
  void (*job_access_close)(uint32_t handle) = nullptr;
  // Shown messages (off for the browsing modes).
  bool quiet = false;
  std::string data_filter;      // the data-file filter of qdt_check_open
  // The job's data files, as the shell opens them: the case data file
  // (object 0) and the inverted file (object 1).
  QdtHandle job_files[2];
  // What the handles of the process keep of the local files they have open.
  std::vector<std::weak_ptr<QdtCache>> local_files;
};
QdtState& qdt_state();
void qdt_reset();
// Writes what the process's local files have due (their new cases' index
// entries and header), so that another program started now finds each
// file whole; the handles stay open.
void qdt_flush_local();

// ---- Opening and closing ----
// The job's data file: data path 2 + name + ".QDT" (qdt_open_file access 0).
int qdt_open(QdtHandle& h, std::string_view name);
// Opens, creating when missing: 1, or 0 when refused. A new file gets its
// header and an index for one case (no limit on the case number). A file
// whose length does not match its header shows message 124 and still opens.
int qdt_open_file(QdtHandle& h, std::string_view path, int access, int kind = kQdtWithIndex);
void qdt_close(QdtHandle& h);
int qdt_release_access(QdtHandle& h, int flags);
// The shell's job files: object 0 the case data file (with its index),
// object 1 the inverted file (plain records).
int qdt_job_open(int object, std::string_view path, int inverted);
void qdt_job_close(int object);

// ---- Cases ----
// The case loop's lock of a case for the whole of its interview: tried, not
// waited for; 1 when taken (or held already), 0 when another station holds
// it. Reads and writes of a held case keep it locked.
int qdt_case_try(QdtHandle& h, int32_t case_number);
void qdt_case_release(QdtHandle& h);

// The first record of a case: 0 none, -m when its slot is empty (m the next
// case of its block that has data, or one past the block).
int32_t qdt_case_to_rec(QdtHandle& h, int32_t case_number);
// The lowest case number from `from` on that the index holds a case for,
// reading only the index records the file holds (a run of cases without
// one is passed over whole): 0 when there is none.
int32_t qdt_next_stored(QdtHandle& h, int32_t from);
// False when the header's case limit lies beyond the index the file holds
// (the index is built for the whole limit when the file is made): such a
// header cannot be true, and nothing should walk the numbers up to it.
bool qdt_limit_reachable(QdtHandle& h);
int32_t qdt_find_current(QdtHandle& h);

// A pass over the file's cases in turn (tabulation and the like): while it
// lasts, case reads read the file ahead in blocks of records and take a
// case's records from the block already read where they lie in it, so that
// cases laid out side by side cost one read call a block, not one a case.
// A case is taken from the block only while nothing can have written it
// since the block was read: this process has written nothing to the file
// since, and for a network file the header's change count, read under the
// case's lock as every read does, is the one read just before the block;
// otherwise, and where the block's records fail the chain's checks, the
// case is read again on its own. Reads outside a pass read as before.
class QdtPass {
 public:
  explicit QdtPass(QdtHandle& h);
  ~QdtPass();
  QdtPass(const QdtPass&) = delete;
  QdtPass& operator=(const QdtPass&) = delete;

 private:
  QdtHandle& h_;
  bool was_;
};

// Reads the current case: answers[0] = the case number and the answer-end
// mark, answers[1 .. count] its answers each with the mark. The case's
// status, or kCaseFailed. marks: a bit set of case marks the case must be
// one of (null: any); newmark (not -1) replaces its mark.
int qdt_read_case(QdtHandle& h, int mode, int count, std::vector<std::string>& answers);
int qdt_read_case_f(QdtHandle& h, int mode, int count, const std::vector<bool>* marks, int newmark,
                    std::vector<std::string>& answers);
// Writes answers[1 .. count] as the current case with the engine's result:
// 0, or kCaseFailed when it was refused (shown) or could not be made, in
// which case the file is as it was.
int qdt_write_case(QdtHandle& h, int mode, int count, const std::vector<std::string>& answers);
void qdt_set_case_mark(QdtHandle& h, int32_t case_number, int value);
// True when a write in the mode may replace a stored case of the status
// (the rules the write itself follows, with the engine's switches as they
// stand), so that a caller can tell before the answers are gathered.
bool qdt_rewrite_allowed(int mode, int old_status);

// ---- Header ----
// The case-number counter at 18: which 1 reads it, 2 sets it to value, 3
// adds 1 and makes the result the current case.
int32_t qdt_header_get(QdtHandle& h, int which, int32_t value);
// The extraction counter (header u16 at 22): the number of the last
// extraction run over the file (0: none yet). Raised by one under the
// header lock, the new number; -1 when it stands at kQdtExtractionLast and
// cannot be raised (a case mark of 0 means "never extracted", so the
// counter never wraps).
constexpr int32_t kQdtExtractionLast = 65535;
int32_t qdt_extraction_number(QdtHandle& h, bool raise);
// The number of cases: the highest case number the file takes, or with no
// limit the highest case the index holds.
int32_t qdt_case_count(QdtHandle& h);
// The highest case number the file can take: its limit, or with no limit
// the last case its index reaches (0 when it reaches none).
int32_t qdt_case_reach(QdtHandle& h);
// Re-reads the header; 1 (message 233) when the file has no cases.
int qdt_refresh_count(QdtHandle& h);
void qdt_reread_header(QdtHandle& h);
// A derived data file's header: the count at 248 and "LN" at 252; run-time
// error 117 otherwise. The count.
int32_t qdt_check_header(QdtHandle& h);
int qdt_check_open();

// ---- Records and chains (also for other files of this layout) ----
// A record from the free list (|mode| 1) or the end; with mode above -1 the
// header is locked and written around it.
uint32_t qdt_alloc_record(QdtHandle& h, int mode);
uint32_t qdt_new_record(QdtHandle& h, int flag);
// A new record written blank; its number.
uint32_t qdt_put_new(QdtHandle& h);
void qdt_free_record(QdtHandle& h, uint32_t record);
// The two link fields (6 and 2) of the record in the handle's record buffer.
void qdt_set_link(QdtHandle& h, uint32_t back, uint32_t next);
unsigned char* qdt_record_buffer(QdtHandle& h);
// A text chain from its first record, read under its shareable lock.
std::string qdt_read_chain(QdtHandle& h, uint32_t record);
// Record r whole (L bytes, the station's held writes seen); false past the
// end of the file and for record 0. For records of the quota layer, which
// takes their locks itself; the other kinds have their own routines.
bool qdt_record_get(QdtHandle& h, uint32_t r, std::vector<unsigned char>& out);
// Writes the first L bytes of rec as record r.
void qdt_record_put(QdtHandle& h, uint32_t r, const std::vector<unsigned char>& rec);

// ---- The quota layer's header fields (bytes 32 to 49) ----
constexpr int kQdtQuotaFields = 32;
constexpr int kQdtQuotaFieldsEnd = 50;
// Read from the file again, without the header's lock, so that a counting
// routine inside a transaction takes no shareable lock of the header (see
// the note on locks above): the 18 bytes.
std::vector<unsigned char> qdt_quota_fields(QdtHandle& h);
// Writes the 18 bytes under the header's exclusive lock; the rest of the
// header stays as the file has it.
void qdt_quota_fields_put(QdtHandle& h, const std::vector<unsigned char>& fields);

// The first record of the open code lists' directory: when the file has
// none, `records` records taken as one run from the end of the file,
// written zero-filled with kind 15 and chained through their link fields,
// and entered at header offset 28, in one transaction under the header's
// lock, so that every station finds one whole directory of consecutive
// records. 0 when the file is not open.
uint32_t qdt_code_list_directory(QdtHandle& h, uint32_t records);

// Builds an index for a case count (0: one case, no limit) into a file
// that holds only its header; the first record after it.
uint32_t qdt_build_index(QdtHandle& h, int32_t cases);

}  // namespace zq

namespace zq {

// ---- Re-indexing a file for more cases ----
// Makes the case data file at path take cases up to `cases`: the header's
// limit is raised and, where the index's top level must grow, the records
// standing where its new top-level records go (second-level index records,
// as every file's index is built) are moved to the file's end with every
// reference to them, so every case stays where the index finds it. The new
// file is written beside the old one, put on the disk and renamed over it:
// a process killed at any moment leaves the old file or the new one whole.
// Refused, the file untouched, while any other process has the file open
// (a station reading or writing it, or holding one of its cases locked).
enum class QdtResize {
  kDone,         // re-indexed
  kNotAbove,     // the file takes that many cases already: nothing to do
  kInUse,        // another process has the file open
  kDamaged,      // the file is not one whole case data file, or its last writer left work due
  kCannotMove,   // a record other than an index record stands where the index must grow
  kFailed,       // the new file could not be written (the old one stays)
};
QdtResize qdt_resize(const std::string& path, int32_t cases);
// The same for the file of one of this process's own job files (the job's
// case data file it has open, say): those handles are closed first, and
// the descriptor the network layer keeps of a file its transactions wrote
// is given up, so that only another process's descriptor refuses the
// re-index; they are opened again after, whatever came of it. Refused
// (kInUse), nothing closed, while one of them holds a case or the header
// locked or a transaction is open.
QdtResize qdt_resize_own(const std::string& path, int32_t cases);

}  // namespace zq
