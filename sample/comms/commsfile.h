// ZQ$COMMS.SYS, the request-queue file through which interviewing
// stations, the sample servers and the supervisors' consoles talk: a file of
// the record layer (kind 0) of 2048-byte records in the installation
// directory.
//
//   record 1       header (below)
//   record 2       station table: entry n (at 4n) word 0 the occupant (0
//                  free, a user number, 0xFFFF a supervisor's console,
//                  0xFFFE a sample server), word 1 the job slot joined
//   record 3       service table: word 0 of entry n, for a server the
//                  client it serves, for a station its chosen sub-sample
//   records 4, 5   station status words and status values
//   records 6-8    pending, in-service and repeated request bits: entry n a
//                  long whose bit t-1 stands for task t
//   records 16-20  the active-job table (activejobs.h), blank when made
//   records 32-63  task directories (record task + 31): long n the record
//                  of station n's request record for the task, 0 none yet
//   records 65 on  request records, allocated on demand
//   (records 9-15, 21-31 and 64 are zero when made and not used)
//
// Header (record 1): version 2 at 0, record length 2048 at 2, next new
// record at 4 (65 when made), free-list head at 8, a word 2 at 12, the
// number of station entries (512) at 16, the active-job table's change
// counter at 18.
//
// Request record (CommsRequest): a logical record of the record layer with
// a 58-byte fixed part, its section table at 0:
//   20 1 code   21 1 value   22 4 sample record   26 2 result (-2 done, -1
//   refused)   28 2 serving station   30 2 search value   32 4 hand-over
//   long   36 2 fixed-part length   38 2 hand-over word   40 4 hand-over long
#pragma once

#include <cstdint>

#include "sample/files/smsfile.h"

namespace zq {

constexpr const char* kCommsName = "ZQ$COMMS.SYS";
constexpr int kCommsRecord = 2048;
constexpr int kCommsVersion = 2;
constexpr int kCommsStations = 512;
constexpr int kCommsTasks = 32;
constexpr uint32_t kCommsMadeRecords = 64;
constexpr int kCommsStationMode = 1;  // a station's open: its own entries only

// Records.
constexpr uint32_t kCommsStationTable = 2;
constexpr uint32_t kCommsServiceTable = 3;
constexpr uint32_t kCommsStatusWords = 4;
constexpr uint32_t kCommsStatusValues = 5;
constexpr uint32_t kCommsPending = 6;
constexpr uint32_t kCommsInService = 7;
constexpr uint32_t kCommsRepeated = 8;
constexpr uint32_t kCommsJobTable = 16;
constexpr uint32_t kCommsJobTableEnd = 20;
constexpr uint32_t kCommsTaskDirectory = 31;  // + task
constexpr uint32_t kCommsFirstRequest = 65;

// Header.
constexpr int kCommsHdrWord12 = 12;
constexpr int kCommsHdrStations = 16;
constexpr int kCommsHdrJobSaves = 18;

// Request record fields.
constexpr int kReqCode = 20;
constexpr int kReqValue = 21;
constexpr int kReqRecord = 22;
constexpr int kReqResult = 26;
constexpr int kReqServer = 28;
constexpr int kReqSearch = 30;
constexpr int kReqHandOver = 32;
constexpr int kReqHandWord = 38;
constexpr int kReqHandLong = 40;
constexpr int kReqNumber = 44;

// Record 4's and 5's slot of a station n (4 bytes at 4n; station 0, a
// station without a number, has none):
//   record 4  word 0 the status word (bit 0 the station's flag for the
//             supervisor, key 654), word 1 the number of the question being
//             asked in a telephone interview (0 none)
//   record 5  the time the station joined its job (the server writes it at
//             the join), then the time that question came onto the screen
// The supervisor's console reads them so. Each write is under the lock of
// record 0, as every change of records 2 to 8 is.
constexpr uint16_t kStatusStationFlag = 0x0001;

struct CommsSlot {
  uint16_t status = 0, question = 0;
  uint32_t time = 0;
};
// A look at records 1 to 8 under a shareable lock of record 0 that goes at
// once when the look ends, even inside a transaction (nothing is written
// under it), unless this station held the lock before. Kept to the
// transaction's end, the shareable lock would have to become exclusive for
// the station to write records 2 to 8 later in it; two stations each
// keeping one would then wait for each other for ever.
class [[nodiscard]] CommsLook {
 public:
  explicit CommsLook(SMSDesc& d);
  ~CommsLook();
  CommsLook(const CommsLook&) = delete;
  CommsLook& operator=(const CommsLook&) = delete;

 private:
  SMSDesc& d_;
  bool took_ = false;
};

// Reads station n's slot under a shareable lock; false out of range.
bool comms_slot_read(SMSDesc& d, int station, CommsSlot& slot);
// Writes the question and its time into station n's slot, trying record 0's
// lock once: false (nothing written) when another station holds it.
bool comms_slot_question(SMSDesc& d, int station, uint16_t question, uint32_t time);
// Raises (or lowers) station n's flag, waiting for the lock.
bool comms_slot_flag(SMSDesc& d, int station, bool raised);

// Opens ZQ$COMMS.SYS (making it when missing or empty): 1, or 0 when the
// file is not one (cut short, of another size, or its header damaged), which
// is reported and leaves it as it was. Another version is run-time error
// 192; a station number of 512 or more, 194.
int comms_open(SMSDesc& d, int mode);
void comms_close(SMSDesc& d);

// Reads (mode bit 2) and/or writes (mode bit 1) the request record of a
// client for a task, allocating it on its first use: 1 valid, 0 invalid (a
// task or client out of range, or a request naming one of the sample
// file's own records 1 to 9 for a task but 31 and 32; run-time error 207
// when the server reads it).
int acess_q(SMSDesc& d, int server_side, int mode, int client, int task, int server, int result);

// The station's own presence lock (taken by comms_open, released by
// comms_close); whether station n holds its own.
bool comms_station_present(SMSDesc& d, int station);

// What a station's entries held when they were cleared.
struct ReleasedStation {
  uint16_t occupant = 0, slot = 0, service = 0;
  uint32_t pending = 0, in_service = 0;
};
// Clears what station n left in records 2 to 8 when its presence lock is
// free: its occupant and job (record 2), status word (4), pending, repeated
// and in-service bits (6, 8, 7); a server's service word (3) too, and in
// the entry of the client it was serving the in-service bits it held, so
// that those requests are served again. false (nothing changed) while the
// station is there; this station's own entries (left by its run before) are
// always cleared. Used by the servers (for servers gone, and for what a
// server's own run before left), the supervisor's console (a station
// released) and FIX.
bool comms_release_station(SMSDesc& d, int station, ReleasedStation* released = nullptr);

// What a server knows of its own request serving, for comms_clear_request.
struct CommsServer {
  bool serves_own = false;  // a station that serves its own requests
  int station = 0;          // the server's station number
  SMSDesc* job = nullptr;   // the current job's sample file (its journal)
  bool trace_tasks = false; // start-up setting TRACETASK
};
// The server's end of a request: the client's pending, repeated and
// in-service bits of the task and the server's own in-service bit and
// service word cleared.
void comms_clear_request(SMSDesc& d, const CommsServer& server, int client, int task);
// The same on the images of records 2 to 8 that SMSLoadBlocks read, for a
// server that holds record 0's lock, goes on to pick its next request under
// it and writes the images of records 3, 6, 7 and 8 back itself. false
// (nothing changed) where comms_clear_request changes nothing; old: the
// client's pending, repeated and in-service bits before, for
// comms_clear_traced.
bool comms_clear_images(SMSDesc& d, const CommsServer& server, int client, int task, uint32_t old[3]);
// The clear's trace (start-up setting TRACETASK), once record 0 is let go.
void comms_clear_traced(const CommsServer& server, int client, int task, const uint32_t old[3]);

}  // namespace zq
