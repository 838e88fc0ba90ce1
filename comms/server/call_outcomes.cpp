// The reports of the end of a call: the end of an interview with an
// appointment (tasks 20 to 22), a call without contact to be tried again
// (16 no answer, 17 busy), and the other outcomes (the record goes to the
// list of the outcome's number).
#include <algorithm>
#include <cstdlib>

#include "comms/server/outcome.h"
#include "runtime/core/bytes.h"
#include "runtime/platform/dates.h"
#include "runtime/platform/trace.h"
#include "sample/files/subsample.h"
#include "sample/lists/skiplist.h"
#include "sample/quota/quota.h"

namespace zq {

namespace {

constexpr uint16_t kTraceInterviewEnd = 1052, kTraceOutcome = 1053, kTraceAbandoned = 1054, kTraceNoContact = 1055;
// Both numbers are used in two roles: as the code inside an interview's end report and as the task
// ServerCallOutcome is given.
constexpr int kAbandoned = 27, kCodeNoReply = 12;

// The sample record of the request, read and locked: false (answered -1)
// when it is not one handed out.
bool record_of_request(ServerContext& c, int answer_task) {
  // Loads the record into c.sample for everything that follows. The lock comes before the read, so
  // that the flags tested are those the record has while it is held.
  SMSDesc& d = *c.sample;
  uint32_t r = rec_u32(c.comms, kReqRecord);
  effects_begin(c);
  SMSLockExcl(d, r);
  // Record numbers below 10 are refused before any read. The handed-out flag is what ties a report
  // to a call in progress: a second report of the same record fails here once the first has
  // cleared it.
  if (r >= 10 && SMSGetRec(d, r) && (rec_u16(d, kRecFlags) & kRecHandedOut)) {
    c.outcome.record = r;
    SMSSubsample(d, rec_u16(d, kRecSubsample), kSubCreate);
    rec_put_u32(d, kRecLong150, rec_u32(c.comms, kReqHandOver));
    return true;
  }
  SMSLogError(d, 33, {static_cast<int32_t>(r)});
  // The refusal is the answer to the request, so a caller that gets false must return without
  // answering again.
  refuse_outcome(c, r, answer_task, rec_byte(c.comms, kReqValue));
  return false;
}

// May be null when the schedule has no such group; both users test for it.
const VsmGroup* record_group(ServerContext& c) {
  return schedule_group(current_job(c).schedule, rec_byte(*c.sample, kRecGroup));
}

// The job's code remapping of an outcome in the record's group.
const VsmRemap* remap_of(ServerContext& c, int task) {
  // The first remapping of the task wins; a later one for the same task has no effect.
  if (const VsmGroup* g = record_group(c))
    for (const VsmRemap& m : g->remaps)
      if (m.task == task) return &m;
  return nullptr;
}

// The record's PARM_ items with the request's put in, and a call event.
std::string merged_parm(ServerContext& c, int event_class, std::initializer_list<uint16_t> tags, bool all) {
  // Starts from the record's own items and lays the request's over them: every item when all is
  // set, then the tags named. Items the request does not replace stay as they were.
  std::string parm = sample_section(c, kSecParm), request = request_section(c, kSecParm);
  if (all) {
    for (size_t at = 0; at + 4 <= request.size();) {
      // An item is a two-byte length that counts its own four-byte head, a two-byte tag and the
      // text, so a length of 10 carries 6 bytes.
      uint16_t len = le_u16(request.data(), at), tag = le_u16(request.data(), at + 2);
      // A length below 4 would make the text length negative or keep the loop on the same spot,
      // and one past the end would read beyond the section. The walk stops there and keeps the
      // items already put in.
      if (len < 4 || at + len > request.size()) break;
      parm = parm_put(parm, tag, request.substr(at + 4, len - 4u));
      at += len;
    }
  }
  for (uint16_t tag : tags) parm = parm_put(parm, tag, parm_item(request, tag));
  // Done last so that the event is appended to the history the request may just have brought.
  // Class 0 adds none.
  if (event_class)
    parm = parm_put(parm, 3, parm_item(parm, 3) + history_event(event_class, rec_byte(c.comms, kReqValue), c.now));
  return parm;
}

std::string quota_of(ServerContext& c, int mode) {
  if (!c.qdt) return sample_section(c, kSecQuota);
  // The old cells come from the record's sections, so this must run before the caller overwrites
  // them.
  std::string old = sample_section(c, kSecQuota) + "|" + parm_item(sample_section(c, kSecParm), kParmQuotaCells);
  std::string cells = quota_update(*c.sample, *c.qdt, mode, old, sample_section(c, kSecCati));
  // In the other modes quota_update still runs, but the record is left with an empty quota
  // section.
  return mode == kQuotaUpdatePending || mode == kQuotaUpdateComplete ? cells : std::string();
}

// Sections from the request but those the caller keeps or makes.
void sections_from_request(ServerContext& c, std::initializer_list<int> kept, int quota_mode, const std::string& parm) {
  SMSDesc& d = *c.sample;
  // Worked out before the loop because quota_of reads sections the loop replaces. Mode 0 keeps the
  // section as it stands.
  std::string quota = quota_mode ? quota_of(c, quota_mode) : sample_section(c, kSecQuota);
  for (int n = 1; n <= kSmsSections; ++n) {
    if (std::find(kept.begin(), kept.end(), n) != kept.end()) continue;
    std::string text = n == kSecQuota ? quota : n == kSecParm ? parm : request_section(c, n);
    sms_section_put(d, n, text);
  }
}

// Writes the record and then relinks it. Field changes have to be made before this call, and the
// list the record came from must be read before it, since the list byte is overwritten.
void move_to(ServerContext& c, int list) {
  SMSDesc& d = *c.sample;
  rec_put_byte(d, kRecList, static_cast<uint8_t>(list));
  put_dat(d, c.outcome.record);
  SkipMoveLink(d, c.outcome.record, list);
}

void answer_done(ServerContext& c, int task, bool reply) {
  // When one outcome function calls another, the inner one gets reply false and the outer one
  // answers, so the station receives a single answer.
  if (reply) ServerReply(c, 1, c.client, task, 0, kAnswerDone);
}

}  // namespace

// The job's list changes for a record of a group reported with a task.
void ServerListChange(ServerContext& c, int list, int task) {
  SMSDesc& d = *c.sample;
  for (const VsmGroup& g : current_job(c).schedule.spec.groups)
    for (const VsmListChange& e : g.list_changes)
      if (e.group == rec_byte(d, kRecGroup) && e.task == task && (e.list == list || e.list == 0)) {
        rec_put_byte(d, kRecGroup, static_cast<uint8_t>(e.new_group));
        // The counters are tries made under the old group; kept, they would count towards the new
        // group's limits.
        for (int k = 0; k < kSlotClasses; ++k) rec_put_byte(d, kRecCounters + k, 0);
        rec_put_byte(d, kRecGroup2, 0);
        return;
      }
}

namespace {

// The appointment of section 3: the interviewer, then "+minutes" or a date
// and time, "|" and more ("H" a hard appointment).
struct Appointment {
  int interviewer = 0;
  std::string when;
  bool hard = false;
};
// With ";" as separator, "12;+30|H" gives interviewer 12, when "+30" and a hard appointment.
// Without a separator the whole text is read as the number and when stays empty.
Appointment appointment_of(const std::string& appt, char separator) {
  Appointment a;
  size_t sep = appt.find(separator);
  a.interviewer = std::atoi(appt.substr(0, sep).c_str());
  std::string rest = sep == std::string::npos ? std::string() : appt.substr(sep + 1);
  a.when = rest.substr(0, rest.find('|'));
  a.hard = rest.find('H') != std::string::npos;
  return a;
}

uint32_t appointment_time(ServerContext& c, const Appointment& a) {
  // "+30" is thirty minutes from now, that is c.now + 1800.
  if (!a.when.empty() && a.when[0] == '+') return c.now + static_cast<uint32_t>(std::atoi(a.when.c_str() + 1)) * 60u;
  uint32_t t = parse_time_text(a.when);
  // The written time is on the sub-sample's clock, so its offset is taken off: with an offset of
  // one hour, 15:00 is kept as 14:00. A text that gives no time counts as now.
  return t ? static_cast<uint32_t>(static_cast<int64_t>(t) - SubsampleTimeOffset(nullptr)) : c.now;
}

}  // namespace

// Stores the interview's data in the record first and then decides where it goes: to an
// appointment list when end holds, otherwise to the function that handles the code.
void ServerInterviewEnd(ServerContext& c, int task) {
  TraceScope trace(kTraceInterviewEnd);
  SMSDesc& d = *c.sample;
  if (!request_read(c, task) || !record_of_request(c, task)) return;
  int code = rec_byte(c.comms, kReqCode), value = rec_byte(c.comms, kReqValue);
  c.outcome.subcode = value;
  // False only for an appointment report whose code is none of 21, 22 and 27; the code then names
  // a further outcome.
  bool end = !(task == kTaskAppointment && code != 21 && code != 22 && code != kAbandoned);
  if (const VsmRemap* m = remap_of(c, task)) {
    // A remapped task never ends in the queue. Its value is also put into the request, because
    // merged_parm takes the event's value from there.
    end = false;
    value = m->value;
    code = kTaskFilters;
    c.comms.rec[kReqValue] = static_cast<char>(value);
  }
  char separator = static_cast<char>(current_job(c).schedule.spec.separator);
  Appointment a = appointment_of(request_section(c, kSecAppt), separator);
  // An abandoned appointment call leaves the operator, the time and the call count as they were.
  if (!(task == kTaskAppointment && code == kAbandoned)) {
    if (code != kCodeNoReply && a.interviewer) rec_put_u16(d, kRecOperator, static_cast<uint16_t>(a.interviewer));
    rec_put_u32(d, kRecTimeKey, appointment_time(c, a));
    rec_put_u16(d, kRecCount, static_cast<uint16_t>(rec_u16(d, kRecCount) + 1));
  }
  uint16_t flags = rec_u16(d, kRecFlags);
  // Read before the mask below, which lets only three bits through. An abandoned hard appointment
  // has to stay hard.
  bool was_hard = flags & kRecHardAppt;
  flags &= (0x04 | 0x10 | 0x80);
  int queue = 22;
  if (a.hard || (was_hard && task == kTaskAppointment && value == kAbandoned)) flags |= kRecHardAppt, queue = 23;
  VsmTiming timing = schedule_timing(current_job(c).schedule);
  // Hard appointments have their own tolerance, and 0 there means the common one.
  int32_t tolerance = queue == 23 && timing.early23 ? timing.early23 : timing.early;
  // With early at 0:15, an appointment ten minutes away is marked close and one twenty minutes
  // away is not.
  if (rec_u32(d, kRecTimeKey) < c.now + static_cast<uint32_t>(tolerance)) flags |= kRecFixedTime | kRecCloseAppt;
  if (task == kTaskAppointment) {
    // Both texts are made before the sections are written, since they start from what the record
    // still holds. When the report is not an end, only the history is taken over and no event
    // added: ServerNoContact and ServerCallOutcome add their own.
    std::string parm = end ? merged_parm(c, task, {}, true) : merged_parm(c, 0, {3}, false);
    std::string quota = quota_of(c, kQuotaUpdatePending);
    for (int n : {1, 4, 5}) sms_section_put(d, n, request_section(c, n));
    sms_section_put(d, kSecQuota, quota);
    sms_section_put(d, kSecParm, parm);
    flags |= kRecPriority;
  } else {
    std::string parm = merged_parm(c, task, {}, true);
    sections_from_request(c, {kSecAppt}, task == kTaskInterviewEnd ? kQuotaResetPending : kQuotaUpdatePending, parm);
  }
  rec_put_u16(d, kRecFlags, flags);
  // Counter 0 holds the tries in the present slot, which next_try compares with the slot's limit.
  // Reaching an interview starts that count afresh.
  rec_put_byte(d, kRecCounters, 0);
  if (end && (task != kTaskAppointment || code != kAbandoned)) {
    ServerListChange(c, rec_byte(d, kRecList), task);
    rec_put_byte(d, kRecSubStatus, static_cast<uint8_t>(value));
    move_to(c, queue);
    answer_done(c, task, true);
    return;
  }
  // The functions below fill the record from the request's sections. Copying the merged sections
  // back keeps them from overwriting what was just stored with the station's text.
  for (int n = 1; n <= kSmsSections; ++n) request_section_put(c, n, sample_section(c, n));
  switch (code) {
    // reply is false because the request is already read and the record locked; the answer follows
    // here.
    case kCodeNoReply: ServerCallOutcome(c, kCodeNoReply, false); answer_done(c, task, true); return;
    case kTaskFilters:
      c.comms.rec[kReqValue] = static_cast<char>(value);
      ServerRecordOutcome(c, task, true);
      return;
    case kTaskNoAnswer:
    case kTaskBusy: ServerNoContact(c, code, false); answer_done(c, task, true); return;
    default:
      // A code without a handler is logged and the record put into list 21, so it still ends up in
      // a list and the station gets its answer.
      SMSLogError(d, 34, {static_cast<int32_t>(c.outcome.record), code, task});
      move_to(c, 21);
      answer_done(c, task, true);
  }
}

void ServerCallOutcome(ServerContext& c, int task, bool reply) {
  SMSDesc& d = *c.sample;
  // With reply false ServerInterviewEnd has done both steps already, and neither is repeated.
  if (reply && (!request_read(c, task) || !record_of_request(c, task))) return;
  uint16_t flags = rec_u16(d, kRecFlags) & ~(kRecHandedOut | kRecPriority);
  if (!reply) flags |= kRecPriority;
  rec_put_u16(d, kRecFlags, flags);
  if (!reply || task != kAbandoned) rec_put_u16(d, kRecCount, static_cast<uint16_t>(rec_u16(d, kRecCount) + 1));
  c.outcome.subcode = rec_byte(c.comms, kReqValue);
  if (task == kAbandoned) {
    TraceScope trace(kTraceAbandoned);
    int list = rec_byte(d, kRecList);
    // The old cells are carried on for a record that came from an appointment list; otherwise they
    // are given up.
    std::string quota = quota_of(c, reply && (list == 22 || list == 23) ? kQuotaUpdatePending : kQuotaResetPending);
    for (int n : {1, 5}) sms_section_put(d, n, request_section(c, n));
    sms_section_put(d, kSecQuota, quota);
    // An abandoned record goes back to the list it came from, except that a hard appointment in
    // list 22 moves to 23.
    if (list == 22 && request_section(c, kSecAppt).find("|H") != std::string::npos) list = 23;
    move_to(c, list);
  } else {
    TraceScope trace(kTraceOutcome);
    // In a nested call the time set by ServerInterviewEnd stays. A completed interview gets the
    // present time in either case, further down.
    if (reply) rec_put_u32(d, kRecTimeKey, c.now);
    rec_put_byte(d, kRecSubStatus, rec_byte(c.comms, kReqValue));
    int op = std::atoi(request_section(c, kSecAppt).c_str());
    // The number in the appointment section comes first; without one the operator of this
    // connection is entered.
    if (task != kCodeNoReply) rec_put_u16(d, kRecOperator, static_cast<uint16_t>(op ? op : c.operator_number));
    if (task == kTaskComplete) rec_put_u32(d, kRecTimeKey, c.now);
    // Item 21 names the question an interview ended at (the station's).
    std::string parm = merged_parm(c, task, {7, 11, 14, 16, 17, 21}, false);
    sections_from_request(c, {}, task == kTaskComplete ? kQuotaUpdateComplete : kQuotaResetPending, parm);
    // Given the list the record came from, so it has to run before move_to writes the new one. The
    // new list is the outcome's own number: outcome 24 goes to list 24.
    ServerListChange(c, rec_byte(d, kRecList), task);
    move_to(c, task);
  }
  answer_done(c, task, reply);
}

namespace {

// Carries the decision of next_try back to ServerNoContact. exhausted sends the record to list 33
// with value as sub-status: 1 for the tries limit, 4 for the calls limit. group_changed keeps
// ServerListChange from moving the group a second time in one report.
struct NoContact {
  bool appointment = false, exhausted = false, group_changed = false;
  int value = 0;
};

// The try counters of slot classes 1 to 17 added up.
int tries_total(const SMSDesc& d) {
  int total = 0;
  // Starts at 1 because counter 0 is the run of tries in the present slot, not a slot class.
  for (int k = 1; k < kSlotClasses; ++k) total += rec_byte(d, kRecCounters + k);
  return total;
}

// Stops at 255. A byte that wrapped to 0 would make a record with many tries look untouched.
void bump(SMSDesc& d, int at) { rec_put_byte(d, at, static_cast<uint8_t>(std::min(255, rec_byte(d, at) + 1))); }

// Step 6: a next try that falls out of the slot.
void out_of_slot(ServerContext& c, NoContact& n, const VsmGroup& g, const VsmSlot& slot, int handed_at) {
  SMSDesc& d = *c.sample;
  const JobSchedule& s = current_job(c).schedule;
  rec_put_u16(d, kRecFlags, static_cast<uint16_t>(rec_u16(d, kRecFlags) | kRecCounted));
  bump(d, kRecCounters + std::min<int>(slot.slot_class, kSlotClasses - 1));
  uint32_t handed = rec_u32(d, kRecHandTime);
  // Counted from the hand-out and not from now: with a delay of 2:00 and no offset, a record
  // handed out at 9:00 comes back at 11:00.
  rec_put_u32(d, kRecTimeKey, static_cast<uint32_t>(static_cast<int64_t>(handed) + g.out_of_slot_delay -
                                                    SubsampleTimeOffset(nullptr)));
  rec_put_byte(d, kRecGroup2, static_cast<uint8_t>(slot.class_next));
  int open_class = handed_at ? schedule_slot(s, g.number, handed_at).slot_class : 0;
  // When the slot wants another class next, the record waits for that class and the limits below
  // are not tested. A slot of class 1 with next 2 returns here; one with next 0 or next 1 goes on.
  if (slot.class_next != 0 && slot.class_next != open_class) return;
  rec_put_byte(d, kRecCounters, 0);
  int total = tries_total(d);
  // With a limit of 12, counters of 5, 4 and 3 retire the record. Tested before the move to the
  // next group, so retiring wins when both are reached.
  if (g.tries_limit && total >= g.tries_limit) {
    n.exhausted = true;
    n.value = 1;
  } else if (g.next_after_tries && total >= g.next_after_tries) {
    rec_put_byte(d, kRecGroup, static_cast<uint8_t>(g.next_group));
    for (int k = 0; k < kSlotClasses; ++k) rec_put_byte(d, kRecCounters + k, 0);
    n.group_changed = true;
  } else {
    for (const VsmClassRule& rule : g.class_rules) {
      if (rule.slot_class != slot.slot_class) continue;
      // A rule applies when either of its counts is reached, or at once when both are 0. With
      // inclass 3, the third try in the class sets the class wanted next. The first rule that
      // applies ends the loop.
      bool stop = (rule.in_class && rec_byte(d, kRecCounters + rule.slot_class) >= rule.in_class) ||
                  (rule.total && total >= rule.total) || (!rule.in_class && !rule.total);
      if (stop) {
        rec_put_byte(d, kRecGroup2, static_cast<uint8_t>(rule.class_next));
        break;
      }
    }
  }
}

// Steps 4 to 7: the record's next try.
void next_try(ServerContext& c, NoContact& n, int task) {
  SMSDesc& d = *c.sample;
  const JobSchedule& s = current_job(c).schedule;
  const VsmGroup* g = record_group(c);
  // Without a group there is no schedule to apply, and the time and counters stay as they are.
  if (!g) return;
  uint16_t calls = rec_u16(d, kRecCount);
  // Calls to keep an appointment are exempt from the two call limits unless the job's flag
  // includes them. The count already contains the present call, so a limit of 20 is reached by the
  // twentieth.
  if (!n.appointment || (job_flags(c) & kJobFlagAppointmentLimits)) {
    if (g->calls_limit && calls >= g->calls_limit) {
      n.exhausted = true;
      n.value = 4;
      return;
    }
    if (g->next_after_calls && calls >= g->next_after_calls) {
      rec_put_byte(d, kRecGroup, static_cast<uint8_t>(g->next_group));
      n.group_changed = true;
      return;
    }
  }
  int handed_at = TimeSlotAt(s, g->number, rec_u32(d, kRecHandTime));
  VsmSlot slot = schedule_slot(s, g->number, handed_at);
  int32_t delay = 0;
  if (task == kTaskBusy) {
    // A busy appointment uses the group's delay even where the slot has its own.
    delay = slot.busy_delay && !n.appointment ? slot.busy_delay : g->busy_delay;
    // A busy line breaks the run of unanswered tries in the slot.
    rec_put_byte(d, kRecCounters, 0);
  } else {
    delay = slot.noanswer_delay ? slot.noanswer_delay : g->noanswer_delay;
    int tries = rec_byte(d, kRecCounters);
    bump(d, kRecCounters);
    // tries is the number before this call. With slot.tries at 3, the first three unanswered calls
    // get the normal delay and the fourth the delay after the last try.
    if ((slot.tries && tries >= slot.tries) || delay == 0) {
      rec_put_byte(d, kRecCounters, 0);
      delay = g->after_tries_delay;
    }
  }
  RecordZone z = record_zone(c);
  // The record's local midnight plus the slot's end, so this is a local time, while the key stored
  // in the record has the offset taken off.
  uint32_t slot_end = z.local - z.local % kSecondsDay + static_cast<uint32_t>(slot.end);
  // With no delay at all the key is one second past the slot's end, which makes the later test
  // below true.
  uint32_t key = delay ? c.now + static_cast<uint32_t>(delay)
                       : static_cast<uint32_t>(static_cast<int64_t>(slot_end) - z.offset + 1);
  rec_put_u32(d, kRecTimeKey, key);
  rec_put_u16(d, kRecFlags, static_cast<uint16_t>(rec_u16(d, kRecFlags) & ~kRecCounted));
  uint32_t key_local = static_cast<uint32_t>(static_cast<int64_t>(key) + z.offset);
  // The day is compared too because a slot may end at 86,400, the next midnight. A key at exactly
  // that second is not past the end but already belongs to another day.
  bool later = key_local > slot_end || key_local / kSecondsDay != z.local / kSecondsDay;
  if (later && !n.appointment) return out_of_slot(c, n, *g, slot, handed_at);
  int limit = task == kTaskBusy ? slot.day_busies : slot.day_noanswers;
  if (!limit) return;
  int made = 0;
  std::string history = parm_item(request_section(c, kSecParm), 3);
  // Events are 8 bytes, with the class at 0 and the time at 2. Counted are those of the same task,
  // in the same slot, on the same day; an incomplete event at the end is ignored.
  for (size_t at = 0; at + 8 <= history.size(); at += 8) {
    uint32_t t = le_u32(history.data(), at + 2);
    if (static_cast<unsigned char>(history[at]) == task && TimeSlotAt(s, g->number, t) == handed_at &&
        t / kSecondsDay == z.local / kSecondsDay)
      ++made;
  }
  // The present call is not in the history yet, since merged_parm adds it after next_try; hence
  // the 1. With a limit of 2, one earlier call is enough to push the next one to the slot's end.
  if (made + 1 >= limit) {
    rec_put_u32(d, kRecTimeKey, static_cast<uint32_t>(static_cast<int64_t>(slot_end) - z.offset));
    rec_put_byte(d, kRecGroup2, static_cast<uint8_t>(slot.class_next));
  }
}

}  // namespace

void ServerNoContact(ServerContext& c, int task, bool reply) {
  TraceScope trace(kTraceNoContact);
  SMSDesc& d = *c.sample;
  if (reply && (!request_read(c, task) || !record_of_request(c, task))) return;
  // The record written, put back into its list and the answer given in one
  // transaction: a server killed half-way leaves the record handed out, as
  // it was, not back in a list with no outcome written, or in none.
  effects_begin(c);
  NoContact n;
  int list = rec_byte(d, kRecList);
  // A nested call follows an interview's end, so it is treated as an appointment whatever list the
  // record was in.
  n.appointment = !reply || list == 22 || list == 23;
  // Raised before next_try, which compares the count with the limits.
  rec_put_u16(d, kRecCount, static_cast<uint16_t>(rec_u16(d, kRecCount) + 1));
  if (!n.appointment) rec_put_u16(d, kRecOperator, c.operator_number);
  rec_put_byte(d, kRecSubStatus, rec_byte(c.comms, kReqValue));
  c.outcome.subcode = rec_byte(c.comms, kReqValue);
  next_try(c, n, task);
  // Read again here because next_try may have changed the flags.
  uint16_t flags = rec_u16(d, kRecFlags) & ~(kRecHandedOut | kRecPriority | kRecCloseAppt);
  flags |= kRecFixedTime;
  if (!reply) flags |= kRecPriority;
  rec_put_u16(d, kRecFlags, flags);
  std::string job = parm_item(request_section(c, kSecParm), 14);
  // The old quota cells are reset only for an ordinary call whose item 14 is empty or names this
  // client's job. Otherwise the quota section is kept as it is.
  bool count = reply && !n.appointment && (job.empty() || job == c.client_job);
  std::string parm = merged_parm(c, task, {11, 7, 14, 16, 17}, false);
  sections_from_request(c, count ? std::initializer_list<int>{} : std::initializer_list<int>{kSecQuota},
                        count ? kQuotaResetPending : 0, parm);
  if (!n.exhausted && !n.group_changed) ServerListChange(c, list, task);
  if (n.exhausted) {
    rec_put_byte(d, kRecSubStatus, static_cast<uint8_t>(n.value));
    // The sections were written above without this event, so the items are put once more with a
    // second event, of class 33, after the call's own.
    sms_section_put(d, kSecParm, parm_put(parm, 3, parm_item(parm, 3) + history_event(33, n.value, c.now)));
    ServerJournalRecord(c, c.outcome.record, n.value, kTraExhausted);
    move_to(c, 33);
    return answer_done(c, task, reply);
  }
  if (reply) {
    // Only for a direct report: ServerInterviewEnd does its own remapping before it comes here.
    // The record's sections go back into the request, and neither move nor answer is made here;
    // both are left to ServerRecordOutcome.
    if (const VsmRemap* m = remap_of(c, task)) {
      c.comms.rec[kReqValue] = static_cast<char>(m->value);
      c.comms.rec[kReqCode] = static_cast<char>(kTaskFilters);
      for (int k = 1; k <= kSmsSections; ++k) request_section_put(c, k, sample_section(c, k));
      ServerRecordOutcome(c, task, true);
      return;
    }
  }
  int to = task;
  // An ordinary call goes to the list of its task, 16 or 17. A nested call or a record from list
  // 22 returns to an appointment list, 23 if it is hard.
  if (!reply || list == 22) to = (rec_u16(d, kRecFlags) & kRecHardAppt) ? 23 : 22;
  move_to(c, to);
  answer_done(c, task, reply);
}

}  // namespace zq
