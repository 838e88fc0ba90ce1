// Handing a sample record over to a station: the expiry test, the record's
// list and flags, its pending quota counts, and the answer in the request.
#include <cstdlib>

#include "comms/server/server_internal.h"
#include "runtime/core/bytes.h"
#include "runtime/platform/dates.h"
#include "runtime/platform/trace.h"
#include "sample/files/subsample.h"
#include "sample/quota/quota.h"
#include "shell/core/forms.h"
#include "shell/panels/panel_calls.h"

namespace zq {

namespace {

constexpr uint16_t kTraceHandOver = 1010;

struct SampleHeader {
  int16_t expiry_field = 0;
  uint16_t grace_days = 0, filter = 0;
  uint32_t closing = 0;
};

// The settings come from the header as the request's job selection read it.
// A read here would wait for record 1 while the request's transaction holds
// the list the record was taken from (its head and neighbours, kept to the
// transaction's end); a station that allocates a record or takes a list key
// holds record 1 exclusively to its own transaction's end and then links a
// record into that list, so the two would wait for each other in a circle.
// Record 1 comes before any list's locks, never after them.
SampleHeader header_fields(const std::vector<unsigned char>& h) {
  SampleHeader s;
  if (h.size() < 28) return s;
  s.expiry_field = static_cast<int16_t>(le_u16(h.data(), kHdrExpiryField));
  s.grace_days = le_u16(h.data(), kHdrExpiryDays);
  s.filter = le_u16(h.data(), kHdrExpiryFilter);
  s.closing = le_u32(h.data(), kHdrValue);
  return s;
}

// The record's expiry date (as a day number) passed in its zone's clock.
bool expired(ServerContext& c, const SampleHeader& h, const RecordZone& z) {
  int n = h.expiry_field;
  if (n == 0) return false;
  if (n < 0) {
    std::string pairs = parm_item(sample_section(c, kSecParm), 11);
    for (size_t i = 0; i + 1 < pairs.size(); i += 2)
      if (static_cast<unsigned char>(pairs[i]) == -n && pairs[i + 1] != 0) n = static_cast<unsigned char>(pairs[i + 1]);
    if (n < 0) return false;
  }
  char separator = static_cast<char>(current_job(c).schedule.spec.separator);
  std::string value = cati_field(sample_section(c, kSecCati), n, separator);
  if (value.empty()) return false;
  int32_t day = 0;
  if (value.find('/') != std::string::npos) {
    uint32_t t = parse_time_text(value);
    if (t == 0) return false;
    day = day_number_of(t);
  } else {
    day = std::atoi(value.c_str());
  }
  return day_number_of(z.local) > day + h.grace_days;
}

// The APPT_ text of an appointment handed over.
std::string appointment_text(ServerContext& c, int list, const RecordZone& z, char separator) {
  SMSDesc& d = *c.sample;
  std::string text = std::to_string(rec_u16(d, kRecOperator)) + separator;
  if (list == 12) return text + msg_line(kPanelServerFirstCall.msg, 0);
  uint32_t key = rec_u32(d, kRecTimeKey);
  text += time_text(static_cast<uint32_t>(static_cast<int64_t>(key) + z.offset));
  uint16_t flags = rec_u16(d, kRecFlags);
  if ((flags & kRecFixedTime) && !(flags & kRecCloseAppt)) text += msg_line(kPanelServerFixedTime.msg, 0);
  text += "|" + std::to_string(key);
  if (list == 23) text += "|H";
  return text;
}

// The time slots of a group as the station takes them: 10 bytes each, the
// weekday mask (a word), the start and the end.
std::string group_slots(ServerContext& c, int group) {
  std::string out;
  if (const VsmGroup* g = schedule_group(current_job(c).schedule, group)) {
    for (const VsmSlot& t : g->slots) {
      unsigned char b[10];
      le_put_u16(b, 0, t.days);
      le_put_u32(b, 2, static_cast<uint32_t>(t.start));
      le_put_u32(b, 6, static_cast<uint32_t>(t.end));
      out.append(reinterpret_cast<const char*>(b), sizeof b);
    }
  }
  return out;
}

std::string offset_minutes(int32_t offset) { return std::to_string(offset / 60); }

std::string rebuilt_parm(ServerContext& c, const RecordZone& z, const SampleHeader& h) {
  SMSDesc& d = *c.sample;
  std::string old = sample_section(c, kSecParm), parm;
  auto add = [&](uint16_t tag, const std::string& data) {
    if (!data.empty()) parm = parm_put(parm, tag, data);
  };
  if (z.zone && z.zone->code) add(2, std::to_string(z.zone->code));
  if (z.zone) add(4, std::to_string(z.zone->id));
  add(9, offset_minutes(z.offset));
  std::string closing(4, '\0');
  le_put_u32(closing.data(), 0, h.closing);
  add(10, closing);
  add(3, parm_item(old, 3));
  add(5, std::to_string(rec_u16(d, kRecSubsample)));
  add(8, group_slots(c, rec_byte(d, kRecGroup)));
  for (uint16_t tag : {7, 11, 14, 16, 17}) add(tag, parm_item(old, tag));
  add(15, current_job(c).choice_text);
  return parm;
}

// The record as the station gets it in the request.
void answer_with_record(ServerContext& c, uint32_t record, int kind, int list, const RecordZone& z,
                        const SampleHeader& h) {
  SMSDesc& d = *c.sample;
  char separator = static_cast<char>(current_job(c).schedule.spec.separator);
  bool appointment = list == 12 || list == 21 || list == 22 || list == 23;
  request_blank(c);
  rec_put_u32(c.comms, kReqRecord, record);
  for (int n = 1; n <= kSmsSections; ++n) {
    std::string text = sample_section(c, n);
    if (n == kSecAppt && (appointment || (rec_u16(d, kRecFlags) & kRecPriority)))
      text = appointment_text(c, list, z, separator);
    if (n == kSecTime && kind == 1) text = waiting_list_section(c);
    if (n == kSecParm) text = rebuilt_parm(c, z, h);
    if (!text.empty()) request_section_put(c, n, text);
  }
  c.comms.rec[kReqValue] = static_cast<char>(rec_byte(d, kRecSubStatus));
  c.comms.rec[kReqCode] = static_cast<char>(rec_byte(d, kRecList));
  rec_put_u16(c.comms, kReqSearch, rec_u16(d, kRecCount));
  rec_put_u16(c.comms, kReqHandWord, rec_u16(d, kRecStampWord));
  rec_put_u32(c.comms, kReqHandLong, rec_u32(d, kRecStampSerial));
  rec_put_u32(c.comms, kReqHandOver, rec_u32(d, kRecLong150));
}

}  // namespace

int ServerHandOver(ServerContext& c, uint32_t record, int kind) {
  TraceScope trace(kTraceHandOver);
  SMSDesc& d = *c.sample;
  RecordZone z = record_zone(c);
  SampleHeader h = header_fields(c.header);
  if (kind == 1 && (job_flags(c) & kJobFlagExpiry) && expired(c, h, z)) {
    if (h.filter) {
      ServerFilterRecord(c, h.filter);
    } else {
      rec_put_byte(d, kRecSubStatus, 5);
      rec_put_byte(d, kRecList, 33);
      ServerJournalRecord(c, record, 5, kTraExhausted);
    }
    put_dat(d, record);
    return 1;
  }
  int list = rec_byte(d, kRecList);
  bool appointment = list == 12 || list == 21 || list == 22 || list == 23;
  uint16_t flags = rec_u16(d, kRecFlags);
  int now_list = (flags & kRecPriority) ? 21 : (list == 23 || list == 21 ? 22 : list);
  // A record handed out from outside the appointment lists counts as pending
  // in its cells.
  bool count = now_list != 21 && now_list != 22 && c.qdt;
  std::string cells = count ? quota_update(d, *c.qdt, kQuotaUpdatePending, sample_section(c, kSecQuota),
                                           sample_section(c, kSecCati))
                            : std::string();
  if (count) sms_section_put(d, kSecQuota, cells);
  rec_put_u32(d, kRecHandTime, z.local);
  rec_put_u16(d, kRecFlags, static_cast<uint16_t>(flags | kRecHandedOut));
  if (!appointment) rec_put_u16(d, kRecOperator, c.operator_number);
  rec_put_byte(d, kRecList, static_cast<uint8_t>(now_list));
  if (rec_byte(d, kRecGroup) == 0) rec_put_byte(d, kRecGroup, 1);
  if (rec_u32(d, kRecLong150) == 0 && (job_flags(c) & kJobFlagFillOrigin))
    rec_put_u32(d, kRecLong150, rec_u32(d, kRecOrigin));
  put_dat(d, record);
  answer_with_record(c, record, kind, list, z, h);
  c.outcome.record = record;
  c.outcome.calls = rec_u16(d, kRecCount);
  server_journal(c, kTraHandOver);
  return 0;
}

}  // namespace zq
