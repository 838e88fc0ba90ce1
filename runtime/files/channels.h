// Numbered file channels: OPEN takes a name, a mode letter and a record
// length and gives a channel number; text files are read with LINE INPUT and
// written by the text writer; random files are read and written one record
// at a time (GET and PUT by record number) through a record buffer to which
// FIELD binds string variables. Stations share files through channels: record
// reads and writes go straight to the file, and a failing one is retried and
// then reported with the DOS extended error.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/files/stream.h"
#include "runtime/net/netshell.h"
#include "runtime/platform/fd.h"
#include "runtime/strings/vstore.h"

namespace zq {

constexpr int kChannelCount = 130;      // channel numbers 0 to 129; 0 is never handed out
constexpr int kReservedChannel = 999;   // a variable holding it is left alone by CLOSE
inline constexpr char kOpenModes[] = "OIRADB\nS";
enum ChannelMode : uint8_t { kModeO, kModeI, kModeR, kModeA, kModeD, kModeB, kModeLF, kModeS };
enum RecordDirection : int { kGet = 0, kPut = 1 };

// The entry of one channel.
struct FCB {
  uint16_t shared = 0;             // 1 when the stream belongs to another channel (mode S)
  std::shared_ptr<Stream> stream;  // none for mode D
  uint16_t column = 0;             // column (from 1) of the next character the text writer writes
  uint16_t last_direction = 14;    // 0 GET, 1 PUT; 14 after OPEN
  uint32_t position = 0;           // end offset of the last record read or written
  uint32_t length = 0;             // length when opened, raised when a record access ends beyond it
  StringVector name = 0;           // full file name (permanent); 0 marks a free entry
  uint16_t connection = 0;         // network connection of the file's server, 0 for a local file
  uint16_t record_length = 0;      // as given to OPEN
  char* buffer = nullptr;          // record buffer of record_length + 1 bytes, or none
  uint16_t reserved = 0;
  int16_t eof = 0;                 // -1 after a read met the end of the file
  uint8_t mode = kModeO;           // the mode index (text channels read CR LF as a line end)
  bool transactional = false;      // marked for transaction tracking: a PUT inside a transaction is held
  NetFileId file_id;               // the file's device and inode (reads see this station's held writes)
};

// The layers that channels hand work to; each may be null until it exists.
// (The printer devices PRN, LPTn and COMn come from the print layer.)
struct ChannelHooks {
  // The pause between retries of a failed record access (null: a real sleep).
  void (*retry_pause)(int hundredths) = nullptr;
  // The notice shown while a locked record is waited for, and its removal.
  void (*lock_wait_notice)(const char* operation, std::string_view name, uint32_t record,
                           int retries) = nullptr;
  void (*lock_wait_done)() = nullptr;
  // With GETPUT on: the notice of a record far beyond the end of its file
  // (the routine, GET or PUT, the record number and the file's name), shown
  // before the run-time error that follows it.
  void (*far_record_notice)(const char* routine, long record, std::string_view name) = nullptr;
};

// A string variable bound by FIELD to a channel's record buffer.
struct FieldView {
  StringVector handle = 0;
  int channel = 0;  // 0 once the channel is closed (the view is then empty)
};

struct ChannelsState {
  FCB fcb[kChannelCount];
  std::vector<FieldView> views;
  ChannelHooks hooks;
};
ChannelsState& channels_state();
// Closes every channel without reporting and forgets the hooks (tests).
void channels_reset();

// The file name OPEN and KILL hand to the system: the full path of the path
// layer (drive letters and backslashes mapped, an existing file found
// whatever its case, a new name upper case); the connection is that of the
// file's server (0 for a local file).
std::string channel_file_path(std::string_view name, uint16_t& connection);

// Opens a channel and returns its number; name is consumed. For mode S the
// name argument is the number of the channel whose stream is shared.
// Failures are run-time error 76; no memory for the record buffer is -26.
int OPEN(StringVector name, char letter, int record_length);
// OPEN of a file this station has just made and holds open (a temporary
// file it claimed): the channel takes the descriptor over rather than open
// the name again, which another program might have turned into a link.
int OPEN_claimed(StringVector name, Fd claimed, char letter, int record_length);

// Closes one channel and sets the variable to 0 (-1: every channel); 1 when
// a channel was closed, 0 for a free one. A failed close is run-time error 70.
int CLOSE(int& channel);
int close_all_channels();

// The entry of an open channel (channel 0 always gives its empty entry);
// anything else is run-time error 69 naming the routine.
FCB& fcb_lookup(int channel, const char* routine);
FCB& GetFCB(int channel);
uint16_t IsNetFile(int channel);
int AT_EOF(int channel);

// FIELD(channel, {{length, &variable}, ...}): binds each variable to the next
// length bytes of the record buffer; returns the total length. The variables
// are views of the buffer: GET changes them, LSET and the record-field
// routines change the buffer. Never strfree them, nor hold them in a StrVar.
struct FieldSpec {
  int length;
  StringVector* variable;
};
int FIELD(int channel, std::initializer_list<FieldSpec> fields);

// GET (kGet) reads record n into the record buffer, PUT (kPut) writes the
// buffer as record n; records are numbered from 1, 0 is the one after the
// last accessed. Result 1, or 0 when a GET met the end of the file.
int rec_access(int direction, int channel, uint16_t record);
int rec_access_long(int direction, int channel, int32_t record);
uint32_t file_record_pos(int channel);
void rec_skip_back(int channel, int n);

// The next line of a text channel without its line feed (an owned
// temporary); empty once the end of the file was met.
StringVector line_input(int channel);
// The same, but a last line with no line feed after it is dropped.
StringVector line_read(int channel);
// line_read into a variable, or, with none, a line skipped.
void line_read_into(int channel, StringVector* variable);

// Deletes a file: 0 on success, -1 on failure; name is consumed.
[[nodiscard]] int KILL(StringVector name);

// The retry and report step of a failed read or write on a channel. Returns
// when the caller should try again; after the retries (and, at a terminal,
// the user's tries) it is run-time error 73.
struct RetryState {
  int retries = 0;
  int rounds = 0;
};
void file_error_report(const char* operation, FCB& entry, uint64_t end_position,
                       RetryState& retry, int channel);

// Bytes of an open channel's file at an offset, for readers of indexed files
// (the message file); fewer at the end of the file. Read errors are retried
// and reported as for GET.
size_t channel_read_at(int channel, uint64_t offset, char* out, size_t n);
// Bytes written to an open channel's file at an offset in one call, for
// writers of several records at once (a run of adjacent records, a whole
// file's image); inside a transaction a transactional file's write is held
// as a PUT's is. Write errors are retried and reported as for PUT.
void channel_write_at(int channel, uint64_t offset, const char* data, size_t n);

}  // namespace zq
