// The message file: every user-visible text of the system, by number.
//
// The file is indexed; only the index entries of messages 0 to 299 stay
// resident, higher numbers are served from one page of 300 entries loaded
// when needed. A message may have variants (languages): the installation
// names the ones it prefers, and the first preferred variant a message has is
// used. A text whose first line ends in '^' is kept in memory after its first
// use (without the '^').
//
// File layout (little-endian):
//   0  4  signature: 0xFF "ZQC"
//   4  4  not examined
//   8  1  0
//   9  1  version: 100, 101 or 102
//  10  1  byte handed to callers of msgfile_header
//  11  1  byte handed to callers of msgfile_header
//  12  4  file offset of the index
//  16  2  number of index entries N
//  18  2  size of the index in bytes (N x 4)
// Index: N 32-bit entries, entry n for message n; 0 = no text, else the low
// 30 bits are the offset of a text record, and bit 30 marks a variant record.
// Text record: 16-bit length L and L bytes; lines separated by line feeds.
// Variant record: a text record whose bytes are 32-bit offsets of text
// records, one per variant in the order of the variant names (element 0 the
// default). Message 0: the variant names, each followed by a NUL.
#pragma once

#include <cstdint>

#include "runtime/strings/vstore.h"

namespace zq {

constexpr int kMsgResident = 300;   // slots 0..299: messages 0..299
constexpr int kMsgSlots = 600;      // slots 300..599: the current page
constexpr int kMsgVariants = 10;
constexpr uint32_t kMsgCached = 0x80000000u;   // the low 16 bits are a permanent vector
constexpr uint32_t kMsgVariant = 0x40000000u;  // offset of a variant record not yet resolved
constexpr uint32_t kMsgOffsetMask = 0x3FFFFFFFu;

struct MessageVariant {
  StringVector name = 0;
  uint16_t index = 0;  // position of the name in message 0's list, from 0
};

struct MessageState {
  uint32_t* table = nullptr;   // kMsgSlots entries (far heap)
  uint16_t page_base = 0;      // first message of the page; 0 when none is loaded
  bool page_dirty = false;     // a text of the page has been cached
  int channel = 0;             // the open message file, 0 when none
  uint16_t entries = 0;        // N of the open file: numbers from here on have no text
  int size_checked = 0;        // the channel whose size was checked against its index
  MessageVariant variants[kMsgVariants];
  int variants_known = 0;      // variant names stored
  int variants_used = 0;       // of those, the number in use
  // Key references in texts become the keys' names in the current key map;
  // the key layer installs this (null: texts are left as they are).
  StringVector (*expand_key_refs)(StringVector text) = nullptr;
};
MessageState& msg_state();
// Frees the cached texts, the table and the variant names (shutdown, tests).
void msg_shutdown();

// The text of message n: an owned temporary, or for a cached text the
// table's own permanent vector. Message 0, an empty entry and a number past
// the file's index give the empty string.
StringVector msg_text(uint16_t n);
// Line k (from 0) of message n without its line feed; empty past the last.
StringVector text_line(uint16_t n, int k);

// The header of an indexed file (the message file, the layout table): its
// checks are the message file's, with index entries of entry_size bytes. A
// failed check is run-time error 188 with the file's name and the number of
// the check: 1 the read, 2 the signature, 3 byte 8, 4 the version, 5 the
// index size.
struct IndexedFileHeader {
  uint32_t index_offset = 0;
  uint16_t entries = 0;
  uint16_t index_size = 0;
  uint8_t byte10 = 0, byte11 = 0;
};
IndexedFileHeader indexed_file_header(int channel, int entry_size);

void msg_open(int channel);
// msg_open and the preferred variants; the dates layer then takes its day
// and month names from the file.
void msg_load(int channel, StringVector variant_list);
// Checks the header and copies count index entries from entry first (all
// when 0) into table (allocated first when allocate is set); entries past
// the file's index are copied as 0. Returns N. A bad header is error 188
// (the file's name, the check), as is a file whose index or texts run past
// its end (check 6, made once when msg_open is given a new channel).
uint16_t msg_index_load(uint32_t*& table, int channel, bool allocate, uint16_t first, uint16_t count);
void msgfile_header(int channel, uint8_t* byte10, uint8_t* byte11);
StringVector msg_read_text(uint32_t offset, int channel, bool expand);
void msg_cache_free(int first, int count);
void msg_cache_reset();
void msg_table_free();
void strfree_ten();
int msg_set_variants(int channel, int count);
int msg_variants();
int msg_file_open();

// The dates layer's day and month names from the open message file:
// messages 107 (long month names), 108 (short month names), 109 (long day
// names) and 110 (short day names), one name a line; a message or line that
// is missing or empty keeps the name there was. msg_load calls it, so the
// names follow the preferred variant of the message file.
void dates_names_from_messages();

}  // namespace zq
