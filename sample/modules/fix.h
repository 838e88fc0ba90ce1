// FIX: the checks and repairs of a job's sample file and the supervisor's
// record tools. The operations share one run context: the sample file, its
// header's counts, the set of records a walk has met, the count of
// findings, and the lines they write.
//
// FIX reads and writes physical records whole (FixRaw), as the layer lays
// them out (smsfile.h, subsample.h, skiplist.h), so that it can look at
// records no walk of the layer would read. Each repair is one transaction
// and one journal event of class 38; a record put back into its list is
// one of class 34.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <unordered_map>
#include <string>
#include <vector>

#include "runtime/core/bytes.h"
#include "sample/files/smsfile.h"

namespace zq {

struct QdtHandle;

// The operations, in the order of the words of message 2537.
enum FixOperation : int {
  kFixDelete = 1, kFixHolds = 2, kFixChain = 3, kFixLevels = 4, kFixReferences = 5, kFixShuffle = 6,
  kFixOrphans = 7, kFixDump = 8, kFixMove = 9, kFixLists = 10, kFixRequests = 11, kFixIndexes = 12,
  kFixCopy = 13, kFixNone14 = 14, kFixNone15 = 15, kFixNone16 = 16, kFixRelist = 17, kFixReinsert = 18,
  kFixConvert = 19,
};
constexpr int kMsgFixWords = 2537;
constexpr uint16_t kTypeSetAside = 4;     // or-ed into a record's type: no walk takes it again
constexpr uint32_t kFixFirstRecord = 10;  // records 1 to 9 are the file's own

// One physical record.
struct FixRaw {
  std::vector<unsigned char> b;
  uint16_t type() const { return le_u16(b.data(), 0); }
  void set_type(uint16_t t) { le_put_u16(b.data(), 0, t); }
  uint32_t chain() const { return le_u32(b.data(), 2); }
  void set_chain(uint32_t r) { le_put_u32(b.data(), 2, r); }
  // Fields of a node (offsets of the fixed part, behind the 6-byte head).
  uint32_t n32(int at) const { return le_u32(b.data(), static_cast<size_t>(kSmsHead + at)); }
  uint16_t n16(int at) const { return le_u16(b.data(), static_cast<size_t>(kSmsHead + at)); }
  void put_n32(int at, uint32_t v) { le_put_u32(b.data(), static_cast<size_t>(kSmsHead + at), v); }
  void put_n16(int at, uint16_t v) { le_put_u16(b.data(), static_cast<size_t>(kSmsHead + at), v); }
  int list() const { return b[kSmsHead + kRecList]; }
  int depth() const;
  uint32_t link(int k) const { return n32(kRecLinks + 4 * k); }
  void set_link(int k, uint32_t r) { put_n32(kRecLinks + 4 * k, r); }
  // A sub-sample record's fields (raw offsets).
  uint32_t head(int list) const { return le_u32(b.data(), static_cast<size_t>(6 + 4 * list)); }
  void set_head(int list, uint32_t r) { le_put_u32(b.data(), static_cast<size_t>(6 + 4 * list), r); }
  uint16_t subsample_id() const { return le_u16(b.data(), 142); }
};

struct FixRun {
  SMSDesc& d;
  uint32_t next_new = 0, free_head = 0;
  uint32_t file_records = 0;  // the records the file held when last asked
  std::vector<bool> seen;  // by record number
  int findings = 0;
  QdtHandle* qdt = nullptr;
  // The unique ids met so far, and the record of each.
  std::unordered_map<uint64_t, uint32_t> ids;
  // The findings' lines, as the work window shows them.
  std::vector<std::string> lines;
  // The lines go to the printer as well (its printing started).
  bool printing = false;

  explicit FixRun(SMSDesc& desc) : d(desc) {}
  bool in_range(uint32_t r) const { return r >= kFixFirstRecord && r <= next_new; }
  bool was_seen(uint32_t r) const { return r < seen.size() && seen[r]; }
  void mark(uint32_t r) {
    if (r >= seen.size()) seen.resize(r + 1);
    seen[r] = true;
  }
  void clear_seen() { seen.assign(next_new + 1, false); }
};

// The header's next-new number and free-list head read again.
void fix_header(FixRun& f);
// A physical record: false past the end of the file.
bool fix_read(FixRun& f, uint32_t r, FixRaw& out);
void fix_write(FixRun& f, uint32_t r, const FixRaw& raw);
// A message line filled with its values (%1 to %9): a line of the work
// window (and of the output of a run without a screen).
std::string fix_text(int msg, std::initializer_list<std::string> args);
void fix_say(FixRun& f, int msg, std::initializer_list<std::string> args);
// Where a walk stands: shown with a screen only, and kept with no finding.
void fix_status(FixRun& f, int msg, std::initializer_list<std::string> args);
void fix_event(FixRun& f, int subtype, std::initializer_list<int32_t> values);
std::string fix_list_name(int list);
// The case data file of the run's job opened (its quota cells): false
// when it cannot be.
bool fix_data_open(FixRun& f, QdtHandle& h);
std::string num(int64_t v);

// The sample record's logical record, read whole (to its length word):
// false when its chain breaks off before that length. first: the record's
// first physical record, already read (its bytes are used when it has no
// continuation).
bool fix_reads_whole(SMSDesc& d, uint32_t r, std::string& text, const FixRaw* first = nullptr);

// The sub-sample chain as it is on disk: its records, in order, stopping
// at anything that is no sub-sample record.
std::vector<uint32_t> fix_subsamples(FixRun& f);

// The operations.
void fix_chain(FixRun& f);
void fix_levels(FixRun& f);
void fix_lists(FixRun& f);
int fix_orphans_reinsert(FixRun& f, bool recount);
// Rounds of marking every list's members and putting back the records in
// none, while a round puts some back and again (told how many) says to go
// on; fix_orphans until a round finds none.
void fix_orphans_rounds(FixRun& f, const std::function<bool(int)>& again);
void fix_orphans(FixRun& f);
// The operation: whether to print what is found, then rounds while the
// user asks for another after each that found records.
void fix_orphans_asked(FixRun& f);
void fix_relist(FixRun& f);
void fix_reinsert(FixRun& f);
void fix_shuffle(FixRun& f);
void fix_shuffle_ids(FixRun& f, const std::vector<uint16_t>& ids);
void fix_indexes(FixRun& f);
void fix_delete(FixRun& f);
void fix_references(FixRun& f);
void fix_dump(FixRun& f);
void fix_move(FixRun& f);
void fix_holds(SMSDesc& comms);
void fix_requests(SMSDesc& comms);
// Operation 13 (copy) and 19 (conversion) claim the job of the file they
// write themselves.
void fix_copy_files(const std::string& job);
void fix_convert_job(const std::string& job);
// The conversion of one old file (kind 1 .NBR, 2 .NOS) into the run's
// empty sample file: the records converted, -1 when the file is missing
// or cut short of its header.
int fix_convert(FixRun& f, int kind, const std::string& old_path);
// A record freed with its continuation records; its keys out of every
// search index; the dump lines of a physical record.
void fix_record_free(FixRun& f, uint32_t record);
void fix_record_keys_remove(SMSDesc& d, uint32_t record);
std::vector<std::string> fix_dump_lines(const FixRaw& raw);

// Clears the holds of stations whose presence lock is free on a sample
// record of the job (their bits of requests naming it, journal 38/4): the
// number of holds of stations still there, which are left alone.
int fix_clear_hold(SMSDesc& d, const std::string& job, uint32_t record);

// A new unique id for the descriptor's current record, from the shared
// serial counter, differing from every id of taken (which it joins).
void fix_new_unique_id(SMSDesc& d, std::unordered_map<uint64_t, uint32_t>& taken, uint32_t record);
uint64_t fix_unique_id(uint16_t word, uint32_t serial);

}  // namespace zq
