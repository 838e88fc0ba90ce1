// A station's next sample record (task 1): a sub-sample chosen, its lists
// searched in the order 23, 22, 21, 12, 16, 17, then fresh records or the
// number generator; the quota test; the hand-over.
#include <algorithm>

#include "comms/server/queues.h"
#include "runtime/core/bytes.h"
#include "runtime/platform/trace.h"
#include "sample/files/recordview.h"
#include "sample/files/subsample.h"
#include "sample/lists/skiplist.h"
#include "sample/quota/quota.h"
#include "shell/panels/panel_calls.h"

namespace zq {

namespace {

constexpr uint16_t kTraceNext = 1006;
constexpr int kRecordNone = 10;
constexpr int kNoRecordEvent = 3, kQueuePassedEvent = 17;

uint16_t current_id(ServerContext& c) {
  return c.sample->current_entry() ? c.sample->current_entry()->id : 0;
}

void journal_passed(ServerContext& c, int subtype, int value) {
  server_event(c, kTraFileEvent, subtype, {current_id(c), value, c.search.skipped});
}

// The open sub-samples with a weight whose quota is not full (with "any"
// chosen and the job's sub-samples weighted): false with the reason when
// none is.
bool gather_candidates(ServerContext& c, int& reason) {
  SMSDesc& d = *c.sample;
  const JobSchedule& s = current_job(c).schedule;
  bool fixed = job_flags(c) & kJobFlagFixedWeights, any_open = false;
  for (const SubsampleEntry& e : d.dir) {
    if (e.id == 0 || e.id >= kFirstMadeSubsample) continue;
    uint32_t local = static_cast<uint32_t>(static_cast<int64_t>(c.now) + static_cast<int32_t>(e.value));
    int t = TimeSlotValue(s, e.word148, local);
    bool open = fixed ? (e.word148 != 0 && t != 0) : t != 0;
    int16_t weight = static_cast<int16_t>(fixed ? e.word150 : (t > 0 && t < kSlotClasses ? e.values[static_cast<size_t>(t)] : 0));
    if (!open || weight == 0) continue;
    any_open = true;
    if (!subsample_full(c, e.id)) c.search.candidates.emplace_back(e.id, weight);
  }
  if (!c.search.candidates.empty()) return true;
  reason = any_open ? 2 : 0;
  return false;
}

// The next sub-sample to search: the negative weight nearest zero, else a
// draw over the whole sum of the weights.
void choose_subsample(ServerContext& c) {
  auto& cand = c.search.candidates;
  size_t chosen = cand.size();
  for (size_t i = 0; i < cand.size(); ++i)
    if (cand[i].second < 0 && (chosen == cand.size() || cand[i].second > cand[chosen].second)) chosen = i;
  if (chosen == cand.size()) {
    uint32_t total = 0;
    for (auto& [id, w] : cand) total += static_cast<uint32_t>(w);
    int64_t r = skip_rand_below(total);
    for (chosen = 0; chosen + 1 < cand.size(); ++chosen)
      if ((r -= cand[chosen].second) < 0) break;
  }
  SMSSubsample(*c.sample, cand[chosen].first, kSubCreate);
  cand.erase(cand.begin() + static_cast<long>(chosen));
}

enum class Found { kHandedOver, kPassed };

// A record taken out and put back (or set aside) for this request: its
// transaction ends, and the record's lock goes with it, so that the search
// goes on to other lists holding nothing of this one.
void passed(ServerContext& c, uint32_t r) {
  effects_end(c);
  SMSUnlock(*c.sample, r);
}

// A record whose sub-sample or list is not where it was found goes to list
// 33 with the fault logged.
bool misplaced(ServerContext& c, uint32_t r, int list) {
  SMSDesc& d = *c.sample;
  uint16_t id = current_id(c);
  int had = rec_byte(d, kRecList);
  int fault = 0, status = 0;
  if (rec_u16(d, kRecSubsample) != id) fault = 24, status = 7;
  else if (had != list) fault = 23, status = 6;
  if (!fault) return false;
  rec_put_byte(d, kRecSubStatus, static_cast<uint8_t>(status));
  rec_put_byte(d, kRecList, 33);
  put_dat(d, r);
  SkipMoveLink(d, r, 33);
  if (fault == 24) SMSLogError(d, fault, {static_cast<int32_t>(r), rec_u16(d, kRecSubsample), id, list});
  else SMSLogError(d, fault, {static_cast<int32_t>(r), list, had, list});
  passed(c, r);
  return true;
}

bool quota_passes(ServerContext& c, int list) {
  SMSDesc& d = *c.sample;
  if (!c.qdt) return true;
  bool applies = list != 22 && list != 23;
  if (!applies && (job_flags(c) & kJobFlagQuotaAppointments)) {
    std::string job = parm_item(sample_section(c, kSecParm), 14);
    applies = job.empty() || job == c.client_job;
  }
  if (!applies || QuotaTestRecord(d, *c.qdt, sample_section(c, kSecCati))) return true;
  qdt_reread_header(*c.qdt);
  uint16_t word40 = c.qdt->header.size() > 41 ? le_u16(c.qdt->header.data(), 40) : 0;
  return word40 != 0 && (rec_u16(d, kRecFlags) & kRecPriority);
}

// A record the quota refuses goes into the same list of its sub-sample's
// quota-closed twin.
void park_in_twin(ServerContext& c, uint32_t r, int list) {
  SMSDesc& d = *c.sample;
  uint16_t id = current_id(c);
  ServerNotice(c, kPanelServerQuotaClosed.msg, std::to_string(r));
  QuotaRecount(d, *c.qdt, list, 24, r);
  SMSGetRec(d, r);
  c.outcome.subcode = rec_byte(d, kRecSubStatus);
  rec_put_u16(d, kRecSubsample, static_cast<uint16_t>(id + kQuotaClosed));
  put_dat(d, r);
  ServerJournalRecord(c, r, 255, 24);
  SMSSubsample(d, static_cast<uint16_t>(id + kQuotaClosed), kSubCreate);
  SkipMoveLink(d, r, list);
  SMSSubsample(d, id, kSubCreate);
  c.search.skipped |= 0x01;
  passed(c, r);
}

// The record found (taken out of its list) is checked and handed over.
Found take_found(ServerContext& c, uint32_t r, int list) {
  SMSDesc& d = *c.sample;
  if (!SMSGetRec(d, r)) {
    passed(c, r);
    return Found::kPassed;
  }
  if (misplaced(c, r, list)) return Found::kPassed;
  if (!quota_passes(c, list)) {
    park_in_twin(c, r, list);
    return Found::kPassed;
  }
  if (rec_byte(d, kRecGroup) == 0) rec_put_byte(d, kRecGroup, 1);
  rec_put_byte(d, kRecGroup2, 0);
  c.outcome.record = r;
  if (ServerHandOver(c, r, 1) == 1) {
    SkipMoveLink(d, r, rec_byte(d, kRecList));
    c.search.skipped |= 0x02;
    passed(c, r);
    return Found::kPassed;
  }
  c.outcome.subcode = 0;
  ServerReply(c, 1, c.client, kTaskNextRecord, 0, kAnswerDone);
  return Found::kHandedOver;
}

// One list searched until it gives a record handed over, or nothing.
bool search_list(ServerContext& c, int list) {
  for (;;) {
    int counter = 0;
    uint32_t r = list == 16 || list == 17 ? ServerScanRecallQueue(c, list) : ServerScanQueue(c, list, counter);
    if (!r) {
      if (counter && list != 16 && list != 17) journal_passed(c, kQueuePassedEvent, counter);
      return false;
    }
    if (take_found(c, r, list) == Found::kHandedOver) return true;
  }
}

// The fallback's record (expected in list 0) is handed over the same way.
bool search_fallback(ServerContext& c, int& reason) {
  for (;;) {
    uint32_t r = ServerFallback(c, reason);
    if (!r) return false;
    SMSDesc& d = *c.sample;
    rec_put_byte(d, kRecList, 0);
    if (take_found(c, r, 0) == Found::kHandedOver) return true;
  }
}

}  // namespace

std::string waiting_list_section(ServerContext& c) {
  SMSDesc& d = *c.sample;
  std::string heading = RecordViewRender(d, 0, kViewWidth);
  return c.search.waiting + std::string(1, '\0') + heading + std::string(1, '\1') + c.search.waiting_numbers;
}

void no_record_answer(ServerContext& c, int reason) {
  request_blank(c);
  rec_put_u32(c.comms, kReqRecord, kRecordNone);
  if (c.sample) {
    journal_passed(c, kNoRecordEvent, reason);
    c.outcome.subcode = 255;
    request_section_put(c, kSecTime, waiting_list_section(c));
  }
  ServerReply(c, 1, c.client, kTaskNextRecord, 0, kAnswerRefused);
}

void ServerNextRecord(ServerContext& c) {
  TraceScope trace(kTraceNext);
  c.search = SearchState{};
  quota_check_forget();
  request_read(c, kTaskNextRecord);
  int reason = 0;
  bool any = (job_flags(c) & (kJobFlagSubsamples | kJobFlagFixedWeights)) && current_id(c) == 0;
  if (any) {
    if (!gather_candidates(c, reason)) return no_record_answer(c, reason);
  } else if (subsample_full(c, current_id(c))) {
    return no_record_answer(c, 3);
  }
  for (;;) {
    if (any) choose_subsample(c);
    for (int list : {23, 22, 21, 12, 16, 17})
      if (search_list(c, list)) return;
    if (search_fallback(c, reason)) return;
    if (!any || c.search.candidates.empty()) return no_record_answer(c, reason);
    if (reason) journal_passed(c, kNoRecordEvent, reason);
  }
}

}  // namespace zq
