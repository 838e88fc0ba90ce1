#include "sample/comms/holds.h"

#include <algorithm>

#include "runtime/core/bytes.h"
#include "runtime/core/rtconfig.h"
#include "sample/comms/activejobs.h"
#include "sample/comms/commsfile.h"
#include "sample/files/smsjournal.h"
#include "sample/files/subsample.h"
#include "sample/lists/skiplist.h"

namespace zq {

namespace {

size_t per_piece(const SMSDesc& q) { return static_cast<size_t>((q.record_length - kSmsHead) / 4); }
size_t entry(int n) { return static_cast<size_t>(4 * n); }

// Station n's entry of record 9 or 10 written, under the lock of record 0.
void entry_write(SMSDesc& q, uint32_t record, int n, uint32_t value) {
  SMSRawLock(q, 0);
  {
    SmsTransaction t(q);
    sms_raw_read(q, record);
    le_put_u32(q.buffer(), entry(n), value);
    sms_raw_write(q, record);
  }
  SMSRawUnlock(q, 0);
}

uint32_t entry_read(SMSDesc& q, uint32_t record, int n) {
  CommsLook look(q);
  sms_raw_read(q, record);
  return le_u32(q.buffer(), entry(n));
}

// One place of the list written in its piece.
void place_write(HeldRecords& h, size_t place) {
  SMSDesc& q = *h.comms;
  size_t per = per_piece(q), piece = place / per;
  uint32_t r = h.pieces[piece];
  SmsTransaction t(q);
  sms_raw_read(q, r);
  le_put_u32(q.buffer(), kSmsHead + 4 * (place % per), h.records[place]);
  sms_raw_write(q, r);
}

// A new piece at the end of the list (the first one named in the entry).
void piece_add(HeldRecords& h) {
  SMSDesc& q = *h.comms;
  SmsTransaction t(q);
  uint32_t r = SMSAllocRec(q);
  if (r == 0) return;
  std::fill(q.buffer(), q.buffer() + q.record_length, 0);
  le_put_u16(q.buffer(), 0, static_cast<uint16_t>(h.pieces.empty() ? kTypeFirst : kTypeFirst | kTypeContinued));
  sms_raw_write(q, r);
  if (h.pieces.empty()) {
    entry_write(q, kCommsHoldSlots, h.station, static_cast<uint32_t>(h.slot));
    entry_write(q, kCommsHoldHeads, h.station, r);
  } else {
    sms_raw_read(q, h.pieces.back());
    le_put_u32(q.buffer(), 2, r);
    sms_raw_write(q, h.pieces.back());
  }
  h.pieces.push_back(r);
}

// Each place of a hold list (0 a place freed), and its pieces.
std::vector<uint32_t> list_read(SMSDesc& q, uint32_t first, std::vector<uint32_t>& pieces) {
  std::vector<uint32_t> out;
  for (uint32_t r = first; r != 0 && pieces.size() <= sms_file_records(q);) {
    if (std::find(pieces.begin(), pieces.end(), r) != pieces.end() || !sms_raw_read(q, r)) break;
    uint16_t type = le_u16(q.buffer(), 0);
    if ((type & kTypeFirst) == 0) break;
    pieces.push_back(r);
    for (size_t k = 0; k < per_piece(q); ++k) out.push_back(le_u32(q.buffer(), kSmsHead + 4 * k));
    r = le_u32(q.buffer(), 2);
  }
  return out;
}

void list_free(SMSDesc& q, const std::vector<uint32_t>& pieces) {
  if (pieces.empty()) return;
  uint16_t saved = sample_state().record_type;
  sample_state().record_type = 0;
  SMSWrite(q, pieces.front(), std::string_view());
  sample_state().record_type = saved;
}

bool station_gone(SMSDesc& q, int n) {
  return n == rt_config().station ? true : !comms_station_present(q, n);
}

}  // namespace

bool held_begin(HeldRecords& h, SMSDesc& comms, int slot) {
  h = HeldRecords{};
  int station = rt_config().station;
  if (!rt_config().network || station < 1 || station >= kCommsStations || slot < 1 || !comms.channel) return false;
  h.comms = &comms;
  h.station = station;
  h.slot = slot;
  // What a run before left that could not be settled yet (held_recover)
  // stays in the list, which this run goes on with.
  if (uint32_t first = entry_read(comms, kCommsHoldHeads, station)) {
    if (static_cast<int>(entry_read(comms, kCommsHoldSlots, station) & 0xFFFF) != slot) {
      // Another job's records: a list of this station's names them, and
      // only that job's recovery can put them back.
      h = HeldRecords{};
      return false;
    }
    h.records = list_read(comms, first, h.pieces);
    for (size_t place = 0; place < h.records.size(); ++place)
      if (h.records[place] != 0) h.left.push_back(place);
  }
  return true;
}

void held_add(HeldRecords& h, uint32_t record) {
  if (!h.comms) return;
  auto freed = std::find(h.records.begin(), h.records.end(), 0u);
  size_t place = static_cast<size_t>(freed - h.records.begin());
  if (freed == h.records.end()) {
    if (h.records.size() == h.pieces.size() * per_piece(*h.comms)) piece_add(h);
    if (h.records.size() >= h.pieces.size() * per_piece(*h.comms)) return;
    h.records.push_back(0);
  }
  h.records[place] = record;
  place_write(h, place);
}

void held_drop(HeldRecords& h, uint32_t record) {
  if (!h.comms) return;
  auto at = std::find(h.records.begin(), h.records.end(), record);
  if (at == h.records.end()) return;
  *at = 0;
  place_write(h, static_cast<size_t>(at - h.records.begin()));
}

void held_end(HeldRecords& h) {
  if (!h.comms) return;
  bool kept = std::any_of(h.left.begin(), h.left.end(), [&](size_t place) { return h.records[place] != 0; });
  if (kept) {
    // This run's own records are back; what a run before left stays.
    for (size_t place = 0; place < h.records.size(); ++place) {
      if (h.records[place] == 0 || std::find(h.left.begin(), h.left.end(), place) != h.left.end()) continue;
      h.records[place] = 0;
      place_write(h, place);
    }
  } else if (!h.pieces.empty()) {
    entry_write(*h.comms, kCommsHoldHeads, h.station, 0);
    list_free(*h.comms, h.pieces);
  }
  h = HeldRecords{};
}

int held_recover(SMSDesc& q, int slot, const std::function<bool(uint32_t)>& put_back) {
  if (!q.channel || slot < 1) return 0;
  int given = 0;
  for (int n = 1; n < kCommsStations; ++n) {
    uint32_t first = entry_read(q, kCommsHoldHeads, n);
    if (first == 0 || static_cast<int>(entry_read(q, kCommsHoldSlots, n) & 0xFFFF) != slot || !station_gone(q, n))
      continue;
    // One recovery at a time: two that read the same list would both free
    // its records, the second time as records another list or request has
    // taken meanwhile.
    SMSRawLock(q, kCommsHoldRecovery);
    if (entry_read(q, kCommsHoldHeads, n) == first) {
      HeldRecords h;
      h.comms = &q;
      h.records = list_read(q, first, h.pieces);
      std::vector<size_t> settled;
      for (size_t place = 0; place < h.records.size(); ++place) {
        if (h.records[place] == 0) continue;
        ++given;
        if (put_back(h.records[place])) settled.push_back(place);
      }
      size_t named = static_cast<size_t>(std::count_if(h.records.begin(), h.records.end(), [](uint32_t r) { return r != 0; }));
      if (settled.size() == named) {
        entry_write(q, kCommsHoldHeads, n, 0);
        list_free(q, h.pieces);
      } else {
        for (size_t place : settled) {
          h.records[place] = 0;
          place_write(h, place);
        }
      }
    }
    SMSRawUnlock(q, kCommsHoldRecovery);
    if (n != rt_config().station) comms_release_station(q, n);
  }
  return given;
}

namespace {

constexpr int kTaskNextRecord = 1, kTaskRecordRequest = 2, kTaskLeave = 31, kTaskJoin = 32;
constexpr int16_t kAnswerDone = -2;

// Where a record out of every list stands with the stations that are
// there, from their requests that name it: handed out to one (an answer of
// a request for a record, and no report of it since), or reported by one
// and not yet answered (the server puts it back when it answers), is
// kAtStation. A station whose report on it was answered has it no more,
// unless it was handed the record again since: a station has one request
// record for each task, so when both name it, which came last is not
// known, and the record is kUnsure.
enum class AtStation { kNo, kAtStation, kUnsure };

AtStation at_live_station(SMSDesc& q, uint32_t record) {
  std::vector<uint32_t> directories[kCommsTasks + 1];
  for (int task = 1; task <= kCommsTasks; ++task) {
    sms_raw_read(q, kCommsTaskDirectory + static_cast<uint32_t>(task));
    directories[task].assign(q.record_length / 4, 0);
    for (size_t n = 0; n < directories[task].size(); ++n) directories[task][n] = le_u32(q.buffer(), 4 * n);
  }
  AtStation out = AtStation::kNo;
  for (int client = 1; client < kCommsStations; ++client) {
    bool handed = false, reported = false, answered = false;
    for (int task = 1; task <= kCommsTasks; ++task) {
      uint32_t request = static_cast<size_t>(client) < directories[task].size() ? directories[task][client] : 0;
      std::string text;
      if (task == kTaskLeave || task == kTaskJoin || request == 0 || !SMSReadRec(q, request, text, true) ||
          text.size() < kReqResult + 2 || le_u32(text.data(), kReqRecord) != record)
        continue;
      auto result = static_cast<int16_t>(le_u16(text.data(), kReqResult));
      if (task == kTaskNextRecord || task == kTaskRecordRequest) handed = handed || result == kAnswerDone;
      else if (result < 0) answered = true;
      else reported = true;
    }
    if (!(handed || reported) || !comms_station_present(q, client)) continue;
    if (reported || !answered) return AtStation::kAtStation;
    out = AtStation::kUnsure;
  }
  return out;
}

}  // namespace

bool hold_file_open(HoldFile& f, std::string_view job) {
  f.slot = 0;
  if (!rt_config().network || !comms_open(f.comms, kCommsStationMode)) return false;
  ActiveJobTable table;
  ActiveJobLoad(f.comms, table);
  f.slot = active_job_find(table, job);
  if (f.slot != 0) return true;
  comms_close(f.comms);
  return false;
}

void hold_file_close(HoldFile& f) {
  if (f.comms.channel) comms_close(f.comms);
  f.slot = 0;
}

int held_recover_sample(SMSDesc& d, HoldFile& f) { return held_recover_sample(d, f.comms, f.slot); }

int held_recover_sample(SMSDesc& d, SMSDesc& comms, int slot) {
  if (!comms.channel || slot < 1) return 0;
  int put = 0;
  int current = d.current;
  held_recover(comms, slot, [&](uint32_t r) {
    SkipPreds preds;
    if (!SMSGetRec(d, r) || static_cast<unsigned char>(d.rec[kRecList]) >= kLists) return true;
    if (SkipLocate(d, r, preds)) {
      // It is in its list after all.
      SkipReleasePreds(d, preds);
      SMSUnlock(d, r);
      return true;
    }
    bool settled = true;
    SMSLockExcl(d, r);
    if (SMSGetRec(d, r) && (rec_u16(d, kRecFlags) & kFlagOutOfList)) {
      AtStation where = at_live_station(comms, r);
      // Left in the list to be looked at again once the station has moved
      // on: put back, it could be handed out twice; dropped, it could be
      // in no list for good.
      settled = where != AtStation::kUnsure;
      if (where == AtStation::kNo) {
        int list = static_cast<unsigned char>(d.rec[kRecList]);
        uint16_t id = rec_u16(d, kRecSubsample);
        SMSSubsample(d, id, kSubCreate);
        SkipMoveLink(d, r, list);
        sms_event(d, kTraListInsert, 0, {list, static_cast<int32_t>(r), id});
        ++put;
      }
    }
    SMSUnlock(d, r);
    return settled;
  });
  d.current = current;
  return put;
}

}  // namespace zq
