// The pieces the case data file's routines share: whole-record reads and
// writes, the header's fields, the locks, reading a case's chain whole, and
// the layer's messages. Code outside the qdt folder uses qdt.h only.
#pragma once

#include <unistd.h>

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "casedata/qdt/qdt.h"
#include "shell/panels/panel.h"

namespace zq {

// What a handle keeps of its file between calls. A local file's (one the
// station owns) is shared by the process's handles on it: the header as it
// stands (the file's own is written when the last of them closes) and the
// index records; a network file's holds the index records read while the
// header's change count was `changes`.
struct QdtCache {
  bool local = false;
  int process = 0;  // the process that made it
  uint64_t dev = 0, ino = 0;
  // local: a descriptor of the file of its own and the file's record
  // length, so that what is due is written without a handle
  // (qdt_flush_local).
  int fd = -1;
  int length = 0;
  QdtCache() = default;
  QdtCache(const QdtCache&) = delete;
  QdtCache& operator=(const QdtCache&) = delete;
  ~QdtCache() {
    if (fd >= 0) ::close(fd);
  }
  std::vector<unsigned char> header;   // local: kQdtHeaderView bytes, as they stand
  std::vector<unsigned char> written;  // local: as last written
  bool header_due = false;             // local: the file's allocation fields are behind
  uint32_t changes = 0;               // network
  std::unordered_map<uint32_t, std::vector<unsigned char>> index;
  // By block of n cases (case c is in block (c - 1) / n): its second-level
  // record's number and its kept copy in `index`, as found through the
  // top-level record (so that a lookup reads no top-level record). Made
  // again whenever `index` is.
  struct Block {
    uint32_t second = 0;
    const std::vector<unsigned char>* record = nullptr;
  };
  std::vector<Block> blocks;
  // local: second-level records whose new cases' entries are not written
  // yet (a case that had no entry gets it when the file is closed; its
  // records are whole on the file before, and an open after an unclean
  // close finds them again).
  std::vector<uint32_t> unwritten;  // in the order changed, perhaps more than once
  // Room the reads and writes use again and again (kept, so that a case
  // costs no allocation of it).
  std::string run, data, bytes;
  std::vector<unsigned char> first;
  std::vector<uint32_t> records;
  // Counts every record and header write this process makes to the file
  // through its handles on it.
  uint64_t writes = 0;
  // A pass's block (QdtPass): records block_from on, read in one call when
  // `writes` was block_writes and the change count block_changes (both
  // read before it); block_serial tells one block read from the next.
  std::string block;
  uint32_t block_from = 0, block_count = 0, block_changes = 0;
  uint64_t block_writes = 0, block_serial = 0;
};

}  // namespace zq

namespace zq::qdt_detail {

using Record = std::vector<unsigned char>;

// Offsets of the header.
constexpr int kAtLength = 2, kAtNext = 4, kAtFreeHead = 8, kAtMaxCase = 14, kAtLastCase = 18, kAtWord22 = 22,
              kAtChanges = 50, kAtHeaderDue = 54;
// Offsets of a first record (the link fields at 2 and 6 are every record's).
constexpr int kAtKind = 0, kAtLink = 2, kAtBack = 6, kAtCase = 12, kAtStamp = 16, kAtSerial = 20,
              kAtIdentifier = 24, kAtOutcome = 26, kAtCodeSet = 28, kAtFlagByte = 29, kAtDisposition = 30,
              kAtMark = 32, kAtSix = 34, kAtDataOffset = 36, kAtStatus = 38;
constexpr int kAtTextLink = 12;  // text chains
constexpr int kAtEntries = 16;   // index records

// Record r whole into out; false at the end of the file (or for record 0).
bool get(QdtHandle& h, uint32_t r, Record& out);
void put(QdtHandle& h, uint32_t r, const Record& rec);
uint16_t kind_of(const Record& rec);
// Records r .. r + count - 1 in one read into out (count * L bytes); the
// whole records read (fewer at the end of the file).
uint32_t get_run(QdtHandle& h, uint32_t r, uint32_t count, std::string& out);
// Writes bytes (whole records) as records r on, in one write.
void put_run(QdtHandle& h, uint32_t r, std::string_view bytes);

// The index records: kept after their first read, written through (but
// for a local file's new cases' entries: index_settle).
const Record* index_get(QdtHandle& h, uint32_t r);
void index_put(QdtHandle& h, uint32_t r, const Record& rec);
// Writes a local file's index records that are not written yet (one, or
// with 0 all of them).
void index_settle(QdtHandle& h, uint32_t r);
// Forgets the kept index records, writing first what is not written yet.
void index_forget(QdtHandle& h);
// Forgets them all, unwritten ones too (the index is made anew).
void index_drop(QdtHandle& h);
// A network file's header as it is now, read without its lock (the case's
// lock held makes the count true for that case): the kept index records
// are dropped when the change count moved.
void index_check(QdtHandle& h);

// The header through its view (a local file's: the kept one, its
// allocation fields written by header_flush).
void header_read(QdtHandle& h);
void header_write(QdtHandle& h);
// A local file's header written, the mark at 54 cleared.
void header_flush(QdtHandle& h);
// After an unclean close of a local file: the next record from the file's
// length, the new cases whose entries were not written entered again, the
// free list made of the records of a case's kinds (2, 3, 7, 9) that
// nothing holds; the header written.
void local_recover(QdtHandle& h);
// The handle's cache: a local file's shared with the process's other
// handles on it.
void cache_attach(QdtHandle& h);
uint32_t next_record(const QdtHandle& h);
uint32_t free_head(const QdtHandle& h);
void set_next_record(QdtHandle& h, uint32_t v);
void set_free_head(QdtHandle& h, uint32_t v);

// The header lock (record 0), counted so that nested takers share it;
// exclusive is asked for at the outermost take.
void header_lock(QdtHandle& h, bool exclusive);
void header_unlock(QdtHandle& h);

// The case lock: taken waiting unless the case loop holds it already; true
// when taken here (and so to be released here).
bool case_lock(QdtHandle& h, int32_t c);
void case_unlock(QdtHandle& h, int32_t c, bool taken);

// One of the layer's messages (panel_calls.h), unless messages are off:
// with one or two numbers, or with the file's path.
void say(const PanelCall& call, int32_t a);
void say(const PanelCall& call, int32_t a, int32_t b);
void say(const PanelCall& call, const QdtHandle& h);
// The index of the file names a record that is not the case's.
void say_bad_index(const QdtHandle& h, int32_t c, uint32_t record);
// The record the index gives case c is another case's first record or no
// first record at all.
void say_mismatch(int32_t c, uint32_t record, const Record& found);

// A case's chain read whole and checked: the records it owns and its
// answer data, up to the byte that ends it.
struct Chain {
  std::vector<uint32_t> records;
  std::string data;
};
// A case's records read ahead: the run that its chain took last time is
// read in one call from its first record, so that a chain whose records lie
// side by side costs one read.
class ReadAhead {
 public:
  // With block (a pass's case reads), records come through the pass's block.
  explicit ReadAhead(QdtHandle& h, bool block = false);
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;
  // Record r (L bytes), from the run read last or from a new run read from
  // r; null past the end of the file. It stays until the next call.
  const unsigned char* at(uint32_t r);
  // The same, copied.
  bool get(uint32_t r, Record& out);
  QdtHandle& handle() { return h_; }
  // In a pass: whether a record was taken from a block read before this
  // reader began (and so before the case's lock and change count).
  bool took_earlier() const { return earlier_; }

 private:
  const unsigned char* block_at(uint32_t r);
  QdtHandle& h_;
  uint32_t from_ = 0, count_ = 0;
  std::string run_;
  uint64_t serial_ = 0;  // the pass's block serial when the reader began
  bool block_ = false, earlier_ = false;
};
// A case's mark is the one thing a station writes in place without moving
// the change count: a pass's case may give it as it stood when the block
// was read, and a read that filters by marks or sets one reads on its own.
//
// Drops a pass's block, so that the next read reads the file again.
void block_drop(QdtHandle& h);
// Reads on from the first record (already in first): every continuation
// must be of kind 3, link back to the record before it, lie in the file and
// not come round again, and the data must end after an answer-end mark.
// False, with the fault shown unless quiet, otherwise.
bool chain_read(ReadAhead& ahead, int32_t c, uint32_t r, const Record& first, Chain& out, bool quiet);
// The fields of answer data (each without its mark).
std::vector<std::string> data_fields(std::string_view data, char end);

// The first record of case c from the index (qdt_case_to_rec); with walk,
// for a case that has none, minus the next case of its block that has one.
int32_t case_record(QdtHandle& h, int32_t c, bool walk);

// The index: where a case's slot is.
struct Slot {
  uint32_t top = 0;     // its top-level record
  int top_entry = 0;    // the entry of the top-level record
  uint32_t second = 0;  // its second-level record (0: none yet)
  int entry = 0;        // the entry of the second-level record
  const Record* kept = nullptr;  // the second-level record, when it is kept already
};
// False when the case lies beyond the index's reach (no top-level record
// for it); the second-level record is 0 when the top-level entry has none.
bool slot_of(QdtHandle& h, int32_t c, Slot& s);
// Notes the second-level record of the slot's block, found sound.
void slot_keep(QdtHandle& h, int32_t c, const Slot& s, const Record* second);
// Makes the second-level record of a slot that has none (the header locked).
bool slot_make(QdtHandle& h, Slot& s);
// Enters the case's first record in its slot, under the record's lock.
void slot_set(QdtHandle& h, const Slot& s, uint32_t first);

// Puts the records of a chain on the free list (the header locked): its
// first and last become kind 9.
void chain_free(QdtHandle& h, const std::vector<uint32_t>& records);

}  // namespace zq::qdt_detail
