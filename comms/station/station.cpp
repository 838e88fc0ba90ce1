// The station's requests: posting, waiting, and its life at the server.
#include "comms/station/station.h"
#include "comms/station/station_internal.h"

#include <cstring>

#include "runtime/core/bytes.h"
#include "runtime/core/errors.h"
#include "runtime/core/rtconfig.h"
#include "runtime/net/doorbell.h"
#include "runtime/net/locks.h"
#include "runtime/platform/clock.h"
#include "runtime/strings/taglist.h"
#include "sample/comms/commsfile.h"
#include "shell/core/forms.h"
#include "shell/core/jobsem.h"
#include "shell/journal/localserver.h"
#include "shell/panels/panel_calls.h"

namespace zq {

namespace {
StationState g_station;
StationInterviewService g_interview;
constexpr int kLooksBeforeAsking = 10;
constexpr int kLookHundredths = 50;
}  // namespace

StationState& station_state() { return g_station; }
StationInterviewService& station_interview() { return g_interview; }

void station_reset() {
  if (g_station.server.comms.channel) comms_close(g_station.server.comms);
  g_station.server.effects.reset();
  g_station.~StationState();
  new (&g_station) StationState();
}

SMSDesc& comms_desc() { return g_station.server.comms; }

bool task_is_local(int task) {
  int m = g_station.mode;
  return m == 1 || (m == 2 && (task == 1 || task == 2 || task == 31 || task == 32));
}

namespace {

size_t entry(int n) { return static_cast<size_t>(4 * n); }

uint32_t bits_of(SMSDesc& d, uint32_t record, int station) {
  sms_raw_read(d, record);
  return le_u32(d.buffer(), entry(station));
}

// The local server takes the station's request at once.
void serve_locally(int station, int task) {
  ServerContext& s = g_station.server;
  SMSDesc& d = s.comms;
  {
    CommsLook look(d);
    sms_raw_read(d, kCommsStationTable);
    s.operator_number = le_u16(d.buffer(), entry(station));
    s.client_slot = le_u16(d.buffer(), entry(station) + 2);
    if (task == kTaskJoin || s.client_slot == 0) s.client_slot = s.local_mode == 1 ? 1 : s.client_slot;
    sms_raw_read(d, kCommsServiceTable);
    s.client_subsample = le_u16(d.buffer(), entry(station));
  }
  LocalServerRequest(s, station, task);
}

}  // namespace

void comms_post(SMSDesc& d, int station, int task, bool set) {
  if (task_is_local(task)) return serve_locally(station, task);
  uint32_t bit = 1u << (task - 1);
  SMSRawLock(d, 0);
  {
    SmsTransaction t(d);
    uint32_t pending = bits_of(d, kCommsPending, station);
    if (pending & bit) {
      uint32_t repeated = bits_of(d, kCommsRepeated, station);
      le_put_u32(d.buffer(), entry(station), repeated | bit);
      sms_raw_write(d, kCommsRepeated);
    } else if (set) {
      le_put_u32(d.buffer(), entry(station), pending | bit);
      sms_raw_write(d, kCommsPending);
    }
  }
  SMSRawUnlock(d, 0);
  doorbell_ring(kServerDoorbell);
}

bool comms_pending(SMSDesc& d, int station, int task) {
  if (task_is_local(task)) return false;
  // Under a short shareable lock: on a network file system the lock makes
  // the client read the record afresh.
  CommsLook look(d);
  return bits_of(d, kCommsPending, station) & (1u << (task - 1));
}

int comms_poll(int& counter, int task) {
  doorbell_wait(station_doorbell(g_station.station), kLookHundredths);
  if (++counter % kLooksBeforeAsking != 0) return 0;
  if (job_served()) return 0;
  if (g_station.keep_waiting) return g_station.keep_waiting() ? 0 : -1;
  StrVar job(vec_copy(g_station.job));
  (void)task;
  return form_window(kPanelStationNoServer, {job}) == kPanelAccepted ? 0 : -1;
}

int comms_wait(SMSDesc& d, int station, int task) {
  int counter = 0;
  while (comms_pending(d, station, task))
    if (comms_poll(counter, task) < 0) return -1;
  acess_q(d, 0, 2, station, task, 0, 0);
  // Only the answer to this request counts.
  if (!task_is_local(task) && rec_u32(d, kReqNumber) != g_station.posted[static_cast<size_t>(task)]) return -1;
  return static_cast<int16_t>(rec_u16(d, kReqResult));
}

int comms_wait_free(SMSDesc& d, int station, int task) {
  if (task_is_local(task) || !comms_pending(d, station, task)) return kAnswerDone;
  comms_post(d, station, task, false);
  int counter = 0;
  while (comms_pending(d, station, task))
    if (comms_poll(counter, task) < 0) return 0;
  return kAnswerDone;
}

int request_access(int mode, int station, int task, int server, int result) {
  if (station == 0) station = 1;
  SMSDesc& d = comms_desc();
  if (mode & 1) {
    // A request is rewritten only when the one before it is free, with the
    // next number: an answer to an earlier one never passes for its own.
    if (comms_wait_free(d, station, task) != kAnswerDone) return 0;
    std::string kept = d.rec;
    acess_q(d, 0, 2, station, task, server, 0);
    uint32_t before = rec_u32(d, kReqNumber);
    d.rec = kept;
    rec_put_u32(d, kReqNumber, before + 1);
    g_station.posted[static_cast<size_t>(task)] = before + 1;
  }
  return acess_q(d, 0, mode, station, task, server, result);
}

void request_set_code(int code) {
  SMSDesc& d = comms_desc();
  if (d.rec.size() > kReqCode) d.rec[kReqCode] = static_cast<char>(code);
}

int request_get_code() {
  SMSDesc& d = comms_desc();
  return d.rec.size() > kReqCode ? static_cast<unsigned char>(d.rec[kReqCode]) : 0;
}

// A request of the station written and posted, and its answer waited for.
int post_and_wait(int task, int result, bool deferred_after, bool hands_out) {
  SMSDesc& d = comms_desc();
  int st = g_station.station;
  if (!request_access(1, st, task, 0, result)) return -1;
  // Not before the request is written: until then its record holds the
  // answer to the one before, whose record may have been given back.
  if (hands_out) station_strings_keep(task);
  comms_post(d, st, task, true);
  if (deferred_after && g_station.deferred) {
    comms_post(d, st, g_station.deferred, true);
    g_station.deferred = 0;
  }
  return comms_wait(d, st, task);
}

}  // namespace zq
