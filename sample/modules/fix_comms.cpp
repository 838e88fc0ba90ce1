// FIX's tools on ZQ$COMMS.SYS: the stations' holds on requests, cleared
// for a station that is gone (operation 2), and a station's request record
// for a task shown (operation 11).
#include <cstdio>
#include <cstdlib>

#include "sample/comms/activejobs.h"
#include "sample/comms/commsfile.h"
#include "sample/files/subsample.h"
#include "sample/modules/fix.h"
#include "sample/modules/fix_messages.h"
#include "shell/core/forms.h"
#include "shell/input/keys.h"
#include "shell/panels/panel_calls.h"

namespace zq {

namespace {

// Lists the request bits that stations hold, beside the job each one is on, and clears a chosen
// station's holds when it is gone; a second tool prints one station's request record for a task.
// In the first, holds_load rebuilds the holds and their lines together, before each display and at
// each timed refresh, so that a row of the list and its hold share one index. The second finds the
// record's number in the task's directory record, then prints either the physical chain or the
// logical record with its sections. Both take a comms file that is already open and loop until the
// user leaves.
constexpr int kMsgTaskNames = 2512;
constexpr FormListPlace kListPlace{3, 2, 2, 2, nullptr};

// An image has 4 bytes for each station, read whole here or as two words by entry_word: word 1 of
// station 5 is at bytes 22 and 23.
uint32_t entry_long(const std::vector<unsigned char>& b, int n) { return le_u32(b.data(), static_cast<size_t>(4 * n)); }
uint16_t entry_word(const std::vector<unsigned char>& b, int n, int w) {
  return le_u16(b.data(), static_cast<size_t>(4 * n + 2 * w));
}

struct Hold {
  int client = 0, slot = 0;
  uint32_t bits = 0;
};

std::vector<Hold> holds_read(SMSDesc& q) {
  // The slot and both sets of bits come from this one load; after the unlock only the copies in
  // memory are read.
  SMSRawShare(q, 0);
  SMSLoadBlocks(q);
  SMSRawUnlock(q, 0);
  std::vector<Hold> out;
  // The images: 0 record 2, 4 record 6 (pending), 5 record 7 (in service).
  for (int n = 1; n < kCommsStations; ++n) {
    int slot = entry_word(q.blocks[0], n, 1);
    // A request counts as held whether pending or in service: bits 1 and 4 give 5. A station with
    // slot 0 is left out even with bits set.
    uint32_t bits = entry_long(q.blocks[4], n) | entry_long(q.blocks[5], n);
    if (slot != 0 && bits != 0) out.push_back({n, slot, bits});
  }
  return out;
}

std::string hold_line(const Hold& h, const ActiveJobTable& jobs) {
  // The line is named after the lowest bit only, and the hex column shows the rest: bits 14 (hex)
  // stop at first = 2, so the fallback name is "task 3".
  int first = 0;
  while (first < 32 && !(h.bits & (1u << first))) ++first;
  char bits[12];
  std::snprintf(bits, sizeof bits, "%08X", h.bits);
  std::string task = msg_line(kMsgTaskNames, first);
  if (task.empty()) task = "task " + std::to_string(first + 1);
  // The resize cuts as well as pads, which keeps the columns behind it in place.
  task.resize(16, ' ');
  // The slot is read from the file, so it is checked against kActiveJobs before it indexes the
  // table; a higher one shows a blank job.
  std::string job = h.slot <= kActiveJobs ? jobs[static_cast<size_t>(h.slot)].name : std::string();
  job.resize(9, ' ');
  return task + " " + bits + "  " + job + " station " + std::to_string(h.client);
}

// The holds as the list shows them, read anew at every refresh.
constexpr int kHoldsRefreshSeconds = 2;
struct HoldsShown {
  SMSDesc* q = nullptr;
  std::vector<Hold> holds;
  std::vector<std::string> lines;
};

void holds_load(void* data) {
  HoldsShown& s = *static_cast<HoldsShown*>(data);
  ActiveJobTable jobs;
  ActiveJobLoad(*s.q, jobs, true);
  s.holds = holds_read(*s.q);
  s.lines.clear();
  for (const Hold& h : s.holds) s.lines.push_back(hold_line(h, jobs));
}

}  // namespace

void fix_holds(SMSDesc& q) {
  int selected = 0;
  HoldsShown shown;
  shown.q = &q;
  FormListPlace place = kListPlace;
  place.refresh = holds_load;
  place.refresh_data = &shown;
  place.refresh_seconds = kHoldsRefreshSeconds;
  const std::vector<Hold>& holds = shown.holds;
  for (;;) {
    holds_load(&shown);
    form(kPanelFixHolds);
    int r = form_list(place, shown.lines, &selected, {kKeyDel});
    if (r != kKeyDel || holds.empty()) return;
    // A refresh can shorten the list below the old selection, so the index is held to the last
    // row: selection 5 with two holds left takes row 1. The test for an empty list above keeps
    // size() - 1 from wrapping.
    const Hold& h = holds[static_cast<size_t>(std::min<size_t>(static_cast<size_t>(selected), holds.size() - 1))];
    int32_t station = h.client;
    if (form_window(kPanelFixHoldClear, {station}) != kPanelAccepted) continue;
    // Only a station that is gone is cleared: a live one would take an old
    // answer for its request.
    if (!comms_release_station(q, h.client)) form_window(kPanelFixHoldAlive, {station});
  }
}

void fix_requests(SMSDesc& q) {
  FixRun f(q);
  for (;;) {
    int32_t client = 0, task = 0, raw = 0;
    if (form_window(kPanelFixRequestAsk, {client, task, raw}) != kPanelAccepted || client == 0) return;
    // Tasks count from 1, because the number is added to kCommsTaskDirectory to find the task's
    // directory record. The station picks a 4-byte entry in it: station 3 is at byte 12.
    if (client < 1 || client >= kCommsStations || task < 1 || task > kCommsTasks) {
      form_window(kPanelFixRequestRange, {client});
      continue;
    }
    sms_raw_read(q, kCommsTaskDirectory + static_cast<uint32_t>(task));
    uint32_t record = le_u32(q.buffer(), static_cast<size_t>(4 * client));
    if (record == 0) {
      form_window(kPanelFixRequestNone, {client, task});
      continue;
    }
    if (raw) {
      FixRaw b;
      for (uint32_t r = record; r != 0 && fix_read(f, r, b); r = b.chain()) {
        fix_say(f, kMsgFixRequestRaw, {num(r)});
        for (const std::string& line : fix_dump_lines(b)) fix_say(f, kMsgFixLine, {line});
        if (b.chain() == r) break;
      }
      continue;
    }
    std::string text;
    if (!SMSReadRec(q, record, text, true)) continue;
    // rec_u16, rec_u32 and SMSFileRec read the descriptor's current record, so the text has to be
    // put there first.
    q.rec = text;
    fix_say(f, kMsgFixRequest,
            {num(record), num(static_cast<unsigned char>(text[kReqCode])), num(static_cast<unsigned char>(text[kReqValue])),
             num(rec_u32(q, kReqRecord)), num(static_cast<int16_t>(rec_u16(q, kReqResult))),
             num(rec_u16(q, kReqServer)), num(rec_u16(q, kReqSearch))});
    for (int n : {1, 2, 3, 5, 6}) {
      std::string s;
      SMSFileRec(q, n, s);
      if (!s.empty()) fix_say(f, kMsgFixLine, {std::string(sms_section_name(n)) + " " + s});
    }
    std::string parm;
    SMSFileRec(q, kSecParm, parm);
    for (size_t at = 0; at + 4 <= parm.size();) {
      // An item's length includes its 4-byte head, so a length of 10 prints as 6 bytes. A length
      // below 4 would not move the loop past the head, and one beyond the section would read
      // outside it; both end the listing.
      size_t length = le_u16(reinterpret_cast<const unsigned char*>(parm.data()), at);
      if (length < 4 || at + length > parm.size()) break;
      fix_say(f, kMsgFixLine, {"PARM_ item " + num(le_u16(reinterpret_cast<const unsigned char*>(parm.data()), at + 2)) +
                                   ", " + num(static_cast<int64_t>(length) - 4) + " bytes"});
      at += length;
    }
  }
}

}  // namespace zq
