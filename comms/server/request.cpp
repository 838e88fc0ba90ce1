// The request in hand, the journal and the small helpers of the handlers.
#include <cstring>

#include "comms/server/server_internal.h"
#include "runtime/core/bytes.h"
#include "runtime/core/errors.h"
#include "runtime/core/output.h"
#include "runtime/strings/taglist.h"
#include "sample/comms/commsfile.h"
#include "sample/files/smsjournal.h"
#include "shell/core/forms.h"
#include "shell/users/bnd.h"

namespace zq {

// The request number is lifted out before the wipe and put back after it, because the station
// accepts only an answer carrying its own number. A record too short to hold one gives 0.
void request_blank(ServerContext& c) {
  uint32_t number = c.comms.rec.size() >= kReqNumber + 4 ? rec_u32(c.comms, kReqNumber) : 0;
  c.comms.rec.assign(static_cast<size_t>(c.comms.fixed), '\0');
  SMSBlankRec(c.comms);
  rec_put_u32(c.comms, kReqNumber, number);
}

bool request_read(ServerContext& c, int task) { return acess_q(c.comms, 1, 2, c.client, task, c.station, 0) == 1; }

std::string request_section(ServerContext& c, int n) {
  std::string out;
  SMSFileRec(c.comms, n, out);
  return out;
}

void request_section_put(ServerContext& c, int n, const std::string& text) { sms_section_put(c.comms, n, text); }

std::string sample_section(ServerContext& c, int n) {
  std::string out;
  SMSFileRec(*c.sample, n, out);
  return out;
}

// Reading past the record's end gives 0, so a short or empty record is no error; the offset must
// not be negative.
uint8_t rec_byte(const SMSDesc& d, int at) {
  return at < static_cast<int>(d.rec.size()) ? static_cast<uint8_t>(d.rec[static_cast<size_t>(at)]) : 0;
}
void rec_put_byte(SMSDesc& d, int at, uint8_t v) {
  // A write past the end is dropped; the record is never lengthened here.
  if (at < static_cast<int>(d.rec.size())) d.rec[static_cast<size_t>(at)] = static_cast<char>(v);
}

void server_journal(ServerContext& c, int event_class) {
  if (!c.sample || !c.sample->journal.channel) return;
  c.outcome.record = c.outcome.record ? c.outcome.record : 0;
  tra_outcome(c.sample->journal, event_class, c.outcome);
}

// The journal call takes its values from c.outcome, so the whole outcome is set aside and
// restored, leaving the request's own result as it was.
void ServerJournalRecord(ServerContext& c, uint32_t record, int outcome, int event_class) {
  TraOutcome saved = c.outcome;
  c.outcome.record = record;
  c.outcome.subcode = outcome;
  server_journal(c, event_class);
  c.outcome = saved;
}

void server_event(ServerContext& c, int event_class, int subtype, std::initializer_list<int32_t> values) {
  if (c.sample) sms_event(*c.sample, event_class, subtype, values);
}

RecordZone record_zone(ServerContext& c) {
  RecordZone z;
  std::string cati = sample_section(c, kSecCati);
  PhonePrefixZone(cati, job_flags(c), &z.zone, &z.prefix);
  z.offset = SubsampleTimeOffset(z.zone);
  // The signed sum lets a negative offset work: now 1000000 with offset -3600 gives 996400.
  z.local = static_cast<uint32_t>(static_cast<int64_t>(c.now) + z.offset);
  return z;
}

// Every item of the current sample record's attributes must be among the operator's. With operator
// text "x|3|7", attributes "3|7" match, while "7|9" fail at 9.
bool ServerSkillMatch(ServerContext& c) {
  std::string attr = sample_section(c, kSecAttr);
  if (attr.size() < 2) return true;
  std::string text = bnd_user_text(c.operator_number);
  size_t bar = text.find('|');
  std::string mine = bar == std::string::npos ? std::string() : text.substr(bar + 1);
  if (mine.empty()) return false;
  // Bars at both ends make only whole items match: "12" is not found in "|112|".
  std::string wrapped = "|" + mine + "|";
  size_t p = 0;
  // With a trailing bar p equals the size, which substr still accepts, giving an empty item that
  // is skipped.
  while (p <= attr.size()) {
    size_t q = attr.find('|', p);
    std::string item = attr.substr(p, q == std::string::npos ? std::string::npos : q - p);
    if (!item.empty() && wrapped.find("|" + item + "|") == std::string::npos) return false;
    if (q == std::string::npos) break;
    p = q + 1;
  }
  return true;
}

std::string parm_item(const std::string& parm, uint16_t tag) {
  return vec_take(taglist_get(tag, vec_copy(parm)));
}

// The argument stays unchanged, so the caller must keep the returned text, as change_number does.
std::string parm_put(const std::string& parm, uint16_t tag, const std::string& data) {
  return vec_take(taglist_put(vec_copy(parm), taglist_item(tag, vec_copy(data))));
}

std::string notice_text(int message, const std::string& text) {
  std::string line = msg_line(message, 0);
  size_t at = line.find("{DS}");
  // An empty text just removes the marker; only the first marker is replaced.
  if (at != std::string::npos) line.replace(at, 4, text);
  else if (!text.empty()) line += " " + text;
  return line;
}

void ServerNotice(ServerContext& c, int message, const std::string& text) {
  std::string line = notice_text(message, text);
  sms_log_line("Server " + std::to_string(c.station) + ": " + line);
  // The callback gets the line without the station prefix that the log has.
  if (c.notice) c.notice(c, line);
}

}  // namespace zq
