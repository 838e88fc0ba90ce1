// FIX's record tools: deleting one record (operation 1), every place that
// names a record (5) and the hexadecimal dump of physical records (8).
#include <cstdio>
#include <cstdlib>
#include <set>

#include "runtime/net/print.h"
#include "sample/files/catifields.h"
#include "sample/files/subsample.h"
#include "sample/index/textindex.h"
#include "sample/lists/skiplist.h"
#include "sample/modules/fix.h"
#include "sample/modules/fix_messages.h"
#include "shell/core/forms.h"
#include "shell/panels/panel_calls.h"

namespace zq {

namespace {

// Cancelling and typing no number both give 0, which the callers' loops take as the end of the
// work. Digits are read up to the first other character, so "12x" asks for record 12.
uint32_t ask_record(const PanelCall& panel) {
  StrVar typed(vec_copy(""));
  if (form_window(panel, {typed}) != kPanelAccepted) return 0;
  return static_cast<uint32_t>(std::strtoul(std::string(typed.view()).c_str(), nullptr, 10));
}

// The list of the current sub-sample that the record stands in, -1 none.
int list_of_member(SMSDesc& d, uint32_t record) {
  // The number returned is the first list that holds the record. List 1 is passed over, so a
  // record standing only there comes back as -1.
  for (int list = 0; list < kLists; ++list) {
    if (list == 1) continue;
    SkipWalker w;
    bool met = false;
    // Meeting the record ends the walk early. The walker is closed on that way too, before the
    // list number is returned.
    for (uint32_t r = SkipWalkFirst(d, list, w); r != 0 && !met; r = SkipWalkNext(d, w)) met = r == record;
    SkipWalkEnd(d, w);
    if (met) return list;
  }
  return -1;
}

}  // namespace

// Works on the record the descriptor has loaded, so the caller must read it first. The keys are
// worked out again from the record's own data section, which is why this has to run while that
// data still exists.
void fix_record_keys_remove(SMSDesc& d, uint32_t record) {
  std::string cati;
  SMSFileRec(d, kSecCati, cati);
  for (int n = 0; n < SMSIndexCount(d); ++n) {
    IndexDesc x;
    // A definition that can't be read or names no field is passed over, and so is an empty key.
    if (!SMSIndexDescGet(d, n, x) || x.field == 0) continue;
    std::string key = cati_field(cati, x.field);
    if (!key.empty()) index_remove(d, n, key, record);
  }
}

void fix_record_free(FixRun& f, uint32_t record) {
  // The record and its continuation records go back to the free list; a
  // chain too damaged for that is zeroed where it starts.
  if (SMSWrite(f.d, record, std::string_view()) == 0) {
    // The read fills the buffer with the whole physical record, so the zeroing covers its full
    // length and not just the header.
    FixRaw raw;
    fix_read(f, record, raw);
    std::fill(raw.b.begin(), raw.b.end(), 0);
    fix_write(f, record, raw);
  }
}

void fix_delete(FixRun& f) {
  for (;;) {
    uint32_t record = ask_record(kPanelFixDeleteAsk);
    if (record == 0) return;
    int list = -1;
    // The search makes one sub-sample after another current and stops at the first hit. The
    // current sub-sample is then the one holding the record, and the unlinking below relies on
    // that.
    for (size_t s = 0; s < f.d.dir.size() && list < 0; ++s) {
      f.d.current = static_cast<int>(s);
      list = list_of_member(f.d, record);
    }
    FixRaw raw;
    // A record in no list can still be deleted when it is a first record flagged as out of its
    // list. The type and flag are looked at only after the read succeeds.
    bool held = fix_read(f, record, raw) && raw.type() == kTypeFirst && (raw.n16(kRecFlags) & kFlagOutOfList);
    int32_t shown = static_cast<int32_t>(record);
    if (list < 0 && !held) {
      form_window(kPanelFixDeleteNone, {shown});
      continue;
    }
    if (form_window(kPanelFixDeleteConfirm, {shown}) != kPanelAccepted) continue;
    // Logged after the confirmation and before the first change; the list is -1 for a record that
    // was only held.
    fix_event(f, 4, {shown, list});
    if (list >= 0) {
      // The list byte is set to the list the walk really found, under the record's lock, before
      // the record is located for unlinking.
      SMSLockExcl(f.d, record);
      SMSGetRec(f.d, record);
      f.d.rec[kRecList] = static_cast<char>(list);
      put_dat(f.d, record);
      SMSUnlock(f.d, record);
      SkipPreds preds;
      // A located record that can't be unlinked keeps its keys and its storage: the loop goes back
      // to the question before anything is freed.
      if (SkipLockLocate(f.d, record, preds) && !SkipUnlink(f.d, record, preds)) continue;
    }
    fix_clear_hold(f.d, f.d.job, record);
    // The keys go before the record is freed, because they are computed from its contents.
    if (SMSGetRec(f.d, record)) fix_record_keys_remove(f.d, record);
    fix_record_free(f, record);
    fix_say(f, kMsgFixDeleted, {num(record), list >= 0 ? fix_list_name(list) : std::string()});
  }
}

namespace {

// Every place that names the record, one line each.
void references_listed(FixRun& f, uint32_t record) {
  fix_header(f);
  auto say = [&](uint32_t where, const std::string& what) { fix_say(f, kMsgFixRefLine, {num(where), what}); };
  FixRaw raw;
  std::set<uint32_t> free_met;
  // The set of numbers already met ends a free list that runs in a circle: with 12 -> 15 -> 12 the
  // second 12 is refused and the loop stops.
  for (uint32_t r = f.free_head; r != 0 && free_met.insert(r).second && fix_read(f, r, raw); r = raw.chain())
    if (raw.chain() == record) say(r, "free list");
  // The head of the free list is reported as standing in record 1.
  if (f.free_head == record) say(1, "free list head");
  // The scan takes the first sub-sample record, jumps to kFixFirstRecord and then goes one by one
  // up to, but not including, next_new. A record that can't be read ends it.
  for (uint32_t r = kFirstSubsampleRecord; r < f.next_new; r = r == kFirstSubsampleRecord ? kFixFirstRecord : r + 1) {
    if (!fix_read(f, r, raw)) break;
    uint16_t t = raw.type();
    // The first sub-sample record is treated as one whatever its type word says.
    if (t == kTypeSubsample || r == kFirstSubsampleRecord) {
      if (raw.chain() == record) say(r, "sub-sample link");
      for (int list = 0; list < kLists; ++list)
        if (raw.head(list) == record) say(r, "head of list " + std::to_string(list));
    } else if (t == kTypeListHead || t == kTypeFirst) {
      // List heads and first records share the same ten link levels, but only a first record also
      // has its chain compared.
      for (int k = 0; k < 10; ++k)
        if (raw.link(k) == record) say(r, "link at level " + std::to_string(k));
      if (t == kTypeFirst && raw.chain() == record) say(r, "continuation");
    } else if (t == (kTypeFirst | kTypeContinued) && raw.chain() == record) {
      say(r, "continuation");
    }
  }
}

}  // namespace

void fix_references(FixRun& f) {
  StrVar typed(vec_copy(""));
  int32_t device = 2;
  if (form_window(kPanelFixReferencesAsk, {typed, device}) != kPanelAccepted) return;
  auto record = static_cast<uint32_t>(std::strtoul(std::string(typed.view()).c_str(), nullptr, 10));
  // Leaves before the printer is started, so each print_start below is matched by the print_end
  // after the list.
  if (record == 0) return;
  // The flag holds for this one list and is cleared at the end, so later output of the run does
  // not inherit it.
  f.printing = device == 1;
  if (f.printing) print_start();
  references_listed(f, record);
  int32_t shown = static_cast<int32_t>(record);
  if (f.printing) {
    // The page ends with the list.
    print_raw_text(1, "\f");
    print_end();
  } else {
    form_window(kPanelFixReferencesEnd, {shown});
  }
  f.printing = false;
}

std::vector<std::string> fix_dump_lines(const FixRaw& raw) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < raw.b.size(); at += 16) {
    std::string hex, text;
    for (size_t k = at; k < at + 16 && k < raw.b.size(); ++k) {
      // Two hex digits, a blank and the closing zero fill the four bytes exactly.
      char b[4];
      std::snprintf(b, sizeof b, "%02X ", raw.b[k]);
      hex += b;
      text += raw.b[k] < 32 || raw.b[k] > 127 ? '.' : static_cast<char>(raw.b[k]);
    }
    // Sixteen bytes take 48 characters; padding to 59 makes the text column start at the same
    // place on a short last line too.
    hex.resize(59, ' ');
    lines.push_back(hex + text);
  }
  return lines;
}

void fix_dump(FixRun& f) {
  form_window(kPanelFixDumpHeading);
  for (;;) {
    uint32_t record = ask_record(kPanelFixDumpAsk);
    if (record == 0) return;
    FixRaw raw;
    int32_t shown = static_cast<int32_t>(record);
    if (!fix_read(f, record, raw)) {
      form_window(kPanelFixDumpPast, {shown});
      continue;
    }
    std::vector<std::string> lines = fix_dump_lines(raw);
    for (size_t k = 0; k < lines.size(); ++k) {
      f.lines.push_back(lines[k]);
      print_raw_text(2, lines[k] + "\n");
      if ((k + 1) % 20 == 0 && k + 1 < lines.size()) form_window(kPanelFixPause);
    }
  }
}

}  // namespace zq
