// SPFIND: finds sample records of the current job by a search index, by
// telephone number, by reference number or by record number, and opens
// them in the sample-record dialog: for a change when that is allowed and
// the record can be taken out of its list, else for viewing.
#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "casedata/qdt/qdt.h"
#include "runtime/core/bytes.h"
#include "runtime/platform/trace.h"
#include "sample/comms/holds.h"
#include "sample/dialog/record_dialog.h"
#include "sample/files/recordview.h"
#include "sample/files/smsjournal.h"
#include "sample/files/subsample.h"
#include "sample/index/textindex.h"
#include "sample/lists/skiplist.h"
#include "sample/modules/modules.h"
#include "sample/modules/spfind.h"
#include "sample/zones/zones.h"
#include "shell/core/chooser.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/core/jobsem.h"
#include "shell/core/modules.h"
#include "shell/core/setting_names.h"
#include "shell/core/settings.h"
#include "shell/panels/panel_calls.h"
#include "shell/panels/picklist.h"

namespace zq {

namespace {

// Each search turns a typed key into record numbers, which are then opened one at a time through
// SampleRecordEdit. SPFIND gets access to the job, opens its sample file and its holds, and hands
// over to by_key for searches 1 to 3 or by_number for search 4. All searches share one SMSDesc,
// whose current record and sub-sample change as they run, so code that needs a record reads it
// again. An edited record is out of its list while the dialog runs, and the order of hold, unlink,
// dialog and relink keeps it from being lost.
constexpr int kMsgSearches = 2585, kMsgWindow = 6505, kMsgIndexName = 6504, kMsgProgress = 273;
constexpr uint16_t kTraceOpen = 1033;
constexpr FormListPlace kListPlace{3, 2, 2, 2, nullptr};
constexpr uint32_t kFirstRecord = 10;

std::string job_data_name() {
  const JobState& j = job_state();
  return j.data_name.empty() ? j.job_name : j.data_name;
}

// The lists a scan walks: 0 and 2 to 33, those whose name begins with '['
// left out.
bool list_scanned(int list) {
  if (list == 1) return false;
  std::string name = msg_line(kMsgListNames, list);
  return name.empty() || name[0] != '[';
}

}  // namespace

// Inner characters go as well as trailing ones: "(01632) 960-001 " becomes "01632960001". Input
// made only of these characters becomes empty, which the callers must handle.
std::string spfind_key(std::string_view typed) {
  std::string out(typed);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  out.erase(std::remove_if(out.begin(), out.end(), [](char c) { return c == ' ' || c == '(' || c == ')' || c == '-'; }),
            out.end());
  return out;
}

// The key must already be normalised by spfind_key, since only the record's side is normalised
// here. Kinds other than the telephone search are compared as references.
bool spfind_matches(SMSDesc& d, int kind, const std::string& key) {
  if (kind == kSearchPhone) {
    std::string cati;
    SMSFileRec(d, kSecCati, cati);
    // The number is the text before the first ';', or the whole section when there is none. The
    // key may stand anywhere in it: "960001" matches "01632 960001".
    std::string phone = spfind_key(cati.substr(0, cati.find(';')));
    auto lower = [](std::string s) {
      for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      return s;
    };
    return !key.empty() && lower(phone).find(lower(key)) != std::string::npos;
  }
  char* end = nullptr;
  unsigned long value = std::strtoul(key.c_str(), &end, 10);
  // The whole key must be a decimal number other than 0, so "12a" matches nothing, and neither
  // does a record without a reference.
  if (key.empty() || *end != '\0' || value == 0) return false;
  uint32_t ref = rec_u32(d, kRecReference);
  // The second reference field counts only when the first is 0 and the header flag is set.
  if (ref == 0 && (d.header_flags & kJobFlagReference130)) ref = rec_u32(d, kRecReference2);
  return ref == static_cast<uint32_t>(value);
}

std::vector<uint32_t> spfind_scan(SMSDesc& d, int kind, const std::string& key, void (*progress)(uint32_t seen)) {
  std::vector<uint32_t> found;
  uint32_t seen = 0;
  std::vector<uint16_t> ids;
  // The ids are copied first, so the loop does not depend on d.dir while sub-samples are being
  // selected.
  for (const SubsampleEntry& e : d.dir) ids.push_back(e.id);
  for (uint16_t id : ids) {
    if (found.size() >= kSearchLimit || !SMSSubsample(d, id, kSubMayBeMissing)) continue;
    for (int list = 0; list < kLists && found.size() < kSearchLimit; ++list) {
      if (!list_scanned(list)) continue;
      SkipWalker w;
      for (uint32_t r = SkipWalkFirst(d, list, w); r != 0; r = SkipWalkNext(d, w)) {
        // Records are counted before they are read, so unreadable ones and those that do not match
        // count too; progress hears 100, 200 and so on.
        if (++seen % 100 == 0 && progress) progress(seen);
        if (!SMSGetRec(d, r) || !spfind_matches(d, kind, key)) continue;
        found.push_back(r);
        // Leaves only the walk, so that SkipWalkEnd still runs; the limit tests of the outer loops
        // then stop the rest.
        if (found.size() >= kSearchLimit) break;
      }
      SkipWalkEnd(d, w);
    }
  }
  return found;
}

std::vector<uint32_t> spfind_index(SMSDesc& d, int index, const std::string& key) {
  // The index keeps its keys as the numbers were entered ("01632 960001");
  // the key typed is normalised, so each key is compared normalised too.
  std::string wanted = spfind_key(key);
  // Without this, an empty key would equal index keys that normalise to nothing.
  if (wanted.empty()) return {};
  // The whole key must be equal, unlike the telephone search: "960001" does not find "01632
  // 960001" here.
  return index_matching(d, index, [&](std::string_view k) { return spfind_key(k) == wanted; }, kSearchLimit);
}

uint32_t spfind_from(SMSDesc& d, uint32_t from) {
  std::vector<unsigned char> header;
  sms_header_read(d, header);
  // A header that is too short gives 0, so the loop does not run and the result is 0.
  uint32_t next_new = header.size() >= 8 ? le_u32(header.data(), kHdrNextNew) : 0;
  // A smaller start is raised to 10, and next_new itself is excluded. From 25, with 25 and 26 of
  // another type and 27 of type kTypeFirst, the result is 27.
  for (uint32_t r = std::max(from, kFirstRecord); r < next_new; ++r) {
    SMSLockShared(d, r);
    bool ok = sms_raw_read(d, r) && le_u16(d.buffer(), 0) == kTypeFirst;
    // The lock covers just this one read, so the record may change before the caller opens it.
    SMSUnlock(d, r);
    if (ok) return r;
  }
  return 0;
}

uint32_t SpfindOpenRecord(SMSDesc& d, uint32_t record, bool change, HoldFile* holds) {
  uint32_t mask = SampleRecordEdit(d, nullptr, record, change, holds ? &holds->comms : nullptr, holds ? holds->slot : 0);
  // Callers get 0 both for a record that was only shown and for a change with an empty mask.
  return mask == kRecordNotTaken ? 0 : mask;
}

uint32_t SampleRecordEdit(SMSDesc& d, QdtHandle* data, uint32_t record, bool change, SMSDesc* comms, int slot) {
  TraceScope trace(kTraceOpen);
  SkipPreds preds;
  QdtHandle own;
  QdtHandle* qdt = data ? data : &own;
  // The record is named in this station's holds before it leaves its list,
  // so that a station killed meanwhile leaves it findable.
  HeldRecords held;
  if (change && comms && held_begin(held, *comms, slot)) held_add(held, record);
  // On success the record and its predecessors are left locked, and each way on from here has to
  // deal with those locks.
  bool changing = change && SkipLockLocate(d, record, preds);
  // The case data is opened before the unlink, so a failure only has to release the locks: the
  // record is still in its list.
  if (changing && !data && !qdt_open(own, job_data_name())) {
    SMSUnlockRec(d, record);
    SkipReleasePreds(d, preds);
    SMSUnlock(d, record);
    changing = false;
  }
  if (changing && !SkipUnlink(d, record, preds)) {
    if (!data) qdt_close(own);
    changing = false;
  }
  if (!changing) {
    // This also runs when no hold was begun, for instance when change is false.
    held_drop(held, record);
    held_end(held);
    SampleRecordDialog(d, data, record, false);
    return kRecordNotTaken;
  }
  // Out of every list, the record is not handed out while the dialog runs.
  sms_event(d, kTraFileEvent, 10, {static_cast<int32_t>(record)});
  uint32_t mask = SampleRecordDialog(d, qdt, record, true);
  sms_event(d, kTraFileEvent, 2, {static_cast<int32_t>(record), -1, static_cast<int32_t>(mask)});
  SMSLockExcl(d, record);
  // Read again because the dialog may have changed the record: it is linked into the sub-sample
  // and list it names now, not those it came from.
  if (SMSGetRec(d, record)) {
    SMSSubsample(d, rec_u16(d, kRecSubsample), kSubCreate);
    SkipMoveLink(d, record, static_cast<unsigned char>(d.rec[kRecList]));
  }
  SMSUnlock(d, record);
  // The hold ends only after the relink, so the record is named for the whole time it is in no
  // list.
  held_end(held);
  if (!data) qdt_close(own);
  return mask;
}

namespace {

// The found records shown: none, one opened at once, or a list to open
// them from one after the other.
void open_found(SMSDesc& d, const std::vector<uint32_t>& found, const std::string& key, bool change, HoldFile* holds) {
  StrVar shown(vec_copy(key));
  // This is only a notice; the records found so far are still listed.
  if (found.size() >= kSearchLimit) form_window(kPanelSpfindLimit);
  if (found.empty()) {
    form_window(kPanelSpfindNone, {shown});
    return;
  }
  if (found.size() == 1) {
    SpfindOpenRecord(d, found[0], change, holds);
    return;
  }
  int selected = 0;
  for (;;) {
    std::vector<std::string> lines;
    // The lines are built anew on each turn, since the dialog may have changed a record. The
    // selection stays where it was.
    for (uint32_t r : found) {
      SMSGetRec(d, r);
      lines.push_back(RecordViewRender(d, r, 70));
    }
    form(kPanelSpfindFound, {shown});
    if (form_pick(lines, &selected, 0) != 13) return;
    SpfindOpenRecord(d, found[static_cast<size_t>(selected)], change, holds);
  }
}

// The search index chosen from those in use: -1 when none is.
int choose_index(SMSDesc& d) {
  std::vector<std::string> lines;
  std::vector<int> numbers;
  for (int n = 0; n < SMSIndexCount(d); ++n) {
    IndexDesc x;
    // Skipped indexes make line and index numbers differ, which is why numbers is kept: with 0 and
    // 2 in use, the second line stands for index 2.
    if (!SMSIndexDescGet(d, n, x)) continue;
    lines.push_back(x.name.empty() ? msg_line(kMsgIndexName, 0) + std::to_string(n) : x.name);
    numbers.push_back(n);
  }
  if (lines.empty()) return -1;
  int selected = 0;
  form(kPanelSpfindIndexes);
  // Leaving the list gives -1 too, so by_key ends in either case.
  if (form_list(kListPlace, lines, &selected, {}) != 13) return -1;
  return numbers[static_cast<size_t>(selected)];
}

void by_key(SMSDesc& d, int kind, bool change, HoldFile* holds) {
  for (;;) {
    int index = 0;
    if (kind == kSearchIndex && (index = choose_index(d)) < 0) return;
    StrVar typed(vec_copy(""));
    const PanelCall& panel = kind == kSearchIndex ? kPanelSpfindKey : kind == kSearchPhone ? kPanelSpfindPhone : kPanelSpfindReference;
    if (form(panel, {typed}) == kPanelCancelled) return;
    std::string key = spfind_key(typed.view());
    if (key.empty()) return;
    if (kind == kSearchIndex) {
      IndexDesc x;
      // An index that can't be read or has no entries is reported, and the loop goes back to the
      // choice of index.
      if (!SMSIndexDescGet(d, index, x) || x.entries == 0) {
        StrVar name(vec_copy(x.name));
        form_window(kPanelSpfindNoIndex, {name});
        continue;
      }
      open_found(d, spfind_index(d, index, key), key, change, holds);
    } else {
      int window = form_window_open(kMsgProgress);
      // The callback is a plain function pointer, so this lambda can't capture anything.
      std::vector<uint32_t> found = spfind_scan(d, kind, key, [](uint32_t seen) {
        int32_t count = static_cast<int32_t>(seen);
        form(kPanelSpfindCount, {count});
      });
      form_window_close(window);
      open_found(d, found, key, change, holds);
    }
  }
}

void by_number(SMSDesc& d, bool change, HoldFile* holds) {
  uint32_t last = 0;
  for (;;) {
    StrVar typed(vec_copy(""));
    if (form(kPanelSpfindNumber, {typed}) == kPanelCancelled) return;
    std::string text = spfind_key(typed.view());
    uint32_t from = 0;
    // A "." goes on from the record opened last, by the link stored in it. That record is read
    // again here because the dialog has run since.
    if (text == ".") {
      if (last == 0 || !SMSGetRec(d, last)) return;
      from = rec_u32(d, kRecLinks);
      if (from == 0) {
        form_window(kPanelSpfindEnd);
        continue;
      }
    } else {
      from = static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 10));
      if (from == 0) return;
    }
    uint32_t r = spfind_from(d, from);
    if (r == 0) {
      form_window(kPanelSpfindEnd);
      continue;
    }
    last = r;
    SpfindOpenRecord(d, r, change, holds);
  }
}

int search_of(ModuleCall& call) {
  std::string word = vec_take(arg_next_word(call.argument));
  // A digit is taken directly as the kind; other words are looked up among the search names, and
  // SPFIND checks the range of the result.
  if (word.size() == 1 && word[0] >= '1' && word[0] <= '4') return word[0] - '0';
  if (!word.empty()) return msg_choice_index(word, kMsgSearches);
  std::vector<std::string> lines;
  for (int k = 0; k < 4; ++k) lines.push_back(msg_line(kMsgSearches, k));
  int selected = 0;
  form(kPanelSpfindChoice);
  return form_list(kListPlace, lines, &selected, {}) == 13 ? selected + 1 : 0;
}

int SPFIND(ModuleCall& call) {
  int window = form_window_open(kMsgWindow);
  int kind = search_of(call);
  uint32_t access = 0;
  // A result of 0 means access was granted, and only then is job_release called.
  if (kind >= 1 && kind <= 4 && !job_access_if(call.job.job_name, kAccessChanging, &access, &kPanelJobChanging)) {
    SMSDesc d;
    if (SMSOpen(d, call.job.job_name, true) == 1) {
      tz_load();
      HoldFile holds;
      // When the holds can't be opened, kept is null and the searches still run, but no record is
      // named in a hold.
      HoldFile* kept = hold_file_open(holds, call.job.job_name) ? &holds : nullptr;
      if (kept) held_recover_sample(d, holds);
      if (kind == kSearchNumber) by_number(d, !setting_flag(kSettingNoChangeSearch4), kept);
      else by_key(d, kind, !setting_flag(kSettingNoChangeSearch), kept);
      hold_file_close(holds);
      tz_free();
      SMSClose(d);
    }
    job_release(access);
  }
  form_window_close(window);
  // The result tells only whether a search was chosen: it is 0 even when access was refused or the
  // sample file did not open.
  return kind >= 1 && kind <= 4 ? 0 : -1;
}

}  // namespace

// SPFIND is local to this source, so this registration is how the shell reaches it.
void spfind_register() { module_register({.number = kModuleSpfind, .run = SPFIND}); }

}  // namespace zq
