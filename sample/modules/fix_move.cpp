// FIX's moves and deletions by list (operation 9): the records of one list
// of a sub-sample (those of one sub-list value, or all), or those from one
// record on along its list, moved into another list and sub-sample or
// deleted, their quota counts moved with them.
#include <cstdlib>

#include "casedata/qdt/qdt.h"
#include "sample/files/smsjournal.h"
#include "sample/files/subsample.h"
#include "sample/lists/skiplist.h"
#include "sample/modules/fix.h"
#include "sample/modules/fix_messages.h"
#include "sample/quota/quota.h"
#include "shell/core/forms.h"
#include "shell/panels/panel_calls.h"

namespace zq {

namespace {

// Moves or deletes a batch of sample records while keeping lists and quota counts in step. A
// window offers two ways to choose them: by list and sub-list value, or from a start record along
// its list. Either way the record numbers are gathered first through members, so no list changes
// while it is being walked. The batch then goes with a Target to move_all, which runs move_one on
// each record. When list and sub-sample stay the same, the by-list way rewrites just the sub-list
// byte and bypasses move_one.
constexpr int kDelete = -1, kKeep = -1, kAny = -1;
constexpr int kListDiaryOff = 21, kListSoft = 22, kListHard = 23;

struct Target {
  // The -1 names share one value, so the field decides the meaning: list -1 deletes the record,
  // sublist -1 leaves its sub-list byte alone.
  int list = 0, subsample = 0, sublist = kKeep;
  bool clear_marks = false;  // the way from a record: the hold and the mark cleared too
};

// The members of a list of a sub-sample, in their order.
std::vector<uint32_t> members(FixRun& f, uint16_t id, int list) {
  std::vector<uint32_t> out;
  if (!SMSSubsample(f.d, id, kSubMayBeMissing)) return out;
  SkipWalker w;
  // The step limit ends the walk on a list that loops back on itself; without it the vector would
  // grow without end.
  for (uint32_t r = SkipWalkFirst(f.d, list, w); r != 0 && w.steps <= f.next_new; r = SkipWalkNext(f.d, w)) out.push_back(r);
  SkipWalkEnd(f.d, w);
  return out;
}

// One record taken out of its list, changed, and moved or deleted: false
// when it could not be taken out.
bool move_one(FixRun& f, uint32_t r, const Target& t, QdtHandle* qdt) {
  SkipPreds preds;
  // The locate call gets only the record number, so the record must leave its old list before its
  // list and sub-sample fields are overwritten below. On failure nothing has been changed in the
  // record here.
  if (!SkipLockLocate(f.d, r, preds) || !SkipUnlink(f.d, r, preds)) return false;
  SMSLockExcl(f.d, r);
  SMSGetRec(f.d, r);
  int old_list = static_cast<unsigned char>(f.d.rec[kRecList]);
  uint16_t flags = rec_u16(f.d, kRecFlags);
  if (t.sublist != kKeep) f.d.rec[kRecSubStatus] = static_cast<char>(t.sublist);
  if (t.list == kListHard) flags |= kFlagAllOperators;
  else flags = static_cast<uint16_t>(flags & ~kFlagAllOperators);
  if (t.clear_marks && t.list != kListSoft && t.list != kListHard) flags = static_cast<uint16_t>(flags & ~kFlagDiaryPassed);
  int list = t.list == kListDiaryOff ? ((flags & kFlagAllOperators) ? kListHard : kListSoft) : t.list;
  rec_put_u16(f.d, kRecFlags, flags);
  rec_put_u16(f.d, kRecSubsample, static_cast<uint16_t>(t.subsample));
  if (list != kDelete) f.d.rec[kRecList] = static_cast<char>(list);
  put_dat(f.d, r);
  // A deletion passes the old list on both sides, so kDelete never reaches the recount as a list
  // number.
  if (qdt) QuotaRecount(f.d, *qdt, old_list, list == kDelete ? old_list : list, r);
  if (list == kDelete) {
    fix_record_keys_remove(f.d, r);
    fix_record_free(f, r);
    sms_event(f.d, kTraFileEvent, 9, {static_cast<int32_t>(r), old_list});
    fix_say(f, kMsgFixDeleted, {num(r), fix_list_name(old_list)});
  } else {
    // SkipMoveLink takes a list but no sub-sample: it links within the current one, so the target
    // has to be selected first.
    SMSSubsample(f.d, static_cast<uint16_t>(t.subsample), kSubCreate);
    SkipMoveLink(f.d, r, list);
    sms_event(f.d, kTraFileEvent, 7, {static_cast<int32_t>(r), old_list, list, t.subsample});
    fix_say(f, kMsgFixMoved, {num(r), fix_list_name(list)});
  }
  SMSUnlock(f.d, r);
  return true;
}

void move_all(FixRun& f, const std::vector<uint32_t>& records, const Target& t) {
  QdtHandle qdt;
  // The quota data is opened once for the whole batch. If that fails the records still move, but
  // without a recount.
  bool opened = fix_data_open(f, qdt);
  int done = 0;
  for (uint32_t r : records) done += move_one(f, r, t, opened ? &qdt : nullptr);
  if (opened) qdt_close(qdt);
  int32_t shown = done;
  form_window(t.list == kDelete ? kPanelFixDeletedCount : kPanelFixMovedCount, {shown});
}

void by_list(FixRun& f) {
  int32_t from = 0, sub = 0, sublist = kAny, to = 0, to_sub = 0, new_sublist = kKeep;
  if (form_window(kPanelFixMoveByList, {from, sub, sublist, to, to_sub, new_sublist}) != kPanelAccepted) return;
  if (from < 0 || from >= kLists || to < kDelete || to >= kLists) return;
  std::vector<uint32_t> chosen;
  for (uint32_t r : members(f, static_cast<uint16_t>(sub), from)) {
    SMSGetRec(f.d, r);
    if (sublist == kAny || static_cast<unsigned char>(f.d.rec[kRecSubStatus]) == sublist) chosen.push_back(r);
  }
  if (from == to && sub == to_sub) {
    // Only the sub-list byte changes, in place.
    int changed = 0;
    for (uint32_t r : chosen) {
      SMSLockExcl(f.d, r);
      SMSGetRec(f.d, r);
      // Records that already hold the new value are not written or counted: with new value 5,
      // bytes 2, 5 and 2 give a count of 2. With kKeep none change.
      if (new_sublist != kKeep && static_cast<unsigned char>(f.d.rec[kRecSubStatus]) != new_sublist) {
        f.d.rec[kRecSubStatus] = static_cast<char>(new_sublist);
        put_dat(f.d, r);
        sms_event(f.d, kTraFileEvent, 8, {static_cast<int32_t>(r), new_sublist});
        ++changed;
      }
      SMSUnlock(f.d, r);
    }
    int32_t shown = changed;
    if (changed == 0) form_window(kPanelFixNothingChanged);
    else form_window(kPanelFixSublistCount, {shown});
    return;
  }
  move_all(f, chosen, Target{to, to_sub, new_sublist, false});
}

void from_record(FixRun& f) {
  int32_t start = 0, stop = 0, count = 0, to = 0, to_sub = 0;
  if (form_window(kPanelFixMoveFrom, {start, stop, count, to, to_sub}) != kPanelAccepted) return;
  FixRaw raw;
  int32_t shown = start;
  if (start < static_cast<int32_t>(kFixFirstRecord) || !fix_read(f, static_cast<uint32_t>(start), raw) ||
      raw.type() != kTypeFirst) {
    form_window(kPanelFixMoveBadStart, {shown});
    return;
  }
  if (raw.list() == to && raw.n16(kRecSubsample) == to_sub) {
    form_window(kPanelFixMoveThere, {shown});
    return;
  }
  // A positive count wins over the stop record. In a list 10, 20, 30, 40 with start 20, count 2
  // takes 20 and 30, stop 40 takes 20 to 40, and neither takes 20 alone. A stop record not met
  // after the start takes everything to the end of the list.
  if (count <= 0 && stop <= 0) count = 1;
  std::vector<uint32_t> all = members(f, raw.n16(kRecSubsample), raw.list()), chosen;
  bool on = false;
  for (uint32_t r : all) {
    on = on || r == static_cast<uint32_t>(start);
    if (!on) continue;
    chosen.push_back(r);
    fix_say(f, kMsgFixMoveListed, {num(r)});
    if ((count > 0 && static_cast<int32_t>(chosen.size()) >= count) || (count <= 0 && r == static_cast<uint32_t>(stop)))
      break;
  }
  // Empty when the start record is not a member of the list it names, that is, when it is itself
  // an orphan.
  if (chosen.empty()) {
    form_window(kPanelFixMoveNotFound, {shown});
    return;
  }
  int32_t n = static_cast<int32_t>(chosen.size());
  if (form_window(kPanelFixMoveConfirm, {n}) != kPanelAccepted) return;
  move_all(f, chosen, Target{to, to_sub, kKeep, true});
}

}  // namespace

void fix_move(FixRun& f) {
  int32_t way = 1;
  if (form_window(kPanelFixMoveWay, {way}) != kPanelAccepted) return;
  if (way == 1) by_list(f);
  else if (way == 2) from_record(f);
}

}  // namespace zq
