// Records in no list put back into the list they name: the orphans of
// every walk (operations 7, 10 and 17), one record by number (18), and the
// holds of stations gone on a record that is put back.
#include "casedata/qdt/qdt.h"
#include "sample/comms/activejobs.h"
#include "sample/comms/commsfile.h"
#include "sample/files/smsjournal.h"
#include "sample/files/subsample.h"
#include "sample/lists/skiplist.h"
#include "sample/modules/fix.h"
#include "sample/modules/fix_messages.h"
#include "sample/quota/quota.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "runtime/net/print.h"
#include "shell/panels/panel_calls.h"

namespace zq {

namespace {

// Finds sample records that no list reaches and links each into the list its own bytes name. The
// marks in FixRun tie the steps together: a walk marks every list member, then a scan over the
// record numbers treats each unmarked first record as a candidate. Rounds of walk and scan repeat
// until nothing is found or the user stops. Relisting uses the same scan after emptying the list
// heads, while reinserting by number checks a single record itself. Holds in the comms file are
// consulted by the scan before a record flagged as out of its list is linked.
constexpr int kListDiaryOff = 21, kListSoft = 22, kListHard = 23;

// The sample record reads whole and names a list: put into it.
void reinsert(FixRun& f, uint32_t r, bool recount) {
  SMSDesc& d = f.d;
  SMSLockExcl(d, r);
  if (SMSGetRec(d, r)) {
    uint16_t flags = rec_u16(d, kRecFlags);
    int list = static_cast<unsigned char>(d.rec[kRecList]);
    if (list == kListDiaryOff) list = (flags & kFlagAllOperators) ? kListHard : kListSoft;
    d.rec[kRecList] = static_cast<char>(list);
    // The net effect is kFlagDiaryPassed off and kFlagOutOfList on, whatever stood before; the
    // record is written in that state ahead of SkipMoveLink.
    rec_put_u16(d, kRecFlags, static_cast<uint16_t>((flags & ~(kFlagOutOfList | kFlagDiaryPassed)) | kFlagOutOfList));
    if (recount && f.qdt && list != kListSoft && list != kListHard) {
      std::string quota, cati;
      SMSFileRec(d, kSecQuota, quota);
      SMSFileRec(d, kSecCati, cati);
      std::string cells = quota_update(d, *f.qdt, kQuotaResetPending, quota, cati);
      sms_section_put(d, kSecQuota, cells);
    }
    uint16_t id = rec_u16(d, kRecSubsample);
    uint64_t uid = fix_unique_id(rec_u16(d, kRecStampWord), rec_u32(d, kRecStampSerial));
    auto known = f.ids.find(uid);
    // A zero serial or an id already known for another record calls for a new id. If record 120 is
    // registered under an id and record 300 carries the same one, 300 gets a new id and 120 keeps
    // its own.
    if (rec_u32(d, kRecStampSerial) == 0 || (known != f.ids.end() && known->second != r)) {
      fix_event(f, 25, {static_cast<int32_t>(r), id, list});
      fix_new_unique_id(d, f.ids, r);
    } else {
      f.ids[uid] = r;
    }
    put_dat(d, r);
    // The record's own sub-sample must be current, and is created if absent, because SkipMoveLink
    // links into the current one.
    SMSSubsample(d, id, kSubCreate);
    SkipMoveLink(d, r, list);
    fix_event(f, 0, {});
    sms_event(d, kTraListInsert, 0, {list, static_cast<int32_t>(r), id});
  }
  SMSUnlock(d, r);
}

std::string job_of(const SMSDesc& d) { return d.job.empty() ? job_state().job_name : d.job; }

}  // namespace

// Relies on the seen marks: each list member must be marked beforehand, or it would be linked a
// second time. Returns the number put back; records set aside or still held by a present station
// are not counted, so they cannot keep the rounds going.
int fix_orphans_reinsert(FixRun& f, bool recount) {
  int count = 0;
  for (uint32_t r = kFixFirstRecord; r < f.next_new; ++r) {
    FixRaw raw;
    if (f.was_seen(r) || !fix_read(f, r, raw) || raw.type() != kTypeFirst) continue;
    std::string text;
    if (!fix_reads_whole(f.d, r, text) || static_cast<unsigned char>(text[kRecList]) >= kLists) {
      // The added bit makes the type differ from kTypeFirst, so later scans pass over this record.
      raw.set_type(static_cast<uint16_t>(raw.type() | kTypeSetAside));
      fix_write(f, r, raw);
      fix_say(f, kMsgFixSetAside, {num(r)});
      continue;
    }
    // A record a station still holds is that station's to put back.
    if ((raw.n16(kRecFlags) & kFlagOutOfList) && fix_clear_hold(f.d, job_of(f.d), r) > 0) continue;
    fix_say(f, kMsgFixOrphan, {num(r), fix_list_name(static_cast<unsigned char>(text[kRecList]))});
    reinsert(f, r, recount);
    f.mark(r);
    ++count;
  }
  return count;
}

namespace {

// Marks every member of every list through the lists' own cursors: false
// when a record is met twice (a list is damaged).
bool mark_members(FixRun& f) {
  f.clear_seen();
  for (size_t s = 0; s < f.d.dir.size(); ++s) {
    f.d.current = static_cast<int>(s);
    for (int list = 0; list < kLists; ++list) {
      SkipWalker w;
      bool whole = true;
      for (uint32_t r = SkipWalkFirst(f.d, list, w); r != 0; r = SkipWalkNext(f.d, w)) {
        // The marks are shared by all lists, so this catches a record in two different lists as
        // well as a list that loops.
        if (f.was_seen(r) || w.steps > f.next_new) {
          whole = false;
          break;
        }
        f.mark(r);
      }
      SkipWalkEnd(f.d, w);
      if (!whole) {
        fix_say(f, kMsgFixListDamaged, {num(f.d.dir[s].id), fix_list_name(list)});
        return false;
      }
    }
  }
  return true;
}

}  // namespace

void fix_orphans_rounds(FixRun& f, const std::function<bool(int)>& again) {
  int found = 0;
  for (int round = 0; round < 100; ++round) {
    fix_header(f);
    // After a damaged list the marks are incomplete, and members not yet walked would pass for
    // orphans, so the run stops before anything is linked.
    if (!mark_members(f)) return;
    int n = fix_orphans_reinsert(f, true);
    found += n;
    // With an empty callback the rounds go on unasked. Finding 3 and then 0 ends after two rounds,
    // without the no-orphans message since found is 3.
    if (n == 0 || (again && !again(n))) break;
  }
  if (found == 0) fix_say(f, kMsgFixNoOrphans, {});
}

void fix_orphans(FixRun& f) { fix_orphans_rounds(f, {}); }

void fix_orphans_asked(FixRun& f) {
  int32_t print = 0;
  if (form_window(kPanelFixOrphansAsk, {print}) != kPanelAccepted) return;
  f.printing = print == 1;
  if (f.printing) print_start();
  fix_orphans_rounds(f, [](int n) {
    int32_t shown = n;
    return form_window(kPanelFixOrphansAgain, {shown}) == kPanelAccepted;
  });
  if (f.printing) print_end();
  f.printing = false;
}

void fix_relist(FixRun& f) {
  if (form_window(kPanelFixRelistConfirm) != kPanelAccepted) return;
  for (uint32_t s : fix_subsamples(f)) {
    FixRaw sub;
    fix_read(f, s, sub);
    for (int list = 0; list < kLists; ++list) {
      uint32_t head = sub.head(list);
      FixRaw h;
      if (head == 0 || !fix_read(f, head, h) || h.type() != kTypeListHead) continue;
      // The head record stays in place with its ten links zeroed, which leaves an empty list ready
      // to be filled again.
      for (int k = 0; k < 10; ++k) h.set_link(k, 0);
      fix_write(f, head, h);
    }
  }
  fix_header(f);
  // With no marks set, every readable first record now counts as an orphan. Until the scan reaches
  // them the records are in no list.
  f.clear_seen();
  int n = fix_orphans_reinsert(f, false);
  fix_say(f, kMsgFixRelisted, {num(n)});
}

void fix_reinsert(FixRun& f) {
  StrVar typed(vec_copy(""));
  if (form_window(kPanelFixRecordNumber, {typed}) != kPanelAccepted) return;
  uint32_t r = static_cast<uint32_t>(std::strtoul(std::string(typed.view()).c_str(), nullptr, 10));
  fix_header(f);
  FixRaw raw;
  std::string text;
  int32_t shown = static_cast<int32_t>(r);
  if (!f.in_range(r) || !fix_read(f, r, raw) || raw.type() != kTypeFirst || !fix_reads_whole(f.d, r, text)) {
    form_window(kPanelFixNotReinserted, {shown});
    return;
  }
  SkipPreds preds;
  // Success means the record is already in its list, and linking it again would enter it twice.
  // The predecessors and the record are released before the window waits for the user.
  if (SkipLocate(f.d, r, preds)) {
    SkipReleasePreds(f.d, preds);
    SMSUnlock(f.d, r);
    form_window(kPanelFixNotReinserted, {shown});
    return;
  }
  reinsert(f, r, false);
  fix_say(f, kMsgFixOrphan, {num(r), fix_list_name(static_cast<unsigned char>(text[kRecList]))});
}

// Returns how many tasks of present stations hold the record, and withdraws the holds of absent
// ones. A result of 0, also given when the comms file does not open or the job has no slot, lets
// the caller put the record back.
int fix_clear_hold(SMSDesc& d, const std::string& job, uint32_t record) {
  SMSDesc q;
  if (!comms_open(q, kCommsStations)) return 0;
  ActiveJobTable table;
  ActiveJobLoad(q, table);
  int slot = active_job_find(table, job);
  int alive = 0;
  SMSRawShare(q, 0);
  SMSLoadBlocks(q);
  SMSRawUnlock(q, 0);
  for (int client = 1; slot != 0 && client < kCommsStations; ++client) {
    if (le_u16(q.blocks[0].data(), static_cast<size_t>(4 * client) + 2) != slot) continue;
    for (int task = 1; task < kCommsTasks; ++task) {
      sms_raw_read(q, kCommsTaskDirectory + static_cast<uint32_t>(task));
      uint32_t request = le_u32(q.buffer(), static_cast<size_t>(4 * client));
      std::string text;
      if (request == 0 || !SMSReadRec(q, request, text, true) || text.size() < kReqRecord + 4 ||
          le_u32(text.data(), kReqRecord) != record)
        continue;
      if (comms_station_present(q, client)) {
        ++alive;
        continue;
      }
      // Each task has one bit in the client's word: task 3 uses bit 2, so the mask is 0xFFFFFFFB
      // and the other tasks' bits survive.
      uint32_t mask = ~(1u << (task - 1));
      SMSRawLock(q, 0);
      {
        SmsTransaction t(q);
        // All three bit records change inside one transaction, whose scope closes before the lock
        // on record 0 is released.
        for (uint32_t bits : {kCommsPending, kCommsInService, kCommsRepeated}) {
          sms_raw_read(q, bits);
          size_t at = static_cast<size_t>(4 * client);
          le_put_u32(q.buffer(), at, le_u32(q.buffer(), at) & mask);
          sms_raw_write(q, bits);
        }
      }
      SMSRawUnlock(q, 0);
      sms_event(d, kTraRepair, 4, {static_cast<int32_t>(record), task, client});
    }
  }
  comms_close(q);
  return alive;
}

}  // namespace zq
