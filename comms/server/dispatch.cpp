// Picking a request, running it and answering it.
#include <algorithm>
#include <cstring>

#include "comms/server/server.h"
#include "comms/server/server_internal.h"
#include "runtime/core/bytes.h"
#include "runtime/core/rtconfig.h"
#include "runtime/net/doorbell.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/trace.h"
#include "sample/comms/commsfile.h"
#include "sample/files/smsjournal.h"
#include "sample/files/subsample.h"
#include "shell/core/startup.h"
#include "shell/panels/panel_calls.h"

namespace zq {

namespace {

constexpr uint16_t kTracePick = 1057;
constexpr int kRecordNone = 10;
// The images of records 2, 4, 3, 5, 6, 7, 8 by what they hold.
constexpr size_t kStations = 0, kServiceTable = 2, kPending = 4, kInService = 5, kRepeated = 6;
constexpr uint32_t kImageRecords[7] = {2, 4, 3, 5, 6, 7, 8};

uint32_t long_of(const std::vector<unsigned char>& b, int n) { return le_u32(b.data(), static_cast<size_t>(4 * n)); }
void long_put(std::vector<unsigned char>& b, int n, uint32_t v) { le_put_u32(b.data(), static_cast<size_t>(4 * n), v); }
uint16_t word_of(const std::vector<unsigned char>& b, int n, int k = 0) {
  return le_u16(b.data(), static_cast<size_t>(4 * n + 2 * k));
}

void save_image(SMSDesc& q, size_t image) {
  std::memcpy(q.buffer(), q.blocks[image].data(), q.blocks[image].size());
  sms_raw_write(q, kImageRecords[image]);
}

// The best request of the scan, passing over the stations in skip.
struct Pick {
  int client = 0, task = 0, priority = 1000;
};

Pick scan(ServerContext& c, const std::vector<int>& skip, bool& cleared) {
  auto& b = c.comms.blocks;
  Pick best;
  for (int i = 1; i <= 511; ++i) {
    int n = (c.served_last + i - 1) % 511 + 1;
    uint16_t occupant = word_of(b[kStations], n);
    if ((occupant == kOccupantServer || occupant == kOccupantSupervisor) && n != c.station) continue;
    uint32_t pending = long_of(b[kPending], n), waiting = pending & ~long_of(b[kInService], n);
    if (!waiting || std::find(skip.begin(), skip.end(), n) != skip.end()) continue;
    int slot = word_of(b[kStations], n, 1);
    if (slot == 0 && (waiting & ~(1u << 31))) {
      // A station that has joined no job can ask for nothing but a join.
      long_put(b[kPending], n, pending & ((1u << 31) | long_of(b[kInService], n)));
      cleared = true;
      waiting &= 1u << 31;
      if (!waiting) continue;
    }
    int t = __builtin_ctz(waiting) + 1;
    bool active = slot >= 1 && slot <= kActiveJobs && c.jobs[static_cast<size_t>(slot)].served;
    if (!active && t != kTaskJoin) continue;
    // A leave waits for the station's requests of tasks 1 to 30, as the
    // leave itself does; a join behind it (the station started again after
    // its leave was written) is served after it.
    if (t == kTaskLeave && (pending & ((1u << 30) - 1))) continue;
    int priority = (long_of(b[kRepeated], n) >> (t - 1) & 1) ? t : t + 64;
    if (priority < best.priority) best = Pick{n, t, priority};
  }
  return best;
}

// Under record 0's lock, on the images loaded: the next request marked in
// service by this server, or none (client 0). pending_changed: the image of
// record 6 was changed (a jobless station's requests dropped).
ServerContext::Picked pick_on_images(ServerContext& c, bool& pending_changed) {
  SMSDesc& q = c.comms;
  std::vector<int> absent;
  Pick p;
  for (;;) {
    p = scan(c, absent, pending_changed);
    // Only a station that is there is served: a dead one's requests wait
    // for it to come back.
    if (p.client == 0 || comms_station_present(q, p.client)) break;
    absent.push_back(p.client);
  }
  ServerContext::Picked out;
  if (!p.client) return out;
  uint32_t bit = 1u << (p.task - 1);
  auto& b = q.blocks;
  long_put(b[kInService], p.client, long_of(b[kInService], p.client) | bit);
  long_put(b[kInService], c.station, long_of(b[kInService], c.station) | bit);
  le_put_u16(b[kServiceTable].data(), static_cast<size_t>(4 * c.station), static_cast<uint16_t>(p.client));
  out.client = p.client;
  out.task = p.task;
  out.operator_number = word_of(b[kStations], p.client);
  out.slot = word_of(b[kStations], p.client, 1);
  out.subsample = word_of(b[kServiceTable], p.client);
  return out;
}

// The request in hand becomes the one picked.
bool take_picked(ServerContext& c, const ServerContext::Picked& p) {
  c.client = p.client;
  c.task = p.task;
  if (p.client) {
    c.operator_number = p.operator_number;
    c.client_slot = p.slot;
    c.client_subsample = p.subsample;
  }
  c.served_last = c.client;
  return c.client != 0;
}

bool slot_served(const ServerContext& c, int slot) {
  return slot >= 1 && slot <= kActiveJobs && c.jobs[static_cast<size_t>(slot)].served;
}

// The request's end under one hold of record 0's lock: its bits cleared and
// the next request picked (most requests are followed by another, and each
// hold of that lock waits behind every station's posts and looks).
void clear_and_pick(ServerContext& c, int client, int task) {
  CommsServer s{c.local_mode != 0, c.station, c.sample, startup_state().tracetask};
  SMSDesc& q = c.comms;
  if (s.serves_own || c.picked.client || q.blocks[0].size() != kCommsRecord) {
    comms_clear_request(q, s, client, task);
    return;
  }
  uint32_t old[3] = {};
  bool cleared = false;
  SMSRawLock(q, 0);
  {
    SmsTransaction t(q);
    SMSLoadBlocks(q);
    cleared = comms_clear_images(q, s, client, task, old);
    if (cleared) {
      bool pending_changed = false;
      c.picked = pick_on_images(c, pending_changed);
      for (size_t image : {kPending, kRepeated, kInService, kServiceTable}) save_image(q, image);
    }
  }
  SMSRawUnlock(q, 0);
  if (cleared) comms_clear_traced(s, client, task, old);
}

}  // namespace

bool ServerPickRequest(ServerContext& c) {
  TraceScope trace(kTracePick);
  SMSDesc& q = c.comms;
  c.client = c.task = 0;
  ServerContext::Picked ahead = c.picked;
  c.picked = {};
  // A request picked ahead for a job no longer served here (the operator
  // stopped it meanwhile) is given back, as a pick would have passed it.
  if (ahead.client && (ahead.task == kTaskJoin || slot_served(c, ahead.slot))) return take_picked(c, ahead);
  SMSRawLock(q, 0);
  ServerContext::Picked p;
  {
    SmsTransaction t(q);
    SMSLoadBlocks(q);
    if (ahead.client) {
      c.picked = ahead;
      server_give_back_pick(c);
    }
    bool pending_changed = false;
    p = pick_on_images(c, pending_changed);
    if (pending_changed) save_image(q, kPending);
    if (p.client || ahead.client) {
      save_image(q, kInService);
      save_image(q, kServiceTable);
    }
  }
  SMSRawUnlock(q, 0);
  return take_picked(c, p);
}

void server_give_back_pick(ServerContext& c) {
  ServerContext::Picked p = c.picked;
  c.picked = {};
  if (!p.client) return;
  auto& b = c.comms.blocks;
  uint32_t mask = ~(1u << (p.task - 1));
  long_put(b[kInService], p.client, long_of(b[kInService], p.client) & mask);
  long_put(b[kInService], c.station, long_of(b[kInService], c.station) & mask);
  le_put_u16(b[kServiceTable].data(), static_cast<size_t>(4 * c.station), 0);
}

void server_clear_dead(ServerContext& c) {
  SMSDesc& q = c.comms;
  if (!q.channel || q.blocks[0].size() != kCommsRecord) return;
  {
    CommsLook look(q);
    SMSLoadBlocks(q);
  }
  std::vector<int> servers;
  for (int n = 1; n < kCommsStations; ++n)
    if (n != c.station && word_of(q.blocks[kStations], n) == kOccupantServer) servers.push_back(n);
  for (int n : servers) {
    ReleasedStation r;
    if (comms_release_station(q, n, &r) && c.sample) server_event(c, kTraLeave, 3, {r.occupant, 0, 0, r.service});
  }
}

void effects_begin(ServerContext& c) {
  if (c.effects) return;
  c.effects.emplace(-1);
  journal_hold_begin();
}

void effects_end(ServerContext& c) {
  if (!c.effects) return;
  journal_hold_end();
  c.effects.reset();
}

int ServerReply(ServerContext& c, int mode, int client, int task, int result, int code) {
  (void)result;
  if (mode & 2) acess_q(c.comms, 1, 2, client, task, c.station, 0);
  bool final_answer = (mode & 1) && (code == kAnswerDone || code == kAnswerRefused);
  if (final_answer) effects_begin(c);
  int valid = (mode & 1) ? acess_q(c.comms, 1, 1, client, task, c.station, code) : 1;
  if (!final_answer) return valid;
  // The journal before the bits: inside a request's transaction every
  // server takes the journal's lock before record 0's, or two servers
  // could each hold the one the other waits for.
  if (c.sample) server_journal(c, task);
  clear_and_pick(c, client, task);
  effects_end(c);
  // Rung once the answer is in the file for everyone to read.
  if (c.local_mode == 0) doorbell_ring(station_doorbell(client));
  return 0;
}

void refuse_outcome(ServerContext& c, uint32_t record, int task, int outcome) {
  c.outcome.record = record;
  c.outcome.subcode = outcome + 100;
  ServerReply(c, 1, c.client, task, 0, kAnswerRefused);
}

namespace {

void refuse_no_job(ServerContext& c, int client, int task) {
  request_read(c, task);
  rec_put_u32(c.comms, kReqRecord, kRecordNone);
  ServerReply(c, 1, client, task, 0, kAnswerRefused);
}

void unhandled(ServerContext& c, int client, int task) {
  SMSLogError(*c.sample, 35, {client, task});
  request_read(c, task);
  ServerReply(c, 1, client, task, 0, kAnswerRefused);
}

}  // namespace

bool task_is_call_outcome(int task) {
  switch (task) {
    case 7: case 8: case 9: case 11: case 12: case 13: case 14: case kTaskFilters: case kTaskNoAnswer:
    case kTaskBusy: case kTaskComplete: case 24: case 25: case kTaskAbandoned: case 28: case 29: return true;
    default: return false;
  }
}

void ServerRequest(ServerContext& c, int client, int task) {
  if (client == c.station && c.local_mode == 0) return;
  c.client = client;
  c.task = task;
  c.header.clear();
  c.now = time_now();
  c.outcome = TraOutcome{};
  c.outcome.interviewer = c.operator_number ? c.operator_number : 1;
  JournalState& js = journal_state();
  js.client = static_cast<uint16_t>(client);
  js.service_start = c.now;
  int slot = c.client_slot;
  if (task != kTaskJoin) {
    bool active = slot >= 1 && slot <= kActiveJobs && c.jobs[static_cast<size_t>(slot)].served;
    if (!active || !ServerSelectJob(c, slot)) {
      c.sample = nullptr;
      refuse_no_job(c, client, task);
      js.service_start = 0;
      return;
    }
    c.client_job = c.jobs[static_cast<size_t>(slot)].name;
    if (!SMSSubsample(*c.sample, c.client_subsample, kSubMayBeMissing))
      SMSSubsample(*c.sample, c.client_subsample, kSubCreate);
    c.outcome.subsample = c.client_subsample;
    server_journal(c, task + 41);
    // A request that names one of the sample file's own records is refused
    // (and logged); the server goes on.
    if (task != kTaskLeave && !request_read(c, task)) {
      ServerReply(c, 1, client, task, 0, kAnswerRefused);
      effects_end(c);
      js.service_start = 0;
      return;
    }
  }
  switch (task) {
    case kTaskNextRecord: ServerNextRecord(c); break;
    case kTaskRecordRequest: ServerRecordRequest(c); break;
    case kTaskCallback: request_read(c, task), ServerReply(c, 1, client, task, 0, kAnswerRefused); break;
    case kTaskFilters: ServerRecordOutcome(c, task, false); break;
    case kTaskNoAnswer:
    case kTaskBusy: ServerNoContact(c, task, true); break;
    case kTaskInterviewEnd:
    case kTaskAppointment:
    case kTaskAppointmentSet: ServerInterviewEnd(c, task); break;
    case kTaskLeave:
      if (ServerLeave(c) != kAnswerDone) break;
      request_read(c, task);
      ServerReply(c, 1, client, task, 0, kAnswerDone);
      break;
    case kTaskJoin: ServerJoin(c); break;
    default:
      // The outcomes that the cases above do not take file the record in
      // the list of their number.
      if (task_is_call_outcome(task))
        ServerCallOutcome(c, task, true);
      else
        unhandled(c, client, task);
      break;
  }
  effects_end(c);
  if (c.sample && !c.search.deferred.empty()) ServerRequeueDeferred(c, 0);
  // The request's record is held until its effects are written.
  if (c.sample) SMSReleaseLocks(*c.sample);
  c.header.clear();
  js.service_start = 0;
}

}  // namespace zq
