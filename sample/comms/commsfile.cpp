#include "sample/comms/commsfile.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "runtime/core/bytes.h"
#include "runtime/core/errors.h"
#include "runtime/core/output.h"
#include "runtime/core/rtconfig.h"
#include "runtime/files/channels.h"
#include "runtime/net/locks.h"
#include "runtime/platform/trace.h"
#include "sample/files/smsjournal.h"
#include "sample/files/subsample.h"

namespace zq {

namespace {

constexpr uint16_t kTraceAccess = 1019, kTraceClear = 1002;
constexpr const char* kPresence = "PRESENT";
// A presence lock taken by another station's look lasts a moment: tried
// again every 10 ms for up to 5 seconds.
constexpr int kPresenceTries = 500, kPresenceWaitMs = 10;
constexpr int kTraceRequests = 1024;

size_t entry(int n) { return static_cast<size_t>(4 * n); }

void fill_write(SMSDesc& d, uint32_t record, unsigned char byte) {
  std::memset(d.buffer(), byte, kCommsRecord);
  sms_raw_write(d, record);
}

// A new file: records 2 to 64 zero but the active-job table blank, then the
// header; all in one transaction.
void comms_make(SMSDesc& d) {
  SmsTransaction t(d);
  for (uint32_t r = 2; r <= kCommsMadeRecords; ++r)
    fill_write(d, r, r >= kCommsJobTable && r <= kCommsJobTableEnd ? ' ' : 0);
  unsigned char* b = d.buffer();
  std::memset(b, 0, kCommsRecord);
  le_put_u16(b, kHdrVersion, kCommsVersion);
  le_put_u16(b, kHdrLength, kCommsRecord);
  le_put_u32(b, kHdrNextNew, kCommsFirstRequest);
  le_put_u32(b, kHdrFreeHead, 0);
  le_put_u16(b, kCommsHdrWord12, 2);
  le_put_u16(b, kCommsHdrStations, kCommsStations);
  sms_raw_write(d, 1);
}

// A file that is not one of ours in its size or header is reported and
// not used.
bool comms_sane(SMSDesc& d, uint64_t size) {
  uint32_t records = static_cast<uint32_t>(size / kCommsRecord);
  int32_t field = -1, value = 0, limit = 0;
  if (size % kCommsRecord != 0 || records < kCommsMadeRecords) {
    field = 0, value = static_cast<int32_t>(size), limit = kCommsMadeRecords * kCommsRecord;
  } else {
    sms_raw_read(d, 1);
    const unsigned char* b = d.buffer();
    uint32_t next = le_u32(b, kHdrNextNew), head = le_u32(b, kHdrFreeHead);
    if (le_u16(b, kHdrLength) != kCommsRecord) field = kHdrLength, value = le_u16(b, kHdrLength), limit = kCommsRecord;
    else if (next < kCommsFirstRequest || next > records + 1) field = kHdrNextNew, value = static_cast<int32_t>(next), limit = static_cast<int32_t>(records + 1);
    else if (head != 0 && (head < kCommsFirstRequest || head >= next)) field = kHdrFreeHead, value = static_cast<int32_t>(head), limit = static_cast<int32_t>(next);
  }
  if (field < 0) return true;
  SMSLogError(d, kFaultHeader, {field, value, limit});
  return false;
}

// The station's presence lock. A server or a tool that asks whether a
// station is there takes its lock for a moment (comms_station_present), so
// a station that finds it taken tries again for a while: a station that
// gave up at once would go without its presence, and the servers, taking
// it for gone, would never serve its requests. The lock held by this
// process already (another open of the file) is not asked for again.
void take_presence(SMSDesc& d) {
  int own = rt_config().station;
  if (!rt_config().network || own < 1) return;
  for (int tries = 0; tries < kPresenceTries; ++tries) {
    if (tlock_record(d.channel, static_cast<uint32_t>(own), kPresence) == 0) {
      d.presence = true;
      return;
    }
    if (holds_record(d.channel, static_cast<uint32_t>(own), kPresence)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(kPresenceWaitMs));
  }
  sms_log_line("Station " + std::to_string(own) + ": its presence in " + std::string(kCommsName) +
               " is held by another program; its requests are not served.");
}

}  // namespace

int comms_open(SMSDesc& d, int mode) {
  d = SMSDesc{};
  d.kind = kSmsPlain;
  d.fixed = kCommsFixed;
  d.mode = static_cast<uint16_t>(mode);
  sms_channel_open(d, rt_config().config_dir + kCommsName, kCommsRecord);
  SMSRawLock(d, 0);
  uint64_t size = GetFCB(d.channel).stream->size();
  if (size == 0) comms_make(d);
  bool sane = size == 0 || comms_sane(d, size);
  SMSRawUnlock(d, 0);
  if (!sane) {
    SMSFileClose(d);
    return 0;
  }
  sms_raw_read(d, 1);
  if (le_u16(d.buffer(), kHdrVersion) != kCommsVersion) fatal_error(kErrCommsVersion);
  if (rt_config().station >= kCommsStations) fatal_error(kErrStationNumberLimit, kCommsStations, rt_config().station);
  take_presence(d);
  size_t image = mode == kCommsStationMode ? 4 : kCommsRecord;
  for (auto& b : d.blocks) b.assign(image, 0);
  SMSBlankRec(d);
  return 1;
}

void comms_close(SMSDesc& d) {
  if (d.presence && d.channel) unlock_record(d.channel, static_cast<uint32_t>(rt_config().station), kPresence);
  d.presence = false;
  SMSFileClose(d);
  for (auto& b : d.blocks) b.clear();
}

int acess_q(SMSDesc& d, int server_side, int mode, int client, int task, int server, int result) {
  if (task < 1 || task > kCommsTasks || client < 1 || client >= kCommsStations) {
    out_printf("\nFatal error while Accessing ZQ$COMMS.SYS. Task = %d, Client = %d, mode=%d", task, client, mode);
    trace_pause();
    return 0;
  }
  TraceScope trace(kTraceAccess);
  uint32_t directory = kCommsTaskDirectory + static_cast<uint32_t>(task);
  // An entry, once made, never changes: a look-up that finds one wrote
  // nothing under the directory's lock and lets it go at once, even inside
  // the server's request transaction. Held to that transaction's end, the
  // directory would be taken before the journal's header by one request
  // and after it by another, and two servers would wait for each other.
  bool held = holds_record(d.channel, directory, nullptr);
  SMSRawLock(d, directory);
  sms_raw_read(d, directory);
  uint32_t record = le_u32(d.buffer(), entry(client));
  bool looked_up = record != 0;
  if (record == 0) {
    SmsTransaction t(d);
    record = SMSAllocRec(d);
    sms_raw_read(d, directory);
    le_put_u32(d.buffer(), entry(client), record);
    sms_raw_write(d, directory);
    sms_raw_read(d, record);
    le_put_u16(d.buffer(), 0, kTypeFirst);
    sms_raw_write(d, record);
  }
  if (looked_up && !held) unlock_record_now(d.channel, directory, nullptr);
  else SMSRawUnlock(d, directory);
  if (mode & 2) {
    SMSGetRec(d, record);
    std::string elapsed;
    SMSFileRec(d, kSecTime, elapsed);
    sample_state().request_elapsed = static_cast<int32_t>(std::strtol(elapsed.c_str(), nullptr, 10));
  }
  if (mode & 1) {
    rec_put_u16(d, kReqResult, static_cast<uint16_t>(result));
    if (!server_side) d.rec[kReqValue] = static_cast<char>(result & 0xFF);
    rec_put_u16(d, kReqServer, static_cast<uint16_t>(server));
    put_dat(d, record);
  }
  uint32_t asked = rec_u32(d, kReqRecord);
  bool valid = !(asked >= 1 && asked <= 9 && task != 31 && task != 32);
  // A server refuses such a request and goes on serving: it is reported in
  // the station's log, not as an error that ends the program.
  if (!valid && server_side)
    sms_log_line("Run-time error 207 (station " + std::to_string(client) + ", task " + std::to_string(task) +
                 ", record " + std::to_string(asked) + "): " +
                 format_checked(error_text(kErrBadRequest.number),
                                {ErrArg(client), ErrArg(task), ErrArg(mode), ErrArg(static_cast<int32_t>(asked))}));
  if (rt_config().trace_level == kTraceRequests) {
    out_printf("\nacess_q: client=%d,task=%d,server=%d,result=%d,rec=%ld, retval=%d", client, task,
               static_cast<int16_t>(rec_u16(d, kReqServer)), static_cast<int16_t>(rec_u16(d, kReqResult)),
               static_cast<long>(asked), valid ? 1 : 0);
    trace_pause();
  }
  return valid ? 1 : 0;
}

CommsLook::CommsLook(SMSDesc& d) : d_(d), took_(!holds_record(d.channel, 0, nullptr)) {
  if (took_) SMSRawShare(d_, 0);
}

CommsLook::~CommsLook() {
  if (took_) unlock_record_now(d_.channel, 0, nullptr);
}

bool comms_station_present(SMSDesc& d, int station) {
  if (!rt_config().network || station < 1 || station >= kCommsStations) return false;
  if (station == rt_config().station) return d.presence;
  if (tlock_record(d.channel, static_cast<uint32_t>(station), kPresence) != 0) return true;
  unlock_record(d.channel, static_cast<uint32_t>(station), kPresence);
  return false;
}

namespace {

uint32_t entry_of(const std::vector<unsigned char>& b, int n) { return le_u32(b.data(), entry(n)); }
void entry_put(std::vector<unsigned char>& b, int n, uint32_t v) { le_put_u32(b.data(), entry(n), v); }

}  // namespace

bool comms_release_station(SMSDesc& d, int station, ReleasedStation* released) {
  if (station < 1 || station >= kCommsStations || d.blocks[0].size() != kCommsRecord) return false;
  // This station's own entries are what its run before left: that run is
  // gone, since this one holds the presence now.
  if (station != rt_config().station && comms_station_present(d, station)) return false;
  SMSRawLock(d, 0);
  ReleasedStation r;
  {
    SmsTransaction t(d);
    SMSLoadBlocks(d);
    // The images: 0 record 2, 1 record 4, 2 record 3, 3 record 5, 4 record
    // 6, 5 record 7, 6 record 8.
    auto& b = d.blocks;
    r.occupant = le_u16(b[0].data(), entry(station));
    r.slot = le_u16(b[0].data(), entry(station) + 2);
    r.service = le_u16(b[2].data(), entry(station));
    r.pending = entry_of(b[4], station);
    r.in_service = entry_of(b[5], station);
    if (r.occupant == 0xFFFE && r.service >= 1 && r.service < kCommsStations) {
      int client = r.service;
      entry_put(b[5], client, entry_of(b[5], client) & ~r.in_service);
      le_put_u16(b[2].data(), entry(station), 0);
    }
    for (int k : {0, 1, 4, 5, 6}) entry_put(b[static_cast<size_t>(k)], station, 0);
    SMSSaveBlocks(d);
  }
  SMSRawUnlock(d, 0);
  if (released) *released = r;
  return true;
}

namespace {

// Entry 512 would lie past the end of its 2048-byte record.
bool clear_in_range(const CommsServer& server, int client) {
  if (client >= 1 && client < kCommsStations && server.station >= 1 && server.station < kCommsStations) return true;
  if (server.job) sms_event(*server.job, kTraFileEvent, 15, {client});
  return false;
}

}  // namespace

void comms_clear_traced(const CommsServer& server, int client, int task, const uint32_t old[3]) {
  if (server.trace_tasks && server.job)
    sms_event(*server.job, kTraFileEvent, 16,
              {client, task, static_cast<int32_t>(old[0]), static_cast<int32_t>(old[1]), static_cast<int32_t>(old[2])});
}

bool comms_clear_images(SMSDesc& d, const CommsServer& server, int client, int task, uint32_t old[3]) {
  if (server.serves_own || !clear_in_range(server, client) || d.blocks[0].size() != kCommsRecord) return false;
  uint32_t mask = ~(1u << (task - 1));
  // The images: 2 record 3, 4 record 6, 5 record 7, 6 record 8.
  auto& b = d.blocks;
  const size_t images[3] = {4, 6, 5};
  for (int i = 0; i < 3; ++i) {
    old[i] = entry_of(b[images[i]], client);
    entry_put(b[images[i]], client, old[i] & mask);
  }
  entry_put(b[5], server.station, entry_of(b[5], server.station) & mask);
  le_put_u16(b[2].data(), entry(server.station), 0);
  return true;
}

void comms_clear_request(SMSDesc& d, const CommsServer& server, int client, int task) {
  if (server.serves_own) return;
  TraceScope trace(kTraceClear);
  uint32_t mask = ~(1u << (task - 1));
  if (!clear_in_range(server, client)) return;
  uint32_t old[3] = {};
  const uint32_t records[3] = {kCommsPending, kCommsRepeated, kCommsInService};
  SMSRawLock(d, 0);
  {
    SmsTransaction t(d);
    for (int i = 0; i < 3; ++i) {
      sms_raw_read(d, records[i]);
      old[i] = le_u32(d.buffer(), entry(client));
      le_put_u32(d.buffer(), entry(client), old[i] & mask);
      if (records[i] == kCommsInService)
        le_put_u32(d.buffer(), entry(server.station), le_u32(d.buffer(), entry(server.station)) & mask);
      sms_raw_write(d, records[i]);
    }
    sms_raw_read(d, kCommsServiceTable);
    le_put_u16(d.buffer(), entry(server.station), 0);
    sms_raw_write(d, kCommsServiceTable);
  }
  SMSRawUnlock(d, 0);
  comms_clear_traced(server, client, task, old);
}

// ---- A station's slot of records 4 and 5 ----

namespace {

bool slot_station(int station) { return station >= 1 && station < kCommsStations; }

// Records 4 and 5 read (the lock of record 0 held).
void slot_load(SMSDesc& d, int station, CommsSlot& slot) {
  sms_raw_read(d, kCommsStatusWords);
  slot.status = le_u16(d.buffer(), entry(station));
  slot.question = le_u16(d.buffer(), entry(station) + 2);
  sms_raw_read(d, kCommsStatusValues);
  slot.time = le_u32(d.buffer(), entry(station));
}

// Records 4 and 5 written (the lock of record 0 held), in one transaction.
void slot_save(SMSDesc& d, int station, const CommsSlot& slot) {
  SmsTransaction t(d);
  sms_raw_read(d, kCommsStatusWords);
  le_put_u16(d.buffer(), entry(station), slot.status);
  le_put_u16(d.buffer(), entry(station) + 2, slot.question);
  sms_raw_write(d, kCommsStatusWords);
  sms_raw_read(d, kCommsStatusValues);
  le_put_u32(d.buffer(), entry(station), slot.time);
  sms_raw_write(d, kCommsStatusValues);
}

}  // namespace

bool comms_slot_read(SMSDesc& d, int station, CommsSlot& slot) {
  if (!slot_station(station) || !d.channel) return false;
  CommsLook look(d);
  slot_load(d, station, slot);
  return true;
}

bool comms_slot_question(SMSDesc& d, int station, uint16_t question, uint32_t time) {
  if (!slot_station(station) || !d.channel) return false;
  RecordLock lock = RecordLock::attempt(d.channel, 0);
  if (lock.busy()) return false;
  CommsSlot slot;
  slot_load(d, station, slot);
  slot.question = question;
  slot.time = time;
  slot_save(d, station, slot);
  return true;
}

bool comms_slot_flag(SMSDesc& d, int station, bool raised) {
  if (!slot_station(station) || !d.channel) return false;
  SMSRawLock(d, 0);
  CommsSlot slot;
  slot_load(d, station, slot);
  slot.status = static_cast<uint16_t>(raised ? slot.status | kStatusStationFlag : slot.status & ~kStatusStationFlag);
  slot_save(d, station, slot);
  SMSRawUnlock(d, 0);
  return true;
}

}  // namespace zq
