// The pieces the case data file's routines share: whole-record reads and
// writes, the header's fields, the locks, reading a case's chain whole, and
// the layer's messages. Code outside the qdt folder uses qdt.h only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "casedata/qdt/qdt.h"
#include "shell/panels/panel.h"

namespace zq::qdt_detail {

using Record = std::vector<unsigned char>;

// Offsets of the header.
constexpr int kAtLength = 2, kAtNext = 4, kAtFreeHead = 8, kAtMaxCase = 14, kAtLastCase = 18, kAtWord22 = 22;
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

// The header through its view.
void header_read(QdtHandle& h);
void header_write(QdtHandle& h);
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
// Reads from the first record (already in first): every continuation must
// be of kind 3, link back to the record before it, lie in the file and not
// come round again, and the data must end after an answer-end mark. False,
// with the fault shown unless quiet, otherwise.
bool chain_read(QdtHandle& h, int32_t c, uint32_t r, const Record& first, Chain& out, bool quiet);
// The fields of answer data (each without its mark).
std::vector<std::string> data_fields(std::string_view data, char end);

// The index: where a case's slot is.
struct Slot {
  uint32_t top = 0;     // its top-level record
  int top_entry = 0;    // the entry of the top-level record
  uint32_t second = 0;  // its second-level record (0: none yet)
  int entry = 0;        // the entry of the second-level record
};
// False when the case lies beyond the index's reach (no top-level record
// for it); the second-level record is 0 when the top-level entry has none.
bool slot_of(QdtHandle& h, int32_t c, Slot& s);
// Makes the second-level record of a slot that has none (the header locked).
bool slot_make(QdtHandle& h, Slot& s);
// Enters the case's first record in its slot, under the record's lock.
void slot_set(QdtHandle& h, const Slot& s, uint32_t first);

// Puts the records of a chain on the free list (the header locked): its
// first and last become kind 9.
void chain_free(QdtHandle& h, const std::vector<uint32_t>& records);

}  // namespace zq::qdt_detail
