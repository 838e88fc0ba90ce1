// What the server's handlers share. Code outside comms/server uses server.h.
#pragma once

#include <optional>
#include <string>

#include "comms/server/server.h"
#include "runtime/net/semaphores.h"

namespace zq {

// The request in hand's record is the comms descriptor's record string.
// Blanks it (sections gone) but keeps its number at 44-47.
void request_blank(ServerContext& c);
// Reads the client's request record for the task into c.comms.rec: false
// when it is invalid (a request naming one of the sample's own records).
bool request_read(ServerContext& c, int task);
// A section of the request in hand, and its replacement.
std::string request_section(ServerContext& c, int n);
void request_section_put(ServerContext& c, int n, const std::string& text);

// The transaction of a request's effects: begun when the request takes its
// record (or at its answer when it takes none), ended when the answer and
// its bits are written.
void effects_begin(ServerContext& c);
void effects_end(ServerContext& c);
// A call outcome refused (answered -1): the journal records the request's
// record with the outcome raised by 100, so that a refusal is never read
// as an outcome filed.
void refuse_outcome(ServerContext& c, uint32_t record, int task, int outcome);

// The journal: an outcome-form event of the current record and outcome.
void server_journal(ServerContext& c, int event_class);
// The same for another record, the current record and outcome kept.
void ServerJournalRecord(ServerContext& c, uint32_t record, int outcome, int event_class);
// A plain event of the job's journal.
void server_event(ServerContext& c, int event_class, int subtype, std::initializer_list<int32_t> values);

// The zone of the current sample record (from its CATI_ number) and the
// server's now in that zone.
struct RecordZone {
  const TimeZone* zone = nullptr;
  const PrefixEntry* prefix = nullptr;
  int32_t offset = 0;
  uint32_t local = 0;
};
RecordZone record_zone(ServerContext& c);

// The current sample record's fields.
uint8_t rec_byte(const SMSDesc& d, int at);
void rec_put_byte(SMSDesc& d, int at, uint8_t v);
std::string sample_section(ServerContext& c, int n);

// The working outcome's sub-status and its record.
inline int& outcome_code(ServerContext& c) { return c.outcome.subcode; }

// Whether the operator may call the current record (its ATTR_ items all in
// the operator's attributes).
bool ServerSkillMatch(ServerContext& c);

// Takes a record out of its list for this request: locked and unlinked (it
// stays locked), 1; 0 when another station has it.
int ServerTakeFromList(ServerContext& c, uint32_t record);
// The current record's list byte set, written, and the record kept aside
// until ServerRequeueDeferred puts it back into that list (at once, or at
// the end of the request's transaction when one is open; ServerRequest
// puts back what is left when the request ends). record: the record whose
// fields are read again afterwards (0 none).
void ServerDefer(ServerContext& c, uint32_t record, int list);
void ServerRequeueDeferred(ServerContext& c, uint32_t record);

// Hands the current record over (kind 1 a next record, 2 on demand): 0
// handed over (the request holds it), 1 not (expired or declined; the
// record was placed elsewhere).
int ServerHandOver(ServerContext& c, uint32_t record, int kind);
// The no-record answer: the request blanked, record 10, the waiting list.
void no_record_answer(ServerContext& c, int reason);
// The waiting list's text as the answers carry it in section 6.
std::string waiting_list_section(ServerContext& c);

// The PARM_ items of the current sample record.
std::string parm_item(const std::string& parm, uint16_t tag);
std::string parm_put(const std::string& parm, uint16_t tag, const std::string& data);

// The sample record's fixed part (flags at 136 and their meanings here).
constexpr uint16_t kRecHandedOut = 0x0001;  // out of every list: at a station
constexpr uint16_t kRecPriority = 0x0002;   // the hand-over's priority mark (byte 136's bit 0x02)
constexpr uint16_t kRecFixedTime = 0x0008;
constexpr uint16_t kRecCounted = 0x0010;
constexpr uint16_t kRecCloseAppt = 0x0020;
constexpr uint16_t kRecHardAppt = 0x0040;
constexpr uint16_t kRecGenerated = 0x0100;
constexpr int kRecCounters = 110;   // 18 try counters, one per slot class
constexpr int kRecOrigin = 130;     // 4 the bank record of a generated number
constexpr int kRecLong150 = 150;    // 4 carried in the request's long 32
constexpr int kRecHandTime = 146;   // 4 the last hand-over, local
constexpr uint16_t kQuotaClosed = 256;  // a sub-sample id + this: its quota-closed twin

// The current job's flags (the sample header's flags word).
constexpr uint16_t kJobFlagFillOrigin = 0x0002, kJobFlagQuotaAppointments = 0x0008, kJobFlagFixedWeights = 0x0010,
                   kJobFlagExpiry = 0x0020, kJobFlagAllSeeAppointments = 0x0040, kJobFlagSubsamples = 0x0100,
                   kJobFlagAppointmentLimits = 0x0200;
inline uint16_t job_flags(const ServerContext& c) { return c.sample ? c.sample->header_flags : 0; }

}  // namespace zq
