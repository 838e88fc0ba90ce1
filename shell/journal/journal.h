// The transaction journal: every sample file (and so every job) has a
// journal <name>.TRA in data path 4, a random file of 40-byte event records
// that all stations of the job append to at once. The dispatcher writes the
// module start and end events, the case layer its case events, the sample
// layer and the server their record and outcome events; the statistics read
// them back.
//
// Record 1, the header (little-endian):
//   0  u16  1
//   2  u16  40, the record length
//   4  u32  the next record to write (2 in a new journal); the last event is
//           this value minus 1
//   8  u32  0
//   12 u16  1
//   14      26 zero bytes
// Records 2 on, one event each:
//   0  u8   class (the kTra... numbers below)
//   1  u8   subtype
//   2  u32  time of the event: local date and time as seconds since
//           1970-01-01 00:00, read unsigned (good until 2106)
//   6  u16  the writing station's number
//   8  u16  classes below 128: the client the server is serving (0 on a
//           station that has not served); classes 128 to 131: the signed-on
//           user's record number in the user register
//   10 u16  service seconds: low 16 bits of (event time - time the server
//           began the request it serves); 0 on a station that is not serving
//   12 u16  the module current at the append (its number in the module table)
//   14 u16  0
//   16      values 1 to 6, 32 bits each (at 16, 20, 24, 28, 32, 36); some
//           classes put 16- or 8-bit items inside them (see the classes)
//
// An event's number is handed out under the lock of record 1 and the event
// is then written to its own record without the lock, so stations never
// write the same record. A station that dies between the two leaves a record
// of zeros (or none at the end of the file): readers skip it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zq {

constexpr int kTraRecordLength = 40;
constexpr int kTraDataPath = 4;  // the data path that holds the journals

// Event classes. The status classes 1 to 33 are the numbers of the sample
// file's status lists: such an event says that the record went to, or was
// reported with, that status (the statistics and the field transfer count
// them). Two events once shared those numbers with other meanings and have
// classes of their own here: the sample layer's record change (it was 3,
// the status list 3) and the hand-over of a record to a station (it was 33,
// the list of exhausted records).
constexpr int kTraStatusFirst = 1;
constexpr int kTraStatusLast = 30;     // outcome form, with a text event after it
constexpr int kTraLeave = 31;          // server stop, station leave; 1 super clear, 3 server clear
constexpr int kTraJoin = 32;           // server start, station join
constexpr int kTraExhausted = 33;      // a record retired to list 33 (subtypes 1-5 "DEAD ...")
constexpr int kTraListInsert = 34;     // sample maintenance put a record on a list
constexpr int kTraSampleError = 36;    // the sample layer's errors, subtype = error code
constexpr int kTraFileEvent = 37;      // merges, record view, selection, new files
constexpr int kTraRepair = 38;         // FIX operations
constexpr int kTraText = 39;           // up to 8 characters of text after the event before it
constexpr int kTraTaskFirst = 42;      // 42 to 73: a request taken up (task number + 41)
constexpr int kTraTaskLast = 73;
constexpr int kTraRecordChange = 74;   // sample layer: 1 record allocated, 0 written
constexpr int kTraHandOver = 75;       // server handed a record to a station; text event after it
constexpr int kTraModule = 128;        // 1 module start, 2 module end
constexpr int kTraCase = 129;          // 1 case written before its quota cells, 2 case written
constexpr int kTraMaintenance = 130;   // case data-file maintenance: 1 a pass, 2 one case
constexpr int kTraCall = 131;          // call record of the station side of the request queue

// An open journal: its channel and the record buffer of that channel, which
// holds 40 zero bytes after tra_attach and after every append. Callers of
// tra_mark fill the value area (offsets 16 to 39) first.
struct TraFile {
  int channel = 0;                 // 0 when not open
  unsigned char* buffer = nullptr; // the channel's 40-byte record buffer
};

// What the journal writes of the station's state; the layers that own it
// set these fields (the server while it serves, the user register at
// sign-on).
struct HeldEvent {
  TraFile* file = nullptr;
  std::array<unsigned char, kTraRecordLength> bytes{};
};

struct JournalState {
  uint16_t client = 0;          // the client the server is serving now
  uint32_t service_start = 0;   // when the server began that request; 0 not serving
  uint16_t user_record = 0;     // the signed-on user's record in the user register
  bool holding = false;         // events wait in `held` (journal_hold_begin)
  std::vector<HeldEvent> held;
};
JournalState& journal_state();
void journal_reset();

// A transaction that takes many locks (a server's request) holds its events
// from the begin and writes them at the end, before it commits: the lock of
// the journal's header, which the transaction keeps to its end, is then the
// last it takes, and two such transactions never wait for each other over
// it. journal_hold_end writes what is held, in its order.
void journal_hold_begin();
void journal_hold_end();

// ---- Opening and closing ----
// Opens <data path 4><name>.TRA (created, with its header, when missing or
// empty) into the control record.
void tra_attach(TraFile& file, std::string_view name);
// Closes the journal; nothing when it is not open.
void tra_close(TraFile& file);

// ---- Writing ----
// Full form: class, subtype, time, station, client and six values.
void tra_write(TraFile& file, int event_class, int subtype, const int32_t values[6]);
// Class 39: value 1 = value and the first up to 8 characters of the text at
// offsets 20 to 27; an empty text writes nothing.
void tra_text(TraFile& file, std::string_view text, int32_t value);
// The buffer as the caller filled it, with class, subtype, time, station and
// the signed-on user's record number at 8.
void tra_mark(TraFile& file, int event_class, int subtype);
// Appends a prepared 40-byte event (offsets 10 and 12 are set on the way).
void tra_put(TraFile& file, const unsigned char event[kTraRecordLength]);

// Appends whole event records as they stand (a journal that came from
// another installation): the run is given the next record numbers under
// the header's lock, in its order. `records` holds 40 bytes a record.
void tra_append_records(TraFile& file, std::string_view records);

// The outcome form: what the server knows of the request it serves.
struct TraOutcome {
  int subcode = 0;           // the current outcome sub-code (the subtype)
  uint32_t record = 0;       // the current sample record
  uint16_t calls = 0;        // the record's call count
  uint16_t interviewer = 1;  // the interviewer number the station joined with (1: none)
  uint16_t time_number = 0;  // the number in the TIME_ section of the request
  uint16_t subsample = 0;    // the current sub-sample's id
  std::string name;          // the record selection's current name (the text event)
};
// Appends an outcome-form event; for the status classes 1 to 30, list 33
// and the hand-over it is followed by a text event with the name and the
// record number.
void tra_outcome(TraFile& file, int event_class, const TraOutcome& outcome);

// ---- Module and case events ----
// One event of the current job's journal, opened and closed around it:
// values go to the value area as 32-bit words, then tra_mark.
void tra_job_event(int event_class, int subtype, const int32_t values[6]);
// Makes the dispatcher's module start and end records go through the journal.
void journal_register();

// ---- Reading ----
// The number of the next record to write (the last event is this minus 1);
// 0 when the header cannot be read.
uint32_t tra_next_record(TraFile& file);

struct TraEvent {
  uint8_t event_class = 0;
  uint8_t subtype = 0;
  uint32_t time = 0;
  uint16_t station = 0;
  uint16_t client = 0;
  uint16_t service = 0;
  uint16_t module = 0;
  int32_t value[6] = {};
  unsigned char bytes[kTraRecordLength] = {};  // the record as stored
};
// Reads event record n (from 2); false for a record not written yet (past
// the end of the file, or left zero by a station that died between taking
// its number and writing it).
bool tra_read(TraFile& file, uint32_t n, TraEvent& event);

// The events of a journal read in large blocks, for walks over the whole
// journal (the statistics): one read call brings 4096 records. A record
// written after its block was read is seen as it was then.
struct TraBlocks {
  int fd = -1;
  uint32_t first = 0, count = 0;  // the records the block holds
  std::string bytes;
  TraBlocks() = default;
  TraBlocks(const TraBlocks&) = delete;
  TraBlocks& operator=(const TraBlocks&) = delete;
  ~TraBlocks();
};
// Opens <data path 4><name>.TRA for reading; false when it cannot be read.
bool tra_blocks_open(TraBlocks& blocks, std::string_view name);
// As tra_read, from the blocks.
bool tra_blocks_read(TraBlocks& blocks, uint32_t n, TraEvent& event);

}  // namespace zq
