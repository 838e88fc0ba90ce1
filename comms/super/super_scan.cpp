// SUPER's alert table, its open job and the scans of a job: full quota
// cells (and the display job's page of cells), sub-samples short of fresh
// numbers, due calls and records in list 7.
#include <algorithm>
#include <cstdio>

#include "comms/super/super.h"
#include "comms/super/super_internal.h"
#include "runtime/core/bytes.h"
#include "runtime/files/paths.h"
#include "runtime/platform/clock.h"
#include "sample/comms/activejobs.h"
#include "sample/files/catifields.h"
#include "sample/files/subsample.h"
#include "sample/lists/skiplist.h"
#include "sample/quota/quota.h"
#include "sample/zones/zones.h"
#include "shell/core/jobs.h"
#include "shell/core/jobsem.h"
#include "shell/core/setting_names.h"
#include "shell/core/settings.h"
#include "shell/panels/panel_calls.h"

namespace zq {

namespace {

constexpr int kVsmRecord = 80;
constexpr int kListDueFirst = 22, kListDueSecond = 23, kListSeven = 7;

SuperSlot& slot_of(int slot) { return super_state().slots[static_cast<size_t>(slot)]; }

std::string slot_directory(const SuperSlot& s) {
  std::string host;
  if (!s.path.empty() && active_job_path_host(s.path, host)) return host;
  return {};
}

// The sub-samples of the open sample file with an id below 256, by index.
std::vector<int> low_subsamples(SMSDesc& d) {
  std::vector<int> out;
  for (size_t i = 0; i < d.dir.size(); ++i)
    if (d.dir[i].id < kFirstMadeSubsample) out.push_back(static_cast<int>(i));
  return out;
}

std::string cell_line(const QuotaEntry& e) {
  char numbers[40];
  std::snprintf(numbers, sizeof numbers, "%-7d%-9d%-9d", e.cell.target, e.cell.complete, e.cell.pending);
  std::string d = e.description;
  while (!d.empty() && d.back() == ' ') d.pop_back();
  return std::string(numbers) + d;
}

// Category 1, and the display job's page.
void scan_quota() {
  SuperState& s = super_state();
  bool display = s.scan == s.display;
  if (display) {
    s.shown.clear();
    s.lines = 0;
  }
  if (!s.data_open) return;
  qdt_reread_header(s.data);
  uint16_t mode = quota_heads(s.data).mode;
  std::vector<QuotaEntry> cells = quota_entries(s.data, s.cell_limit);
  // Sample cells (single, then tables) before interview cells.
  std::stable_partition(cells.begin(), cells.end(), [](const QuotaEntry& e) { return e.kind == kQuotaSample; });
  for (const QuotaEntry& e : cells) {
    if (quota_cell_full(e.cell, mode)) alert_add(e.cell.record, 0);
    if (!display) continue;
    ++s.lines;
    if (s.lines >= s.first_line && s.lines < s.first_line + s.page) s.shown.push_back(cell_line(e));
  }
}

// Category 2: a sub-sample with a name whose list 0 holds fewer callable
// numbers than setting 180.
void scan_fresh() {
  SuperState& s = super_state();
  if (!s.sample_open) return;
  SMSDesc& d = s.sample;
  int32_t limit = setting_number(kSettingFreshNumberLimit);
  for (int i : low_subsamples(d)) {
    if (d.dir[static_cast<size_t>(i)].name.empty()) continue;
    d.current = i;
    int32_t count = 0;
    SkipWalker w;
    for (uint32_t r = SkipWalkFirst(d, 0, w); r && count < limit; r = SkipWalkNext(d, w)) {
      std::string cati;
      if (!SMSGetRec(d, r) || SMSFileRec(d, kSecCati, cati) != 1) continue;
      const TimeZone* zone = nullptr;
      const PrefixEntry* prefix = nullptr;
      if (!PhonePrefixZone(cati_field(cati, 1), kJobFlagZones, &zone, &prefix) || !prefix || prefix->callable) ++count;
    }
    SkipWalkClose(d, w);
    if (count < limit && !alert_add(d.dir[static_cast<size_t>(i)].id, static_cast<int16_t>(count))) return;
  }
}

// The first due appointment of a list in time order, as an alert: 1 added,
// 0 none due, -1 the table is full. A record due later than the job's
// window ends the walk.
int due_in_list(SMSDesc& d, int list, int64_t t1, int64_t a, int64_t now) {
  SkipWalker w;
  int got = 0;
  for (uint32_t r = SkipWalkFirst(d, list, w); r; r = SkipWalkNext(d, w)) {
    if (!SMSGetRec(d, r)) continue;
    int64_t t = rec_u32(d, kRecTimeKey);
    if (t - t1 < now && !(rec_u16(d, kRecFlags) & kFlagOutOfList)) {
      got = alert_add(r, 0) ? 1 : -1;
      break;
    }
    if (t + a > now) break;
  }
  SkipWalkClose(d, w);
  return got;
}

// Category 3: per sub-sample, the first due appointment of lists 22 and 23.
void scan_due() {
  SuperState& s = super_state();
  if (!s.sample_open) return;
  SMSDesc& d = s.sample;
  SuperSchedule e = super_schedule_of(s.scan);
  int64_t t1 = e.time1, a = std::max(e.time1, e.time2), now = time_now();
  for (int i : low_subsamples(d)) {
    d.current = i;
    for (int list : {kListDueFirst, kListDueSecond})
      if (due_in_list(d, list, t1, a, now) < 0) return;
  }
}

// Category 5: the first sub-sample whose list 7 is not empty.
void scan_list7() {
  SuperState& s = super_state();
  if (!s.sample_open) return;
  SMSDesc& d = s.sample;
  for (int i : low_subsamples(d)) {
    d.current = i;
    SkipWalker w;
    uint32_t r = SkipWalkFirst(d, kListSeven, w);
    SkipWalkClose(d, w);
    if (r) {
      alert_add(d.dir[static_cast<size_t>(i)].id, 1);
      return;
    }
  }
}

}  // namespace

bool alert_add(uint32_t item, int16_t value) {
  SuperState& s = super_state();
  if (s.alerts.size() >= kSuperMostAlerts) {
    s.overflow = true;
    return false;
  }
  s.alerts.push_back({static_cast<uint16_t>(s.scan), static_cast<uint16_t>(s.category), item, value});
  if (s.category >= 1 && s.category <= 5) ++s.counts[s.category];
  return true;
}

void alert_drop_job() {
  SuperState& s = super_state();
  auto gone = std::stable_partition(s.alerts.begin(), s.alerts.end(), [&](const SuperAlert& a) { return a.slot != s.scan; });
  for (auto it = gone; it != s.alerts.end(); ++it)
    if (it->category >= 1 && it->category <= 5) --s.counts[it->category];
  s.alerts.erase(gone, s.alerts.end());
}

bool super_select_job(int slot) {
  SuperState& s = super_state();
  if (slot == s.open_slot && slot > 0) return s.sample_open;
  if (s.sample_open) SMSClose(s.sample);
  if (s.data_open) qdt_close(s.data);
  s.sample_open = s.data_open = false;
  s.open_slot = 0;
  if (slot <= 0 || slot >= kSuperSlots || slot_of(slot).name.empty()) return false;
  const SuperSlot& j = slot_of(slot);
  PathBlock at = path_push(slot_directory(j));
  s.sample = SMSDesc{};
  s.data = QdtHandle{};
  s.sample_open = SMSOpen(s.sample, j.name, true) == 1;
  s.data_open = qdt_open(s.data, j.name) != 0;
  path_pop(at);
  s.open_slot = slot;
  return s.sample_open;
}

bool super_watch(int slot, bool watched) {
  SuperSlot& j = slot_of(slot);
  if (!watched || j.name.empty()) {
    if (j.claim) sem_close_if(j.claim);
    j.watched = false;
    return !watched;
  }
  if (!j.claim && job_access(j.name, kAccessChanging, &j.claim, &kPanelSuperJobRefused) != 0) {
    j.watched = false;
    return false;
  }
  j.watched = true;
  return true;
}

SuperSchedule super_schedule_of(int slot) {
  SuperSchedule out;
  out.slot = static_cast<uint16_t>(slot);
  if (slot <= 0 || slot >= kSuperSlots || slot_of(slot).name.empty()) return out;
  const SuperSlot& j = slot_of(slot);
  PathBlock at = path_push(slot_directory(j));
  std::string bytes;
  bool read = read_whole_file(job_state().kind_dir[kKindVSM] + j.name + ".VSM", bytes);
  path_pop(at);
  if (!read) return out;
  SuperSchedule current = out;
  // Record 1 is the header; the entry appended first is the job's.
  for (size_t r = kVsmRecord; r + kVsmRecord <= bytes.size(); r += kVsmRecord) {
    const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes.data()) + r;
    if (b[0] == 'S') {
      if (current.word) return current;
      current.word = le_u16(b, 2);
    } else if (b[0] == 'I') {
      current.time1 = le_u32(b, 2);
      current.time2 = le_u32(b, 14);
      if (current.word) return current;
    } else if (b[0] == 'E') {
      break;
    }
  }
  return current.word ? current : out;
}

void super_scan_job() {
  SuperState& s = super_state();
  void (*scans[])() = {nullptr, scan_quota, scan_fresh, scan_due, nullptr, scan_list7};
  for (int c : {kAlertFullCell, kAlertFewFresh, kAlertDue, kAlertList7}) {
    s.category = c;
    if (s.scans[c] || (c == kAlertFullCell && s.scan == s.display)) {
      bool counted = s.scans[c];
      size_t before = s.alerts.size();
      scans[c]();
      // The display job's page is made even when its alerts are left out.
      if (!counted) {
        for (size_t i = before; i < s.alerts.size(); ++i) --s.counts[c];
        s.alerts.resize(before);
      }
    }
  }
  s.category = 0;
}

}  // namespace zq
