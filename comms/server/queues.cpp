// Taking records out of their lists for a request, deferring them, and the
// walks of the appointment lists (12, 21 to 23) and the recall lists (16,
// 17) for the next record.
#include <algorithm>
#include <optional>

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

constexpr uint16_t kTraceScan = 1008, kTraceRecall = 1009;
constexpr size_t kWaitingLimit = 500;
constexpr int32_t kReserveAlways = -60;

// Takes the record out of its list (it stays locked by this station, and
// its fields are read again). The
// walk that found it lets it go first, so that nothing of the list is held
// while its head is taken; the record is then taken only where the walk
// read it (a record taken out and put back meanwhile is not the one read).
// With cells, the quota's cells are locked in between, holding nothing of
// the list: the record may be counted in them (its hand-over, a twin, a
// recount) while this transaction holds its list, and a server filing an
// outcome holds the cells and then links into a list (quota_lock_counts).
// Where there are cells, record 1 follows them, as in an outcome that
// counts and then writes a longer record: the hand-over's count rewrites
// the record's QUOTA_ section, and a record that needs another piece (or
// frees one) takes record 1 to its transaction's end. Taken after the list,
// it would wait for a station that holds record 1 and goes on to link into
// that list. Without cells, a record with no QUOTA_ section (as read before
// it is taken) keeps its length.
int take_out(ServerContext& c, uint32_t record, bool cells) {
  SMSDesc& d = *c.sample;
  SkipPreds preds;
  SkipWalker* w = c.search.walking;
  bool walked = w && w->current == record;
  uint32_t key = walked ? w->key : 0, tie = walked ? w->tie : 0;
  if (walked) SkipWalkEnd(d, *w);
  if (cells && c.qdt && (quota_lock_counts(*c.qdt) > 0 || !sample_section(c, kSecQuota).empty())) {
    SMSLockExcl(d, 1);
    SMSUnlock(d, 1);  // kept by the transaction to its end
  }
  if (walked) {
    if (!SkipLockLocateAt(d, record, key, tie, preds)) return 0;
  } else if (!SkipLockLocate(d, record, preds)) {
    return 0;
  }
  if (!SkipUnlink(d, record, preds)) return 0;
  SMSLockExcl(d, record);
  // The record as the unlink left it (marked out of every list): what the
  // request writes back starts from that, never from the copy read before.
  SMSGetRec(d, record);
  return 1;
}

}  // namespace

int ServerTakeFromList(ServerContext& c, uint32_t record) {
  bool began = !c.effects;
  effects_begin(c);
  if (take_out(c, record, began)) return 1;
  if (began) effects_end(c);
  return 0;
}

void ServerDefer(ServerContext& c, uint32_t record, int list) {
  SMSDesc& d = *c.sample;
  rec_put_byte(d, kRecList, static_cast<uint8_t>(list));
  put_dat(d, record);
  SMSUnlock(d, record);
  c.search.deferred.push_back(record);
}

void ServerRequeueDeferred(ServerContext& c, uint32_t record) {
  SMSDesc& d = *c.sample;
  // While the request's transaction holds a record taken out (with the
  // places it stood at), the records set aside wait for its end: linking
  // them takes their lists' heads, which that transaction must not wait
  // for while it holds records of a list.
  if (c.effects) {
    if (record) SMSGetRec(d, record);
    return;
  }
  uint16_t id = d.current_entry() ? d.current_entry()->id : 0;
  for (uint32_t r : c.search.deferred) {
    SMSLockExcl(d, r);
    if (SMSGetRec(d, r)) {
      SMSSubsample(d, rec_u16(d, kRecSubsample), kSubCreate);
      SkipMoveLink(d, r, rec_byte(d, kRecList));
    }
    SMSUnlock(d, r);
  }
  c.search.deferred.clear();
  SMSSubsample(d, id, kSubMayBeMissing);
  if (record) SMSGetRec(d, record);
}

bool subsample_full(ServerContext& c, uint16_t id) {
  if (!c.qdt || id == 0 || id >= kFirstMadeSubsample) return false;
  return QuotaCellCheck(*c.qdt, id) & 1;
}

namespace {

// A record the walk changes is taken out of its list first, in the
// request's transaction; unless it becomes the record handed out it is
// deferred, and that transaction ends there.
bool taken_or_take(ServerContext& c, uint32_t r, bool& taken) {
  if (!taken) taken = ServerTakeFromList(c, r) == 1;
  return taken;
}

// The waiting list of due appointments the operator may see.
void add_waiting(ServerContext& c, uint32_t r) {
  std::string line = RecordViewRender(*c.sample, r, kViewWidth);
  c.search.waiting += line;
  unsigned char n[4];
  le_put_u32(n, 0, r);
  c.search.waiting_numbers.append(reinterpret_cast<const char*>(n), 4);
}

struct QueueTiming {
  int32_t early = 0, reserve = 0, late = 0, look = 0;
  bool only = false;
  uint32_t horizon = 0;
  // With quotas on appointments, the full cells the waiting list is tested
  // against, read before the walk holds any record of the list: the walk
  // must not wait for a cell (a server filing an outcome holds the cells it
  // counted and then links into a list).
  std::optional<QuotaFullCells> quota;
};

QueueTiming queue_timing(ServerContext& c, int list) {
  VsmTiming t = schedule_timing(current_job(c).schedule);
  QueueTiming q{list == 23 && t.early23 ? t.early23 : t.early, t.reserve, t.late, t.look, t.subsample_only != 0, 0, {}};
  if ((job_flags(c) & kJobFlagFixedWeights) && c.client_subsample != 0) q.only = false;
  q.horizon = std::max(c.now + static_cast<uint32_t>(q.look), c.now + static_cast<uint32_t>(q.early));
  if (list >= 21 && list <= 23 && (job_flags(c) & kJobFlagQuotaAppointments) && c.qdt)
    q.quota = quota_full_cells_read(*c.qdt);
  return q;
}

enum class Seen { kNext, kStop, kFound };

// One record of an appointment list, locked by the walk and read.
Seen queue_member(ServerContext& c, int list, uint32_t r, const QueueTiming& q, int& counter) {
  SMSDesc& d = *c.sample;
  uint32_t key = rec_u32(d, kRecTimeKey);
  uint16_t flags = rec_u16(d, kRecFlags);
  bool waiting_full = c.search.waiting.size() >= kWaitingLimit;
  if (key > q.horizon || (waiting_full && key > c.now + static_cast<uint32_t>(q.early))) return Seen::kStop;
  if (list == 12 && !ServerSkillMatch(c)) {
    counter = 7;
    return Seen::kNext;
  }
  bool owner = rec_u16(d, kRecOperator) == c.operator_number;
  if (list >= 21 && list <= 23 && ((job_flags(c) & kJobFlagAllSeeAppointments) || owner) && key > c.now &&
      key <= c.now + static_cast<uint32_t>(q.look) && !waiting_full &&
      (!q.quota || quota_test_record_with(d, *q.quota, sample_section(c, kSecCati))))
    add_waiting(c, r);
  int64_t early = (flags & kRecFixedTime) ? 0 : q.early;
  if (static_cast<int64_t>(key) - early > c.now) return Seen::kNext;
  if (q.late != 0 && static_cast<int64_t>(key) + q.late < c.now) {
    if (ServerTakeFromList(c, r)) {
      rec_put_byte(d, kRecSubStatus, 2);
      ServerJournalRecord(c, r, 2, kTraExhausted);
      ServerNotice(c, kPanelServerTooLate.msg, std::to_string(r));
      ServerDefer(c, r, 33);
      effects_end(c);
    }
    return Seen::kNext;
  }
  bool callable = list == 12 || owner;
  if (!callable && list != 12 && q.reserve != kReserveAlways && static_cast<int64_t>(key) + q.reserve <= c.now) {
    callable = ServerSkillMatch(c);
    if (!callable) counter = 6;
  }
  uint16_t id = d.current_entry() ? d.current_entry()->id : 0;
  if (callable && rec_u16(d, kRecSubsample) == id && ServerTakeFromList(c, r)) {
    counter = 0;
    return Seen::kFound;
  }
  return Seen::kNext;
}

}  // namespace

uint32_t ServerScanQueue(ServerContext& c, int list, int& counter) {
  TraceScope trace(kTraceScan);
  SMSDesc& d = *c.sample;
  QueueTiming q = queue_timing(c, list);
  uint32_t first = d.current_entry() ? d.current_entry()->record : 0, found = 0;
  for (uint32_t sub = first; sub;) {
    uint16_t id = d.current_entry() ? d.current_entry()->id : 0;
    if (id < kFirstMadeSubsample) {
      SkipWalker w;
      c.search.walking = &w;
      bool once = false;
      // The quota's cells are read before the walk holds any record of the
      // list (a server filing an outcome holds them and then links).
      bool full = subsample_full(c, id);
      // The walk ends at the record found: a step further would lock the
      // next record while the found one's transaction holds its list.
      for (uint32_t r = SkipWalkFirst(d, list, w); r && !found; r = SkipWalkNext(d, w)) {
        if (!once && (once = true, full)) {
          counter = 5;
          break;
        }
        if (!SMSGetRec(d, r)) continue;
        Seen s = queue_member(c, list, r, q, counter);
        if (s == Seen::kStop) break;
        if (s == Seen::kFound) {
          found = r;
          break;
        }
      }
      SkipWalkClose(d, w);
      c.search.walking = nullptr;
    }
    ServerRequeueDeferred(c, found);
    if (found || q.only) break;
    sub = SMSSubsampleNextWith(d, false, list, first);
    if (sub == first) break;
  }
  if (found) SMSGetRec(d, found);
  return found;
}

namespace {

// The slot rollover: at the start of a slot of group 1 with a retime step,
// the recall lists are spread once a day.
void rollover(ServerContext& c) {
  const JobSchedule& s = current_job(c).schedule;
  uint32_t local = SubsampleNow(nullptr);
  int at = TimeSlotAt(s, 1, local);
  if (!at) return;
  VsmSlot slot = schedule_slot(s, 1, at);
  if (!slot.retime_step) return;
  SMSDesc& d = *c.sample;
  uint32_t start = c.now - c.now % kSecondsDay + static_cast<uint32_t>(slot.start);
  // The mark only grows: a header read in this request that shows this
  // slot's spread done spares the exclusive lock of record 1, which waits
  // for every other server's commit that allocates.
  if (c.header.size() >= kHdrRollover + 4u && le_u32(c.header.data(), kHdrRollover) >= start) return;
  SMSLockExcl(d, 1);
  bool due = sms_raw_read(d, 1) && le_u32(d.buffer(), kHdrRollover) < start;
  if (due) {
    le_put_u32(d.buffer(), kHdrRollover, c.now);
    SmsTransaction t(d);
    sms_raw_write(d, 1);
  }
  SMSUnlock(d, 1);
  if (!due) return;
  ServerNotice(c, kPanelServerNotices.msg, "spreading the recall lists");
  SMSListRetime(d, 17, slot.retime_step);
  SMSListRetime(d, 16, slot.retime_step);
}

int counters_total(const SMSDesc& d) {
  int total = 0;
  for (int k = 1; k < kSlotClasses; ++k) total += rec_byte(d, kRecCounters + k);
  return total;
}

}  // namespace

int NextSlotTime(ServerContext& c, uint32_t local, uint32_t record, int32_t offset) {
  SMSDesc& d = *c.sample;
  const JobSchedule& s = current_job(c).schedule;
  int group = rec_byte(d, kRecGroup);
  const VsmGroup* g = schedule_group(s, group);
  int at = TimeSlotAt(s, group, local);
  if (!g || !at) return 0;
  VsmSlot slot = schedule_slot(s, group, at);
  int total = counters_total(d);
  for (const VsmClassRule& rule : g->class_rules) {
    if (rule.slot_class != slot.slot_class) continue;
    bool stop = (rule.total && total >= rule.total) ||
                (rule.in_class && rec_byte(d, kRecCounters + rule.slot_class) >= rule.in_class) ||
                (!rule.total && !rule.in_class);
    if (!stop) continue;
    uint32_t midnight = local - local % kSecondsDay;
    rec_put_u32(d, kRecTimeKey, static_cast<uint32_t>(static_cast<int64_t>(midnight) + slot.end - offset));
    rec_put_byte(d, kRecGroup2, static_cast<uint8_t>(rule.class_next));
    rec_put_byte(d, kRecCounters, 0);
    put_dat(d, record);
    return 1;
  }
  return 0;
}

namespace {

// What happens to one member of a recall list: it goes on waiting (moved
// or not), it is retired, or it is the record.
Seen recall_member(ServerContext& c, uint32_t r, bool& taken) {
  SMSDesc& d = *c.sample;
  const JobSchedule& s = current_job(c).schedule;
  RecordZone z = record_zone(c);
  uint16_t& skipped = c.search.skipped;
  if (rec_u32(d, kRecTimeKey) > c.now) return Seen::kStop;
  if (z.prefix && !z.prefix->callable) return skipped |= 0x01, Seen::kNext;
  int group = rec_byte(d, kRecGroup);
  int at = TimeSlotAt(s, group, z.local);
  if (!at) return skipped |= 0x02, Seen::kNext;
  if (!ServerSkillMatch(c)) return skipped |= 0x04, Seen::kNext;
  VsmSlot open = schedule_slot(s, group, at);
  int wanted = rec_byte(d, kRecGroup2);
  uint32_t midnight = z.local - z.local % kSecondsDay;
  if (wanted && wanted != open.slot_class && taken_or_take(c, r, taken)) {
    rec_put_u32(d, kRecTimeKey, static_cast<uint32_t>(static_cast<int64_t>(midnight) + open.end - z.offset));
    ServerJournalRecord(c, r, 2, 1);
    ServerNotice(c, kPanelServerNextSlot.msg, std::to_string(r));
    skipped |= 0x08;
    return Seen::kNext;
  }
  // The last call is counted once, in the class of the slot it fell in.
  uint32_t last = rec_u32(d, kRecHandTime);
  int last_at = last ? TimeSlotAt(s, group, last) : 0;
  bool same_slot = last_at == at && last / kSecondsDay == z.local / kSecondsDay;
  if (!(rec_u16(d, kRecFlags) & kRecCounted) && last_at && !same_slot && taken_or_take(c, r, taken)) {
    VsmSlot was = schedule_slot(s, group, last_at);
    rec_put_u16(d, kRecFlags, static_cast<uint16_t>(rec_u16(d, kRecFlags) | kRecCounted));
    int k = std::min<int>(was.slot_class, kSlotClasses - 1);
    rec_put_byte(d, kRecCounters + k, static_cast<uint8_t>(std::min(255, rec_byte(d, kRecCounters + k) + 1)));
    rec_put_byte(d, kRecCounters, 0);
    rec_put_byte(d, kRecGroup2, static_cast<uint8_t>(was.class_next));
    put_dat(d, r);
    int64_t rest = static_cast<int64_t>(last) + was.recall_delay - z.offset;
    if (rest > c.now) {
      rec_put_u32(d, kRecTimeKey, static_cast<uint32_t>(rest));
      ServerJournalRecord(c, r, 1, 1);
      ServerNotice(c, kPanelServerResting.msg, std::to_string(r));
      skipped |= 0x10;
      return Seen::kNext;
    }
  }
  wanted = rec_byte(d, kRecGroup2);
  if (wanted && wanted != open.slot_class) return skipped |= 0x20, Seen::kNext;
  if (taken_or_take(c, r, taken) && NextSlotTime(c, z.local, r, z.offset)) {
    ServerJournalRecord(c, r, 2, 1);
    ServerNotice(c, kPanelServerNextSlot.msg, std::to_string(r));
    skipped |= 0x40;
    return Seen::kNext;
  }
  int total = counters_total(d);
  if (const VsmGroup* g = schedule_group(s, group)) {
    if (g->next_after_tries && total >= g->next_after_tries && taken_or_take(c, r, taken)) {
      for (int k = 0; k < kSlotClasses; ++k) rec_put_byte(d, kRecCounters + k, 0);
      bool changed = g->next_group != group;
      rec_put_byte(d, kRecGroup, static_cast<uint8_t>(g->next_group));
      put_dat(d, r);
      if (changed) return Seen::kNext;
    } else if (g->tries_limit && total >= g->tries_limit && taken_or_take(c, r, taken)) {
      rec_put_byte(d, kRecSubStatus, 1);
      ServerJournalRecord(c, r, 1, kTraExhausted);
      ServerNotice(c, kPanelServerTooLate.msg, std::to_string(r));
      rec_put_byte(d, kRecList, 33);
      skipped |= 0x80;
      return Seen::kNext;
    }
  }
  bool allowed = hour_mask_allows(parm_item(sample_section(c, kSecParm), 7), z.local);
  if (!taken_or_take(c, r, taken)) return Seen::kNext;
  if (!allowed) {
    ServerNotice(c, kPanelServerHourMask.msg, std::to_string(r));
    return Seen::kNext;
  }
  return Seen::kFound;
}

}  // namespace

uint32_t ServerScanRecallQueue(ServerContext& c, int list) {
  TraceScope trace(kTraceRecall);
  SMSDesc& d = *c.sample;
  uint16_t id = d.current_entry() ? d.current_entry()->id : 0;
  if (subsample_full(c, id)) return 0;
  rollover(c);
  SkipWalker w;
  c.search.walking = &w;
  uint32_t found = 0;
  for (uint32_t r = SkipWalkFirst(d, list, w); r && !found; r = SkipWalkNext(d, w)) {
    if (!SMSGetRec(d, r)) continue;
    bool taken = false;
    Seen s = recall_member(c, r, taken);
    if (s == Seen::kStop) break;
    if (s == Seen::kFound) {
      found = r;
      break;  // as in ServerScanQueue
    }
    if (taken) {
      int to = rec_byte(d, kRecList) == 33 ? 33 : list;
      ServerDefer(c, r, to);
      effects_end(c);
    }
  }
  SkipWalkClose(d, w);
  c.search.walking = nullptr;
  ServerRequeueDeferred(c, found);
  return found;
}

}  // namespace zq
