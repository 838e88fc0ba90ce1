// The sample-file record layer: random files of fixed-size physical records
// turned into files of logical records of any length. Every job's sample
// file (.SMS, kind 1) and the station request-queue file ZQ$COMMS.SYS (kind
// 0) are files of this layer.
//
// Physical record (length L, even; every record but header record 1 and the
// raw records of the sub-samples and list heads):
//   0  2  type word: 0 free or never written; the first record of a logical
//         record holds the record-type bits OR 1, a continuation that OR 2
//   2  4  next record of the chain, or of the free list; 0 ends it
//   6  .  the next L-6 bytes of the logical record, the last piece padded
//         with zero bytes
//
// Header record 1 (raw):
//   0  2  version (3 for sample files, 2 for the request-queue file)
//   2  2  record length L
//   4  4  next new record number (the high-water mark)
//   8  4  head of the free list, 0 when empty
//  12  2  lowest program version that may open the file (3)
//  14  2  flag bits, set at creation (settings 81, 181, 182, 183)
//  16  2  fallback percentage (the job header, CONFIG)
//  18  4  32-bit header value (the job's closing time)
//  22  6  expiry field number, grace days and filter (CONFIG)
//  28  4  counter of the keys of records linked at a list's head
// 210  4  the time the server last spread the recall lists (16, 17)
//
// Logical record: the data parts of its chain, concatenated: a fixed part
// (186 bytes in a sample file, 58 in the request-queue file) whose section
// table (ten 16-bit words, at 86 in a sample record and at 0 in a kind-0
// record) holds the total length in word 0 and the zero-based start of
// text sections 1 to 9 in words 1 to 9 (0: absent). A section runs from its
// start to the next higher start of another section, or to the end.
//
// Every logical write is one transaction and is checked whole before a byte
// of it is written: a write that fails leaves the record and the free list
// as they were. Faults of the layer are reported (a window and a key when a
// person is at the station, else the station's error log and the job's
// journal) and fail the call; the station goes on.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/net/semaphores.h"
#include "shell/panels/panel.h"
#include "shell/journal/journal.h"

namespace zq {

// ---- Kinds, sizes and offsets ----
constexpr int kSmsPlain = 0;       // the request-queue file
constexpr int kSmsSample = 1;      // a sample file
constexpr int kSmsFixed = 186;     // fixed part of a sample record
constexpr int kCommsFixed = 58;    // fixed part of a request record
constexpr int kSmsHead = 6;        // type word and link of a physical record
constexpr int kSmsSections = 9;
constexpr int kSmsVersion = 3;
constexpr int kSmsMinRecord = 256;
constexpr int kSmsMaxRecord = 32768;

// Type words.
constexpr uint16_t kTypeFirst = 1;
constexpr uint16_t kTypeContinued = 2;
constexpr uint16_t kTypeSubsample = 16;
constexpr uint16_t kTypeServer = 32;
constexpr uint16_t kTypeIndexPrimary = 64;
constexpr uint16_t kTypeListHead = 128;
constexpr uint16_t kTypeIndexSecondary = 256;

// Header record 1.
constexpr int kHdrVersion = 0;
constexpr int kHdrLength = 2;
constexpr int kHdrNextNew = 4;
constexpr int kHdrFreeHead = 8;
constexpr int kHdrLowest = 12;
constexpr int kHdrFlags = 14;
constexpr int kHdrPercent = 16;
constexpr int kHdrValue = 18;
constexpr int kHdrExpiryField = 22;
constexpr int kHdrExpiryDays = 24;
constexpr int kHdrExpiryFilter = 26;
constexpr int kHdrKeyCounter = 28;
constexpr int kHdrRollover = 210;  // 4 when the server last spread the recall lists

// Fields of a sample record's fixed part (logical offsets).
constexpr int kRecKey = 0;          // 4  skip-list key
constexpr int kRecDepth = 4;        // 2  depth in its list, 1 to 10
constexpr int kRecLinks = 6;        // 40 ten forward links, level 0 first
constexpr int kRecSectionTable = 86;  // 20
constexpr int kRecList = 106;       // 1  status list 0 to 33
constexpr int kRecSubStatus = 107;  // 1
constexpr int kRecGroup = 108;      // 1  schedule group
constexpr int kRecGroup2 = 109;     // 1  the slot class wanted next (0 any)
constexpr int kRecOperator = 134;   // 2  user number
constexpr int kRecFlags = 136;      // 2  0x0001 out of every list (handed out); 0x0002 the mark:
                                    //    the server hands a record with it out first (to
                                    //    list 21), the quota test passes it while the data
                                    //    file's header word 40 is set, a change of its
                                    //    number sets it, an outcome clears it
constexpr int kRecSubsample = 138;  // 2  sub-sample id
constexpr int kRecCount = 140;      // 2
constexpr int kRecTimeKey = 142;    // 4  time key of the sorted lists
constexpr int kRecTime2 = 146;      // 4
constexpr int kRecFixedLength = 154;  // 2  rewritten on every write
constexpr int kRecStampWord = 158;  // 2  filled once from the user register
constexpr int kRecStampSerial = 160;  // 4
constexpr int kRecTieBreak = 164;   // 4  tie-break of the sorted lists
constexpr int kCommsFixedLength = 36;  // 2  of a request record

// Section names, for traces and messages: 0 "Zero", 1 to 7 named, 8 and 9 none.
constexpr int kSecCati = 1, kSecQuota = 2, kSecAppt = 3, kSecAttr = 4, kSecComm = 5, kSecTime = 6,
              kSecParm = 7;
const char* sms_section_name(int n);

// Fault codes (message 2101 + code).
enum SmsFault : int {
  kFaultChainLoop = 1,       // record, repeated record
  kFaultNoAllocation = 2,    // none
  kFaultReadType = 7,        // record, physical record, expected, found
  kFaultWriteType = 8,       // record, physical record, expected, found
  kFaultBadLink = 10,        // record, list, link, level
  kFaultBadList = 11,        // record, list
  kFaultUnlockNotHeld = 13,  // record, level
  kFaultLockTwice = 14,      // record, level
  kFaultFreeType = 29,       // record, physical record, expected, found
  // Faults of damaged files and wrong calls that the station reports and
  // goes on from.
  kFaultSections = 60,       // record, section, start, length
  kFaultHeader = 61,         // field offset, value, limit
  kFaultFreeList = 62,       // free record, type found, next-new
  kFaultVersion = 63,        // version found, lowest version
  kFaultSectionNumber = 64,  // section
  kFaultKind = 65,           // kind
  kFaultShortRecord = 66,    // section, length
};

// One entry of the sub-sample directory (in chain order).
struct SubsampleEntry {
  uint32_t record = 0;
  uint16_t id = 0;
  uint32_t value = 0;           // offset 144: current with the sub-sample
  uint16_t word148 = 0, word150 = 0;
  std::array<uint16_t, 18> values{};  // offsets 152 to 187
  std::string name;             // trailing zero bytes and blanks removed
};

// The descriptor of one open file of the layer.
struct SMSDesc {
  int kind = kSmsSample;
  int fixed = kSmsFixed;        // fixed-part length
  int channel = 0;              // 0 when closed
  int record_length = 0;
  std::string path;             // the host path opened
  std::string name;             // the file's name as messages show it
  // The logical record being worked on.
  std::string rec;
  // Sub-samples (sample files).
  std::vector<SubsampleEntry> dir;
  int current = 0;              // index into dir
  // The job's journal (not open when none is attached).
  TraFile journal;
  std::string job;              // the job name the journal was attached for
  // Copied from header record 1 at open.
  uint16_t header_flags = 0;
  uint32_t header_value = 0;
  int diary_job = 0;            // the job's number in the diary job list
  // The request-queue file's working images of records 2, 4, 3, 5, 6, 7, 8
  // and its mode (1 a station's open: 4 bytes each).
  uint16_t mode = 0;
  std::array<std::vector<unsigned char>, 7> blocks;
  // The request-queue file: this station holds its presence lock on it.
  bool presence = false;

  // The physical record last read or about to be written (the channel's
  // record buffer).
  unsigned char* buffer() const;
  const SubsampleEntry* current_entry() const;
};

// ---- Station-wide state ----
constexpr int kLockEntries = 50;

struct SmsLockEntry {
  uint32_t record = 0;          // 0: free
  const SMSDesc* desc = nullptr;
  int16_t level = 0;
  int16_t state = 0;            // 0 not in use, 3 holds the lock (7: held already before), 1 counts a lower entry's
};

struct SampleState {
  uint16_t record_type = 0;     // SMSRecordType: type bits of kind-1 records
  int16_t lock_level = 0;       // SMSLockLevel
  SmsLockEntry locks[kLockEntries];
  // The record last read by SMSGet from a sample file, and its PARM_ item 14.
  const SMSDesc* last_desc = nullptr;
  uint32_t last_record = 0;
  std::string last_parm14;
  // The 32-bit value of the current sub-sample.
  uint32_t subsample_value = 0;
  // Set while the station works alone on a file: no record locks while
  // walking sub-samples and list heads.
  bool alone = false;
  // Journal events of record allocation and freeing (3/1, 3/0).
  bool record_events = false;
  // The elapsed-time value of the request record read last (its section 6),
  // for the journal events of that request.
  int32_t request_elapsed = 0;
  // Set by a module that runs with nobody at the station (the server): the
  // layer's faults never wait for a key.
  bool unattended = false;
  // The standing error window (-1: none).
  int error_window = -1;
};

SampleState& sample_state();
void sample_state_reset();

// True when a person can answer at the station: a screen is shown and the
// running module is not unattended.
bool sms_person_present();

// ---- Open and close ----
// 1 opened, 0 the file was empty and has just been given its header, -1
// refused (the reason reported: a damaged header, another version). A
// negative kind opens without the version check. A name without a
// directory lies in the jobs' data path. A new file is made under the
// exclusive lock of record 1 in one transaction, on_create (when given)
// adding its first records there.
int SMSFileOpen(SMSDesc& d, int kind, std::string_view name, int record_length,
                void (*on_create)(SMSDesc&) = nullptr);
void SMSFileClose(SMSDesc& d);
// Opens the file's channel of that record length (the request-queue file's
// open makes its own header): a file on the server is made transactional.
void sms_channel_open(SMSDesc& d, const std::string& path, int length);
// The header record's fields (record 1, read under a shareable lock that goes at
// once, even inside a transaction).
bool sms_header_read(SMSDesc& d, std::vector<unsigned char>& header);

// ---- Records ----
uint32_t SMSAllocRec(SMSDesc& d);
// 1 ok, 0 fault.
int SMSGet(SMSDesc& d, uint32_t record, bool quiet);
int SMSGetRec(SMSDesc& d, uint32_t record);
int SMSReadRec(SMSDesc& d, uint32_t record, std::string& out, bool quiet);
int SMSReadRec0(SMSDesc& d, uint32_t record, std::string& out);
int LowLevelReadDat(SMSDesc& d, uint32_t record, std::string& out, uint16_t expected, bool quiet);
// Writes the descriptor's record string; the record number, 0 on failure.
uint32_t put_dat(SMSDesc& d, uint32_t record);
// Writes text as the logical record (0: a new one); the record number, 0
// when the write was refused (nothing written).
uint32_t SMSWrite(SMSDesc& d, uint32_t record, std::string_view text);
void SMSBlankRec(SMSDesc& d);

// Raw physical records (sub-samples, list heads, index records, the
// request-queue file's tables): whole records through the channel's
// buffer. A read past the end of the file gives zero bytes and false.
bool sms_raw_read(SMSDesc& d, uint32_t record);
void sms_raw_write(SMSDesc& d, uint32_t record);
// The number of whole records in the file.
uint32_t sms_file_records(const SMSDesc& d);

// ---- Sections ----
// 1 with the text of section n (empty when absent), 0 after a fault (a
// record too short for its section table, n outside 1 to 9, a file of
// another kind), which is reported.
int SMSFileRec(SMSDesc& d, int n, std::string& out);
// Section n moves, empty, to the end of the record string; 0 after a fault.
int SMSSetPtr(SMSDesc& d, int n);
void SMSAppendText(SMSDesc& d, std::string_view text);
// SMSSetPtr then SMSAppendText.
int sms_section_put(SMSDesc& d, int n, std::string_view text);

// ---- Locks (record 0 is ignored with success) ----
int SMSLock(SMSDesc& d, uint32_t record, int shared);
int SMSLockShared(SMSDesc& d, uint32_t record);
int SMSLockExcl(SMSDesc& d, uint32_t record);
int SMSUnlock(SMSDesc& d, uint32_t record);
// SMSUnlock for a record this station only read under the lock: the lock
// goes at once, even inside a transaction (an outer routine's entry only
// counts down, as with SMSUnlock).
int SMSUnlockRead(SMSDesc& d, uint32_t record);
// Reads a physical record under a shared lock held only for the read (none
// taken when the station holds it already). False as sms_raw_read.
bool SMSPeek(SMSDesc& d, uint32_t record);
int SMSLockSlot(uint32_t record, const SMSDesc& d);
// Releases every entry of the table held for this descriptor; each lock
// still held is a fault, logged and shown (a file closed with it).
void SMSUnlockAll(SMSDesc& d);
// The same for the locks a piece of work holds to its end on purpose (a
// server's request holds its record until its effects are written).
void SMSReleaseLocks(SMSDesc& d);
void lock_level_inc();
void lock_level_dec();
void SMSRawLock(SMSDesc& d, uint32_t record);
void SMSRawShare(SMSDesc& d, uint32_t record);
void SMSRawUnlock(SMSDesc& d, uint32_t record);
// The record's "Remove" lock: 1 taken, 0 held by another station.
int SMSTryLockRec(SMSDesc& d, uint32_t record);
void SMSUnlockRec(SMSDesc& d, uint32_t record);
// The lock-table listing of a lock fault.
void SMSLockList();

// ---- Diagnostics ----
void SMSLogError(SMSDesc& d, int code, std::initializer_list<int32_t> values);
void SMSErrorLogEnd(bool force);
// A line to the station's error log.
void sms_log_line(const std::string& line);
// A notice of the sample layers and the server: the line goes to the
// station's error log, and with a person at the station the panel is shown
// with its texts (up to three); nothing waits without one.
void sms_notice(const std::string& log_line, const PanelCall& panel, std::initializer_list<std::string_view> texts = {});
// The same for a notice about a sample file, which also goes to the file's
// journal as a sample error event (class 36) of the code with the values.
void sms_file_notice(SMSDesc& d, int code, const std::string& log_line, const PanelCall& panel,
                     std::initializer_list<std::string_view> texts = {}, std::initializer_list<int32_t> values = {});

// ---- Transactions of the layer ----
// Every change of the layer runs in one of these (data path 4 for sample
// files, 3 for the request-queue file); they nest, and one left by an error
// is abandoned, never committed half done.
class SmsTransaction {
 public:
  explicit SmsTransaction(const SMSDesc& d) : t_(d.kind == kSmsSample ? 4 : 3) {}

 private:
  Transaction t_;
};

// Fields of the logical record string (offsets inside it, no checks).
uint16_t rec_u16(const SMSDesc& d, int at);
uint32_t rec_u32(const SMSDesc& d, int at);
void rec_put_u16(SMSDesc& d, int at, uint16_t v);
void rec_put_u32(SMSDesc& d, int at, uint32_t v);

}  // namespace zq
