// A station's requests for particular records (task 2): one by number, a
// change of its telephone number, a search of an index, the members of
// lists, and a new record.
#include <cstdlib>

#include "comms/server/outcome.h"
#include "runtime/core/bytes.h"
#include "sample/files/recordview.h"
#include "sample/files/subsample.h"
#include "sample/index/textindex.h"
#include "sample/lists/skiplist.h"
#include "shell/core/settings.h"

namespace zq {

namespace {

constexpr size_t kListLimit = 500 * kViewWidth;

int refuse(ServerContext& c) {
  c.outcome.subcode += 100;
  ServerReply(c, 1, c.client, kTaskRecordRequest, 0, kAnswerRefused);
  return kAnswerRefused;
}

// The sub-sample a request restricts itself to (tag 5 of its PARM_), -1 none.
int restriction(ServerContext& c) {
  std::string tag5 = parm_item(request_section(c, kSecParm), 5);
  return tag5.empty() ? -1 : std::atoi(tag5.c_str());
}

bool searchable_list(int list) { return list == 0 || list == 16 || list == 17 || (list >= 21 && list <= 23); }

std::string digits_of(const std::string& text) {
  std::string d;
  for (char ch : text)
    if (ch >= '0' && ch <= '9') d += ch;
  return d;
}

// The telephone number: the first field of a CATI_ text.
std::string number_of(ServerContext& c, const std::string& section) {
  return cati_field(section, 1, static_cast<char>(current_job(c).schedule.spec.separator));
}

// A list answer: the lines gathered, then the heading and the numbers.
int list_answer(ServerContext& c, int found) {
  request_blank(c);
  request_section_put(c, kSecTime, waiting_list_section(c));
  if (!found) return refuse(c);
  ServerReply(c, 1, c.client, kTaskRecordRequest, 0, kAnswerDone);
  return kAnswerDone;
}

void add_line(ServerContext& c, uint32_t r) {
  if (c.search.waiting.size() >= kListLimit) return;
  c.search.waiting += RecordViewRender(*c.sample, r, kViewWidth);
  unsigned char n[4];
  le_put_u32(n, 0, r);
  c.search.waiting_numbers.append(reinterpret_cast<const char*>(n), 4);
}

// The record is a sample record in use (its first part of the sample's
// record type) in a list a station may take it from.
bool takeable(ServerContext& c, uint32_t r, int only) {
  SMSDesc& d = *c.sample;
  if (r < 10 || !SMSGet(d, r, true)) return false;
  if (only >= 0 && rec_u16(d, kRecSubsample) != only) return false;
  return searchable_list(rec_byte(d, kRecList)) && !(rec_u16(d, kRecFlags) & kRecHandedOut);
}

// Hands the record, taken out of its list and locked, to the asking
// station; a hand-over that fails puts it back in its list.
int hand_out(ServerContext& c, uint32_t r) {
  SMSDesc& d = *c.sample;
  SMSGetRec(d, r);
  c.outcome.record = r;
  if (ServerHandOver(c, r, 2) == 1) {
    SkipMoveLink(d, r, rec_byte(d, kRecList));
    return refuse(c);
  }
  ServerReply(c, 1, c.client, kTaskRecordRequest, 0, kAnswerDone);
  return kAnswerDone;
}

int get_record(ServerContext& c) {
  SMSDesc& d = *c.sample;
  uint32_t r = rec_u32(c.comms, kReqRecord);
  if (!takeable(c, r, restriction(c))) return refuse(c);
  SMSSubsample(d, rec_u16(d, kRecSubsample), kSubCreate);
  if (!ServerTakeFromList(c, r)) {
    rec_put_u32(c.comms, kReqRecord, 10);
    return refuse(c);
  }
  return hand_out(c, r);
}

std::string zone_offset_text(int32_t offset) {
  int32_t m = (offset < 0 ? -offset : offset) / 60;
  char text[16];
  std::snprintf(text, sizeof text, "%s%d:%02d", offset < 0 ? "-" : "", m / 60, m % 60);
  return text;
}

int change_number(ServerContext& c) {
  SMSDesc& d = *c.sample;
  uint32_t r = rec_u32(c.comms, kReqRecord);
  std::string now_text = request_section(c, kSecCati), was_text = request_section(c, kSecAttr);
  std::string now_number = number_of(c, now_text), was_number = number_of(c, was_text);
  effects_begin(c);
  if (digits_of(now_number) != digits_of(was_number)) {
    if (!now_number.empty() && !index_add(d, 0, now_number, r)) return refuse(c);
    if (!was_number.empty()) index_remove(d, 0, was_number, r);
  }
  if (r >= 10) {
    SMSLockExcl(d, r);
    if (SMSGetRec(d, r)) {
      rec_put_u16(d, kRecFlags, static_cast<uint16_t>(rec_u16(d, kRecFlags) | kRecPriority));
      put_dat(d, r);
    }
    SMSUnlock(d, r);
  }
  const TimeZone* zone = nullptr;
  const PrefixEntry* prefix = nullptr;
  PhonePrefixZone(now_number, job_flags(c), &zone, &prefix);
  std::string parm = request_section(c, kSecParm);
  if (zone) {
    parm = parm_put(parm, 2, std::to_string(zone->code));
    parm = parm_put(parm, 4, std::to_string(zone->id) + "|" + zone_offset_text(zone->offset));
  }
  request_section_put(c, kSecParm, parm);
  ServerReply(c, 1, c.client, kTaskRecordRequest, 0, kAnswerDone);
  return kAnswerDone;
}

int index_search(ServerContext& c) {
  SMSDesc& d = *c.sample;
  int index = rec_u16(c.comms, kReqSearch), only = restriction(c);
  std::string key = request_section(c, kSecCati);
  bool every_list = setting_flag(kSettingSearchAllLists);
  int found = 0;
  for (uint32_t r = index_lookup(d, index, key, 0); r; r = index_lookup(d, index, key, r)) {
    if (!SMSGet(d, r, true) || (only >= 0 && rec_u16(d, kRecSubsample) != only)) continue;
    if (!every_list && !searchable_list(rec_byte(d, kRecList))) continue;
    add_line(c, r);
    ++found;
  }
  return list_answer(c, found);
}

int list_records(ServerContext& c) {
  SMSDesc& d = *c.sample;
  std::string range = request_section(c, kSecCati);
  int from = 0, to = 33;
  if (!range.empty()) {
    char* end = nullptr;
    from = static_cast<int>(std::strtol(range.c_str(), &end, 10));
    to = (*end == '/' || *end == '-') ? static_cast<int>(std::strtol(end + 1, nullptr, 10)) : from;
  }
  if (from < 0 || to > 33 || from > to) return refuse(c);
  int found = 0;
  for (int list = from; list <= to; ++list) {
    SkipWalker w;
    for (uint32_t r = SkipWalkFirst(d, list, w); r; r = SkipWalkNext(d, w))
      if (SMSGetRec(d, r)) add_line(c, r), ++found;
    SkipWalkClose(d, w);
  }
  return list_answer(c, found);
}

// Every search index's key of a CATI_ text: false when one of them leads to
// a record already.
bool keys_free(SMSDesc& d, const std::string& cati, char separator, std::vector<std::pair<int, std::string>>& keys) {
  for (int n = 0; n < SMSIndexCount(d); ++n) {
    IndexDesc desc;
    if (!SMSIndexDescGet(d, n, desc)) continue;
    std::string key = cati_field(cati, desc.field ? desc.field : 1, separator);
    if (key.empty()) continue;
    if (index_lookup(d, n, key, 0) != 0) return false;
    keys.emplace_back(n, key);
  }
  return true;
}

int add_record(ServerContext& c) {
  SMSDesc& d = *c.sample;
  std::string text = request_section(c, kSecCati);
  size_t a = text.find(','), b = a == std::string::npos ? a : text.find(',', a + 1);
  if (b == std::string::npos) return refuse(c);
  int id = std::atoi(text.substr(0, a).c_str()), list = std::atoi(text.substr(a + 1, b - a - 1).c_str());
  std::string cati = text.substr(b + 1);
  if (id < 0 || id >= kFirstMadeSubsample || list < 0 || list > 33 || cati.empty()) return refuse(c);
  std::vector<std::pair<int, std::string>> keys;
  // A key that is there already refuses the record before anything is written.
  if (!keys_free(d, cati, static_cast<char>(current_job(c).schedule.spec.separator), keys)) return refuse(c);
  effects_begin(c);
  SMSSubsample(d, static_cast<uint16_t>(id), kSubCreate);
  d.rec.assign(static_cast<size_t>(d.fixed), '\0');
  SMSBlankRec(d);
  rec_put_u16(d, kRecSubsample, static_cast<uint16_t>(id));
  rec_put_u16(d, kRecFlags, kRecHandedOut);
  rec_put_byte(d, kRecList, static_cast<uint8_t>(list));
  rec_put_u32(d, kRecTimeKey, c.now);
  sms_section_put(d, kSecCati, cati);
  uint32_t r = put_dat(d, SMSAllocRec(d));
  if (!r) return refuse(c);
  for (auto& [n, key] : keys) index_add(d, n, key, r);
  SMSLockExcl(d, r);
  return hand_out(c, r);
}

}  // namespace

void ServerRecordRequest(ServerContext& c) {
  c.search = SearchState{};
  if (!request_read(c, kTaskRecordRequest)) {
    refuse(c);
    return;
  }
  switch (rec_byte(c.comms, kReqValue)) {
    case 0: get_record(c); return;
    case 1: change_number(c); return;
    case 2: index_search(c); return;
    case 3: list_records(c); return;
    case 4: add_record(c); return;
    default: refuse(c); return;
  }
}

}  // namespace zq
