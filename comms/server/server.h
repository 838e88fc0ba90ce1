// The sample server: the state of one serving run (the SERVER module's, or
// a station's that serves its own requests), its jobs with their schedules
// and filters, and the request dispatcher with its handlers.
//
// A request's life: the station writes its request record (acess_q) and
// sets its pending bit under the lock of ZQ$COMMS.SYS record 0; a server
// picks it (ServerPickRequest), marking it in service in the client's and
// its own entry; ServerRequest makes the client's job and sub-sample
// current and runs the task's handler; ServerReply writes the answer into
// the request record and clears the bits (comms_clear_request). Everything
// a request changes from the moment its record is taken (the sample record,
// its list, the quota counts, the journal, the answer and the bits) is one
// transaction, so that a server killed half way leaves the request pending
// as it was, and another server serves it again from the start.
//
// Request numbers: bytes 44-47 of a request record hold the number the
// station gave the request when it wrote it; a server keeps them in its
// answer, so that the station takes only the answer of its own request.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "casedata/qdt/qdt.h"
#include "comms/schedule/filters.h"
#include "comms/schedule/schedule.h"
#include "runtime/net/semaphores.h"
#include "sample/comms/activejobs.h"
#include "sample/comms/commsfile.h"
#include "sample/files/smsfile.h"
#include "sample/lists/skiplist.h"
#include "sample/zones/zones.h"
#include "shell/journal/journal.h"

namespace zq {

// Tasks.
constexpr int kTaskNextRecord = 1, kTaskRecordRequest = 2, kTaskCallback = 10, kTaskFilters = 15,
              kTaskNoAnswer = 16, kTaskBusy = 17, kTaskComplete = 19, kTaskInterviewEnd = 20,
              kTaskAppointment = 21, kTaskAppointmentSet = 22, kTaskAbandoned = 27, kTaskLeave = 31,
              kTaskJoin = 32;
// Answer codes.
constexpr int kAnswerDone = -2, kAnswerRefused = -1;
// Occupants of the station table.
constexpr uint16_t kOccupantServer = 0xFFFE, kOccupantSupervisor = 0xFFFF;
// Job refusal reasons of a join.
constexpr int kJoinUnknownJob = 1, kJoinOperatorInUse = 2, kJoinNotSignedOn = 3;

// One job of the active-job table as the server holds it.
struct ServedJob {
  std::string name;       // empty: no job in the slot
  std::string directory;  // the host directory of its files, ending in '/'
  bool served = false;
  JobSchedule schedule;
  std::vector<FilterRule> filters;  // its .FNS rules (empty: the default rules)
  std::string choice_text;          // the sub-sample choice text of a join
  uint16_t header14 = 0;            // the sample header's flags word
  uint32_t claim = 0;               // the held "Serving: " (or "Changing: ") claim
};

// A job whose files are open.
struct CacheEntry {
  int slot = 0;  // 0 free
  uint32_t last_use = 0;
  std::unique_ptr<SMSDesc> sample;
  std::unique_ptr<QdtHandle> qdt;
};

// What the next-record search gathers while it runs.
struct SearchState {
  uint16_t skipped = 0;               // skipped bits
  std::string waiting;                // the waiting list's lines
  std::string waiting_numbers;        // their record numbers, 4 bytes each
  std::vector<uint32_t> deferred;     // records taken out to be put back
  std::vector<std::pair<uint16_t, int32_t>> candidates;  // sub-sample ids and weights
  int reason = 0;
  // The walk in progress: a record taken out of its list is given up by it
  // first (the walk goes on from the record after it).
  SkipWalker* walking = nullptr;
};

struct ServerStats {
  std::array<uint32_t, 33> task_time{};    // hundredths, by task
  std::array<uint16_t, 33> task_count{};
  std::array<uint32_t, 512> client_time{};
  std::array<uint16_t, 512> client_count{};
  std::array<uint16_t, 512> task_now{}, task_before{};
  std::array<uint32_t, 512> began_now{}, began_before{};
};

struct ServerContext {
  SMSDesc comms;                  // ZQ$COMMS.SYS in server mode
  SMSDesc* sample = nullptr;      // the current job's sample file
  QdtHandle* qdt = nullptr;       // the current job's case data file
  int local_mode = 0;             // 0 the SERVER module, 1 or 2 a station serving itself
  int station = 0;                // this server's station number
  // Jobs.
  std::array<ServedJob, kActiveJobs + 1> jobs;
  std::vector<FilterRule> default_filters;
  std::vector<CacheEntry> cache;
  int current_slot = -1, current_entry = -1;
  uint16_t table_changes = 0;     // the active-job table's change counter at open
  uint32_t server_up = 0;         // the held SERVER.UP
  bool opened = false;
  // The request in hand.
  int client = 0, task = 0;
  uint16_t operator_number = 0;   // the client's operator number (record 2)
  uint16_t client_subsample = 0;  // the client's chosen sub-sample (record 3)
  int client_slot = 0;            // the client's job slot (record 2)
  TraOutcome outcome;
  std::string client_job;         // the name of the client's job
  // The current job's sample header as ServerSelectJob read it for the
  // request in hand, before any record of the request is taken (under a
  // lock let go at once, so a read later in the request would be no more in
  // step with the file): the hand-over reads its settings here
  // (handover.cpp); empty outside a request.
  std::vector<unsigned char> header;
  uint32_t now = 0;
  SearchState search;
  // The second source of draws (whether the generator comes first).
  PinnedRandom second_random{1};
  int served_last = 0;            // where the next scan of the stations begins
  // The request picked, and marked in service, under record 0's lock while
  // the one before it was cleared: served next without taking that lock
  // again (client 0: none).
  struct Picked {
    int client = 0, task = 0, slot = 0;
    uint16_t operator_number = 0, subsample = 0;
  } picked;
  ServerStats stats;
  // The notice window of the next-record search (-1 none).
  int notice_window = -1;
  // Where the notices go besides the station's log (the SERVER module's
  // screen or output); null: the log alone.
  void (*notice)(ServerContext& c, const std::string& line) = nullptr;
  // The transaction of the request's effects (server_internal.h).
  std::optional<Transaction> effects;
};

// ---- Jobs (jobs.cpp) ----
// Opens the jobs of the active-job table: the held SERVER.UP handle for the
// SERVER module (1 for a station serving itself when its job is open), 0
// when no job can be served.
uint32_t ServerOpenJobs(ServerContext& c, bool reload);
void ServerCloseJobs(ServerContext& c, bool reload);
// 1 when the active-job table changed and the jobs were opened again.
int ServerCheckJobs(ServerContext& c);
// Makes the job of a slot current (its files opened, or taken from the
// cache): false when its files cannot be opened. Slot -1 closes them all.
bool ServerSelectJob(ServerContext& c, int slot);
// The cache's size for n jobs from the files the process may still open.
int ServerCacheSize(int jobs);
// The served job of the current slot.
ServedJob& current_job(ServerContext& c);
// The sub-sample choice text of a job's sample file.
std::string server_choice_text(SMSDesc& d);

// ---- Requests (dispatch.cpp) ----
// The next request waiting: false when none is. Sets c.client and c.task.
bool ServerPickRequest(ServerContext& c);
void ServerRequest(ServerContext& c, int client, int task);
// Field n (from 1) of a CATI_ text: empty past its last field.
std::string cati_field(const std::string& text, int n, char separator);
// Whether a task reports the outcome of a call, which the server files:
// the outcomes of a list of their own, the record outcome (15), no answer
// and busy (16, 17), complete (19) and the record given back (27).
bool task_is_call_outcome(int task);
// Writes the answer (mode bit 1; bit 2 reads the request first); a final
// answer (-1, -2) clears the request's bits and journals it. The acess_q
// result.
int ServerReply(ServerContext& c, int mode, int client, int task, int result, int code);
// Clears what a dead station left in records 2 to 8 (sample/comms), and the
// servers whose presence is gone with their in-service bits.
void server_clear_dead(ServerContext& c);
// A request picked ahead (ServerContext::picked) and not served is given
// back on the images of records 2 to 8 (the caller holds record 0's lock,
// has loaded them and saves them): its in-service bits and this server's
// service word cleared, for any server to pick again.
void server_give_back_pick(ServerContext& c);

// ---- Handlers ----
int ServerJoin(ServerContext& c);
// -2 done; 0 when the station still has other requests pending (the leave
// is put back to be served after them).
int ServerLeave(ServerContext& c);
void ServerSubsampleList(ServerContext& c);
void ServerNextRecord(ServerContext& c);
void ServerRecordRequest(ServerContext& c);
int ServerRecordOutcome(ServerContext& c, int task, bool in_memory);
int ServerFilterRecord(ServerContext& c, int filter);
void ServerInterviewEnd(ServerContext& c, int task);
void ServerCallOutcome(ServerContext& c, int task, bool reply);
void ServerNoContact(ServerContext& c, int task, bool reply);

// The notices of the handlers: line 0 of the message with the text in
// place of its {DS}, to the station's log and to c.notice. Nothing waits.
void ServerNotice(ServerContext& c, int message, const std::string& text);
std::string notice_text(int message, const std::string& text);

}  // namespace zq
